"""The app frame in the real program: a task from compose to the summary and
into the archive and stats, a start whose time passed while the app was
closed, preferences that survive a restart, the tray's status row, and
hand-edited task records that every tab still draws. Each test starts its own
desktop and data folder. Run one with
    ONDARO_APP=build/host/ondaro python3 frame_test.py FrameOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import json
import os
import sys
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TRAY_ICON_POINT, TestDesktop, poll  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402
import app_fixtures  # noqa: E402

APP = os.environ.get("ONDARO_APP", os.path.join(os.getcwd(), "ondaro"))
MIN = 60_000
TABS = ("ondaro", "archive", "stats", "settings")

# Records every update_tray the page sends from now on, with the host's answer.
RECORD_TRAY = """
const handler = window.webkit.messageHandlers[window.__ondaroShell.handler];
if (!window.__trayLog) {
  window.__trayLog = [];
  const post = handler.postMessage.bind(handler);
  handler.postMessage = (text) => {
    const message = JSON.parse(text);
    const answer = post(text);
    if (message.command === "update_tray") {
      const entry = { label: message.args.payload.statusLabel, tooltip: message.args.payload.tooltip };
      window.__trayLog.push(entry);
      answer.then((reply) => (entry.reply = JSON.parse(reply)), (error) => (entry.error = String(error)));
    }
    return answer;
  };
}
return true;
"""

# Lists the names of the app's menu items that assistive technology sees:
# the tray menu's rows while it is open.
TRAY_MENU_ROWS = """
import json, gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
rows = []
def walk(node, depth):
    if node is None or depth > 6:
        return
    if node.get_role_name() == "menu item":
        rows.append(node.get_name())
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), depth + 1)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_name() == "ondaro":
        walk(app, 0)
