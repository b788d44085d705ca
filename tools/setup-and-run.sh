#!/usr/bin/env bash
# Set up, build and start Ondaro.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
printf '\n==> Starting build/host/ondaro\n'
exec build/host/ondaro "$@"
