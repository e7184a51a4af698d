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
. "$repo/bench/dock_bench.sh"
bare=$build/bench/idle_footprint/bare_tray
require_built "$dist/Ferrovane" "$dist/Tagwright.so" "$demoserver" "$bare"
require_queues PDFFile

rss() { awk '/^VmRSS:/ {printf "%.1f MB", $2/1024}' "/proc/$1/status"; }

mkdir -p "$work/labels" "$work/host/runtime" "$work/bare/runtime"
chmod 700 "$work/host/runtime" "$work/bare/runtime"
cp "$repo/tests/label/data/items50x30.fr3" "$work/labels/bench.fr3"
cp "$dist/Ferrovane" "$dist/Tagwright.so" "$work/host/"
[ -f "$dist/index.html" ] && cp "$dist/index.html" "$work/host/"
start_demoserver
host_port=$(free_port)
dock_ini "$host_port" PDFFile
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