print(json.dumps(rows))
"""


def now_ms():
    return int(time.time() * 1000)


def task_record(task_id, status, title="Water the plants", **over):
    t = now_ms()
    task = {
        "id": task_id, "title": title, "categoryId": None, "status": status, "initialDelayMinutes": 30,
        "createdAt": t - 40 * MIN, "countdownStartedAt": t - 40 * MIN, "scheduledStartAt": t - 10 * MIN,
        "fiveMinWarningSent": False, "acceptedAt": None, "acceptedEarly": False, "postponeCount": 0,
        "keepGoingCount": 0, "activeWorkMs": 0, "lastResumedAt": None, "completedAt": None,
        "events": [{"type": "created", "timestamp": t - 40 * MIN, "meta": {"delayMinutes": 30}}],
    }
    task.update(over)
    return task


class FrameOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.data_file = os.path.join(self.desk.appdata, "Ondaro", "ondaro-data.json")
        self.session = None

    # -- helpers ------------------------------------------------------------
    def write_document(self, document):
        os.makedirs(os.path.dirname(self.data_file), exist_ok=True)
        with open(self.data_file, "w", encoding="utf-8") as f:
            json.dump(document, f)

    def document(self):
        with open(self.data_file, encoding="utf-8") as f:
            return json.load(f)

    def wait_saved(self, check, what):
        def read():
            try:
                return check(self.document())
            except (OSError, ValueError, StopIteration, KeyError, IndexError, TypeError):
                return False
        poll(read, what=what)
        return self.document()

    def start(self, *args):
        self.session = WebDriverSession(self.desk, APP, args)
        self.addCleanup(self.session.close)
        self.driver = self.session.driver
        poll(lambda: self.screen() not in (None, "loading"), what="the frame to load")
        return self.session

    def screen(self):
        return self.session.execute("return document.querySelector('[data-testid=frame]')?.dataset.screen ?? null")

    def wait_screen(self, name):
        poll(lambda: self.screen() == name, what=lambda: f"the {name} screen, now {self.screen()}")

    def find(self, css):
        return app_fixtures.find(self.driver, css)

    def button(self, starts_with, inside=None):
        return app_fixtures.button(self.driver, starts_with, inside)

    def tab(self, name):
        self.find(f"button[data-tab={name}]").click()
        poll(lambda: self.driver.find_elements(By.CSS_SELECTOR, f"button[data-tab={name}][data-selected]"),
             what=f"the {name} tab selected")

    def press(self, key):
        # To the page itself, with no field holding the focus.
        self.session.execute("document.activeElement && document.activeElement.blur(); return true")
        ActionChains(self.driver).send_keys(key).perform()

    def heading(self):
        return app_fixtures.heading(self.session)

    def wait_heading(self, text):
        app_fixtures.wait_heading(self.session, text)

    def page_text(self):
        return self.session.execute("return document.querySelector('.frame-column').textContent")

    def shot(self, name):
        # Settles through the 700 ms background change and the screen's fade.
        self.assertTrue(app_fixtures.web_screenshot(self.session, f"frame-{name}.png", settle=0.9))

    def quit_from_tray(self):
        app_fixtures.quit_from_tray(self.desk, self.session)

    # -- journeys -------------------------------------------------------------
    def test_a_task_from_compose_to_the_summary_then_in_the_archive_and_stats(self):
        self.start()
        self.wait_screen("compose")
        self.assertEqual(self.session.execute("return document.querySelector('[data-testid=frame]').dataset.mode"),
                         "prepare")
        self.shot("compose")
        title = self.find("#task-title")
        title.send_keys("Sort the receipts")
        self.driver.find_element(By.CSS_SELECTOR, "[title='Step 3']").click()
        self.wait_heading("Timing / When?")
        self.button("15m", inside=self.find("[aria-label=Delay]")).click()
        poll(lambda: self.find("[role=slider]").get_attribute("aria-valuenow") == "15", what="15 minutes chosen")
        self.find(".compose-main-button").click()

        self.wait_screen("countdown")
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "countdown", "the countdown in the data file")
        task_id = doc["tasks"][0]["id"]
        self.assertEqual(doc["activeTaskId"], task_id)
        self.assertEqual(doc["tasks"][0]["initialDelayMinutes"], 15)
        self.shot("countdown")
        # Another tab shows the countdown's clock beside "Ondaro".
        self.tab("stats")
        badge = self.find("[data-testid=live-badge]").text
        self.assertRegex(badge, r"^1[45]:\d\d$")
        self.press(Keys.ESCAPE)
        self.wait_screen("countdown")

        self.button("Start now").click()
        self.wait_screen("focus")
        self.wait_saved(lambda d: d["tasks"][0]["status"] == "active", "the task to be active")
        self.assertEqual(self.session.execute("return document.querySelector('[data-testid=frame]').dataset.mode"),
                         "focus")
        self.shot("focus")
        self.press(Keys.SPACE)
        self.wait_saved(lambda d: d["tasks"][0]["status"] == "paused", "Space to pause")
        poll(lambda: self.session.execute("return document.querySelector('[data-testid=frame]').dataset.mode")
             == "paused", what="the paused background")
        self.shot("focus-paused")
        self.press(Keys.SPACE)
        self.wait_saved(lambda d: d["tasks"][0]["status"] == "active", "Space to resume")
        self.assertEqual([e["type"] for e in self.document()["tasks"][0]["events"]][-3:],
                         ["started", "paused", "resumed"])

        self.button("Complete task").click()
        self.wait_screen("summary")
        self.wait_heading("Recover / Done")
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "completed", "the completion")
        self.assertIsNone(doc["activeTaskId"])
        self.shot("summary")
        self.button("Plan next task").click()
        self.wait_screen("compose")
        self.wait_heading("Prepare / One thing")

        self.tab("archive")
        self.wait_screen("archive")
        self.assertEqual(self.find("button[data-tab=archive]").text, "Archive (1)")
        poll(lambda: "Sort the receipts" in self.page_text(), what="the task in the archive")
        self.shot("archive")
        self.tab("stats")
        self.wait_screen("stats")
        self.assertNotIn("Complete a task to see your stats", self.page_text())
        self.shot("stats")
        self.tab("settings")
        self.wait_screen("settings")
        self.shot("settings")

        done = self.document()["tasks"][0]
        self.assertEqual((done["id"], done["title"], done["status"]), (task_id, "Sort the receipts", "completed"))
        self.assertGreater(done["activeWorkMs"], 0)
        self.assertEqual([e["type"] for e in done["events"]][-1], "completed")

    def test_a_start_that_passed_while_closed_brings_the_prompt_forward(self):
        self.write_document({"version": 1, "activeTaskId": "t1", "categories": [],
                             "tasks": [task_record("t1", "countdown")]})
        self.desk.watch_notification_calls()
        self.start("--hidden")
        self.wait_screen("prompt")
        window = poll(self.desk.main_windows, what="the window to be shown")[0]
        poll(lambda: self.desk.active_window() == window, what="the window to get the focus")
        self.assertEqual(self.session.execute("return document.querySelector('[data-testid=frame]').dataset.mode"),
                         "run")
        shown = poll(lambda: [n for n in self.desk.notifications() if n[0] == "Time to start"],
                     what='the "Time to start" notification')
        self.assertEqual(shown, [("Time to start", '"Water the plants" — Click to start now or postpone +20m.')])
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "prompt", "the prompt in the data file")
        types = [e["type"] for e in doc["tasks"][0]["events"]]
        self.assertIn("prompt_shown", types)
        self.assertNotIn("warning_5m", types)
        time.sleep(1)
        self.assertEqual([n for n in self.desk.notifications() if n[0] == "5 minutes until start"], [])
        self.assertEqual([c[1] for c in self.desk.notification_calls()], ["Time to start"])
        # No screenshot here: under automation a page first drawn when the
        # window comes forward keeps its entry motions at their first frame.
        self.press(Keys.ENTER)  # Enter starts from the prompt
        self.wait_screen("focus")

    def test_preferences_survive_a_quit_and_a_restart(self):
        self.start()
        self.press("m")  # sound off
        self.press("h")  # timer hidden
        self.tab("settings")
        self.wait_screen("settings")
        card = poll(lambda: [c for c in self.driver.find_elements(By.CSS_SELECTOR, ".smoke-card")
                             if "Focus check-in" in c.get_attribute("textContent")], what="the focus check-in card")[0]
        self.button("30", inside=card).click()
        stored = "return ['soundEnabled', 'timerHidden', 'checkInMinutes'].map((k) => localStorage.getItem('ondaro:' + k))"
        self.assertEqual(self.session.execute(stored), ["false", "true", "30"])
        self.quit_from_tray()
        # Kept in this run's own data folder, apart from any other profile.
        storage = os.path.join(self.desk.appdata, "Ondaro", "WebView", "data", "localstorage")
        self.assertTrue(os.listdir(storage), storage)

        self.start()
        self.assertEqual(self.session.execute(stored), ["false", "true", "30"])
        # The frame took them in: a countdown's clock is hidden in the title bar.
        self.find("#task-title").send_keys("Stretch")
        self.driver.find_element(By.CSS_SELECTOR, "[title='Step 3']").click()
        self.wait_heading("Timing / When?")
        self.button("15m", inside=self.find("[aria-label=Delay]")).click()
        self.find(".compose-main-button").click()
        self.wait_screen("countdown")
        self.tab("settings")
        self.assertEqual(self.find("[data-testid=live-badge]").text, "••:••")
        card = poll(lambda: [c for c in self.driver.find_elements(By.CSS_SELECTOR, ".smoke-card")
                             if "Focus check-in" in c.get_attribute("textContent")], what="the focus check-in card")[0]
        chosen = self.button("30", inside=card)
        self.assertEqual(chosen.get_attribute("aria-pressed"), "true")
        switches = {b.get_attribute("textContent"): b.get_attribute("aria-checked")
                    for b in self.driver.find_elements(By.CSS_SELECTOR, "button[role=switch]")}
        self.assertEqual([v for k, v in switches.items() if k.startswith("Hide timer")], ["true"])
        self.assertEqual([v for k, v in switches.items() if k.startswith("Sound FX")], ["false"])
        self.shot("settings-restored")

    def tray_menu_rows(self):
        """Opens the tray menu, reads its rows through the accessibility bus, closes it."""
        app_windows = lambda: self.desk.search_windows("--onlyvisible", "--class", "ondaro")
        before = set(app_windows())
        self.desk.click(*TRAY_ICON_POINT, button=3)
        poll(lambda: set(app_windows()) - before, what="the tray menu")

        def rows():
            result = self.desk.run(["/usr/bin/python3", "-c", TRAY_MENU_ROWS])
            found = json.loads(result.stdout.decode() or "[]")
            return found if "Quit Ondaro" in found else None
        try:
            return poll(rows, what="the tray menu's rows")
        finally:
            self.desk.key("Escape")
            poll(lambda: set(app_windows()) <= before, what="the tray menu to close")

    def test_the_tray_status_follows_the_task(self):
        # The tray menu is read as assistive technology reads it.
        self.desk.env.pop("NO_AT_BRIDGE", None)
        self.start()
        self.session.execute(RECORD_TRAY)
        log = lambda: self.session.execute("return window.__trayLog")
        self.assertEqual(self.tray_menu_rows(), ["Idle", "Hide Ondaro", "Quit Ondaro"])

        self.find("#task-title").send_keys("Plan the week")
        self.driver.find_element(By.CSS_SELECTOR, "[title='Step 3']").click()
        self.wait_heading("Timing / When?")
        self.button("15m", inside=self.find("[aria-label=Delay]")).click()
        self.find(".compose-main-button").click()
        self.wait_screen("countdown")
        entry = poll(lambda: log() and log()[-1].get("reply", 0) is None and log()[-1], what="the tray update")
        self.assertRegex(entry["label"], r"^Starts in 1[56]m · Plan the week$")
        self.assertRegex(entry["tooltip"], r"^Ondaro — 1[56]m until Plan the week$")
        self.assertEqual(self.tray_menu_rows()[0], log()[-1]["label"])

        self.button("Start now").click()
        self.wait_screen("focus")
        entry = poll(lambda: log()[-1]["label"].startswith("Focusing") and log()[-1], what="the focusing status")
        self.assertEqual(entry["label"], "Focusing <1m · Plan the week")
        self.assertEqual(entry["tooltip"], "Ondaro — <1m · Plan the week")
        self.assertEqual(self.tray_menu_rows()[0], "Focusing <1m · Plan the week")
        sent = len(log())
        time.sleep(2)
        self.assertEqual(len(log()), sent, "one update per change, none per second")

        self.button("Complete task").click()
        self.wait_screen("summary")
        entry = poll(lambda: log()[-1]["label"] == "Idle" and log()[-1], what="the idle status")
        self.assertEqual(entry, {"label": "Idle", "tooltip": "Ondaro — Idle", "reply": None})
        self.assertEqual(self.tray_menu_rows()[0], "Idle")

    def test_window_moves_from_any_empty_spot_and_the_title_bar_buttons_work(self):
        self.start()
        self.wait_screen("compose")
        window = poll(self.desk.main_windows, what="the main window")[0]
        x, y = self.desk.window_position(window)

        def press_and_move(from_x, from_y, dx, dy):
            self.desk.run(["xdotool", "mousemove", str(from_x), str(from_y), "mousedown", "1"])
            for step in range(1, 10):
                self.desk.run(["xdotool", "mousemove", str(from_x + dx * step // 10), str(from_y + dy * step // 10)])
            return from_x + dx, from_y + dy

        # A press on a tab, wiggled within it, selects it and leaves the window where it is.
        end = press_and_move(x + 200, y + 24, 6, 2)
        self.desk.run(["xdotool", "mousemove", str(end[0]), str(end[1]), "mouseup", "1"])
        poll(lambda: self.screen() == "stats", what="the stats tab from a press on it")
        self.assertEqual(self.desk.window_position(window), (x, y))
        # The margin beside the screen, outside the title bar, moves it.
        self.desk.drag_window_to(window, press_and_move(x + 10, y + 400, -60, 30), (x - 60, y + 30))

        # H typed into a field is a letter, not the timer toggle.
        self.press(Keys.ESCAPE)
        self.wait_screen("compose")
        field = self.find("#task-title")
        field.send_keys("ship h")
        self.assertEqual(field.get_attribute("value"), "ship h")
        self.assertIsNone(self.session.execute("return localStorage.getItem('ondaro:timerHidden')"))

        for label, expected_tip in (("Minimize", "Minimize"), ("Hide to tray", "Close to system tray")):
            window_button = self.find(f"button[aria-label='{label}']")
            self.assertEqual(window_button.get_attribute("title"), expected_tip)
            app_fixtures.pointer_click(self.session, window_button)
            poll(lambda: not self.desk.main_windows(), what=f"{label} to take the window away")
            if label == "Minimize":
                self.assertEqual(len(self.desk.main_windows(only_visible=False)), 1)
                self.desk.run(["xdotool", "windowactivate", window])
                poll(self.desk.main_windows, what="the window back")
                time.sleep(0.5)
        self.assertEqual(len(self.desk.tray_icons()), 1)

    def test_drags_in_a_row_from_alternating_spots_each_move_the_window_all_the_way(self):
        self.start()
        self.wait_screen("compose")
        window = poll(self.desk.main_windows, what="the main window")[0]
        # A quick hand: the pointer travels at once, before the page has asked
        # for the move; at the last step it waits for the window to follow.
        # Back and forth, clear of the screen's edges, where the window
        # manager would hold the window.
        for n, (spot, (dx, dy)) in enumerate(zip(((10, 400), (360, 24)) * 3, ((-40, 20), (40, -20)) * 3)):
            x, y = self.desk.window_position(window)
            from_x, from_y = x + spot[0], y + spot[1]
            self.desk.run(["xdotool", "mousemove", str(from_x), str(from_y), "mousedown", "1"])
            for step in range(1, 10):
                self.desk.run(["xdotool", "mousemove", str(from_x + dx * step // 10), str(from_y + dy * step // 10)])
            try:
                self.desk.drag_window_to(window, (from_x + dx, from_y + dy), (x + dx, y + dy))
            except AssertionError as e:
                self.fail(f"drag {n + 1} from {spot} (the window was at {(x, y)}): {e}")

    def test_hand_edited_task_records_still_draw_on_every_tab(self):
        t = now_ms()
        odd = [
            task_record("num-title", "completed", title=42, completedAt=t - 5 * MIN, activeWorkMs=12 * MIN),
            task_record("events-text", "completed", events="none", completedAt=t - 4 * MIN, activeWorkMs=3 * MIN),
            task_record("work-text", "completed", activeWorkMs="ten", completedAt=t - 3 * MIN),
            task_record("odd-status", "snoozing", note="kept as it is"),
            task_record("no-fields", "completed", title=None, events=None, completedAt=None),
        ]
        documents = {
            "an active task with text for its focus time": {
                "activeTaskId": "cur", "tasks": [task_record("cur", "active", activeWorkMs="5", events={"x": 1},
                                                             lastResumedAt=t - MIN), *odd]},
            "a current task with an unknown status": {"activeTaskId": "odd-status", "tasks": odd},
            "a countdown with a number for its title": {
                "activeTaskId": "cur", "tasks": [task_record("cur", "countdown", title=7, scheduledStartAt=t + 20 * MIN,
                                                             events=[{"type": "created"}]), *odd]},
            "a paused task whose events are not a list": {
                "activeTaskId": "cur", "tasks": [task_record("cur", "paused", events=3, activeWorkMs=MIN), *odd],
                "categories": [{"id": "p", "name": 5}], "unknownMember": {"kept": True}},
        }
        for name, content in documents.items():
            with self.subTest(document=name):
                self.write_document({"version": 1, "categories": [], **content})
                with open(self.data_file, "rb") as f:
                    written = f.read()
                self.start()
                for tab in (*TABS, "ondaro"):
                    self.tab(tab)
                    if tab != "ondaro":  # the home tab shows the screen of the task's state
                        self.wait_screen(tab)
                    poll(lambda: self.page_text().strip(), what=f"the {tab} tab of {name} to draw")
                    self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "[data-testid=screen-failed]"), [],
                                     f"the {tab} tab of {name}")
                    self.assertTrue(self.find("[data-testid=title-bar]").is_displayed())
                    self.assertTrue(self.page_text().strip(), f"the {tab} tab of {name} drew nothing")
                    if name == "an active task with text for its focus time":
                        self.shot(f"odd-{tab}")
                with open(self.data_file, "rb") as f:
                    self.assertEqual(f.read(), written, "nothing written back")
                self.session.close()
                poll(lambda: not self.desk.main_windows(only_visible=False), what="the app to end")


if __name__ == "__main__":
    unittest.main()
