"""Ondaro beside a browser-based app, measured in one run on a private test
desktop: Ondaro (fresh data folder, a task counting down), Chromium in app mode
showing the same built view served over loopback (fresh profile, kept off the
network), and a bare WebKitGTK window (MiniBrowser) showing it as the floor.
The programs take turns over several rounds; the table gives medians and the
ratios against Chromium.

  - memory: PSS of every process of the program, summed, with the window shown,
    and for Ondaro hidden to the tray (read --hidden-wait seconds after hiding);
  - start: process start to the window mapped, and to the first screen's
    content painted (pixels other than the window's background colour);
  - CPU of the whole process tree over --cpu-seconds: shown (Ondaro counting
    down), Ondaro hidden with the countdown, Ondaro idle with no task;
  - the size of the shipped script and style sheets, gzip.

Usage: compare_apps.py [--app build/host/ondaro] [--view build/host/view-dist]
         [--rounds 3] [--cpu-seconds 60] [--hidden-wait 60] [--settle 5]
A quick try: --rounds 1 --cpu-seconds 5 --hidden-wait 5."""

import argparse
import functools
import gzip
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
from desktop import TRAY_ICON_POINT, TestDesktop, poll  # noqa: E402
from measure_startup import descendants, process_name, pss_kib  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = "/usr/bin/chromium"
MIN = 60_000
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def countdown_document():
    t = int(time.time() * 1000)
    task = {
        "id": "bench-task", "title": "Write the weekly report", "categoryId": None, "status": "countdown",
        "initialDelayMinutes": 120, "createdAt": t, "countdownStartedAt": t,
        "scheduledStartAt": t + 120 * MIN, "fiveMinWarningSent": False, "acceptedAt": None,
        "acceptedEarly": False, "postponeCount": 0, "keepGoingCount": 0, "activeWorkMs": 0,
        "lastResumedAt": None, "completedAt": None,
        "events": [{"type": "created", "timestamp": t, "meta": {"delayMinutes": 120}}],
    }
    return {"version": 1, "activeTaskId": "bench-task", "categories": [], "tasks": [task]}


# -- measuring ---------------------------------------------------------------
def memory(pid):
    parts = [(process_name(p), pss_kib(p)) for p in descendants(pid)]
    parts = [(name, kib) for name, kib in parts if kib]
    return sum(kib for _, kib in parts), parts


