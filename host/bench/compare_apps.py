"""Ondaro beside a browser-based app, measured in one run on a private test
desktop, every program showing the same running countdown: Ondaro (fresh data
folder holding one task counting down), Chromium in app mode and a bare
WebKitGTK window (MiniBrowser), both loading the built view over loopback with
a stand-in for the app's bridge whose loadData answers with the same one-task
document (view_server.py, standin_bridge.js). Chromium runs with a fresh
profile, kept off the network. The programs take turns over several rounds;
the table gives medians and the ratios against Chromium.

Before anything is measured, each program must show the countdown with its
clock running, or the run stops: the browsers' stand-in reports the screen it
finds in the page (the countdown with the task and a clock that moved);
Ondaro's window must look like the countdown screen, nearer to headless
Chromium's picture of it than to the compose and loading screens
(screen_check.py); and in each window the page below the title bar must
change within 1.3 s.

  - memory: PSS of every process of the program, summed and by process, with
    the window shown, and for Ondaro hidden to the tray (read --hidden-wait
    seconds after hiding); beside it the program's own pages counted once,
    which other programs sharing the engine's libraries do not lower
    (own_memory.py, as root);
  - start: process start to the window mapped, and to the first screen's
    content painted (pixels other than the window's background colour);
  - Ondaro back from the tray: after the hidden readings (so hidden for
    --hidden-wait plus --cpu-seconds and the reading), a click on the tray
    icon, then the time to the window mapped, to the window painted with
    the countdown again (content below the title bar and the picture
    nearest the countdown's, screen_check.py, so a blank or loading page
    does not count), and to its clock up to date (the page below the title
    bar no longer the picture it had when it was hidden: a page kept in
    memory may first show the time at which it was hidden). Each picture is
    timed when it was taken; the window is read and the click sent through
    Xlib (x11_window.py), so a look costs a few ms. The same after a quick
    hide and show (hidden 2 s). The labels give the median time the window
    was hidden, from the click that hid it to the click that showed it; a
    clock still standing when the shared wait ends reads "inf";
  - CPU of the whole process tree over --cpu-seconds, in all and by process:
    shown (counting down), Ondaro hidden with the countdown, and Ondaro
    started afresh on its focus clock running and paused (checked as
    painted, the running one as moving) and idle with no task (its compose
    screen, checked the same way);
  - the load average of the machine while it ran, and the size of the
    shipped script and style sheets, gzip.

Usage: compare_apps.py [--app build/host/ondaro] [--view build/host/view-dist]
         [--rounds 3] [--cpu-seconds 60] [--hidden-wait 60] [--settle 5]
         [--pictures DIR]
A quick try: --rounds 1 --cpu-seconds 5 --hidden-wait 5."""

import argparse
import gzip
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "integration"))
from desktop import TRAY_ICON_POINT, WAIT_SECONDS, TestDesktop, poll  # noqa: E402
from measure_startup import descendants, process_name, pss_kib  # noqa: E402
from bench_document import countdown_document, empty_document, focus_document  # noqa: E402
from own_memory import own_memory  # noqa: E402
from screen_check import (TITLE_BAR, changed_pixels, nearest_screens, painted, save_picture,  # noqa: E402
                          shows, take_references, ticking, window_picture)
from view_server import ViewServer  # noqa: E402
from x11_window import X11Display  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
CHROMIUM = "/usr/bin/chromium"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
APP_WINDOW = (520, 640)
MOVING_PIXELS = 200  # a clock step redraws thousands
QUICK_HIDE_SECONDS = 2.0


# -- measuring ---------------------------------------------------------------
def process_role(pid, root):
    """What a process of the program does: "host" (the program's own first
    process), "web" and "network" (WebKit's), Chromium's by its --type."""
    name = process_name(pid)
    if name.startswith("WebKitWeb"):
        return "web"
    if name.startswith("WebKitNetwork"):
        return "network"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            # Chromium rewrites its command line with spaces between arguments.
            args = f.read().decode(errors="replace").replace("\0", " ").split()
    except OSError:
        return name
    kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), None)
    if pid == root or (kind is None and name.startswith("chrom")):
        return "host"  # Chromium's browser process is its host
    if kind == "utility":
        sub = next((a.split("=", 1)[1] for a in args if a.startswith("--utility-sub-type=")), "")
        return "utility " + sub.split(".")[0] if sub else "utility"
    return kind or name


