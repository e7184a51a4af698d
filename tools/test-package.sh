#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it, prints a label through the
# installed dock as an ordinary user (settings and log in that user's folders, nothing
# written under /opt) and removes it again. Needs root and the CUPS queue "PDFFile"
# (tools/start-cups.sh); run after tools/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "test-package: needs root (installs the package and creates a test user)" >&2
  exit 1
fi

fail() { echo "test-package: FAIL: $*" >&2; exit 1; }

cmake --build build --target package
deb=$(ls -t build/ferrovane_*_amd64.deb | head -n 1)
echo "test-package: $deb"

echo "test-package: lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" | tee build/lintian.txt

apt-get install -y --no-install-recommends "./$deb" >/dev/null
[ -x /opt/ferrovane/Ferrovane ] || fail "/opt/ferrovane/Ferrovane missing"
[ "$(stat -c %U /opt/ferrovane)" = root ] || fail "/opt/ferrovane is not root's"
[ -f /usr/share/applications/ferrovane.desktop ] || fail "desktop entry missing"
opt_before=$(find /opt/ferrovane -printf '%p %s %T@\n' | sort)

user=ferrovane-test
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/.config/ferrovane" "$home/.local/state/ferrovane"
runtime=/tmp/ferrovane-test-runtime
rm -rf "$runtime"; mkdir -p "$runtime"; chown "$user" "$runtime"; chmod 700 "$runtime"

token="pkg-$(head -c 9 /dev/urandom | base64 | tr -dc A-Za-z0-9)"
demo_port=18390
dock_port=19390
build/tools/demoserver/demoserver --port "$demo_port" --dock-port "$dock_port" \
  --token "$token" >/dev/null &
demo_pid=$!
dock_pid=
cleanup() {
  [ -n "$dock_pid" ] && kill "$dock_pid" 2>/dev/null || true
  kill "$demo_pid" 2>/dev/null || true
}
trap cleanup EXIT

start_dock() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin \
    XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    FERROVANE_TEST_MSGBOX="$runtime/boxes.txt" ferrovane >/dev/null 2>&1 &
  dock_pid=$!
}
stop_dock() {
  kill "$dock_pid" 2>/dev/null || true
  wait "$dock_pid" 2>/dev/null || true
  dock_pid=
}
wait_for() { # seconds, command...
  local seconds=$1; shift
  for _ in $(seq 1 $((seconds * 5))); do "$@" && return 0; sleep 0.2; done
  return 1
}

# First start: the shipped settings are copied into the user's settings folder.
start_dock
settings="$home/.config/ferrovane/Ferrovane.ini"
wait_for 20 test -f "$settings" || fail "first start did not copy Ferrovane.ini to $settings"
sleep 3
stop_dock
# Printing goes to the file queue without a dialog, on a port of this test.
sed -i "s/^PrintPort=.*/PrintPort=$dock_port/" "$settings"
printf '[Setting]\r\nSelectLblPrinter=0\r\nLblPrinterName=PDFFile\r\n' >> "$settings"
chown "$user" "$settings"

start_dock
wait_for 30 curl -sf -o /dev/null "http://127.0.0.1:$dock_port/index.html" \
  || fail "the installed dock does not answer on port $dock_port"

out=/var/spool/ferrovane-print/out.pdf
rm -f "$out"
request=$(cat <<JSON
{"labelId":"product-cn","mode":"0","token":"$token",
 "host":"http://127.0.0.1:$demo_port/update/app","printSet":{"url":"http://127.0.0.1:$demo_port"},
 "printData":[{"uiObjCode":"goods","uiObjName":"Goods","isMaster":"true",
   "fieldList":[
     {"fieldName":"NAME","fieldDes":"品名","dataType":"1","dataWidth":"60"},
     {"fieldName":"SIZE","fieldDes":"规格","dataType":"1","dataWidth":"40"},
     {"fieldName":"ORIGIN","fieldDes":"产地","dataType":"1","dataWidth":"40"},
     {"fieldName":"PRICE","fieldDes":"价格","dataType":"0","dataWidth":"12"},
     {"fieldName":"CODE","fieldDes":"条码","dataType":"1","dataWidth":"20"},
     {"fieldName":"TRACE","fieldDes":"追溯码","dataType":"1","dataWidth":"100"}],
   "forPrint":[{"NAME":"有机大米","SIZE":"5kg/袋","ORIGIN":"黑龙江五常","PRICE":"89.90",
                "CODE":"6901234567892","TRACE":"https://example.invalid/t/0001"}]}],
 "variables":[{"CateGory":"标签","Name":"店铺名称","Value":"铁风超市"}]}
JSON
)
answer=$(curl -sS --max-time 60 "http://127.0.0.1:$dock_port/lblprint" --data-urlencode "data=$request")
echo "test-package: answer $answer"
wait_for 60 sh -c "[ -s $out ] && [ -z \"\$(lpstat -W not-completed -o 2>/dev/null)\" ]" \
  || fail "no PDF from the queue PDFFile"
pdftotext "$out" - | grep -q "规格：5kg/袋" || fail "the printed PDF lacks the label's text"

# A request with a wrong token fails and leaves a record in the user's error log.
bad=${request/$token/wrong-token}
curl -sS --max-time 60 -o /dev/null "http://127.0.0.1:$dock_port/lblprint" --data-urlencode "data=$bad"
log="$home/.local/state/ferrovane/FerrovaneError.Log"
wait_for 10 test -s "$log" || fail "no error log at $log"
stop_dock

opt_after=$(find /opt/ferrovane -printf '%p %s %T@\n' | sort)
[ "$opt_before" = "$opt_after" ] || fail "the dock wrote under /opt/ferrovane"
[ "$(stat -c %U "$settings")" = "$user" ] || fail "$settings is not the user's"

apt-get remove -y ferrovane >/dev/null
[ ! -e /opt/ferrovane ] || fail "files left under /opt/ferrovane: $(find /opt/ferrovane)"
echo "test-package: passed"
