"""Measures the real program on a private test desktop:
  - time from process start to the page's first drawn frame (median of runs),
  - resident memory (PSS summed over the host and WebKit's processes) with the
    window shown, hidden through the tray, and after a hidden start,
  - optionally, how a 500 ms page interval keeps its pace while hidden.
Usage: measure_startup.py [--app build/host/ondaro] [--runs 5] [--hidden-minutes 0]"""

import argparse
import os
import signal
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
from desktop import TRAY_ICON_POINT, TestDesktop, poll  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def memory(pid):
    parts = {pid_: (process_name(pid_), pss_kib(pid_)) for pid_ in descendants(pid)}
    return sum(kib for _, kib in parts.values()), parts


def first_frame(log_path):
    with open(log_path, errors="replace") as f:
        for line in f:
            if line.startswith("ondaro-startup: first-frame"):
                return float(line.split()[-1])
    return None


def stop(desk, app):
    app.send_signal(signal.SIGTERM)
    app.wait(10)
    poll(lambda: not desk.tray_icons(), what="the tray icon to go")


def measure_start(desk, app_path, run):
    env = dict(desk.env, ONDARO_STARTUP_TRACE="1")
    started = time.time() * 1000
    app = desk._spawn(f"start{run}", [app_path], env=env)
    log = os.path.join(desk.root, f"start{run}.log")
    frame = poll(lambda: first_frame(log), what="the first frame")
    return app, frame - started


def report_memory(label, pid):
    total, parts = memory(pid)
    detail = ", ".join(f"{name} {kib / 1024:.1f}" for name, kib in sorted(parts.values(), key=lambda p: -p[1]) if kib)
    print(f"  {label:<34} {total / 1024:7.1f} MiB   ({detail})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(HERE, "..", "..", "build", "host", "ondaro"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds to wait before reading memory")
    parser.add_argument("--hidden-minutes", type=float, default=0.0)
    options = parser.parse_args()
    app_path = os.path.abspath(options.app)

    desk = TestDesktop().start()
    try:
        times = []
        for run in range(options.runs):
            app, ms = measure_start(desk, app_path, run)
            times.append(ms)
            stop(desk, app)
        print(f"Start to first frame over {options.runs} runs: median {statistics.median(times):.0f} ms, "
              f"min {min(times):.0f} ms, max {max(times):.0f} ms")

        print("Resident memory (PSS, host + WebKit processes):")
        app, _ = measure_start(desk, app_path, "mem")
        time.sleep(options.settle)
        report_memory("window shown", app.pid)
        desk.click(*TRAY_ICON_POINT)
        poll(lambda: not desk.main_windows(), what="the window to hide")
        time.sleep(options.settle)
        report_memory("window hidden to the tray", app.pid)
        stop(desk, app)

        app = desk._spawn("hidden-start", [app_path, "--hidden"])
        poll(desk.tray_icons, what="the tray icon")
        time.sleep(options.settle)
        report_memory("hidden start", app.pid)
        stop(desk, app)

        if options.hidden_minutes > 0:
            session = WebDriverSession(desk, app_path)
            try:
                session.execute_async("""const done = arguments[arguments.length - 1];
                  window.webkit.messageHandlers.ondaro.postMessage(JSON.stringify({command: 'hide_window_to_tray', args: {}}))
                    .then(done, done);""")
                poll(lambda: not desk.main_windows(), what="the window to hide")
                session.execute("""window.__gaps = []; let last = performance.now();
                  setInterval(() => { const now = performance.now(); window.__gaps.push(now - last); last = now; }, 500);
                  return true;""")
                time.sleep(options.hidden_minutes * 60)
                gaps = sorted(session.execute("return window.__gaps"))
                late = sum(1 for g in gaps if g > 1000)
                print(f"500 ms interval while hidden for {options.hidden_minutes:g} min "
                      f"(page visibility: {session.execute('return document.visibilityState')}): {len(gaps)} ticks, "
                      f"median {statistics.median(gaps):.0f} ms, 99th percentile {gaps[int(len(gaps) * 0.99)]:.0f} ms, "
                      f"max {gaps[-1]:.0f} ms, {late} gaps over 1 s")
            finally:
                session.close()
    finally:
        desk.stop()


if __name__ == "__main__":
    main()
