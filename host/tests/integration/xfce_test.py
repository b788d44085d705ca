"""The real program beside XFCE's own panel (xfce4-panel 4.18 with its
notification area, on Xvfb under openbox): the icon the user sees, a real
click on it, its menu opened and chosen with the mouse and keyboard as a user
would, and the quick-open shortcut pressed on the keyboard. Skipped, with
the reason, only where the panel cannot start."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
import desktop  # noqa: E402
from desktop import TRAY_ICON_POINT, poll  # noqa: E402

SCREENSHOT_DIR = app_fixtures.SCREENSHOT_DIR


class XfceDesktop(app_fixtures.DesktopWindow, unittest.TestCase):
    def desktop(self):
        return self.real_desktop("XFCE's panel", tray="xfce")

    def shown(self):
        return app_fixtures.window_shown(self.desk)

    def menu_row(self, item):
        return self.desk.menu_rows(item)[2][1]

    def choose_first_row_of_the_menu(self):
        """Right click on the icon, then the first row that can be chosen
        (the one under the status), as a user would with the keyboard."""
        # The notification area runs in the panel's plugin wrapper, whose
        # windows the menu is one of.
        windows = lambda: set(self.desk.search_windows("--onlyvisible", "--class", "wrapper-2.0"))
        before = windows()
        self.desk.click(*TRAY_ICON_POINT, button=3)
        poll(lambda: windows() - before, what="the tray menu to open")
        if SCREENSHOT_DIR:
            self.desk.screenshot(os.path.join(SCREENSHOT_DIR, f"xfce-menu-{self.menu_row(self.item).split()[0].lower()}.png"))
        self.desk.key("Down")
        self.desk.key("Return")
        poll(lambda: windows() <= before, what="the tray menu to close")

    def test_one_icon_a_click_toggles_the_menu_row_follows_and_the_shortcut_works(self):
        desk = self.desktop()
        app_fixtures.spawn_app(self, desk)
        window = poll(desk.main_windows, what="the main window")[0]
        item = self.item = poll(desk.tray_items, what="the item in XFCE's notification area")[0]
        # Exactly one icon: the panel shows the item; no XEmbed icon beside it.
        self.assertEqual(len(desk.tray_items()), 1)
        self.assertEqual(desk.tray_icons(), [])
        if SCREENSHOT_DIR:
            desk.screenshot(os.path.join(SCREENSHOT_DIR, "xfce-panel.png"))

        desk.click(*TRAY_ICON_POINT)
        poll(lambda: not self.shown(), what="a click on the icon to hide the window")
        poll(lambda: self.menu_row(item) == "Show Ondaro", what=lambda: f"the menu row, now {self.menu_row(item)!r}")
        desk.click(*TRAY_ICON_POINT)
        poll(self.shown, what="a second click to show the window")
        poll(lambda: self.menu_row(item) == "Hide Ondaro", what=lambda: f"the menu row, now {self.menu_row(item)!r}")

        self.choose_first_row_of_the_menu()
        poll(lambda: not self.shown(), what="\"Hide Ondaro\" to hide the window")
        poll(lambda: self.menu_row(item) == "Show Ondaro", what=lambda: f"the menu row, now {self.menu_row(item)!r}")
        self.choose_first_row_of_the_menu()
        poll(self.shown, what="\"Show Ondaro\" to show the window")

        app_fixtures.press_hides(self, desk, "alt+shift+r")
        app_fixtures.press_shows_focused(self, desk, "alt+shift+r")
        self.assertEqual(desk.main_windows(), [window])


if __name__ == "__main__":
    desktop.main()
