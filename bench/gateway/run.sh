#!/usr/bin/env bash
# Gateway throughput by hand: requests per second and latency percentiles of the real
# Ferrovane for the start page, the "传入参数非法" answer and "/print" with the trivial test
# plug-in, next to nginx serving the same index.html. Loopback only, in the same run: first
# one request per connection ("Connection: close"), as browsers' one-off requests are, then
# the start page over kept-alive connections.
#
#   bench/gateway/run.sh [build-folder] [seconds] [connections]
#
# Needs wrk and nginx (apt-get install wrk nginx) and a build with the targets Ferrovane and
# Slatejet (the test plug-in).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
seconds="${2:-10}"
connections="${3:-8}"
for tool in wrk nginx; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
[ -x "$build/dist/Ferrovane" ] || { echo "run.sh: $build/dist/Ferrovane is not built" >&2; exit 1; }
[ -f "$build/test-plugins/Slatejet.so" ] || { echo "run.sh: build the Slatejet target" >&2; exit 1; }

work="$(mktemp -d)"
host_pid=""
nginx_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
wait_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "run.sh: nothing listens on $1" >&2; exit 1
}

gateway_port="$(free_port)"
nginx_port="$(free_port)"
mkdir -p "$work/app" "$work/runtime" "$work/nginx/logs"
chmod 700 "$work/runtime"
# nginx's worker runs as an unprivileged user when started by root; it must read the page.
chmod 755 "$work" "$work/app"
cp "$build/dist/Ferrovane" "$build/dist/index.html" "$build/test-plugins/Slatejet.so" "$work/app/"
chmod 644 "$work/app/index.html"
printf '[LocalServer]\r\nPrintPort=%s\r\n' "$gateway_port" > "$work/app/Ferrovane.ini"
(cd "$work/app" && XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
  FERROVANE_TEST_MSGBOX="$work/boxes.txt" exec ./Ferrovane) &
host_pid=$!

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 65;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/app;
    default_type text/html;
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!

wait_port "$gateway_port"
wait_port "$nginx_port"

measure() {
  local name="$1"; shift
  echo "== $name"
  wrk -t 2 -c "$connections" -d "${seconds}s" --latency "$@" |
    grep -E 'Requests/sec|Latency Distribution|^ +(50|75|90|99)%|Non-2xx|Socket errors'
}

close=(-H "Connection: close")
echo "wrk: ${seconds}s, $connections connections, 2 threads; $(nproc) cores; nginx with one worker"
echo "--- one request per connection"
measure "nginx /index.html" "${close[@]}" "http://127.0.0.1:$nginx_port/index.html"
measure "Ferrovane /index.html" "${close[@]}" "http://127.0.0.1:$gateway_port/index.html"
measure "Ferrovane GET /x (传入参数非法)" "${close[@]}" "http://127.0.0.1:$gateway_port/x"
measure "Ferrovane POST /print data={} (test plug-in)" "${close[@]}" -s "$here/post.lua" \
  "http://127.0.0.1:$gateway_port/print"
echo "--- keep-alive"
measure "nginx /index.html" "http://127.0.0.1:$nginx_port/index.html"
measure "Ferrovane /index.html" "http://127.0.0.1:$gateway_port/index.html"
measure "Ferrovane POST /print data={} (test plug-in)" -s "$here/post.lua" \
  "http://127.0.0.1:$gateway_port/print"
