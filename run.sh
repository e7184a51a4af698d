#!/usr/bin/env bash
# Sets everything up, builds, and starts the dock from the installation folder with its
# built-in defaults, beside the demo business server that holds the sample label formats.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
tools/build.sh
dist=build/dist
if [ ! -x "$dist/Ferrovane" ]; then
  echo "run.sh: the host program Ferrovane is not built yet; nothing to start." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display found; the dock runs without windows (QT_QPA_PLATFORM=offscreen)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/ferrovane-runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi

# The demo server's token is made fresh for each run; its page hands it to the requests.
export DEMOSERVER_TOKEN="${DEMOSERVER_TOKEN:-demo-$(head -c 12 /dev/urandom | base64 | tr -dc A-Za-z0-9)}"
demo=build/tools/demoserver/demoserver
if [ -x "$demo" ]; then
  "$demo" --port 8090 --dock-port 19091 &
  demo_pid=$!
  trap 'kill $demo_pid 2>/dev/null || true' EXIT
  echo "Demo business page (print, preview or design the sample labels): http://127.0.0.1:8090/"
fi
echo "Dock start page: http://127.0.0.1:19091/index.html"
tools/print-destination.sh || true
echo "Stop the dock with Ctrl+C here, or with 退出 (its window without a tray, or the tray menu)."
"$dist/Ferrovane"
