#!/usr/bin/env bash
# Sets everything up, builds, and starts the dock from the installation folder
# with its built-in defaults.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
tools/build.sh
dist=build/dist
if [ ! -x "$dist/Ferrovane" ]; then
  echo "run.sh: the host program Ferrovane is not built yet; nothing to start." >&2
  exit 1
fi
exec "$dist/Ferrovane"