def memory(pid):
    """PSS summed, PSS by process [(role, KiB)], and the same for the
    program's own pages counted once (own_memory.py; None without root).
    PSS splits a shared library's pages among every process that maps it,
    also other programs': another WebKit program on the machine lowers
    Ondaro's and MiniBrowser's PSS, another Chromium Chromium's."""
    tree = descendants(pid)
    roles = {p: process_role(p, pid) for p in tree}
    parts = [(roles[p], kib) for p in tree if (kib := pss_kib(p))]
    own = own_memory(tree)
    own_parts = [(roles[p], kib) for p, kib in own[1].items() if kib] if own else None
    return sum(kib for _, kib in parts), parts, own[0] if own else None, own_parts


def engine_processes_elsewhere(pid):
    """How many WebKit or Chromium processes outside the program run on the
    machine: they share the engine's libraries, and with them its PSS."""
    ours = set(descendants(pid))
    count = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in ours:
            name = process_name(int(entry))
            count += name.startswith(("WebKit", "chrom", "MiniBrowser", "ondaro"))
    return count


def cpu_ticks(pid):
    """{process id: (role, utime + stime ticks)} of the process tree."""
    ticks = {}
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks[p] = (process_role(p, pid), int(fields[11]) + int(fields[12]))
        except OSError:
            pass
    return ticks


def cpu_percent(pid, seconds):
    """Share of one core used by the process tree over `seconds`, in all
    and by role ({role: %})."""
    before, start = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    after, elapsed = cpu_ticks(pid), time.monotonic() - start
    by_role = {}
    for p, (role, ticks) in after.items():
        used = ticks - before.get(p, (role, 0))[1]
        by_role[role] = by_role.get(role, 0.0) + 100.0 * used / CLOCK_TICKS / elapsed
    return sum(by_role.values()), by_role


def keep_cpu(results, key, measured):
    total, by_role = measured
    results.setdefault(key, []).append(total)
    results.setdefault(f"{key} by role", []).append(by_role)


def window_size(desk, window):
    """(width, height) of the window, or None when it is gone."""
    geometry = desk.run_ok(["xdotool", "getwindowgeometry", window])
    if "Geometry:" not in geometry:
        return None
    return tuple(int(v) for v in geometry.split("Geometry:")[1].split()[0].split("x"))


def visible_window(desk, pid):
    """The program's largest visible window as (id, width, height), or None."""
    best = None
    for window in desk.run_ok(["xdotool", "search", "--onlyvisible", "--pid", str(pid)]).split():
        size = window_size(desk, window)
        if size and size[0] >= 300 and size[1] >= 300 and (best is None or size[0] * size[1] > best[1] * best[2]):
            best = (window, *size)
    return best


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

    def spawn(self, desk, scratch, run, document=None):
        raise NotImplementedError

    def check_screen(self, desk, window, run, screen):
        """Waits until the window shows `screen`; fails, saying what it shows
        instead, when it does not."""
        raise NotImplementedError


class Ondaro(Program):
    has_tray = True

    def __init__(self, path, references, extra_env=None):
        super().__init__("Ondaro")
        self.path = path
        self.references = references
        self.extra_env = extra_env or {}

    def spawn(self, desk, scratch, run, document=None):
        appdata = os.path.join(scratch, "appdata")
        os.makedirs(os.path.join(appdata, "Ondaro"))
        with open(os.path.join(appdata, "Ondaro", "ondaro-data.json"), "w") as f:
            json.dump(document or countdown_document(), f)
        env = dict(desk.env, APPDATA=appdata, **self.extra_env)
        return desk._spawn(f"ondaro-{run}", [self.path], env=env)

    def looks_like(self, picture, screen):
        return shows(picture, self.references, screen)

    def check_screen(self, desk, window, run, screen):
        poll(lambda: self.looks_like(window_picture(desk, window), screen), interval=0.25,
             what=lambda: f"Ondaro's window to show the {screen} screen; nearest screens now "
                          f"{nearest_screens(window_picture(desk, window), self.references)}")


