#!/usr/bin/env bash
# Idle footprint by hand: resident memory (VmRSS) of the real Ferrovane after start, after the
# first label print and after the second, next to the bare Qt tray program bare_tray.
# Loopback only: the demo server serves the label, the CUPS queue PDFFile takes the print.
#
#   bench/idle_footprint/run.sh [build-folder] [settle-seconds]
#
# Needs a build with Ferrovane, Tagwright, demoserver and bare_tray, and CUPS with the queue
# PDFFile (tools/start-cups.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
settle=${2:-5}
dist=$build/dist
demoserver=$(find "$build/tools/demoserver" -maxdepth 1 -name demoserver -type f | head -n 1)
bare=$build/bench/idle_footprint/bare_tray
for f in "$dist/Ferrovane" "$dist/Tagwright.so" "$demoserver" "$bare"; do
  [ -f "$f" ] || { echo "run.sh: $f is missing: build first" >&2; exit 1; }
done
lpstat -p PDFFile >/dev/null 2>&1 || { echo "run.sh: CUPS queue PDFFile missing" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done; return 1; }
wait_queue() { while [ -n "$(lpstat -o PDFFile 2>/dev/null)" ]; do sleep 0.2; done; }
rss() { awk '/^VmRSS:/ {printf "%.1f MB", $2/1024}' "/proc/$1/status"; }

mkdir -p "$work/labels" "$work/host/runtime" "$work/bare/runtime"
chmod 700 "$work/host/runtime" "$work/bare/runtime"
cp "$repo/tests/label/data/items50x30.fr3" "$work/labels/bench.fr3"
cp "$dist/Ferrovane" "$dist/Tagwright.so" "$work/host/"
[ -f "$dist/index.html" ] && cp "$dist/index.html" "$work/host/"
token=bench-$RANDOM$RANDOM
demo_port=$(free_port)
DEMOSERVER_TOKEN=$token "$demoserver" --port "$demo_port" --labels "$work/labels" >/dev/null 2>&1 &
pids+=($!)
host_port=$(free_port)
printf '[LocalServer]\r\nPrintPort=%s\r\n[Setting]\r\nSelectLblPrinter=0\r\nLblPrinterName=PDFFile\r\n' "$host_port" > "$work/host/Ferrovane.ini"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/host/runtime" FERROVANE_TEST_MSGBOX="$work/boxes.txt" \
  "$work/host/Ferrovane" >/dev/null 2>&1 &
host_pid=$!
pids+=($host_pid)
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/bare/runtime" "$bare" >/dev/null 2>&1 &
bare_pid=$!
pids+=($bare_pid)
wait_port "$demo_port" && wait_port "$host_port" || { echo "run.sh: servers did not start" >&2; exit 1; }
sleep "$settle"
echo "after start (${settle}s): Ferrovane $(rss $host_pid), bare_tray $(rss $bare_pid)"

request='{"labelId":"bench","mode":"0","token":"'$token'","host":"http://127.0.0.1:'$demo_port'/update/x",
"printData":[{"uiObjCode":"items","uiObjName":"Items","isMaster":"true",
"fieldList":[{"fieldName":"NAME","fieldDes":"Name","dataType":"1","dataWidth":"50"},
{"fieldName":"PRICE","fieldDes":"Price","dataType":"0","dataWidth":"10"}],
"forPrint":[{"NAME":"Bench label","PRICE":"12.50"}]}]}'
post() { curl -s --data-urlencode "data=$request" "http://127.0.0.1:$host_port/lblprint"; }
for round in first second; do
  answer=$(post)
  wait_queue
  sleep "$settle"
  echo "after the $round print: Ferrovane $(rss $host_pid) (answer: $answer)"
done
if [ -s "$work/boxes.txt" ]; then echo "message boxes appeared:"; cat "$work/boxes.txt"; fi
