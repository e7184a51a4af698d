#!/usr/bin/env bash
# A long print job through the real dock: POST a request of N records (default 10,000) to
# "/lblprint" of `Ferrovane` with `Tagwright.so` (print mode, label from the demo server on
# loopback) for the CUPS queues "PDFFile" (PDF, also with Chinese text whose PDF text layer
# is mended) and "LabelZPL" (raster for the label driver). Reports the time until the dock
# answers, labels/s and the dock's peak memory (/usr/bin/time -v: a fresh dock per job;
# first one label, the dock's own share).
# The dock does not wait for the printer ([Setting] PrintJobWaitSeconds=0) and the job is
# cancelled once handed over, so the queues' files stay as the tests left them.
# Run by hand after a build, with CUPS up (tools/start-cups.sh):
#   bench/label_print/bench_print_job.sh [build-dir] [records]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
n=${2:-10000}
. "$repo/bench/dock_bench.sh"
require_built "$dist/Ferrovane" "$dist/Tagwright.so" "$demoserver"
require_queues PDFFile LabelZPL

mkdir -p "$work/labels" "$work/host/runtime"
chmod 700 "$work/host/runtime"
cp "$repo/bench/report/label.fr3" "$work/labels/bench.fr3"
cp "$repo/bench/report/label-cn.fr3" "$work/labels/bench-cn.fr3"
cp "$dist/Ferrovane" "$dist/Tagwright.so" "$work/host/"
start_demoserver
wait_port "$demo_port" || { echo "demo server did not start" >&2; exit 1; }

"$repo/bench/report/make-data.sh" 1 "$work" >/dev/null
"$repo/bench/report/make-data.sh" "$n" "$work" >/dev/null

# job <labelId> <queue> [records]: one dock, one job; prints a line of figures.
job() {
  local label=$1 queue=$2 records=${3:-$n} port answer seconds kb host_pid time_pid
  port=$(free_port)
  dock_ini "$port" "$queue" 'PrintJobWaitSeconds=0\r\n'
  sed -e 's/^{/{"labelId":"'"$label"'","mode":"0","token":"'"$token"'","host":"http:\/\/127.0.0.1:'"$demo_port"'\/update\/x",/' \
    "$work/request-$records.json" > "$work/request.json"
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/host/runtime" FERROVANE_TEST_MSGBOX="$work/boxes.txt" \
    /usr/bin/time -v -o "$work/time.txt" "$work/host/Ferrovane" >/dev/null 2>&1 &
  time_pid=$!
  stop_dock() {
    host_pid=$(ps --ppid "$time_pid" -o pid= | tr -d ' ')
    [ -n "$host_pid" ] && kill "$host_pid"
    wait "$time_pid" || true
  }
  wait_port "$port" || { echo "dock did not start" >&2; stop_dock; return 1; }
  answer=$(curl -s -w '\n%{time_total}' --data-urlencode "data@$work/request.json" "http://127.0.0.1:$port/lblprint")
  seconds=$(tail -n 1 <<< "$answer")
  answer=$(head -n 1 <<< "$answer")
  # Hand the queue back as it was: the job goes once the dock has answered.
  local id
  id=$(grep -o '任务[0-9]*' <<< "$answer" | tr -dc 0-9 || true)
  [ -n "$id" ] && cancel "$id" 2>/dev/null || true
  stop_dock
  kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
  grep -q '"status":200' <<< "$answer" || { echo "$label to $queue failed: $answer" >&2; return 1; }
  awk -v l="$label" -v q="$queue" -v r="$records" -v s="$seconds" -v k="$kb" \
    'BEGIN { printf "%-9s to %-9s %6d labels  %7.2f s  %7.1f labels/s  peak %6.1f MB\n", l, q, r, s, r / s, k / 1024 }'
}

# The dock's own share: the same label once.
job bench PDFFile 1
job bench PDFFile
job bench-cn PDFFile
job bench LabelZPL
if [ -s "$work/boxes.txt" ]; then echo "message boxes appeared:"; cat "$work/boxes.txt"; fi
