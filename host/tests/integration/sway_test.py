"""The real program on sway 1.7 (headless, run as another user, since sway
refuses root) with waybar and its tray: how sway frames the window, the item
in waybar's tray, and closing with sway's kill. Headless sway has no pointer
device, so a click on the icon is sent as waybar sends one (Activate).
Skipped, with the reason, only where sway cannot start."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
import desktop  # noqa: E402
from desktop import poll  # noqa: E402

SCREENSHOT_DIR = app_fixtures.SCREENSHOT_DIR


class SwayDesktop(app_fixtures.DesktopWindow, unittest.TestCase):
    def desktop(self):
        return self.real_desktop("sway", wayland="sway", tray="none")

    def window_node(self):
        def walk(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from walk(child)
        return next((n for n in walk(self.desk.swaymsg("-t", "get_tree")) if n.get("app_id") == "ondaro"), None)

    def test_one_frame_its_own_the_item_in_waybars_tray_toggles_and_kill_hides(self):
        desk = self.desktop()
        session = app_fixtures.start_session(self, desk)
        app_fixtures.wait_frame(session)
        item = poll(desk.tray_items, what="the item in waybar's tray")[0]
        poll(self.shown, what="the window on screen at start")
        node = poll(self.window_node, what="sway's record of the window")
        # "csd": the window draws its frame itself and sway adds no title bar.
        self.assertEqual((node["type"], node["border"]), ("floating_con", "csd"))
        if SCREENSHOT_DIR:
            desk.screenshot(os.path.join(SCREENSHOT_DIR, "sway-waybar.png"))
        shortcut = app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["shortcut"]
        self.assertEqual(shortcut["mechanism"], "none")
        self.assertIn("ondaro --toggle", shortcut["note"])

        desk.activate_item(item)
        poll(lambda: not self.shown(), what="a click on the tray icon to hide the window")
        desk.activate_item(item)
        poll(self.shown, what="a second click to show the window")

        # sway's close is its kill: the window hides to the tray, the app runs on.
        desk.swaymsg("[app_id=ondaro] kill")
        poll(lambda: not self.shown(), what="sway's kill to hide the window")
        self.assertTrue(session.app_running())
        desk.activate_item(item)
        poll(self.shown, what="the tray icon to bring the window back")


if __name__ == "__main__":
    desktop.main()
