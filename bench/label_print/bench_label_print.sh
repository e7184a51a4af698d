#!/usr/bin/env bash
# Time from a POST to "/lblprint" until the print job is handed to CUPS (the gateway
# answers once the plug-in's Print returned), for a one-record label fetched from the demo
# server on loopback; beside it the time of `lp` submitting the same label as a ready PDF.
# Run by hand after a build, with CUPS and the "PDFFile" queue up (tools/start-cups.sh):
#   bench/label_print/bench_label_print.sh [build-dir] [requests]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
n=${2:-100}
. "$repo/bench/dock_bench.sh"
require_built "$dist/Ferrovane" "$dist/Tagwright.so" "$demoserver"
require_queues PDFFile

stats() { sort -n | awk '{a[NR]=$1} END {m=a[int((NR+1)/2)]; p=a[int(NR*0.95+0.999)]; printf "median %.1f ms, p95 %.1f ms, n=%d\n", m*1000, p*1000, NR}'; }

mkdir -p "$work/labels" "$work/host/runtime"
chmod 700 "$work/host/runtime"
cp "$repo/tests/label/data/items50x30.fr3" "$work/labels/bench.fr3"
cp "$dist/Ferrovane" "$dist/Tagwright.so" "$work/host/"
[ -f "$dist/index.html" ] && cp "$dist/index.html" "$work/host/"
start_demoserver
host_port=$(free_port)
dock_ini "$host_port" PDFFile 'PrintJobWaitSeconds=0\r\n'
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/host/runtime" FERROVANE_TEST_MSGBOX="$work/boxes.txt" \
  "$work/host/Ferrovane" >/dev/null 2>&1 &
pids+=($!)
wait_port "$demo_port" && wait_port "$host_port" || { echo "servers did not start" >&2; exit 1; }

request='{"labelId":"bench","mode":"0","token":"'$token'","host":"http://127.0.0.1:'$demo_port'/update/x",
"printData":[{"uiObjCode":"items","uiObjName":"Items","isMaster":"true",
"fieldList":[{"fieldName":"NAME","fieldDes":"Name","dataType":"1","dataWidth":"50"},
{"fieldName":"PRICE","fieldDes":"Price","dataType":"0","dataWidth":"10"}],
"forPrint":[{"NAME":"Bench label","PRICE":"12.50"}]}]}'
post() { curl -s -o /dev/null -w '%{time_total}\n' --data-urlencode "data=$request" "http://127.0.0.1:$host_port/lblprint"; }

post >/dev/null # warm-up: loads the library and the fonts
wait_queue
cp /var/spool/ferrovane-print/out.pdf "$work/label.pdf"
echo "POST /lblprint until the job is handed to CUPS:"
for _ in $(seq 1 "$n"); do post; done | stats
wait_queue
if [ -s "$work/boxes.txt" ]; then echo "message boxes appeared:"; cat "$work/boxes.txt"; fi

echo "lp -d PDFFile of the same label as a ready PDF:"
for _ in $(seq 1 "$n"); do
  s=$(date +%s%N); lp -d PDFFile "$work/label.pdf" >/dev/null; e=$(date +%s%N)
  echo "$(( e - s ))" | awk '{print $1/1e9}'
done | stats
wait_queue
