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
printf '\n==> Type-checking the view and engine\n'
npx --no-install tsc --noEmit -p tsconfig.json || status=1
printf '\n==> View and engine tests (Vitest)\n'
NO_COLOR=1 npx --no-install vitest run || status=1
printf '\n==> Host tests (CTest)\n'
# Every real-program test starts a desktop of its own, so they run side by side.
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
exit $status
