#!/usr/bin/env bash
# Takes the README's screenshot of the real app: the built program on a
# private test desktop (Xvfb), with a fresh data folder, so it opens on the
# compose screen. Waits until the window has painted and stopped moving,
# then saves the window alone as a small PNG.
#   tools/screenshot.sh [program] [output]   (defaults: build/host/ondaro docs/ondaro.png)
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
app=$(realpath "${1:-$root/build/host/ondaro}")
out=${2:-$root/docs/ondaro.png}
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")
cd "$root"

exec /usr/bin/python3 - "$app" "$out" <<'PY'
import os, subprocess, sys, tempfile, time
sys.path.insert(0, "host/tests/integration")
from desktop import TestDesktop, poll

app, out = sys.argv[1], sys.argv[2]
desk = TestDesktop().start()
try:
    process = desk._spawn("app", [app])
    window = poll(desk.main_windows, timeout=30, what="the main window")[0]
    scratch = tempfile.mkdtemp(dir=desk.root)

    def shot(name):
        path = os.path.join(scratch, name)
        desk.run(["import", "-window", window, path])
        return path

    def settled():
        # Painted (not one flat colour) and the same twice in a row.
        first = shot("a.png")
        time.sleep(1)
        second = shot("b.png")
        flat = desk.run(["convert", second, "-format", "%[fx:standard_deviation]", "info:"]).stdout
        same = desk.run(["compare", "-metric", "AE", first, second, "null:"]).stderr.split()
        return float(flat or 0) > 0.01 and same[:1] == [b"0"] and second

    final = poll(settled, timeout=60, interval=0.5, what="the window to finish painting")
    # 256 colours keep the gradients smooth at a fraction of the size.
    subprocess.run(["convert", final, "-strip", "-colors", "256", "-define", "png:compression-level=9",
                    "PNG8:" + out], check=True)
    process.terminate()
    print(out, os.path.getsize(out), "bytes")
finally:
    desk.stop()
PY
