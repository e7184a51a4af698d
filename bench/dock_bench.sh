# Shared by the benchmarks that run the real dock: sourced after `repo` and `build` are set.
# Gives a scratch folder $work (removed on exit, with every process in $pids), free loopback
# ports, and the demo server serving the labels of "$work/labels".
dist=$build/dist
demoserver=$(find "$build/tools/demoserver" -maxdepth 1 -name demoserver -type f | head -n 1)

# require_built <file>...: stops the bench when the build lacks one of them.
require_built() {
  local f
  for f in "$@"; do
    [ -n "$f" ] && [ -f "$f" ] || { echo "missing ${f:-demoserver}: build first" >&2; exit 1; }
  done
}

# require_queues <queue>...: stops the bench when CUPS lacks one of them.
require_queues() {
  local q
  for q in "$@"; do
    lpstat -p "$q" >/dev/null 2>&1 || { echo "CUPS queue $q missing (tools/start-cups.sh)" >&2; exit 1; }
  done
}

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
# wait_queue [queue]: until the queue (PDFFile by default) has no job left.
wait_queue() { while [ -n "$(lpstat -o "${1:-PDFFile}" 2>/dev/null)" ]; do sleep 0.2; done; }

# start_demoserver: serves "$work/labels" on a free port; sets demo_port and token.
start_demoserver() {
  token=bench-$RANDOM$RANDOM
  demo_port=$(free_port)
  DEMOSERVER_TOKEN=$token "$demoserver" --port "$demo_port" --labels "$work/labels" >/dev/null 2>&1 &
  pids+=($!)
}

# dock_ini <port> <queue> [extra ini lines]: the dock's settings for a bench run.
dock_ini() {
  printf '[LocalServer]\r\nPrintPort=%s\r\n[Setting]\r\nSelectLblPrinter=0\r\nLblPrinterName=%s\r\n%b' \
    "$1" "$2" "${3:-}" > "$work/host/Ferrovane.ini"
}
