"""Nothing the user did is lost when the program ends, through the real
program with years of history (10,000 tasks, a save of several megabytes that
takes seconds): Quit in the tray, SIGTERM, SIGINT and SIGHUP (a logout) and
the session bus closing all write the newest document before the process
ends; and under a steady stream of changes the file is never more than one
save behind. Run one with
    ONDARO_APP=build/host/ondaro python3 ending_test.py EndingWithoutLoss.test_name
"""

import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import MIN, now_ms, task_record  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402

HISTORY = 10_000


def history_document(title):
    """A countdown of `title` as the current task, after 10,000 finished ones."""
    t = now_ms()
    done = [task_record(f"done-{i}", f"Finished task {i}", "completed", created_at=t - (i + 60) * MIN,
                        delay_minutes=5, acceptedAt=t - (i + 50) * MIN, completedAt=t - (i + 40) * MIN,
                        activeWorkMs=10 * MIN) for i in range(HISTORY)]
    current = app_fixtures.counting_down(title)
    return app_fixtures.document_of([current, *done], "task-1")


class EndingWithoutLoss(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    def start(self):
        self.session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_frame(self.session)
        app_fixtures.find(self.session.driver, ".countdown-screen")
        return self.session

    def app_pid(self):
        return self.session.app_pids[0]

    def current_status(self):
        """The current task's status in the data file, read as the program left it."""
        document = app_fixtures.read_document(self.desk)
        return next(t["status"] for t in document["tasks"] if t["id"] == "task-1"), len(document["tasks"])

    def change_then(self, end):
        """Starts the countdown's task at once (a change the page saves in
        parts), ends the program with `end` straight away, and checks that the
        change is on disk by the time the process is gone."""
        app_fixtures.write_document(self.desk, history_document("Write the report"))
        self.start()
        pid = self.app_pid()
        app_fixtures.button(self.session.driver, "Start now").click()
        changed_at = time.monotonic()
        end(pid)
        poll(lambda: not self.session.app_running(), what="the program to end")
        ended_after = time.monotonic() - changed_at
        self.session.close()
        self.assertEqual(self.current_status(), ("active", HISTORY + 1))
        return ended_after

    def quit_from_tray(self, pid):
        app_fixtures.choose_quit_in_tray_menu(self.desk)

    def test_every_normal_end_writes_the_last_change_first(self):
        ends = {
            "Quit in the tray": self.quit_from_tray,
            "SIGTERM": lambda pid: os.kill(pid, signal.SIGTERM),
            "SIGINT": lambda pid: os.kill(pid, signal.SIGINT),
            "SIGHUP": lambda pid: os.kill(pid, signal.SIGHUP),
        }
        for name, end in ends.items():
            with self.subTest(end=name):
                seconds = self.change_then(end)
                print(f"{name}: ended {seconds:.2f} s after the change, with it on disk", file=sys.stderr)

    def test_the_session_bus_closing_writes_the_last_change_first(self):
        # Without WebDriver, which ends with the bus: the change is the page's
        # own, a countdown that ran out while the program was closed turning
        # into the start prompt, told by its notification on the same bus.
        document = history_document("Write the report")
        document["tasks"][0]["scheduledStartAt"] = now_ms() - MIN
        document["tasks"][0]["fiveMinWarningSent"] = True
        app_fixtures.write_document(self.desk, document)
        self.desk.watch_notification_calls()
        app = app_fixtures.spawn_app(self, self.desk)
        poll(lambda: [c for c in self.desk.notification_calls() if c[1] == "Time to start"], what="the start prompt")
        bus = next(p for p in self.desk.processes if p.args[0] == "dbus-daemon")
        bus.terminate()
        self.assertEqual(app.wait(WAIT_SECONDS), 0)
        self.assertEqual(self.current_status(), ("prompt", HISTORY + 1))

    def test_a_steady_stream_of_changes_keeps_the_file_at_most_two_saves_behind(self):
        document = history_document("Stream")
        app_fixtures.write_document(self.desk, document)
        self.start()
        main = app_fixtures.data_file(self.desk)
        # Each change is numbered in activeTaskId, which the file writes first.
        make_saves = """
          const [count, gap, done] = arguments;
          const doc = window.__doc;
          window.__made = [];
          window.__answered = [];
          (async () => {
            for (let n = 1; n <= count; n++) {
              const started = performance.now();
              window.__made.push([n, Date.now()]);
              window.ondaro.saveData({...doc, activeTaskId: `n-${n}`})
                .then(() => window.__answered.push([n, performance.now() - started]));
              if (n === 1) done(true);
              await new Promise((resolve) => setTimeout(resolve, gap));
            }
          })();
        """

        def stored_number():
            with open(main, "rb") as f:
                head = f.read(200).decode(errors="replace")
            marker = '"activeTaskId": "n-'
            return int(head.split(marker, 1)[1].split('"', 1)[0]) if marker in head else 0

        self.session.execute_async("const done = arguments[0];"
                                   "window.ondaro.loadData().then((doc) => { window.__doc = doc; done(true); })")
        count, gap_ms = 100, 200  # 20 s of one change every 200 ms
        started = now_ms()
        self.session.execute_async(make_saves, count, gap_ms)
        writes, ages, made = app_fixtures.follow_stream_to_disk(self.session, stored_number, count, started,
                                                                WAIT_SECONDS)
        last_made = made[count]
        during = [w for w in writes[1:] if w[0] < last_made]
        # How long a save takes here and now: the time between two writes.
        save_ms = max(later[0] - earlier[0] for earlier, later in zip(writes, writes[1:]))
        oldest = max(ages)
        print(f"{len(during)} writes during the stream, saves of up to {save_ms} ms, "
              f"the file at most {oldest} ms behind", file=sys.stderr)
        # A save in flight when a change comes completes, then the newest follows.
        self.assertGreaterEqual(len(during), 3, f"the disk stayed behind the whole stream: writes {writes}")
        self.assertLessEqual(oldest, 2 * save_ms + 300, f"writes {writes}")
        self.assertEqual(app_fixtures.read_document(self.desk)["activeTaskId"], f"n-{count}")
        answered = self.session.execute("return window.__answered")
        self.assertEqual(sorted(n for n, _ in answered), list(range(1, count + 1)), "every change was answered")


if __name__ == "__main__":
    unittest.main()
