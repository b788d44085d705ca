"""The real program on GNOME Shell 43 itself (headless, with a virtual
monitor), with and without the AppIndicator extension. The shell draws the
top bar, the extension's tray and its menu; the test clicks them through the
compositor's remote desktop service and looks at the shell's own
screenshots. Skipped, with the reason, only where GNOME Shell cannot start."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
import desktop  # noqa: E402
from desktop import WAIT_SECONDS, DesktopUnavailable, TestDesktop, poll  # noqa: E402

APP = app_fixtures.APP
SCREENSHOT_DIR = app_fixtures.SCREENSHOT_DIR
SHOWN_PIXELS = 5000
# Where the 1280 pixels wide top bar puts the item (left of the remote
# desktop indicator the test's own clicks bring) and its menu's first row
# that can be chosen (under the status and the separator).
ITEM_POINT = (1135, 15)
FIRST_ROW_POINT = (1108, 111)


class GnomeDesktop(unittest.TestCase):
    def desktop(self, extension):
        desk = TestDesktop(wayland="gnome", tray="none", gnome_extension=extension)
        try:
            desk.start()
        except DesktopUnavailable as why:
            self.skipTest(f"GNOME Shell cannot start on this machine: {why}")
        self.addCleanup(desk.stop)
        self.desk = desk
        return desk

    def start(self, debug_wayland=False):
        if debug_wayland:
            self.desk.env["WAYLAND_DEBUG"] = "client"
        session = app_fixtures.start_session(self, self.desk)
        self.desk.env.pop("WAYLAND_DEBUG", None)
        app_fixtures.wait_frame(session)
        return session

    def shown(self):
        return self.desk.warm_pixels() > SHOWN_PIXELS

    def wait_shown(self, why):
        poll(self.shown, what=f"the window on screen ({why})")

    def wait_gone(self, why):
        poll(lambda: not self.shown(), what=f"the window off the screen ({why})")

    def watch_menu_opening(self):
        """How often the tray host has told the item it opens its menu so far."""
        log = os.path.join(self.desk.root, "menu-events.log")
        monitor = subprocess.Popen(["dbus-monitor", "--session", "interface='com.canonical.dbusmenu'"],
                                   env=self.desk.env, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        self.addCleanup(lambda: (monitor.terminate(), monitor.wait()))
        poll(lambda: os.path.getsize(log) > 0, what="the bus monitor to start")

        def openings():
            with open(log, errors="replace") as f:
                return len(re.findall(r'member=AboutToShow\b', f.read()))
        return openings

    def item_drawn(self):
        """Whether the top bar draws the item at ITEM_POINT: the white mark
        of Ondaro's icon on its dark square."""
        path = os.path.join(self.desk.root, "top-bar.png")
        self.desk.screenshot(path)
        x, y = ITEM_POINT
        raw = subprocess.run(["convert", path, "-crop", f"16x16+{x - 8}+{y - 8}", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        white = sum(1 for i in range(0, len(raw) - 2, 3) if min(raw[i:i + 3]) > 200)
        return white > 4

    def choose_first_row(self, openings, why):
        """A left click on the item, which opens its menu here, then a click on
        the menu's first row that can be chosen."""
        before = openings()
        self.desk.shell_click(*ITEM_POINT)
        poll(lambda: openings() > before, what=f"the menu to open on a left click ({why})")
        if SCREENSHOT_DIR:
            self.desk.screenshot(os.path.join(SCREENSHOT_DIR, f"gnome-extension-menu-{why}.png"))
        self.desk.shell_click(*FIRST_ROW_POINT)

    def test_with_the_extension_a_left_click_opens_the_menu_whose_first_row_hides_and_shows(self):
        desk = self.desktop(extension=True)
        session = self.start()
        item = poll(desk.tray_items, what="the item in GNOME's top bar")[0]
        poll(lambda: app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["trayShown"],
             what="the app to see the tray")
        self.wait_shown("at start")
        poll(self.item_drawn, what="the item drawn in the top bar")
        row = lambda: desk.menu_rows(item)[2][1]
        self.assertEqual(row(), "Hide Ondaro")
        openings = self.watch_menu_opening()

        self.choose_first_row(openings, "hide")
        self.wait_gone("after \"Hide Ondaro\"")
        poll(lambda: row() == "Show Ondaro", what=lambda: f"the row to offer showing the window, now {row()!r}")
        self.choose_first_row(openings, "show")
        self.wait_shown("after \"Show Ondaro\"")
        self.assertTrue(session.app_running())

    def test_without_a_tray_closing_minimises_and_starting_ondaro_again_brings_it_back(self):
        desk = self.desktop(extension=False)
        session = self.start()
        self.wait_shown("at start")
        features = app_fixtures.bridge_call(session, "get_desktop_features")["ok"]
        self.assertFalse(features["trayShown"])
        # No GlobalShortcuts portal in GNOME 43: the card says so and gives the way around.
        self.assertEqual(features["shortcut"]["mechanism"], "none")
        self.assertIn("ondaro --toggle", features["shortcut"]["note"])

        windows = lambda: desk.shell_windows("Ondaro")
        self.assertEqual([w["is-hidden"] for w in windows()], [False])
        self.assertEqual(app_fixtures.bridge_call(session, "hide_window_to_tray"), {"ok": None})
        # Minimised, not hidden: GNOME still lists it (Activities, Alt+Tab).
        poll(lambda: [w["is-hidden"] for w in windows()] == [True],
             what=lambda: f"GNOME to list the window as minimised, now {windows()}")
        if SCREENSHOT_DIR:
            desk.screenshot(os.path.join(SCREENSHOT_DIR, "gnome-no-tray-minimised.png"))
        self.assertTrue(session.app_running())
        # Starting the app again, as from GNOME's app grid, brings the window back.
        result = desk.run([APP])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        poll(lambda: [w["is-hidden"] for w in windows()] == [False],
             what=lambda: f"the window back after starting Ondaro again, now {windows()}")
        self.wait_shown("after starting Ondaro again")

if __name__ == "__main__":
    desktop.main()
