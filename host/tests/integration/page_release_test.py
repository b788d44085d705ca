"""The real program letting its page go while the window is hidden in the
tray, and bringing it back: the web process ends a while after hiding, the
tray texts go on with the minutes, the page comes back a little before each
moment and fires it on time, showing the window waits for the page, and
nothing the user had is lost on the way. Run without WebDriver (a driver owns
its page, and the program never lets a driven page go): everything is read
the way a desktop reads it, from the tray item over D-Bus, the notification
service, the window list and the data file."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402

MIN = 60_000
TITLE = "Water the plants"
# Moments are fired by the page's half-second tick; the notification service
# and the test's own reading add a little.
ON_TIME_SECONDS = 1.0


def web_processes(app):
    """The program's web processes (WebKit names them so): none while the page is let go."""
    names = []
    for child in app_fixtures.child_processes(app.pid):
        try:
            with open(f"/proc/{child}/comm") as f:
                names.append(f.read().strip())
        except FileNotFoundError:
            pass
    return [n for n in names if n.startswith("WebKitWebProces")]


class PageRelease(unittest.TestCase):
    def start_desktop(self):
        self.desk = TestDesktop(tray="status-notifier", notifications="standin").start()
        self.addCleanup(self.desk.stop)

    def start(self, document, *args, release_after_ms=None):
        """The program on its own, with `document` as its data file."""
        if document is not None:
            app_fixtures.write_document(self.desk, document)
        if release_after_ms is not None:
            self.desk.env["ONDARO_RELEASE_AFTER_MS"] = str(release_after_ms)
        self.app = app_fixtures.spawn_app(self, self.desk, *args)
        self.item = poll(self.desk.tray_items, what="the tray item")[0]
        return self.app

    def tooltip(self):
        return self.desk.item_property(self.item, "ToolTip")[2]

    def wait_released(self, why):
        poll(lambda: not web_processes(self.app), what=f"the page to be let go ({why})")

    def wait_page(self, why):
        poll(lambda: web_processes(self.app), what=f"the page back ({why})")

    def notification(self, summary):
        found = [n for n in self.desk.shown_by_standin() if n["summary"] == summary]
        return found[0] if found else None

    def click_tray(self):
        self.desk.activate_item(self.item)

    def window_shown(self):
        return bool(self.desk.main_windows())

    def clipboard(self):
        """The text on the test display's clipboard, as another program would paste it."""
        script = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, Gdk;"
                  "print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or '', end='')")
        return self.desk.run_ok(["/usr/bin/python3", "-c", script])

    def type_title(self, text):
        """Types `text` into the field that has the focus once the page gives
        its first field the focus: typed, then selected and copied, until the
        copy reads `text`."""
        def typed():
            self.desk.key("ctrl+a")
            self.desk.run_ok(["xdotool", "type", "--delay", "20", text])
            self.desk.key("ctrl+a", "ctrl+c")
            return self.clipboard() == text
        poll(typed, what=f"{text!r} typed into the title field")
        self.desk.key("End")

    def test_hidden_past_the_wait_the_page_goes_while_the_tray_counts_on_and_the_warning_comes_on_time(self):
        self.start_desktop()
        now = app_fixtures.now_ms()
        # The five-minute warning 95 s from now; the minute before it turns at 35 s.
        start_at = now + 5 * MIN + 95_000
        task = app_fixtures.task_record("task-1", TITLE, "countdown", created_at=now - MIN, delay_minutes=7,
                                        scheduledStartAt=start_at)
        self.start(app_fixtures.document_of([task], "task-1"))
        app_fixtures.wait_main_window(self.desk)
        poll(lambda: self.tooltip() == f"Ondaro — 7m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")

        self.click_tray()
        poll(lambda: not self.window_shown(), what="the window hidden")
        hidden_at = time.time()
        self.wait_released("hidden for longer than the wait")
        self.assertGreaterEqual(time.time() - hidden_at, 15, "a quick hide and show should cost nothing")

        # The minute turns while no page runs: the tray texts come from the timetable.
        poll(lambda: self.tooltip() == f"Ondaro — 6m until {TITLE}",
             what=lambda: f"the tooltip to turn to 6m, now {self.tooltip()}")
        self.assertEqual(web_processes(self.app), [], "turned without a page")
        self.assertTrue(time.time() * 1000 >= start_at - 6 * MIN, "not before its minute")
        menu = self.desk.menu_rows(self.item)
        self.assertIn(f"Starts in 6m · {TITLE}", [row[1] for row in menu])

        # The page comes back, hidden, just before the warning, and fires it itself.
        warning = poll(lambda: self.notification("5 minutes until start"), what="the five-minute warning")
        self.assertAlmostEqual(warning["at"], (start_at - 5 * MIN) / 1000, delta=ON_TIME_SECONDS)
        self.assertFalse(self.window_shown(), "the warning leaves the window hidden")
        saved = app_fixtures.read_document(self.desk)["tasks"][0]
        self.assertTrue(saved["fiveMinWarningSent"])
        self.assertEqual([e["type"] for e in saved["events"]][-1], "warning_5m")
        poll(lambda: self.tooltip() == f"Ondaro — 5m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")
        # And goes again until the start.
        self.wait_released("after the warning")

    def test_the_start_prompt_comes_on_time_and_brings_the_window_forward_with_the_prompt_drawn(self):
        self.start_desktop()
        now = app_fixtures.now_ms()
        start_at = now + 45_000
        task = app_fixtures.task_record("task-1", TITLE, "countdown", created_at=now - 10 * MIN, delay_minutes=11,
                                        scheduledStartAt=start_at, fiveMinWarningSent=True)
        self.start(app_fixtures.document_of([task], "task-1"), "--hidden", release_after_ms=1000)
        self.wait_released("a hidden start")

        prompt = poll(lambda: self.notification("Time to start"), what="the start prompt")
        self.assertAlmostEqual(prompt["at"], start_at / 1000, delta=ON_TIME_SECONDS)
        window = poll(self.desk.main_windows, what="the window brought forward")[0]
        self.assertEqual(self.desk.active_window(), window)
        self.assertEqual(self.tooltip(), f"Ondaro — Ready to start {TITLE}")
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"][0]["status"] == "prompt", "the prompt saved")
        shown_at = saved["tasks"][0]["events"][-1]
        self.assertEqual(shown_at["type"], "prompt_shown")
        self.assertAlmostEqual(shown_at["timestamp"] / 1000, start_at / 1000, delta=ON_TIME_SECONDS)
        # The window shows the prompt drawn by the page that came back.
        poll(lambda: self.desk.warm_pixels() > 1000, what="the prompt's warm background drawn")
        app_fixtures.desktop_screenshot(self.desk, "page-back-for-the-prompt.png")

    def test_hiding_and_showing_in_quick_succession_loses_nothing_the_user_typed(self):
        self.start_desktop()
        self.start(None, release_after_ms=1500)
        app_fixtures.wait_main_window(self.desk)
        poll(lambda: self.tooltip() == "Ondaro — Idle", what="the page up")
        self.type_title(TITLE)

        # Show and hide again before the page goes, while it goes, and after.
        for _ in range(3):
            self.click_tray()
            poll(lambda: not self.window_shown(), what="hidden")
            self.click_tray()
            poll(self.window_shown, what="shown again at once")
        self.click_tray()
        poll(lambda: not self.window_shown(), what="hidden")
        self.wait_released("hidden for longer than the wait")
        self.click_tray()
        self.click_tray()  # a second click before the page is back hides it again
        self.click_tray()
        poll(self.window_shown, what="shown once the page is back")
        self.assertTrue(web_processes(self.app))

        # The title typed before is still there: Enter on each step creates the task.
        for _ in range(3):
            self.desk.key("Return")
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"], "the task created from the kept title")
        self.assertEqual(saved["tasks"][0]["title"], TITLE)
        self.assertEqual(saved["tasks"][0]["status"], "countdown")

    def test_a_save_in_flight_when_the_page_is_let_go_is_written(self):
        self.start_desktop()
        now = app_fixtures.now_ms()
        # A long history makes each save take a while; the warning's save
        # starts just as the page is asked to go.
        history = [app_fixtures.task_record(f"done-{i}", f"Old task {i} " + "x" * 400, "completed",
                                            created_at=now - (i + 2) * 60 * MIN, delay_minutes=5,
                                            completedAt=now - (i + 1) * 60 * MIN, activeWorkMs=20 * MIN)
                   for i in range(20000)]
        start_at = now + 5 * MIN + 30_000
        task = app_fixtures.task_record("task-1", TITLE, "countdown", created_at=now - MIN, delay_minutes=7,
                                        scheduledStartAt=start_at)
        self.start(app_fixtures.document_of(history + [task], "task-1"), "--hidden", release_after_ms=0)
        self.wait_released("a hidden start")
        poll(lambda: self.notification("5 minutes until start"), what="the five-minute warning")
        self.wait_released("after the warning's save")

        saved = app_fixtures.read_document(self.desk)
        self.assertEqual(len(saved["tasks"]), 20001, "the whole history kept")
        current = saved["tasks"][-1]
        self.assertTrue(current["fiveMinWarningSent"])
        self.assertEqual(current["events"][-1]["type"], "warning_5m")

    def test_quitting_while_the_page_is_let_go_ends_at_once_and_leaves_the_file_as_it_was(self):
        self.start_desktop()
        self.start(app_fixtures.countdown_document(TITLE), "--hidden", release_after_ms=500)
        self.wait_released("a hidden start")
        with open(app_fixtures.data_file(self.desk), "rb") as f:
            before = f.read()
        children = app_fixtures.child_processes(self.app.pid)

        quitting = subprocess.run([app_fixtures.APP, "--quit"], env=self.desk.env, capture_output=True,
                                  timeout=WAIT_SECONDS)
        self.assertEqual(quitting.returncode, 0, quitting.stderr.decode())
        self.assertEqual(self.app.wait(WAIT_SECONDS), 0)
        with open(app_fixtures.data_file(self.desk), "rb") as f:
            self.assertEqual(f.read(), before)
        for child in children:
            poll(lambda: not os.path.exists(f"/proc/{child}"), what=f"helper {child} to end")


if __name__ == "__main__":
    unittest.main()
