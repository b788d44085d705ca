"""Pictures of every screen of the real program, the contrast of every text
on each, measured on the window's own pixels (page_contrast.py), and the
CPU the program uses on each once its entrance has ended (under WebDriver,
which adds a little). For
comparing two builds side by side: run it on each with its own --out, then
look at the pictures in pairs (--side-by-side joins them).

Usage: screen_tour.py [--app build/host/ondaro] --out DIR [--only name,...] [--cpu-seconds 10]
       screen_tour.py --side-by-side BEFORE_DIR AFTER_DIR --out DIR"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
import app_fixtures  # noqa: E402
from compare_apps import cpu_percent  # noqa: E402
from desktop import TestDesktop  # noqa: E402
from measure_startup import descendants, process_name  # noqa: E402
from page_contrast import measure  # noqa: E402
from screen_stops import STOPS  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402


def app_process(session):
    """The program the driver started."""
    return next(p for p in descendants(os.getpid()) if process_name(p).startswith("ondaro"))


def tour(app, out, only, cpu_seconds):
    os.makedirs(out, exist_ok=True)
    lowest = []
    for name, document, go in STOPS:
        if only and name not in only:
            continue
        desk = TestDesktop().start()
        try:
            app_fixtures.write_document(desk, document())
            session = WebDriverSession(desk, app, [])
            try:
                go(session)
                session.desktop.run(["xdotool", "mousemove", "1279", "799"])
                cpu = cpu_percent(app_process(session), cpu_seconds) if cpu_seconds else (0.0, {})
                results = measure(session, out, name)
            finally:
                session.close()
        finally:
            desk.stop()
        results.sort(key=lambda r: r[0] - r[1])
        figure, needed, item = results[0]
        lowest.append((name, figure, needed, item["label"], cpu))
        print(f"{name}: lowest {figure:.2f}:1 (needs {needed:g}) {item['label']!r}", file=sys.stderr, flush=True)
        with open(os.path.join(out, f"{name}-contrast.txt"), "w") as f:
            for figure, needed, item in results:
                f.write(f"{figure:6.2f} {needed:4.1f} {item['where'][:40]:40s} {item['label']!r}\n")
    print(f"| screen | lowest text contrast | text | CPU over {cpu_seconds:g} s (% of a core) |")
    print("|---|---|---|---|")
    for name, figure, needed, label, (total, roles) in lowest:
        split = ", ".join(f"{role} {v:.2f}" for role, v in sorted(roles.items()))
        print(f"| {name} | {figure:.2f}:1 (needs {needed:g}) | {label} | {total:.2f} ({split}) |")


def side_by_side(before, after, out):
    os.makedirs(out, exist_ok=True)
    for name, _, _ in STOPS:
        a, b = os.path.join(before, f"{name}.png"), os.path.join(after, f"{name}.png")
        if os.path.exists(a) and os.path.exists(b):
            subprocess.run(["convert", a, b, "-background", "#808080", "-splice", "8x0", "+append",
                            os.path.join(out, f"{name}.png")], check=True)
            print(os.path.join(out, f"{name}.png"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(HERE, "..", "..", "build", "host", "ondaro"))
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", default="")
    parser.add_argument("--cpu-seconds", type=float, default=10.0)
    parser.add_argument("--side-by-side", nargs=2, metavar=("BEFORE", "AFTER"))
    options = parser.parse_args()
    if options.side_by_side:
        side_by_side(*options.side_by_side, options.out)
    else:
        tour(os.path.abspath(options.app), os.path.abspath(options.out), set(filter(None, options.only.split(","))),
             options.cpu_seconds)


if __name__ == "__main__":
    main()
