#!/usr/bin/env bash
# Set up, build and start Ondaro.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh ondaro  # the program only; the tests build the rest
printf '\n==> Starting build/host/ondaro\n'
exec build/host/ondaro "$@"
