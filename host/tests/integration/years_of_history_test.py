"""Years of history through the real program: under a steady stream of
changes at 10,000 tasks both processes' memory stays near its level after
loading and the file stays at most about one save behind; documents of 40 MB
and 100 MB load, save a change that is found after a restart, and open their
archive and stats; quitting right after a change at 100 MB loses nothing.
The figures (how long saves take, how much memory) are printed; the exact
ones belong to host/bench/save_stall.py and data_store_bench. Run one with
    ONDARO_APP=build/host/ondaro python3 years_of_history_test.py YearsOfHistory.test_name
"""

import json
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import MIN, now_ms  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from bench_document import finished_events  # noqa: E402

MB = 1_000_000
# Loading and saving 100 MB on a loaded two-core machine takes a while.
LONG_WAIT = max(WAIT_SECONDS, 300)


def finished_task(i, t):
    """A finished task with a typical history (about 1.8 kB stored)."""
    t0 = t - (i + 120) * 60 * MIN
    events = finished_events(t0)
    return app_fixtures.task_record(
        f"done-{i:06d}", f"Write the quarterly report — section {i}", "completed", created_at=t0, delay_minutes=25,
        firstStep="Open the draft", fiveMinWarningSent=True, acceptedAt=t0 + 1_520_000, keepGoingCount=1,
        activeWorkMs=1_380_000, completedAt=t0 + 3_000_000, brainDump=["call the bank", "buy stamps"], events=events)


def history_document(finished, title="Write the report"):
    """A countdown of `title` as the current task after `finished` finished tasks."""
    t = now_ms()
    return app_fixtures.document_of([app_fixtures.counting_down(title), *(finished_task(i, t) for i in range(finished))],
                                    "task-1")


