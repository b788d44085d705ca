#!/usr/bin/env bash
# Start-up time, memory with the window shown and hidden, and (with
# --hidden-minutes N) the pace of page timers while hidden. Needs a built
# program (cmake --build build) and the test desktop's packages.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec python3 "$here/measure_startup.py" --app "${ONDARO_APP:-$here/../../build/host/ondaro}" "$@"