def cpu_ticks(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total


def cpu_percent(pid, seconds):
    """Share of one core used by the process tree over `seconds`."""
    before, start = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    used = (cpu_ticks(pid) - before) / CLOCK_TICKS
    return 100.0 * used / (time.monotonic() - start)


def visible_window(desk, pid):
    """The program's largest visible window as (id, width, height), or None."""
    best = None
    for window in desk.run_ok(["xdotool", "search", "--onlyvisible", "--pid", str(pid)]).split():
        geometry = desk.run_ok(["xdotool", "getwindowgeometry", window])
        if "Geometry:" not in geometry:
            continue
        w, h = (int(v) for v in geometry.split("Geometry:")[1].split()[0].split("x"))
        if w >= 300 and h >= 300 and (best is None or w * h > best[1] * best[2]):
            best = (window, w, h)
    return best


def content_painted(desk, window, skip_top):
    """Whether the window shows content: enough pixels (sampled on a grid,
    below `skip_top` pixels of browser chrome) differ from its dominant
    colour, which is the page's background."""
    raw = desk.run(["import", "-silent", "-window", window, "-depth", "8", "rgb:-"]).stdout
    geometry = desk.run_ok(["xdotool", "getwindowgeometry", window])
    w, h = (int(v) for v in geometry.split("Geometry:")[1].split()[0].split("x"))
    if len(raw) < w * h * 3:
        return False
    samples = []
    for y in range(skip_top, h, 4):
        row = y * w * 3
        samples.extend(raw[row + x * 3: row + x * 3 + 3] for x in range(0, w, 4))
    if not samples:
        return False
    counts = {}
    for s in samples:
        counts[s] = counts.get(s, 0) + 1
    dominant = max(counts.values())
    return len(samples) - dominant >= max(40, len(samples) // 400)


def stop_tree(process):
    pids = descendants(process.pid)
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)
    for p in pids[1:]:  # helpers left behind by a program that was killed
        try:
            os.kill(p, 9)
        except OSError:
            pass


# -- the programs ------------------------------------------------------------
class Program:
    skip_top = 0
    has_tray = False

    def __init__(self, name):
        self.name = name

    def spawn(self, desk, scratch, with_task=True):
        raise NotImplementedError


class Ondaro(Program):
    has_tray = True

    def __init__(self, path, extra_env=None):
        super().__init__("Ondaro")
        self.path = path
        self.extra_env = extra_env or {}

    def spawn(self, desk, scratch, with_task=True):
        appdata = os.path.join(scratch, "appdata")
        os.makedirs(os.path.join(appdata, "Ondaro"))
        if with_task:
            with open(os.path.join(appdata, "Ondaro", "ondaro-data.json"), "w") as f:
                json.dump(countdown_document(), f)
        env = dict(desk.env, APPDATA=appdata, **self.extra_env)
        return desk._spawn(f"ondaro-{os.path.basename(scratch)}", [self.path], env=env)


class Chromium(Program):
    def __init__(self, url):
        super().__init__("Chromium --app")
        self.url = url

    def spawn(self, desk, scratch, with_task=True):
        argv = [CHROMIUM, f"--app={self.url}", f"--user-data-dir={os.path.join(scratch, 'profile')}",
                "--window-size=520,640", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--password-store=basic", "--no-default-browser-check"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        return desk._spawn(f"chromium-{os.path.basename(scratch)}", argv, env=self.env_for(desk, scratch))

    @staticmethod
    def env_for(desk, scratch):
        home = os.path.join(scratch, "home")
        return dict(desk.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))


class MiniBrowser(Program):
    skip_top = 120  # its tool bar and address bar

    def __init__(self, url):
        super().__init__("WebKitGTK MiniBrowser")
        self.url = url

    def spawn(self, desk, scratch, with_task=True):
        argv = [MINIBROWSER, "--geometry=520x640", self.url]
        return desk._spawn(f"minibrowser-{os.path.basename(scratch)}", argv, env=Chromium.env_for(desk, scratch))


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


# -- one turn ----------------------------------------------------------------
def one_turn(desk, program, options, results):
    scratch = tempfile.mkdtemp(prefix="turn-", dir=desk.root)
    started = time.monotonic()
    process = program.spawn(desk, scratch)
    try:
        found = poll(lambda: visible_window(desk, process.pid), interval=0.02, what=f"{program.name}'s window")
        mapped = time.monotonic()
        poll(lambda: content_painted(desk, found[0], program.skip_top), interval=0.02,
             what=f"{program.name}'s content")
        painted = time.monotonic()
        results.setdefault("map ms", []).append(1000 * (mapped - started))
        results.setdefault("paint ms", []).append(1000 * (painted - started))

        time.sleep(options.settle)
        total, parts = memory(process.pid)
        results.setdefault("PSS shown", []).append(total / 1024)
        results.setdefault("parts shown", []).append(parts)
        results.setdefault("CPU shown", []).append(cpu_percent(process.pid, options.cpu_seconds))

        if program.has_tray:
            desk.click(*TRAY_ICON_POINT)
            poll(lambda: not visible_window(desk, process.pid), what="the window to hide")
            time.sleep(options.hidden_wait)
            total, parts = memory(process.pid)
            results.setdefault("PSS hidden", []).append(total / 1024)
            results.setdefault("parts hidden", []).append(parts)
            results.setdefault("CPU hidden", []).append(cpu_percent(process.pid, options.cpu_seconds))
    finally:
        stop_tree(process)
    if program.has_tray:
        # Idle: no task at all.
        scratch = tempfile.mkdtemp(prefix="idle-", dir=desk.root)
        process = program.spawn(desk, scratch, with_task=False)
        try:
            found = poll(lambda: visible_window(desk, process.pid), what=f"{program.name}'s window")
            poll(lambda: content_painted(desk, found[0], program.skip_top), what="content")
            time.sleep(options.settle)
            results.setdefault("CPU idle", []).append(cpu_percent(process.pid, options.cpu_seconds))
        finally:
            stop_tree(process)
    poll(lambda: not desk.tray_icons(), what="the tray icon to go")
    shutil.rmtree(scratch, ignore_errors=True)


def bundle_size(folder):
    plain = packed = 0
    for base, _, files in os.walk(folder):
        for name in files:
            if name.endswith((".js", ".css")):
                with open(os.path.join(base, name), "rb") as f:
                    data = f.read()
                plain += len(data)
                packed += len(gzip.compress(data, 9))
    return plain, packed


def median_parts(samples):
    by_name = {}
    for parts in samples:
        per_run = {}
        for name, kib in parts:
            per_run[name] = per_run.get(name, 0) + kib
        for name, kib in per_run.items():
            by_name.setdefault(name, []).append(kib)
    return ", ".join(f"{name} {statistics.median(v) / 1024:.0f}"
                     for name, v in sorted(by_name.items(), key=lambda kv: -statistics.median(kv[1])))


def report(programs, results, options, sizes):
    print(f"\n{options.rounds} round(s), medians; CPU over {options.cpu_seconds:g} s, "
          f"hidden memory {options.hidden_wait:g} s after hiding")
    reference = results[programs[1].name]
    names = [p.name for p in programs if results[p.name]]
    rows = [("PSS shown (MiB)", "PSS shown", "{:.0f}"), ("PSS hidden to tray (MiB)", "PSS hidden", "{:.0f}"),
            ("start → window mapped (ms)", "map ms", "{:.0f}"), ("start → content painted (ms)", "paint ms", "{:.0f}"),
            ("CPU shown (% of a core)", "CPU shown", "{:.2f}"), ("CPU hidden (% of a core)", "CPU hidden", "{:.2f}"),
            ("CPU idle, no task (% of a core)", "CPU idle", "{:.2f}")]
    print("| measure | " + " | ".join(names) + " | Ondaro / Chromium |")
    print("|---|" + "---|" * (len(names) + 1))
    for label, key, fmt in rows:
        cells = []
        for name in names:
            values = results[name].get(key)
            cells.append(fmt.format(statistics.median(values)) if values else "–")
        ours = results[names[0]].get(key)
        theirs = reference.get("PSS shown" if key == "PSS hidden" else key)
        ratio = f"{statistics.median(ours) / statistics.median(theirs):.2f}×" if ours and theirs and statistics.median(theirs) else "–"
        print(f"| {label} | " + " | ".join(cells) + f" | {ratio} |")
    print(f"\nShipped JS + CSS: {sizes[0] / 1024:.0f} KiB, {sizes[1] / 1024:.1f} KiB gzip")
    print("Hidden-to-tray ratio is against Chromium shown.")
    for name in names:
        for key in ("parts shown", "parts hidden"):
            if results[name].get(key):
                print(f"  {name} {key.split()[1]}: {median_parts(results[name][key])} MiB")


def main():
    parser = argparse.ArgumentParser()
    build = os.path.join(HERE, "..", "..", "build", "host")
    parser.add_argument("--app", default=os.path.join(build, "ondaro"))
    parser.add_argument("--view", default=None, help="the built view (default: view-dist beside the program)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cpu-seconds", type=float, default=60.0)
    parser.add_argument("--hidden-wait", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds after the first paint before measuring")
    parser.add_argument("--only", default="", help="comma-separated: ondaro,chromium,minibrowser")
    parser.add_argument("--ondaro-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for Ondaro only, to try a setting")
    options = parser.parse_args()
    app = os.path.abspath(options.app)
    view = os.path.abspath(options.view or os.path.join(os.path.dirname(app), "view-dist"))

    server = serve(view)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    programs = [Ondaro(app, dict(v.split("=", 1) for v in options.ondaro_env)), Chromium(url), MiniBrowser(url)]
    keep = {"ondaro": 0, "chromium": 1, "minibrowser": 2}
    chosen = [programs[keep[n]] for n in options.only.split(",") if n] if options.only else programs
    results = {p.name: {} for p in programs}
    desk = TestDesktop().start()
    try:
        for round_ in range(options.rounds):
            order = chosen[round_ % len(chosen):] + chosen[:round_ % len(chosen)]
            for program in order:
                print(f"round {round_ + 1}: {program.name}", file=sys.stderr, flush=True)
                one_turn(desk, program, options, results[program.name])
    finally:
        desk.stop()
        server.shutdown()
    report(programs, results, options, bundle_size(view))


if __name__ == "__main__":
    main()