def resident_bytes(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def web_processes(pid):
    """The web processes the program started (grandchildren included)."""
    found, queue = [], [pid]
    while queue:
        parent = queue.pop()
        try:
            children = app_fixtures.child_processes(parent)
        except OSError:
            continue
        for child in children:
            try:
                with open(f"/proc/{child}/comm") as f:
                    if f.read().strip().startswith("WebKitWeb"):  # the name is cut at 15 bytes
                        found.append(child)
            except OSError:
                pass
            queue.append(child)
    return found


class MemorySampler:
    """Samples the resident memory of the host and its web process every
    100 ms on a thread of its own until stopped."""

    def __init__(self, host):
        self.host = host
        self.web = web_processes(host)
        self.samples = []  # (host bytes, web bytes)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def now(self):
        return resident_bytes(self.host), sum(resident_bytes(p) for p in self.web)

    def _run(self):
        while not self._stop.is_set():
            self.samples.append(self.now())
            self._stop.wait(0.1)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join()


class YearsOfHistory(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.main = app_fixtures.data_file(self.desk)

    def start(self, screen=".countdown-screen"):
        self.session = app_fixtures.start_session(self, self.desk)
        deadline = time.monotonic() + LONG_WAIT
        while time.monotonic() < deadline:
            try:
                if self.session.execute(f"return !!document.querySelector('{screen}')"):
                    return self.session
            except Exception:  # the page is still loading its document
                pass
            time.sleep(0.2)
        self.fail(f"the page never showed {screen}")

    def write(self, document):
        """Writes `document` as the program stores it; returns the file's size."""
        os.makedirs(os.path.dirname(self.main), exist_ok=True)
        with open(self.main, "w", encoding="utf-8") as f:
            json.dump(document, f, ensure_ascii=False, indent=2, sort_keys=True)
        return os.path.getsize(self.main)

    def status_on_disk(self):
        document = app_fixtures.read_document(self.desk)
        return document["tasks"][0]["status"], len(document["tasks"])

    def wait_on_disk(self, check, what):
        deadline = time.monotonic() + LONG_WAIT
        while time.monotonic() < deadline:
            try:
                if check(app_fixtures.read_document(self.desk)):
                    return
            except (OSError, ValueError, KeyError, IndexError):
                pass
            time.sleep(0.5)
        self.fail(f"never on disk: {what}")

    def quit_from_tray(self):
        app_fixtures.choose_quit_in_tray_menu(self.desk)

    def open_tab(self, tab, shown):
        """Clicks a tab and returns how long until `shown` is on the page (ms)."""
        return self.session.execute_async("""
            const [tab, shown, done] = arguments;
            const started = performance.now();
            document.querySelector(`button[data-tab=${tab}]`).click();
            const look = () => document.querySelector(shown)
              ? requestAnimationFrame(() => done(performance.now() - started)) : setTimeout(look, 5);
            look();
        """, tab, shown, timeout=LONG_WAIT)

    def test_a_steady_stream_at_10000_tasks_keeps_memory_bounded_and_the_file_one_save_behind(self):
        size = self.write(history_document(10_000))
        self.start()
        host = self.session.app_pids[0]
        poll(lambda: web_processes(host), what="the web process")
        # Each change is numbered in a member the file writes near its top,
        # and changes a task, as the store's changes do.
        stream = """
          const [count, gap, done] = arguments;
          const handler = window.webkit.messageHandlers[window.__ondaroShell.handler];
          const post = handler.postMessage.bind(handler);
          window.__inFlight = 0; window.__mostInFlight = 0;
          const isSave = (text) => text.startsWith('{"savePart":') ||
            text.startsWith('{"command":"save_changes"') || text.startsWith('{"command":"save_data"');
          handler.postMessage = (text) => {
            if (!isSave(text)) return post(text);
            window.__mostInFlight = Math.max(window.__mostInFlight, ++window.__inFlight);
            return post(text).finally(() => { window.__inFlight -= 1; });
          };
          window.__made = []; window.__answered = [];
          (async () => {
            for (let n = 1; n <= count; n++) {
              const doc = window.__doc;
              const tasks = doc.tasks.slice();
              const k = 1 + (n % (tasks.length - 1));
              tasks[k] = { ...tasks[k], title: `renamed ${n}` };
              window.__doc = { ...doc, tasks, aStreamMark: n };
              window.__made.push([n, Date.now()]);
              window.ondaro.saveData(window.__doc).then(() => window.__answered.push(n));
              if (n === 1) done(true);
              await new Promise((resolve) => setTimeout(resolve, gap));
            }
          })();
        """

        def stored_number():
            with open(self.main, "rb") as f:
                head = f.read(300).decode(errors="replace")
            marker = '"aStreamMark": '
            return int(head.split(marker, 1)[1].split(",", 1)[0]) if marker in head else 0

        self.session.execute_async("const done = arguments[0];"
                                   "window.ondaro.loadData().then((doc) => { window.__doc = doc; done(true); })",
                                   timeout=LONG_WAIT)
        sampler = MemorySampler(host)
        time.sleep(1)
        loaded = sampler.now()
        count, gap_ms = 100, 200  # 20 s of one change every 200 ms
        with sampler:
            started = now_ms()
            self.session.execute_async(stream, count, gap_ms)
            writes, ages, _ = app_fixtures.follow_stream_to_disk(self.session, stored_number, count, started, LONG_WAIT)
        peak = tuple(max(s[i] for s in sampler.samples) for i in range(2))
        # Afterwards memory falls back: garbage is collected, the host lets go.
        settled = poll(lambda: (lambda now: now if all(now[i] <= loaded[i] + 2 * size for i in range(2)) else None)(
            sampler.now()), what=lambda: f"memory to fall back from {sampler.now()} towards {loaded}")
        saves = [later[0] - earlier[0] for earlier, later in zip(writes[1:], writes[2:])]
        print(f"file {size / MB:.1f} MB; memory after loading host {loaded[0] / MB:.0f} MB, web {loaded[1] / MB:.0f} MB; "
              f"peak +{(peak[0] - loaded[0]) / MB:.0f} / +{(peak[1] - loaded[1]) / MB:.0f} MB; "
              f"afterwards +{(settled[0] - loaded[0]) / MB:.0f} / +{(settled[1] - loaded[1]) / MB:.0f} MB; "
              f"{len(writes)} writes, {max(saves, default=0)} ms apart at most; the file at most {max(ages, default=0)} ms "
              f"behind", file=sys.stderr)
        # At most one save travels at a time (the page keeps one waiting).
        self.assertEqual(self.session.execute("return window.__mostInFlight"), 1)
        # Within three documents of the loaded level on both sides.
        self.assertLessEqual(peak[0] - loaded[0], 3 * size, "host")
        self.assertLessEqual(peak[1] - loaded[1], 3 * size, "web process")
        # Far more writes than a save every few seconds, and the file never
        # more than two of them behind (generous for a loaded machine).
        self.assertGreaterEqual(len(writes), count // 4, f"writes {writes}")
        self.assertLessEqual(max(ages), 2 * max(saves) + 1000, f"writes {writes}")
        answered = self.session.execute("return window.__answered")
        self.assertEqual(sorted(answered), list(range(1, count + 1)), "every change was answered")
        stored = app_fixtures.read_document(self.desk)
        self.assertEqual(stored["tasks"][1 + count % 10_000]["title"], f"renamed {count}")
        self.assertEqual(len(stored["tasks"]), 10_001)

    def change_is_saved_and_found_after_a_restart(self, finished, megabytes):
        size = self.write(history_document(finished))
        self.assertGreater(size, megabytes * MB)
        started = time.monotonic()
        self.start()
        print(f"{size / MB:.0f} MB: the countdown shown {time.monotonic() - started:.1f} s after the start",
              file=sys.stderr)
        app_fixtures.button(self.session.driver, "Start now").click()
        self.wait_on_disk(lambda d: d["tasks"][0]["status"] == "active", "the task started")
        self.quit_from_tray()
        poll(lambda: not self.session.app_running(), what="the program to end")
        self.session.close()
        self.assertEqual(self.status_on_disk(), ("active", finished + 1))

        self.start(".focus-screen")
        self.assertIn("Write the report", self.session.execute("return document.body.innerText"))
        archive_ms = self.open_tab("archive", ".archive-row")
        stats_ms = self.open_tab("stats", ".stats-figure")
        print(f"{size / MB:.0f} MB: archive drawn {archive_ms:.0f} ms, stats {stats_ms:.0f} ms after the click",
              file=sys.stderr)
        # One more change, now that the page's copy and the host's agree.
        self.session.execute("document.querySelector('button[data-tab=ondaro]').click()")
        app_fixtures.find(self.session.driver, ".focus-screen")
        app_fixtures.find(self.session.driver, ".complete-card").click()
        self.wait_on_disk(lambda d: d["tasks"][0]["status"] == "completed", "the task completed")
        self.assertEqual(len(app_fixtures.read_document(self.desk)["tasks"]), finished + 1)

    def test_a_40_mb_document_saves_a_change_found_after_a_restart(self):
        self.change_is_saved_and_found_after_a_restart(23_000, 40)

    def test_a_100_mb_document_saves_a_change_found_after_a_restart(self):
        self.change_is_saved_and_found_after_a_restart(57_000, 100)

    def test_quitting_right_after_a_change_at_100_mb_loses_nothing(self):
        size = self.write(history_document(57_000))
        self.assertGreater(size, 100 * MB)
        self.start()
        app_fixtures.button(self.session.driver, "Start now").click()
        self.quit_from_tray()
        poll(lambda: not self.session.app_running(), what="the program to end")
        self.session.close()
        self.assertEqual(self.status_on_disk(), ("active", 57_001), f"{size / MB:.0f} MB")
        backup = os.path.join(os.path.dirname(self.main), "ondaro-data.backup.json")
        with open(backup, encoding="utf-8") as f:
            self.assertEqual(json.load(f)["tasks"][0]["status"], "countdown", "the backup holds the version before")


if __name__ == "__main__":
    unittest.main()
