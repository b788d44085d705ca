#!/usr/bin/env bash
# Runs the README's test command on a fresh clone of this repository's HEAD:
# BUSY times in a row while every core is kept busy (one `yes` per core,
# started and ended here), then once on a quiet machine. Prints the wall time
# and exit status of each run; the logs stay in the clone's folder.
#   tools/busy-runs.sh [BUSY]     (default 3)
set -uo pipefail
busy_runs=${1:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/ondaro-busy-runs.XXXXXX)
git clone -q "$here" "$work/ondaro"
echo "fresh clone of $(git -C "$here" rev-parse --short HEAD) in $work/ondaro"

load=()
start_load() {
  for _ in $(seq "$(nproc)"); do
    yes > /dev/null &
    load+=($!)
  done
}
stop_load() {
  [ ${#load[@]} -gt 0 ] && kill "${load[@]}" 2>/dev/null
  wait "${load[@]}" 2>/dev/null
  load=()
}
trap stop_load EXIT

summary=()
run() {  # name
  local log="$work/$1.log" started status
  started=$(date +%s)
  (cd "$work/ondaro" && bash tools/setup-and-test.sh) > "$log" 2>&1
  status=$?
  summary+=("$1: exit $status after $(( $(date +%s) - started )) s, load $(cut -d' ' -f1-3 /proc/loadavg); $(grep -E '^ *Tests +[0-9]' "$log" | tail -1 | sed 's/^ *//'); $(grep -E 'tests passed|tests failed' "$log" | tail -1)")
  echo "${summary[-1]}"
}

start_load
for n in $(seq "$busy_runs"); do run "busy-$n"; done
stop_load
run quiet

printf '\n%s\n' "${summary[@]}"
