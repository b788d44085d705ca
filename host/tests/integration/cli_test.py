"""The program's command line and its terminal output, through the real
executable: help and version without a display, other options ignored, and
starts that print nothing. Run one with
    ONDARO_APP=build/host/ondaro python3 cli_test.py CommandLine.test_name
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TRAY_ICON_POINT, WAIT_SECONDS, TestDesktop, poll  # noqa: E402

APP = os.environ.get("ONDARO_APP", os.path.join(os.getcwd(), "ondaro"))

# Long enough for the page to load and paint, and for anything the program,
# GTK or WebKit would print on the way.
SETTLE_SECONDS = 3


def without_a_display():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env["LANG"] = "C.UTF-8"
    return env


class CommandLine(unittest.TestCase):
    def run_app(self, *args):
        return subprocess.run([APP, *args], env=without_a_display(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=WAIT_SECONDS)

    def test_help_and_version_print_and_exit_0_without_a_display(self):
        for args in (["--help"], ["-h"], ["--hidden", "--help"]):
            with self.subTest(args=args):
                result = self.run_app(*args)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual(result.stderr, b"")
                out = result.stdout.decode()
                self.assertTrue(out.startswith("Usage: ondaro "), out)
                for option in ("--hidden", "--help", "--version"):
                    self.assertIn(option, out)
        for args in (["--version"], ["--version", "--bogus"]):
            with self.subTest(args=args):
                result = self.run_app(*args)
                self.assertEqual(result.returncode, 0, result.stderr.decode())
                self.assertEqual((result.stdout, result.stderr), (b"ondaro 0.1.0\n", b""))

    def test_help_output_to_a_full_disk_fails(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([APP, "--help"], env=without_a_display(), stdin=subprocess.DEVNULL,
                                    stdout=full, stderr=subprocess.PIPE, timeout=WAIT_SECONDS)
        self.assertEqual(result.returncode, 1)

    # -- starts on the test desktop print nothing ----------------------------
    def start_on_desktop(self, *args):
        desk = TestDesktop().start()
        self.addCleanup(desk.stop)
        out = open(os.path.join(desk.root, "app.out"), "w+b")
        err = open(os.path.join(desk.root, "app.err"), "w+b")
        self.addCleanup(out.close)
        self.addCleanup(err.close)
        app = desk._spawn("app", [APP, *args], stdout=out, stderr=err)
        self.addCleanup(app_fixtures.end_app, app)
        poll(desk.tray_icons, what="the tray icon")
        return desk, app, out, err

    def quit_from_the_tray_menu(self, desk, app):
        desk.click(*TRAY_ICON_POINT, button=3)
        poll(lambda: desk.search_windows("--onlyvisible", "--class", "ondaro"),
             what="the tray menu")
        desk.key("Up")  # from no selection, Up picks the last row: "Quit Ondaro"
        desk.key("Return")
        self.assertEqual(app.wait(WAIT_SECONDS), 0)

    def assert_printed_nothing(self, out, err):
        for stream, name in ((out, "output"), (err, "error stream")):
            stream.seek(0)
            self.assertEqual(stream.read().decode(errors="replace"), "", f"the {name} of the program")

    def test_a_normal_start_and_quit_print_nothing(self):
        desk, app, out, err = self.start_on_desktop()
        poll(desk.main_windows, what="the main window")
        time.sleep(SETTLE_SECONDS)
        self.quit_from_the_tray_menu(desk, app)
        self.assert_printed_nothing(out, err)

    def test_other_options_are_ignored_and_the_window_shows(self):
        # A launcher's extra words, near misses of "--hidden" among them, neither
        # stop the start nor hide the window.
        desk, app, out, err = self.start_on_desktop("--Hidden", "--hidden=1", "--bogus", "-x")
        poll(desk.main_windows, what="the main window")
        time.sleep(SETTLE_SECONDS)
        self.quit_from_the_tray_menu(desk, app)
        self.assert_printed_nothing(out, err)

    def test_a_hidden_start_shown_and_hidden_again_prints_nothing(self):
        desk, app, out, err = self.start_on_desktop("--hidden")
        time.sleep(SETTLE_SECONDS)
        self.assertEqual(desk.main_windows(), [])
        desk.click(*TRAY_ICON_POINT)
        poll(desk.main_windows, what="the main window")
        time.sleep(SETTLE_SECONDS)
        desk.click(*TRAY_ICON_POINT)
        poll(lambda: not desk.main_windows(), what="the main window to hide")
        self.quit_from_the_tray_menu(desk, app)
        self.assert_printed_nothing(out, err)


if __name__ == "__main__":
    unittest.main()
