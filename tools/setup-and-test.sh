#!/usr/bin/env bash
# Set up, build and run every test suite: the view and engine (Vitest, with
# Playwright in Chromium), then the host (CTest: unit tests and the real app
# under its own test desktop). The last lines are the runners' own summaries.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh || exit 1
# The Node.js that tools/setup.sh brought into the build tree, when it did.
if [ -x build/node/bin/node ]; then PATH="$PWD/build/node/bin:$PATH"; fi

status=0
failed=()
mkdir -p build/test-logs
printf '\n==> Type-checking the view and engine\n'
npx --no-install tsc --noEmit -p tsconfig.json || { status=1; failed+=("type-check"); }
printf '\n==> View and engine tests (Vitest)\n'
NO_COLOR=1 npx --no-install vitest run 2>&1 | tee build/test-logs/vitest.log
[ "${PIPESTATUS[0]}" -eq 0 ] || { status=1; failed+=("Vitest"); }
printf '\n==> Host tests (CTest)\n'
# Every real-program test starts a desktop of its own, so they run side by side.
(cd build && ctest --output-on-failure -j"$(nproc)") || { status=1; failed+=("CTest"); }
# The Vitest summary again, so the end of a long log tells every runner's result.
printf '\n==> Vitest summary\n'
grep -E '^ *(Test Files|Tests|FAIL) ' build/test-logs/vitest.log | tail -n 12
if [ ${#failed[@]} -gt 0 ]; then printf '\n==> Failed: %s\n' "${failed[*]}"; fi
exit $status
