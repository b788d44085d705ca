"""Answers to the program's notifications on a private test desktop: a click
on "Time to start" brings the window forward on the prompt, and where the
notification service shows buttons, "Start working" and "Postpone +20m" do
what the prompt's buttons do. The click goes through dunst's own D-Bus
interface (dunstctl); the buttons through a stand-in notification service
(notification_standin.py), since dunst offers them only in a menu a person
picks from. Run one with
    ONDARO_APP=build/host/ondaro python3 notifications_test.py NotificationAnswers.test_name
"""

import os
import sys
import time
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import MIN, QUIET_SECONDS, now_ms  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402

PROMPT_BUTTONS = [["startNow:task-1", "Start working"], ["postpone:task-1", "Postpone +20m"]]


class NotificationAnswers(unittest.TestCase):
    # -- helpers ------------------------------------------------------------
    def start_with(self, task, notifications="standin"):
        """The app on a new desktop, with `task` current."""
        self.desk = TestDesktop(notifications=notifications).start()
        self.addCleanup(self.desk.stop)
        app_fixtures.write_document(self.desk, app_fixtures.document_of([task], "task-1"))
        self.session = app_fixtures.start_session(self, self.desk)
        self.window = app_fixtures.wait_main_window(self.desk)

    def start_at_prompt(self, notifications="standin"):
        """The app with its task's start gone by: it opens on the prompt and
        raises "Time to start"."""
        t = now_ms()
        self.start_with(app_fixtures.counting_down("Write the intro", scheduledStartAt=t - 30_000,
                                                   fiveMinWarningSent=True), notifications)
        self.wait_screen("prompt")
        self.wait_saved(lambda task: task["status"] == "prompt", "the prompt")

    def screen(self):
        return self.session.execute("return document.querySelector('[data-testid=frame]')?.dataset.screen ?? null")

    def wait_screen(self, name):
        poll(lambda: self.screen() == name, what=lambda: f"the {name} screen, now {self.screen()}")

    def wait_saved(self, check, what):
        return app_fixtures.wait_saved(self.desk, lambda d: check(d["tasks"][0]), what)["tasks"][0]

    def shown(self, summary, count=1):
        """The `count`th notification titled `summary`, once shown."""
        found = poll(lambda: [n for n in self.desk.shown_by_standin() if n["summary"] == summary][count - 1:],
                     what=f"notification {count} titled {summary!r}")
        return found[0]

    def time_to_start(self):
        return self.shown("Time to start")

    def leave_for_settings_and_minimise(self):
        self.session.driver.find_element(By.CSS_SELECTOR, ".title-tab[data-tab=settings]").click()
        poll(lambda: self.screen() == "settings", what="the settings screen")
        self.assertEqual(app_fixtures.bridge_call(self.session, "minimize_window"), {"ok": None})
        poll(lambda: not self.desk.main_windows(), what="the window to be minimised")

    def assert_forward_on_the_prompt(self):
        window = poll(self.desk.main_windows, what="the window to come back")[0]
        poll(lambda: self.desk.active_window() == window,
             what=lambda: f"the window to get the focus (active: {self.desk.active_window()})")
        self.wait_screen("prompt")

    # -- a click ----------------------------------------------------------------
    def test_a_click_through_dunst_brings_the_window_forward_on_the_prompt(self):
        self.start_at_prompt("dunst")
        poll(lambda: self.desk.run_ok(["dunstctl", "count", "displayed"]).strip() == "1",
             what="dunst to show Time to start")
        self.leave_for_settings_and_minimise()

        # dunst's own interface, as a click on the notification does.
        result = self.desk.run(["dunstctl", "action", "0"])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assert_forward_on_the_prompt()
        app_fixtures.web_screenshot(self.session, "notification-click-prompt.png", painted=True)
        # A click opens the window only; the task still waits for an answer.
        self.assertEqual(app_fixtures.read_document(self.desk)["tasks"][0]["status"], "prompt")

    def test_without_buttons_on_the_desktop_only_the_click_is_offered(self):
        self.start_at_prompt("standin-no-buttons")
        note = self.time_to_start()
        self.assertEqual(note["actions"], [["default", "Open"]])
        self.assertEqual(note["hints"].get("desktop-entry"), "io.ondaro.Ondaro")

        self.leave_for_settings_and_minimise()
        self.desk.choose_in_standin(note["id"], "default")
        self.assert_forward_on_the_prompt()

        # The tray hint reports a hide the user asked for: a plain notice.
        app_fixtures.bridge_call(self.session, "hide_window_to_tray")
        hint = poll(lambda: [n for n in self.desk.shown_by_standin() if n["summary"] == "Ondaro is still running"],
                    what="the tray hint")[0]
        self.assertEqual(hint["actions"], [])

    # -- the buttons ------------------------------------------------------------
    def test_postpone_on_the_notification_postpones_as_the_prompt_button_does(self):
        self.start_at_prompt()
        note = self.time_to_start()
        self.assertEqual(note["actions"], [["default", "Open"], *PROMPT_BUTTONS])

        before = time.time() * 1000
        self.desk.choose_in_standin(note["id"], "postpone:task-1")
        task = self.wait_saved(lambda task: task["status"] == "countdown", "the postponement")
        self.assertEqual((task["postponeCount"], task["events"][-1]["type"]), (1, "postponed"))
        self.assertEqual(task["events"][-1]["meta"], {"postponeMinutes": 20, "postponeCount": 1})
        self.assertEqual(task["scheduledStartAt"] - task["countdownStartedAt"], 20 * MIN)
        self.assertGreaterEqual(task["countdownStartedAt"], before)
        self.wait_screen("countdown")

    def test_start_working_on_the_notification_starts_the_focus_clock(self):
        self.start_at_prompt()
        note = self.time_to_start()
        self.assertEqual(app_fixtures.bridge_call(self.session, "hide_window_to_tray"), {"ok": None})

        self.desk.choose_in_standin(note["id"], "startNow:task-1")
        task = self.wait_saved(lambda task: task["status"] == "active", "the start")
        self.assertEqual(task["events"][-1]["type"], "started")
        self.assertEqual(task["events"][-1]["meta"], {"acceptedEarly": False, "tryFiveMin": False})
        self.assertIsNone(task["tryFiveMinTargetMs"])
        # A button answers the prompt without pulling the window back up.
        self.assertEqual(self.desk.main_windows(), [])
        self.assertEqual(app_fixtures.bridge_call(self.session, "focus_window"), {"ok": None})
        self.wait_screen("focus")

    def test_a_button_left_over_after_starting_in_the_window_does_nothing(self):
        self.start_at_prompt()
        note = self.time_to_start()
        app_fixtures.button(self.session.driver, "Start working").click()
        started = self.wait_saved(lambda task: task["status"] == "active", "the start")

        self.desk.choose_in_standin(note["id"], "postpone:task-1")
        time.sleep(QUIET_SECONDS)
        self.assertEqual(app_fixtures.read_document(self.desk)["tasks"][0], started)
        self.assertEqual(self.screen(), "focus")

    def test_the_check_ins_buttons_answer_as_their_card_does(self):
        t = now_ms()
        self.start_with(app_fixtures.counting_down("Essay", "paused", scheduledStartAt=t - 20 * MIN, acceptedAt=t - 20 * MIN,
                                                   activeWorkMs=3 * MIN))
        self.wait_screen("focus")
        # The check-in's wait is minutes long; the page's timers run it within
        # a second here, everything else about it stays as it is. Resuming and
        # pausing again arms it under the quick timers.
        self.session.execute("""
          const real = window.setTimeout;
          window.setTimeout = (fn, ms, ...rest) => real(fn, ms >= 60000 ? 800 : ms, ...rest);
          return true;""")
        app_fixtures.button(self.session.driver, "Resume").click()
        app_fixtures.button(self.session.driver, "Pause").click()

        first = self.shown("Still taking a breather?")
        self.assertEqual(first["actions"], [["default", "Open"], ["resume:task-1", "Resume"],
                                            ["snoozePause:task-1", "+5m break"]])
        app_fixtures.find(self.session.driver, ".check-in-card")
        self.desk.choose_in_standin(first["id"], "snoozePause:task-1")
        app_fixtures.gone(self.session.driver, ".check-in-card")
        # Snoozed: the check-in comes again after the (quick) break.
        second = self.shown("Still taking a breather?", count=2)
        self.desk.choose_in_standin(second["id"], "resume:task-1")
        task = self.wait_saved(lambda task: task["status"] == "active", "the resume")
        self.assertEqual(task["events"][-1]["type"], "resumed")
        app_fixtures.gone(self.session.driver, ".check-in-card")

    def test_keep_going_on_the_focus_check_in_counts_momentum(self):
        t = now_ms()
        # 21 minutes of focus: the 20-minute check-in is due at once.
        self.start_with(app_fixtures.counting_down("Essay", "active", scheduledStartAt=t - 30 * MIN, acceptedAt=t - 30 * MIN,
                                                   activeWorkMs=21 * MIN, lastResumedAt=t))
        note = self.shown('Still on "Essay"?')
        self.assertEqual(note["actions"], [["default", "Open"], ["keepGoing:task-1", "Keep going"]])
        self.desk.choose_in_standin(note["id"], "keepGoing:task-1")
        task = self.wait_saved(lambda task: task["keepGoingCount"] == 1, "the momentum")
        self.assertEqual((task["status"], task["events"][-1]["type"]), ("active", "keep_going"))


if __name__ == "__main__":
    unittest.main()
