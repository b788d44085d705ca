"""The engine's floor beside Chromium, in one run on a private test desktop:
how much of each goal set against Chromium a bare WebKitGTK window already
takes, before any of the app's own work. Chromium in app mode shows the
app's running countdown exactly as in compare_apps.py; `engine_floor` (built
with `cmake --build build --target engine_floor`) is a frameless window of
the app's size, its web view set up as the app's is without a GPU, showing
one line of text whose last digit changes N times a second.

  - start: process start to the window mapped and to its text painted, with
    N = 0 (a static page);
  - memory: PSS and own pages counted once, shown, with N = 0;
  - CPU of the whole process tree over --cpu-seconds for each N of
    --changes (0: an idle page; 1: a clock with nothing else moving; 9: the
    frames a second the app's countdown draws, its second, four steps of
    the digits' roll and four of the live dot).

Usage: engine_floor.py [--floor build/host/engine_floor] [--rounds 3] [--cpu-seconds 20]
         [--changes 0,1,9]"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare_apps import (APP_WINDOW, Chromium, TestDesktop, ViewServer, cpu_percent, memory, one_turn,  # noqa: E402
                          paints_directly, poll, stop_tree, take_references, visible_window)
from screen_check import painted, window_picture  # noqa: E402


def floor_turn(desk, floor, changes, options, results, round_):
    started = time.monotonic()
    process = desk._spawn(f"floor-{changes}-round{round_ + 1}", [floor, str(changes)], env=dict(desk.env))
    try:
        found = poll(lambda: visible_window(desk, process.pid), interval=0.02, what="the floor's window")
        mapped = time.monotonic()
        poll(lambda: painted(window_picture(desk, found[0]), 0), interval=0.02, what="the floor's text")
        painted_at = time.monotonic()
        if changes == 0:
            results.setdefault("map ms", []).append(1000 * (mapped - started))
            results.setdefault("paint ms", []).append(1000 * (painted_at - started))
        time.sleep(options.settle)
        if changes == 0:
            pss, _, own, _ = memory(process.pid)
            results.setdefault("PSS shown", []).append(pss / 1024)
            if own is not None:
                results.setdefault("own shown", []).append(own / 1024)
        results.setdefault(f"CPU {changes}", []).append(cpu_percent(process.pid, options.cpu_seconds)[0])
    finally:
        stop_tree(process)


def median(values):
    return statistics.median(values) if values else None


def report(floor, chromium, changes):
    rows = [("start → window mapped (ms)", "map ms", "map ms", "{:.0f}", 0.35),
            ("start → content painted (ms)", "paint ms", "paint ms", "{:.0f}", 0.4),
            ("PSS shown (MiB)", "PSS shown", "PSS shown", "{:.0f}", 0.4),
            ("own pages counted once, shown (MiB)", "own shown", "own shown", "{:.0f}", 0.4)]
    rows += [(f"CPU, {n} change{'s' if n != 1 else ''} a second (% of a core)", f"CPU {n}", "CPU shown", "{:.2f}", 0.1)
             for n in changes]
    print("| measure | bare WebKitGTK window | Chromium --app, countdown | floor / Chromium | goal |")
    print("|---|---|---|---|---|")
    for label, floor_key, chromium_key, fmt, goal in rows:
        f, c = median(floor.get(floor_key, [])), median(chromium.get(chromium_key, []))
        if f is None or c is None:
            continue
        print(f"| {label} | {fmt.format(f)} | {fmt.format(c)} | {f / c:.2f}× | ≤ {goal}× |")


def main():
    parser = argparse.ArgumentParser()
    build = os.path.join(HERE, "..", "..", "build", "host")
    parser.add_argument("--floor", default=os.path.join(build, "engine_floor"))
    parser.add_argument("--view", default=os.path.join(build, "view-dist"), help="the built view Chromium shows")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cpu-seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=5.0)
    parser.add_argument("--changes", default="0,1,9")
    options = parser.parse_args()
    floor = os.path.abspath(options.floor)
    changes = [int(n) for n in options.changes.split(",")]
    turn_options = SimpleNamespace(pictures=None, settle=options.settle, cpu_seconds=options.cpu_seconds,
                                   hidden_wait=0)

    server = ViewServer(os.path.abspath(options.view), paints_directly())
    references = tempfile.mkdtemp(prefix="ondaro-references-")
    floor_results, chromium_results = {}, {}
    try:
        take_references(server, references, *APP_WINDOW)
        chromium = Chromium(server)
        desk = TestDesktop().start()
        try:
            for round_ in range(options.rounds):
                print(f"round {round_ + 1}", file=sys.stderr, flush=True)
                one_turn(desk, chromium, turn_options, chromium_results, round_)
                for n in changes:
                    floor_turn(desk, floor, n, options, floor_results, round_)
        finally:
            desk.stop()
    finally:
        server.stop()
        shutil.rmtree(references, ignore_errors=True)
    print(f"{options.rounds} rounds, medians, CPU over {options.cpu_seconds:.0f} s; load average now "
          f"{os.getloadavg()[0]:.1f}")
    report(floor_results, chromium_results, changes)


if __name__ == "__main__":
    main()
