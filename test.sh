#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
tools/build.sh
tools/start-cups.sh || echo "test.sh: CUPS could not be started; printing tests skip" >&2
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
