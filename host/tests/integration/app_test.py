"""The real program on a private test desktop: window, hidden start, single
instance, closing, tray icon and menu, notifications and the bridge. Each
test starts and stops its own desktop. Run one with
    ONDARO_APP=build/host/ondaro python3 app_integration_test.py AppOnDesktop.test_name
"""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TRAY_ICON_POINT, WAIT_SECONDS, TestDesktop, poll  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402

APP = os.environ.get("ONDARO_APP", os.path.join(os.getcwd(), "ondaro"))
SCREENSHOT_DIR = os.environ.get("ONDARO_SCREENSHOT_DIR")

# Posts one bridge message from the page and reports the host's answer.
BRIDGE_CALL = """
const done = arguments[arguments.length - 1];
window.webkit.messageHandlers[window.__ondaroShell.handler].postMessage(JSON.stringify(arguments[0]))
  .then((reply) => done({ ok: JSON.parse(reply) }), (error) => done({ error: error.message }));
"""


class AppOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    def start_app(self, *args):
        return app_fixtures.spawn_app(self, self.desk, *args)

    def wait_main_shown(self):
        return poll(self.desk.main_windows, what="the main window")[0]

    def wait_main_hidden(self):
        poll(lambda: not self.desk.main_windows(), what="the main window to hide")

    def wait_tray_icon(self):
        return poll(self.desk.tray_icons, what="the tray icon")

    def bridge(self, session, command, args=None):
        message = {"command": command, "args": args if args is not None else {}}
        return session.execute_async(BRIDGE_CALL, message)

    # -- start-up -------------------------------------------------------------
    def test_start_shows_the_centred_window_and_the_tray_icon(self):
        app = self.start_app()
        window = self.wait_main_shown()
        self.wait_tray_icon()
        self.assertEqual(self.desk.run_ok(["xdotool", "getwindowname", window]).strip(), "Ondaro")
        self.assertEqual(self.desk.window_position(window), ((1280 - 520) // 2, (800 - 640) // 2))
        self.assertIsNone(app.poll())
        if SCREENSHOT_DIR:
            time.sleep(1)  # let the page paint
            os.makedirs(SCREENSHOT_DIR, exist_ok=True)
            self.desk.screenshot(os.path.join(SCREENSHOT_DIR, "ondaro-window.png"))

    def test_hidden_start_shows_only_the_tray_icon(self):
        for args in (["--hidden"], ["other", "--hidden"]):
            with self.subTest(args=args):
                app = self.start_app(*args)
                self.wait_tray_icon()
                # The window is made before the tray icon: once the icon is
                # there, a shown window would exist on the X server already.
                self.assertEqual(self.desk.main_windows(only_visible=False), [])
                app_fixtures.end_app(app)
                poll(lambda: not self.desk.tray_icons(), what="the tray icon to go")

    def test_arguments_that_only_resemble_hidden_show_the_window(self):
        # Options that merely resemble it are usage errors (cli_test.py).
        for args in (["hidden"], [" --hidden"]):
            with self.subTest(args=args):
                app = self.start_app(*args)
                self.wait_tray_icon()
                self.assertEqual(len(self.desk.main_windows(only_visible=False)), 1)
                self.wait_main_shown()
                app_fixtures.end_app(app)
                poll(lambda: not self.desk.tray_icons(), what="the tray icon to go")

    def test_second_launch_brings_the_hidden_first_copy_forward(self):
        first = self.start_app("--hidden")
        self.wait_tray_icon()
        second = subprocess.run([APP, "--hidden"], env=self.desk.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=WAIT_SECONDS)
        self.assertEqual(second.returncode, 0, second.stderr.decode())
        window = self.wait_main_shown()
        poll(lambda: self.desk.active_window() == window, what="the window to get the focus")
        self.assertIsNone(first.poll())
        self.assertEqual(len(self.desk.tray_icons()), 1)

    def test_toggle_and_show_are_handed_to_the_running_copy_or_start_it(self):
        def launch(*args):
            result = subprocess.run([APP, *args], env=self.desk.env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=WAIT_SECONDS)
            self.assertEqual((result.returncode, result.stderr.decode()), (0, ""), args)

        # With no copy running, --toggle starts one, shown.
        first = self.start_app("--toggle")
        window = self.wait_main_shown()
        self.wait_tray_icon()
        # Handed over: --toggle hides the shown window and shows it again, focused.
        launch("--toggle")
        self.wait_main_hidden()
        launch("--toggle")
        self.assertEqual(self.wait_main_shown(), window)
        poll(lambda: self.desk.active_window() == window, what="the window to get the focus")
        # --show only ever shows.
        launch("--show")
        self.assertEqual(self.desk.main_windows(), [window])
        launch("--toggle")
        self.wait_main_hidden()
        launch("--show")
        self.wait_main_shown()
        self.assertIsNone(first.poll())
        self.assertEqual(len(self.desk.tray_icons()), 1)

    def test_fatal_start_reports_on_the_error_stream(self):
        env = {k: v for k, v in self.desk.env.items() if k != "DISPLAY"}
        result = subprocess.run([APP], env=env, stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("error while running Ondaro", result.stderr.decode())

    # -- closing, tray --------------------------------------------------------
    def test_alt_f4_hides_the_window_and_the_app_lives_on(self):
        app = self.start_app()
        window = self.wait_main_shown()
        self.desk.run(["xdotool", "windowactivate", "--sync", window])
        self.desk.key("alt+F4")
        self.wait_main_hidden()
        time.sleep(0.5)
        self.assertIsNone(app.poll())
        self.assertEqual(len(self.desk.tray_icons()), 1)
        self.assertEqual(self.desk.notifications(), [])

    def test_left_click_on_the_tray_icon_toggles_the_window(self):
        self.start_app()
        window = self.wait_main_shown()
        self.wait_tray_icon()
        # A press dragged off the icon is no click: had it toggled (on the
        # press), the click below would show the window again.
        x, y = TRAY_ICON_POINT
        self.desk.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1",
                       "mousemove", str(x + 300), str(y + 300), "mouseup", "1"])
        self.desk.click(*TRAY_ICON_POINT)
        self.wait_main_hidden()
        self.desk.click(*TRAY_ICON_POINT)
        self.assertEqual(self.wait_main_shown(), window)
        poll(lambda: self.desk.active_window() == window, what="the window to get the focus")

    def test_quit_from_the_tray_menu_ends_with_status_0(self):
        app = self.start_app("--hidden")
        self.wait_tray_icon()
        self.desk.click(*TRAY_ICON_POINT, button=3)
        poll(lambda: self.desk.search_windows("--onlyvisible", "--class", "ondaro"),
             what="the tray menu")  # the hidden app's only window of its own class
        self.desk.key("Up")  # from no selection, Up picks the last row: "Quit Ondaro"
        self.desk.key("Return")
        self.assertEqual(app.wait(WAIT_SECONDS), 0)
        poll(lambda: not self.desk.tray_icons(), what="the tray icon to go")

    # -- through the bridge -----------------------------------------------------
    def test_notification_through_the_bridge_reaches_the_daemon(self):
        self.desk.watch_notification_calls()
        session = WebDriverSession(self.desk, APP)
        self.addCleanup(session.close)
        payload = {"title": "Time to start", "body": "Write the intro", "silent": True, "urgent": True}
        self.assertEqual(self.bridge(session, "show_notification", {"payload": payload}), {"ok": None})
        self.assertEqual(self.bridge(session, "show_notification", {"payload": {"body": "no title"}}),
                         {"error": 'show_notification: missing argument "payload.title"'})
        poll(lambda: ("Time to start", "Write the intro") in self.desk.notifications(), what="the notification")
        self.assertEqual(len(self.desk.notifications()), 1)
        # Under the app's name and desktop entry, with the desktop's default
        # urgency: `urgent` asks for the window's attention, not a louder toast.
        app_name, summary, _, hints = poll(self.desk.notification_calls, what="the Notify call")[0]
        self.assertEqual((app_name, summary), ("Ondaro", "Time to start"))
        self.assertEqual(hints.get("desktop-entry"), 'string "io.ondaro.Ondaro"')
        self.assertEqual(hints.get("urgency", "byte 1"), "byte 1")  # absent: normal

        # The hide button's hint comes once per run.
        self.bridge(session, "hide_window_to_tray")
        self.bridge(session, "focus_window")
        self.bridge(session, "hide_window_to_tray")
        hint = ("Ondaro is still running", "Minimized to the system tray. Right-click the tray icon to quit.")
        # Each call returns once the daemon has taken its notification, so the
        # count needs no settling time.
        self.assertEqual(self.desk.notifications().count(hint), 1)

    def test_the_page_round_trips_its_document_through_the_data_file(self):
        session = WebDriverSession(self.desk, APP)
        self.addCleanup(session.close)
        data_file = os.path.join(self.desk.appdata, "Ondaro", "ondaro-data.json")
        document = {"version": 1, "tasks": [{"title": "Tea", "id": "t1"}], "activeTaskId": None, "categories": []}

        self.assertEqual(self.bridge(session, "get_data_path"), {"ok": data_file})
        self.assertEqual(self.bridge(session, "save_data", {"data": document}), {"ok": None})
        with open(data_file, encoding="utf-8") as f:
            written = f.read()
        self.assertEqual(json.loads(written), document)
        self.assertLess(written.index('"id"'), written.index('"title"'))  # members sorted
        self.assertEqual(self.bridge(session, "load_data"), {"ok": document})

        self.assertEqual(self.bridge(session, "save_data", {}), {"error": 'save_data: missing argument "data"'})
        self.assertEqual(self.bridge(session, "no_such_command"), {"error": 'unknown command "no_such_command"'})
        # The update commands are answered from a worker thread; the member
        # order is read in the page, as WebDriver's own encoding reorders it.
        keys = session.execute_async("""
          const done = arguments[arguments.length - 1];
          window.webkit.messageHandlers[window.__ondaroShell.handler]
            .postMessage(JSON.stringify({ command: "check_for_update", args: {} }))
            .then((reply) => done(Object.keys(JSON.parse(reply))), (error) => done(error.message));""")
        self.assertEqual(keys[:2], ["available", "currentVersion"])
        self.assertEqual(self.bridge(session, "check_for_update")["ok"]["currentVersion"], "0.1.0")
        with open(data_file, encoding="utf-8") as f:
            self.assertEqual(f.read(), written)

    def test_the_embedded_view_loads_with_its_style_sheet_applied(self):
        session = WebDriverSession(self.desk, APP)
        self.addCleanup(session.close)
        # A style sheet served without its type is kept in the page but parsed empty.
        sheets = session.execute("return [...document.styleSheets].map((s) => s.cssRules.length)")
        self.assertTrue(sheets and all(n > 0 for n in sheets), f"style sheets and their rule counts: {sheets}")
        look = session.execute(
            "const s = getComputedStyle(document.body); return [s.color, s.backgroundColor, s.marginTop]")
        self.assertEqual(look, ["rgb(255, 255, 255)", "rgb(6, 6, 10)", "0px"])
        # The frame draws its title bar with the home tab.
        self.assertEqual(session.execute("return document.querySelector('[data-tab=ondaro]')?.textContent"),
                         "Ondaro")

    def test_start_dragging_moves_the_window_with_the_pointer(self):
        session = WebDriverSession(self.desk, APP)
        self.addCleanup(session.close)
        window = self.wait_main_shown()
        x, y = self.desk.window_position(window)
        self.desk.run(["xdotool", "mousemove", str(x + 200), str(y + 300), "mousedown", "1"])
        self.assertEqual(session.execute_async(BRIDGE_CALL, {"windowOperation": "startDragging"}), {"ok": None})
        for step in range(1, 10):
            self.desk.run(["xdotool", "mousemove", str(x + 200 + 12 * step), str(y + 300 + 6 * step)])
        self.desk.drag_window_to(window, (x + 320, y + 360), (x + 120, y + 60))

    def test_navigation_elsewhere_is_refused(self):
        # (New windows are not checked here: without a handler of its own for
        # them WebKit opens none, so no check of ours could fail.)
        session = WebDriverSession(self.desk, APP)
        self.addCleanup(session.close)
        session.execute("location.href = 'http://127.0.0.1:9/elsewhere.html'; return true")
        time.sleep(1)  # an allowed navigation to a closed port ends well within this
        self.assertEqual(session.url(), "ondaro://app/index.html")
        self.assertEqual(self.bridge(session, "get_auto_start"), {"ok": False})

    def test_timers_keep_their_pace_while_the_window_is_hidden(self):
        session = WebDriverSession(self.desk, APP)
        self.addCleanup(session.close)
        self.bridge(session, "hide_window_to_tray")
        self.wait_main_hidden()
        session.execute("""
          window.__gaps = []; let last = performance.now();
          setInterval(() => { const now = performance.now(); window.__gaps.push(now - last); last = now; }, 500);
          return true;""")
        poll(lambda: len(session.execute("return window.__gaps")) >= 20, what="20 ticks")
        self.assertEqual(session.execute("return document.visibilityState"), "hidden")
        gaps = sorted(session.execute("return window.__gaps"))
        # A throttled hidden page runs a 500 ms interval about once a second.
        self.assertLess(gaps[len(gaps) // 2], 700, gaps)


if __name__ == "__main__":
    unittest.main()