class Browser(Program):
    def __init__(self, name, server):
        super().__init__(name)
        self.server = server

    def check_screen(self, desk, window, run, screen):
        assert screen == "countdown", "the browsers only ever show the countdown here"
        report = poll(lambda: self.server.report(run), interval=0.1, what=f"{self.name}'s page to report its screen")
        self._expect_countdown(report)
        # The page gets the app window's size: the window grows by what the
        # browser's own bars take.
        viewport = report["viewport"]
        if viewport != list(APP_WINDOW):
            w, h = window_size(desk, window)
            desk.run_ok(["xdotool", "windowsize", window, str(w + APP_WINDOW[0] - viewport[0]),
                         str(h + APP_WINDOW[1] - viewport[1])])
            report = poll(lambda: self._report_at_app_size(run), interval=0.1,
                          what=lambda: f"{self.name}'s page at {APP_WINDOW}, now {self.server.report(run)}")
            self._expect_countdown(report)

    def _report_at_app_size(self, run):
        report = self.server.report(run)
        return report if report and report["viewport"] == list(APP_WINDOW) else None

    def _expect_countdown(self, report):
        if not report.get("countdown"):
            raise AssertionError(f"{self.name} does not show the running countdown: {json.dumps(report)}")

    @staticmethod
    def env_for(desk, scratch):
        home = os.path.join(scratch, "home")
        return dict(desk.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                    XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local", "share"))


class Chromium(Browser):
    def __init__(self, server):
        super().__init__("Chromium --app", server)

    def spawn(self, desk, scratch, run, document=None):
        argv = [CHROMIUM, f"--app={self.server.url('countdown', run)}", f"--user-data-dir={os.path.join(scratch, 'profile')}",
                "--window-size=520,640", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--password-store=basic", "--no-default-browser-check"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        return desk._spawn(f"chromium-{run}", argv, env=self.env_for(desk, scratch))


class MiniBrowser(Browser):
    skip_top = 120  # its tool bar and address bar

    def __init__(self, server):
        super().__init__("WebKitGTK MiniBrowser", server)

    def spawn(self, desk, scratch, run, document=None):
        argv = [MINIBROWSER, self.server.url("countdown", run)]  # it opens at its own size
        return desk._spawn(f"minibrowser-{run}", argv, env=self.env_for(desk, scratch))


# -- one turn ----------------------------------------------------------------
def keep_memory(results, state, pss, parts, own, own_parts):
    results.setdefault(f"PSS {state}", []).append(pss / 1024)
    results.setdefault(f"parts {state}", []).append(parts)
    if own is not None:
        results.setdefault(f"own {state}", []).append(own / 1024)
        results.setdefault(f"own parts {state}", []).append(own_parts)


def check_running(desk, program, window, screen, pictures, run):
    """The program shows `screen` with its page moving, or the run stops."""
    program.check_screen(desk, window, run, screen)
    if screen == "countdown":
        poll(lambda: ticking(desk, window, program.skip_top) >= MOVING_PIXELS, interval=0,
             what=f"{program.name}'s countdown to move")
    if pictures:
        desk.run(["import", "-silent", "-window", window, os.path.join(pictures, f"{run}.png")])


def hide_to_tray(desk, window):
    """Clicks the tray icon with `window` shown; returns the click's time and
    the window's last picture before it went."""
    with X11Display(desk.display) as x11:
        last = [x11.picture(window)]
        clicked = time.monotonic()
        x11.click(*TRAY_ICON_POINT)

        def gone():
            picture = x11.picture(window)
            if picture is None:
                return True
            last[0] = picture
            return False

        poll(gone, interval=0, what="the window to hide")
    return clicked, last[0]


def show_from_tray(desk, program, window, hiding, results, key, pictures, run):
    """With `window` hidden (`hiding`: what hide_to_tray returned), clicks
    the tray icon and keeps the ms from the click to the window mapped, to
    it painted with the countdown (a blank or loading page does not count)
    and to its clock up to date (the page below the title bar no longer the
    picture it had when it was hidden), each picture timed when it was
    taken; and how long it was hidden. Read through Xlib: a tool run per
    look would cost more than the wait for a page kept in memory."""
    hidden_at, at_hiding = hiding
    seen = []
    countdown_at = []

    def up_to_date():
        picture = x11.picture(window)
        taken = time.monotonic()
        seen.append(picture)
        if not (painted(picture, program.skip_top + TITLE_BAR) and program.looks_like(picture, "countdown")):
            return None
        if not countdown_at:
            countdown_at.append((taken, picture))
        if changed_pixels(at_hiding, picture, program.skip_top, enough=MOVING_PIXELS) >= MOVING_PIXELS:
            return taken
        return None

    with X11Display(desk.display) as x11:
        clicked = time.monotonic()
        x11.click(*TRAY_ICON_POINT)
        poll(lambda: x11.viewable(window), interval=0.02, what=f"{program.name}'s window back from the tray")
        mapped = time.monotonic()
        try:
            current = poll(up_to_date, interval=0.02,
                           what=lambda: f"{program.name}'s countdown back from the tray, up to date; nearest "
                                        f"screens now {nearest_screens(seen[-1], program.references) if seen else []}")
        except AssertionError:
            if not countdown_at:
                raise
            current = math.inf  # the countdown came back but its clock stood still all along
    results.setdefault(f"{key} hidden s", []).append(clicked - hidden_at)
    results.setdefault(f"{key} map ms", []).append(1000 * (mapped - clicked))
    results.setdefault(f"{key} paint ms", []).append(1000 * (countdown_at[0][0] - clicked))
    results.setdefault(f"{key} current ms", []).append(1000 * (current - clicked))
    if pictures:
        for name, picture in (("at-hiding", at_hiding), ("first", seen[0]), ("countdown", countdown_at[0][1]),
                              ("up-to-date", seen[-1])):
            save_picture(picture, os.path.join(pictures, f"{run}-{key}-{name}.png"))


def one_turn(desk, program, options, results, round_):
    scratch = tempfile.mkdtemp(prefix="turn-", dir=desk.root)
    run = f"round{round_ + 1}-{program.name.split()[0].lower()}"
    results.setdefault("load", []).append(os.getloadavg()[0])
    started = time.monotonic()
    process = program.spawn(desk, scratch, run)
    try:
        found = poll(lambda: visible_window(desk, process.pid), interval=0.02, what=f"{program.name}'s window")
        mapped = time.monotonic()
        poll(lambda: painted(window_picture(desk, found[0]), program.skip_top), interval=0.02,
             what=f"{program.name}'s content")
        painted_at = time.monotonic()
        results.setdefault("map ms", []).append(1000 * (mapped - started))
        results.setdefault("paint ms", []).append(1000 * (painted_at - started))
        check_running(desk, program, found[0], "countdown", options.pictures, run)

        time.sleep(options.settle)
        keep_memory(results, "shown", *memory(process.pid))
        results.setdefault("engines elsewhere", []).append(engine_processes_elsewhere(process.pid))
        keep_cpu(results, "CPU shown", cpu_percent(process.pid, options.cpu_seconds))

        if program.has_tray:
            hiding = hide_to_tray(desk, found[0])
            time.sleep(options.hidden_wait)
            keep_memory(results, "hidden", *memory(process.pid))
            keep_cpu(results, "CPU hidden", cpu_percent(process.pid, options.cpu_seconds))
            # The window is the same one when it comes back.
            show_from_tray(desk, program, found[0], hiding, results, "long", options.pictures, run)
            # Back for good: the clock runs (not part of the time).
            check_running(desk, program, found[0], "countdown", options.pictures, run + "-back")
            hiding = hide_to_tray(desk, found[0])
            time.sleep(QUICK_HIDE_SECONDS)
            show_from_tray(desk, program, found[0], hiding, results, "quick", options.pictures, run)
    finally:
        stop_tree(process)
    shutil.rmtree(scratch, ignore_errors=True)
    if program.has_tray:
        for key, document, screen in OTHER_SCREENS:
            scratch = tempfile.mkdtemp(prefix="other-", dir=desk.root)
            process = program.spawn(desk, scratch, f"{run}-{key.split()[1]}", document())
            try:
                found = poll(lambda: visible_window(desk, process.pid), what=f"{program.name}'s window")
                poll(lambda: painted(window_picture(desk, found[0]), program.skip_top), what="content")
                if screen:
                    check_running(desk, program, found[0], screen, options.pictures, f"{run}-{key.split()[1]}")
                elif key == "CPU focus":
                    poll(lambda: ticking(desk, found[0], program.skip_top) >= MOVING_PIXELS, interval=0,
                         what="the focus clock to move")
                if options.pictures and not screen:
                    desk.run(["import", "-silent", "-window", found[0],
                              os.path.join(options.pictures, f"{run}-{key.split()[1]}.png")])
                time.sleep(options.settle)
                keep_cpu(results, key, cpu_percent(process.pid, options.cpu_seconds))
            finally:
                stop_tree(process)
            shutil.rmtree(scratch, ignore_errors=True)
        poll(lambda: not desk.tray_icons(), what="the tray icon to go")


# Ondaro's other screens, each started on its own document: the CPU row's
# key, the document, and the reference screen it must match (None: checked
# only as painted, and the running focus clock as moving).
OTHER_SCREENS = [
    ("CPU focus", focus_document, None),
    ("CPU paused", lambda: focus_document(paused=True), None),
    ("CPU idle", empty_document, "compose"),
]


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


# -- the report --------------------------------------------------------------
def parts_by_role(samples):
    """{role: [MiB of each run]} from each run's [(role, KiB)]."""
    by_role = {}
    for parts in samples:
        per_run = {}
        for role, kib in parts:
            per_run[role] = per_run.get(role, 0) + kib
        for role, kib in per_run.items():
            by_role.setdefault(role, []).append(kib / 1024)
    return by_role


def median_parts(samples):
    by_role = parts_by_role(samples)
    return ", ".join(f"{role} {statistics.median(v):.0f}"
                     for role, v in sorted(by_role.items(), key=lambda kv: -statistics.median(kv[1])))


def spread(values, fmt):
    text = fmt.format(statistics.median(values))
    if len(values) > 1:
        text += f" ({fmt.format(min(values))}–{fmt.format(max(values))})"
    return text


# A browser page cannot hide to a tray: Ondaro hidden stands against it shown.
HIDDEN_AGAINST_SHOWN = {"PSS hidden": "PSS shown", "own hidden": "own shown"}


def tray_rows(results):
    """The back-from-the-tray rows, labelled with how long the window was
    hidden (median)."""
    rows = []
    for key in ("long", "quick"):
        hidden = results.get(f"{key} hidden s")
        if hidden:
            seconds = f"{statistics.median(hidden):.0f}"
            rows += [(f"tray click → window mapped, hidden {seconds} s (ms)", f"{key} map ms", "{:.0f}"),
                     (f"tray click → countdown painted, hidden {seconds} s (ms)", f"{key} paint ms", "{:.0f}"),
                     (f"tray click → clock up to date, hidden {seconds} s (ms)", f"{key} current ms", "{:.0f}")]
    return rows


def report(programs, results, options, sizes, load):
    print(f"\n{options.rounds} round(s), medians (lowest–highest); CPU over {options.cpu_seconds:g} s, "
          f"hidden memory {options.hidden_wait:g} s after hiding; every program showed the running countdown")
    ours, reference = results[programs[0].name], results[programs[1].name]
    names = [p.name for p in programs if results[p.name]]
    rows = [("PSS shown (MiB)", "PSS shown", "{:.0f}"), ("PSS hidden to tray (MiB)", "PSS hidden", "{:.0f}"),
            ("own pages counted once, shown (MiB)", "own shown", "{:.0f}"),
            ("own pages counted once, hidden to tray (MiB)", "own hidden", "{:.0f}"),
            ("start → window mapped (ms)", "map ms", "{:.0f}"), ("start → content painted (ms)", "paint ms", "{:.0f}"),
            *tray_rows(ours),
            ("CPU shown, countdown (% of a core)", "CPU shown", "{:.2f}"),
            ("CPU hidden, countdown (% of a core)", "CPU hidden", "{:.2f}"),
            ("CPU shown, focus clock running (% of a core)", "CPU focus", "{:.2f}"),
            ("CPU shown, focus clock paused (% of a core)", "CPU paused", "{:.2f}"),
            ("CPU idle, no task: compose (% of a core)", "CPU idle", "{:.2f}"),
            ("load average (1 min) at the turn's start", "load", "{:.1f}"),
            ("WebKit / Chromium processes of other programs", "engines elsewhere", "{:.0f}")]
    print("| measure | " + " | ".join(names) + " | Ondaro / Chromium |")
    print("|---|" + "---|" * (len(names) + 1))
    for label, key, fmt in rows:
        cells = []
        for name in names:
            values = results[name].get(key)
            cells.append(spread(values, fmt) if values else "–")
        mine, theirs = ours.get(key), reference.get(HIDDEN_AGAINST_SHOWN.get(key, key))
        ratio = "–"
        if key not in ("load", "engines elsewhere") and mine and theirs and statistics.median(theirs):
            ratio = f"{statistics.median(mine) / statistics.median(theirs):.2f}×"
        print(f"| {label} | " + " | ".join(cells) + f" | {ratio} |")
    print("Hidden-to-tray memory ratios are against Chromium shown. PSS splits shared pages among every process\n"
          "that maps them, also other programs' (see the last row): on a machine running other WebKit programs\n"
          "Ondaro's and MiniBrowser's PSS reads low. \"Own pages counted once\" counts every page of the program's\n"
          "processes once, shared or not: what it holds as if it ran alone.")
    if tray_rows(ours):
        print("Back from the tray: \"countdown painted\" is the first picture of the countdown screen, which may\n"
              "still show the time at which the window was hidden; \"clock up to date\" is the first that differs\n"
              f"from the picture at hiding below the title bar (inf: not within {WAIT_SECONDS:.0f} s).")

    if ours.get("parts shown") and ours.get("parts hidden"):
        print(f"\n{programs[0].name}'s memory by process (MiB), shown and {options.hidden_wait:g} s after hiding "
              "to the tray with the countdown running:")
        columns = [("PSS shown", "parts shown"), ("PSS hidden", "parts hidden"),
                   ("own shown", "own parts shown"), ("own hidden", "own parts hidden")]
        columns = [(total, key, parts_by_role(ours[key])) for total, key in columns if ours.get(key)]
        print("| process | " + " | ".join(total for total, _, _ in columns) + " |")
        print("|---|" + "---|" * len(columns))
        found = set().union(*(by_role for _, _, by_role in columns))
        for role in ("host", "web", "network") + tuple(sorted(found - {"host", "web", "network"})):
            if role in found:
                print(f"| {role} | " + " | ".join(spread(by_role.get(role, [0]), "{:.1f}") for _, _, by_role in columns)
                      + " |")
        print("| all | " + " | ".join(spread(ours[total], "{:.1f}") for total, _, _ in columns) + " |")
    cpu_keys = [k for k in ("CPU shown", "CPU hidden", "CPU focus", "CPU paused", "CPU idle")
                if ours.get(f"{k} by role")]
    if cpu_keys:
        print(f"\n{programs[0].name}'s CPU by process (% of a core; Chromium's countdown beside it):")
        print("| process | " + " | ".join(cpu_keys) + " | Chromium CPU shown |")
        print("|---|" + "---|" * (len(cpu_keys) + 1))
        roles = set().union(*(r for k in cpu_keys for r in ours[f"{k} by role"]),
                            *(reference.get("CPU shown by role") or [{}]))
        for role in ("host", "web", "network") + tuple(sorted(roles - {"host", "web", "network"})):
            def cell(runs):
                values = [r.get(role, 0.0) for r in runs or []]
                return spread(values, "{:.2f}") if values else "–"
            print(f"| {role} | " + " | ".join(cell(ours[f"{k} by role"]) for k in cpu_keys)
                  + f" | {cell(reference.get('CPU shown by role'))} |")
    print()
    for name in names:
        if name != programs[0].name and results[name].get("parts shown"):
            print(f"{name} PSS by process, shown: {median_parts(results[name]['parts shown'])} MiB")
            if results[name].get("own parts shown"):
                print(f"  own pages counted once: {median_parts(results[name]['own parts shown'])} MiB")
    print(f"\nShipped JS + CSS: {sizes[0] / 1024:.0f} KiB, {sizes[1] / 1024:.1f} KiB gzip")
    print(f"Load average (1, 5, 15 min) at the start: {' '.join(f'{v:.2f}' for v in load[0])}; "
          f"at the end: {' '.join(f'{v:.2f}' for v in load[1])} ({os.cpu_count()} cores)")


def paints_directly():
    """As the app decides: without a GPU render node the page is painted
    straight into the window, and the view then runs its cheaper animations.
    The stand-in says the same, so the browsers' page does the same work."""
    try:
        return not any(name.startswith("renderD") for name in os.listdir("/dev/dri"))
    except OSError:
        return True


def main():
    parser = argparse.ArgumentParser()
    build = os.path.join(HERE, "..", "..", "build", "host")
    parser.add_argument("--app", default=os.path.join(build, "ondaro"))
    parser.add_argument("--view", default=None, help="the built view (default: view-dist beside the program)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cpu-seconds", type=float, default=60.0)
    parser.add_argument("--hidden-wait", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=5.0, help="seconds after the screen is checked before measuring")
    parser.add_argument("--only", default="", help="comma-separated: ondaro,chromium,minibrowser")
    parser.add_argument("--pictures", default=None, metavar="DIR",
                        help="keep a picture of each window once its screen is checked, Ondaro's around each show from "
                             "the tray, and the reference pictures")
    parser.add_argument("--ondaro-env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for Ondaro only, to try a setting")
    options = parser.parse_args()
    app = os.path.abspath(options.app)
    view = os.path.abspath(options.view or os.path.join(os.path.dirname(app), "view-dist"))
    if options.pictures:
        options.pictures = os.path.abspath(options.pictures)
        os.makedirs(options.pictures, exist_ok=True)

    load_at_start = os.getloadavg()
    server = ViewServer(view, paints_directly())
    references_folder = options.pictures or tempfile.mkdtemp(prefix="ondaro-references-")
    try:
        print("taking the reference pictures of the screens", file=sys.stderr, flush=True)
        references = take_references(server, references_folder, *APP_WINDOW)
        programs = [Ondaro(app, references, dict(v.split("=", 1) for v in options.ondaro_env)),
                    Chromium(server), MiniBrowser(server)]
        keep = {"ondaro": 0, "chromium": 1, "minibrowser": 2}
        chosen = [programs[keep[n]] for n in options.only.split(",") if n] if options.only else programs
        results = {p.name: {} for p in programs}
        desk = TestDesktop().start()
        try:
            for round_ in range(options.rounds):
                order = chosen[round_ % len(chosen):] + chosen[:round_ % len(chosen)]
                for program in order:
                    print(f"round {round_ + 1}: {program.name}", file=sys.stderr, flush=True)
                    one_turn(desk, program, options, results[program.name], round_)
        finally:
            desk.stop()
    finally:
        server.stop()
        if not options.pictures:
            shutil.rmtree(references_folder, ignore_errors=True)
    report(programs, results, options, bundle_size(view), (load_at_start, os.getloadavg()))


if __name__ == "__main__":
    main()
