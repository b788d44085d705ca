"""The real program on GNOME Shell 43 itself (headless, with a virtual
monitor), with and without the AppIndicator extension. The shell draws the
top bar, the extension's tray and its menu; the test clicks them through the
compositor's remote desktop service and looks at the shell's own
screenshots. Skipped, with the reason, only where GNOME Shell cannot start."""

import os
import re
import subprocess
import time
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
import desktop  # noqa: E402
from desktop import poll  # noqa: E402

APP = app_fixtures.APP
SCREENSHOT_DIR = app_fixtures.SCREENSHOT_DIR
# How far down the item's menu its first row that can be chosen lies.
FIRST_ROW_Y = 111


ITEM_CLICKS = 6
CLICK_ANSWER_SECONDS = 15


def wait_for(check, seconds):
    """Whether `check` comes true within `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.1)
    return bool(check())


class GnomeDesktop(app_fixtures.DesktopWindow, unittest.TestCase):
    def desktop(self, extension):
        return self.real_desktop("GNOME Shell", wayland="gnome", tray="none", gnome_extension=extension)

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

    def find_item(self):
        """Where the top bar draws the item: the white mark of Ondaro's icon
        right left of the amber remote desktop indicator. None until it is drawn."""
        path = os.path.join(self.desk.root, "top-bar.png")
        self.desk.screenshot(path)
        left, width, height = 900, 340, 30
        raw = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+0", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        pixel = lambda x, y: raw[(y * width + x) * 3:(y * width + x) * 3 + 3]
        amber = [x for x in range(width) for y in range(5, 25)
                 if pixel(x, y)[0] > 150 and 90 < pixel(x, y)[1] < 180 and pixel(x, y)[2] < 60]
        if not amber:
            return None
        white = [x for x in range(min(amber)) if sum(1 for y in range(6, 24) if min(pixel(x, y)) > 200) > 0]
        if not white:
            return None
        # The nearest white mark left of the indicator, at most an icon's width wide.
        right = max(white)
        mark = [x for x in white if x > right - 16]
        return (left + (min(mark) + right) // 2, 15)

    def choose_first_row(self, openings, why, done):
        """A left click on the item, which opens its menu here, then a click on
        the menu's first row that can be chosen, until `done` holds. (A busy
        shell may take the row's click before it has drawn the row; the menu
        is then opened again.)"""
        for _attempt in range(ITEM_CLICKS):
            self.open_menu_and_click_first_row(openings, why)
            if wait_for(done, CLICK_ANSWER_SECONDS):
                return
        raise AssertionError(f"the menu's first row did nothing on {ITEM_CLICKS} tries ({why})")

    def open_menu_and_click_first_row(self, openings, why):
        before = openings()
        try:
            # A busy shell now and then opens its overview again late, over
            # the top bar's item, or loses a click: a click that opened
            # nothing within a while is sent again, out of the overview.
            for attempt in range(ITEM_CLICKS):
                self.desk.leave_overview()
                # Where the top bar draws the item now (it redraws its items as they change).
                self.item_point = poll(self.find_item, what=f"the item drawn in the top bar ({why})")
                self.desk.shell_click(*self.item_point)
                if wait_for(lambda: openings() > before, CLICK_ANSWER_SECONDS):
                    break
            else:
                raise AssertionError(f"the menu did not open on {ITEM_CLICKS} left clicks ({why})")
        except AssertionError:
            if SCREENSHOT_DIR:
                self.desk.screenshot(os.path.join(SCREENSHOT_DIR, f"gnome-extension-menu-not-open-{why}.png"))
            raise
        if SCREENSHOT_DIR:
            self.desk.screenshot(os.path.join(SCREENSHOT_DIR, f"gnome-extension-menu-{why}.png"))
        # The menu hangs centred under the item; its first row that can be
        # chosen comes after the status and the separator.
        self.desk.shell_click(self.item_point[0] - 27, FIRST_ROW_Y)

    def test_with_the_extension_a_left_click_opens_the_menu_whose_first_row_hides_and_shows(self):
        desk = self.desktop(extension=True)
        session = self.start()
        item = poll(desk.tray_items, what="the item in GNOME's top bar")[0]
        poll(lambda: app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["trayShown"],
             what="the app to see the tray")
        self.wait_shown("at start")
        try:
            # Out of the overview, which hides the top bar's items.
            self.item_point = poll(lambda: (desk.leave_overview(), self.find_item())[1],
                                   what="the item drawn in the top bar")
        except AssertionError:
            if SCREENSHOT_DIR:
                desk.screenshot(os.path.join(SCREENSHOT_DIR, "gnome-extension-item-not-found.png"))
            raise
        row = lambda: desk.menu_rows(item)[2][1]
        self.assertEqual(row(), "Hide Ondaro")
        openings = self.watch_menu_opening()

        self.choose_first_row(openings, "hide", lambda: not self.shown())
        poll(lambda: row() == "Show Ondaro", what=lambda: f"the row to offer showing the window, now {row()!r}")
        self.choose_first_row(openings, "show", self.shown)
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
