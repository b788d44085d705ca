"""Tasks started from the command line ("ondaro --new"), through the real
program on a private test desktop: handed to a running copy and starting
one hidden; the task and its countdown as the window's compose flow makes
them; the notification; the window on the compose flow without a time; the
title parked as a thought while a task is under way; bad input refused with
exit status 2 and nothing created; and the desktop entry's actions, checked
with desktop-file-validate and run. Run one with
    ONDARO_APP=build/host/ondaro python3 quick_capture_test.py QuickCapture.test_name
"""

import configparser
import datetime
import json
import os
import shlex
import subprocess
import sys
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP, MIN, now_ms  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402

DESKTOP_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                             "io.ondaro.Ondaro.desktop")


def without_times(task):
    """A task record with what depends on the moment of creation (and its
    id and title) taken out, the delay kept as the distance to the start."""
    kept = {k: v for k, v in task.items()
            if k not in ("id", "title", "createdAt", "countdownStartedAt", "scheduledStartAt")}
    kept["startsAfter"] = task["scheduledStartAt"] - task["createdAt"]
    kept["events"] = [{k: v for k, v in e.items() if k != "timestamp"} for e in task["events"]]
    return kept


class QuickCapture(unittest.TestCase):
    # -- helpers ------------------------------------------------------------
    def desktop(self, notifications="standin"):
        self.desk = TestDesktop(notifications=notifications).start()
        self.addCleanup(self.desk.stop)
        return self.desk

    def start_window(self, document=None):
        """The app under WebDriver, its first screen loaded: the running copy."""
        if document is not None:
            app_fixtures.write_document(self.desk, document)
        self.session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_frame(self.session)
        return self.session

    def ondaro(self, *args):
        """A later launch of the program on the test desktop; returns when it ends."""
        return self.desk.run([APP, *args])

    def screen(self):
        return self.session.execute("return document.querySelector('[data-testid=frame]')?.dataset.screen ?? null")

    def wait_screen(self, name):
        poll(lambda: self.screen() == name, what=lambda: f"the {name} screen, now {self.screen()}")

    def notification(self, title):
        return poll(lambda: [n for n in self.desk.shown_by_standin() if n["summary"] == title],
                    what=lambda: f"a notification titled {title!r}; shown: "
                                 f"{[n['summary'] for n in self.desk.shown_by_standin()]}")[0]

    def stored_task(self, title):
        document = app_fixtures.wait_saved(self.desk, lambda d: any(t["title"] == title for t in d["tasks"]),
                                           f"the task {title!r} in the data file")
        return document, next(t for t in document["tasks"] if t["title"] == title)

    def cancel_current(self):
        app_fixtures.button(self.session.driver, "Cancel task").click()
        app_fixtures.wait_saved(self.desk, lambda d: d["activeTaskId"] is None, "the task cancelled")
        poll(lambda: self.session.driver.find_elements(By.ID, "task-title"), what="the compose flow")

    def compose_in_window(self, title, preset):
        driver = self.session.driver
        poll(lambda: driver.find_elements(By.ID, "task-title"), what="the compose flow")[0].send_keys(title)
        driver.find_element(By.CSS_SELECTOR, "[title='Step 3']").click()
        poll(lambda: driver.find_elements(
            By.XPATH, f"//div[@aria-label='Delay']//button[normalize-space()='{preset}']"),
            what=f"the {preset} button")[0].click()
        app_fixtures.button(driver, "Start countdown").click()
        return self.stored_task(title)[1]

    def assert_refused(self, result, message):
        self.assertEqual(result.returncode, 2, result.stderr.decode())
        self.assertIn(message, result.stderr.decode())
        self.assertIn("Try 'ondaro --help'", result.stderr.decode())
        self.assertEqual(result.stdout, b"")

    # -- handed to a running copy ---------------------------------------------
    def test_with_each_time_form_the_running_copy_creates_the_task_as_compose_does(self):
        self.desktop()
        self.start_window()
        composed = self.compose_in_window("Composed in the window", "30m")
        self.cancel_current()

        result = self.ondaro("--new", "From the command line", "--in", "30m")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        _, captured = self.stored_task("From the command line")
        self.assertEqual(without_times(captured), without_times(composed))
        self.assertEqual(captured["events"], [{"type": "created", "timestamp": captured["createdAt"],
                                               "meta": {"delayMinutes": 30}}])
        self.wait_screen("countdown")
        self.assertEqual(self.notification(self.session.execute(
            "return 'Starts at ' + new Date(arguments[0]).toLocaleTimeString([], "
            "{hour: 'numeric', minute: '2-digit'})", captured["scheduledStartAt"]))["body"],
            '"From the command line"')
        self.cancel_current()

        # 1h30m, with a project that is made and a first step.
        self.assertEqual(self.ondaro("--new", "Plan the week", "--in", "1h30m", "--project", "Work",
                                     "--first-step", "Open the calendar").returncode, 0)
        document, planned = self.stored_task("Plan the week")
        self.assertEqual(planned["scheduledStartAt"] - planned["createdAt"], 90 * MIN)
        self.assertEqual(planned["firstStep"], "Open the calendar")
        self.assertEqual([p["name"] for p in document["categories"] if p["id"] == planned["categoryId"]], ["Work"])
        self.cancel_current()

        # --at: the countdown ends at that minute of the clock, to the second.
        at = (datetime.datetime.now() + datetime.timedelta(hours=2)).replace(second=0, microsecond=0)
        self.assertEqual(self.ondaro("--new", "Call Sam", "--at", at.strftime("%H:%M")).returncode, 0)
        _, call = self.stored_task("Call Sam")
        self.assertEqual(call["scheduledStartAt"], int(at.timestamp() * 1000))
        self.assertEqual(call["events"][0]["type"], "created")
        self.notification(self.session.execute(
            "return 'Starts at ' + new Date(arguments[0]).toLocaleTimeString([], {hour: 'numeric', minute: '2-digit'})",
            call["scheduledStartAt"]))

    def test_a_start_with_a_time_runs_hidden_and_a_later_one_parks_its_title(self):
        self.desktop()
        first = app_fixtures.spawn_app(self, self.desk, "--new", "Water the plants", "--in", "20m")
        _, task = self.stored_task("Water the plants")
        self.assertEqual(task["status"], "countdown")
        self.assertEqual(task["scheduledStartAt"] - task["createdAt"], 20 * MIN)
        self.assertEqual(self.notification_starting("Starts at ")["body"], '"Water the plants"')
        poll(self.desk.tray_icons, what="the tray icon")
        self.assertEqual(self.desk.main_windows(), [], "a start with a time shows no window")
        self.assertIsNone(first.poll(), "the first copy keeps running")

        # A task is under way: the next title waits with it, nothing is replaced.
        result = self.ondaro("--new", "Call the bank", "--in", "1h")
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        document = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"][0].get("brainDump"), "the parked thought")
        self.assertEqual(len(document["tasks"]), 1)
        self.assertEqual(document["tasks"][0]["brainDump"], ["Call the bank"])
        self.assertEqual(document["activeTaskId"], task["id"])
        self.assertIn('"Water the plants"', self.notification("Parked for later: Call the bank")["body"])
        self.assertEqual(self.desk.main_windows(), [])
        self.assertEqual(self.ondaro("--quit").returncode, 0)
        self.assertEqual(first.wait(WAIT_SECONDS), 0)

    def test_a_hidden_copy_whose_page_was_let_go_takes_the_task_and_stays_hidden(self):
        self.desktop()
        self.desk.env["ONDARO_RELEASE_AFTER_MS"] = "0"
        first = app_fixtures.spawn_app(self, self.desk, "--hidden")
        poll(self.desk.tray_icons, what="the tray icon")
        poll(lambda: not app_fixtures.web_processes(first), what="the hidden page to be let go")
        self.assertEqual(self.ondaro("--new", "Sort the mail", "--in", "10m").returncode, 0)
        _, task = self.stored_task("Sort the mail")
        self.assertEqual(task["scheduledStartAt"] - task["createdAt"], 10 * MIN)
        self.assertEqual(self.notification_starting("Starts at ")["body"], '"Sort the mail"')
        self.assertEqual(self.desk.main_windows(), [])

    def notification_starting(self, prefix):
        return poll(lambda: [n for n in self.desk.shown_by_standin() if n["summary"].startswith(prefix)],
                    what=f"a notification starting {prefix!r}")[0]

    def test_without_a_time_the_window_opens_on_the_compose_flow_with_the_title(self):
        self.desktop(notifications="dunst")
        self.start_window()
        self.assertEqual(app_fixtures.bridge_call(self.session, "hide_window_to_tray"), {"ok": None})
        poll(lambda: not self.desk.main_windows(), what="the window to hide")
        self.assertEqual(self.ondaro("--new", "Tidy the desk", "--first-step", "Clear one corner").returncode, 0)
        app_fixtures.wait_main_window(self.desk)
        app_fixtures.wait_heading(self.session, "Timing / When?")
        summary = app_fixtures.find(self.session.driver, ".compose-summary, form").get_attribute("textContent")
        self.assertIn("Tidy the desk", summary)
        self.assertIn("First step: Clear one corner", summary)
        self.assertEqual(app_fixtures.read_document(self.desk)["tasks"] if os.path.exists(
            app_fixtures.data_file(self.desk)) else [], [])
        # Picking the time goes on as in the window.
        app_fixtures.button(self.session.driver, "Start countdown").click()
        _, task = self.stored_task("Tidy the desk")
        self.assertEqual(task["firstStep"], "Clear one corner")

        # And one with a time while that counts down: parked, told by dunst.
        self.desk.run(["dunstctl", "close-all"])
        self.assertEqual(self.ondaro("--new", "Buy stamps", "--in", "15m").returncode, 0)
        poll(lambda: self.desk.run_ok(["dunstctl", "count", "displayed"]).strip() == "1", what="dunst to show it")
        app_fixtures.desktop_screenshot(self.desk, "quick-capture-parked-notification.png")
        # Reading dunst's history closes what it shows.
        self.assertIn("Parked for later: Buy stamps", [s for s, _ in self.desk.notifications()])

    def test_a_notification_from_new_on_the_desktop(self):
        self.desktop(notifications="dunst")
        self.start_window()
        self.assertEqual(self.ondaro("--new", "Write the intro", "--in", "25m").returncode, 0)
        self.wait_screen("countdown")
        poll(lambda: [b for s, b in self.desk.notifications() if s.startswith("Starts at ")],
             what="the notification")
        # dunst's history (read above) closes it; a second one stays up for the picture.
        self.cancel_current()
        self.assertEqual(self.ondaro("--new", "Read chapter 3", "--in", "45m", "--project", "Study").returncode, 0)
        self.wait_screen("countdown")
        poll(lambda: self.desk.run_ok(["dunstctl", "count", "displayed"]).strip() == "1", what="dunst to show it")
        app_fixtures.desktop_screenshot(self.desk, "quick-capture-notification.png")

    # -- bad input ---------------------------------------------------------------
    def test_bad_input_exits_2_with_its_reason_and_creates_nothing(self):
        self.desktop()
        document = app_fixtures.countdown_document("Already counting down")
        self.start_window(document)
        self.wait_screen("countdown")
        before = open(app_fixtures.data_file(self.desk), "rb").read()
        for args, message in (
            (["--new", "Write", "--in", "0m"], "--in: the delay must be at least 1 minute"),
            (["--new", "Write", "--in", "99999h"], "--in: the delay can be at most 366 days"),
            (["--new", "Write", "--at", "25:00"], '--at: "25:00" is not a time of day'),
            (["--new", ""], "--new: the title is empty"),
            (["--new", "x" * 121], "--new: the text is 121 characters long; at most 120 fit"),
            (["--new", "Write", "--in", "soon"], '"soon" is not a delay'),
            (["--in", "20m"], "--in goes with --new"),
            (["--export"], "--export needs a file name"),
        ):
            with self.subTest(args=args[:4]):
                self.assert_refused(self.ondaro(*args), message)
        # Also where no copy runs and no display is: refused before anything starts.
        env = {k: v for k, v in self.desk.env.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.assert_refused(subprocess.run([APP, "--new", "Write", "--in", "0m"], env=env, capture_output=True,
                                           stdin=subprocess.DEVNULL, timeout=WAIT_SECONDS), "at least 1 minute")
        # A good one afterwards is still taken, so the bad ones were not queued behind it.
        self.assertEqual(self.ondaro("--new", "Good one", "--in", "20m").returncode, 0)
        self.notification("Parked for later: Good one")
        after = app_fixtures.read_document(self.desk)
        self.assertEqual(after["tasks"][0]["brainDump"], ["Good one"])
        self.assertEqual({**after["tasks"][0], "brainDump": None}, {**json.loads(before)["tasks"][0],
                                                                    "brainDump": None})
        self.assertEqual([n["summary"] for n in self.desk.shown_by_standin()], ["Parked for later: Good one"])

    # -- the desktop entry ---------------------------------------------------------
    def test_desktop_actions_pass_the_validator_and_each_does_what_it_says(self):
        result = subprocess.run(["desktop-file-validate", DESKTOP_ENTRY], capture_output=True, timeout=WAIT_SECONDS)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, b""))
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY, encoding="utf-8")
        names = [a for a in entry["Desktop Entry"]["Actions"].split(";") if a]
        actions = {entry[f"Desktop Action {a}"]["Name"]: shlex.split(entry[f"Desktop Action {a}"]["Exec"])
                   for a in names}
        self.assertEqual(list(actions), ["New task", "Show or hide", "Quit Ondaro"])
        for argv in actions.values():
            self.assertEqual(argv[0], "ondaro")

        self.desktop()
        self.start_window(app_fixtures.document_of())
        self.assertEqual(app_fixtures.bridge_call(self.session, "hide_window_to_tray"), {"ok": None})
        poll(lambda: not self.desk.main_windows(), what="the window to hide")
        run = lambda name: self.assertEqual(self.ondaro(*actions[name][1:]).returncode, 0)
        run("New task")
        app_fixtures.wait_main_window(self.desk)
        app_fixtures.wait_heading(self.session, "Prepare / One thing")
        run("Show or hide")
        poll(lambda: not self.desk.main_windows(), what="Show or hide to hide the window")
        run("Show or hide")
        app_fixtures.wait_main_window(self.desk)
        run("Quit Ondaro")
        poll(lambda: not self.desk.tray_icons(), what="the app to quit")
        self.session.close()


if __name__ == "__main__":
    unittest.main()
