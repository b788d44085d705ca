"""The real program on X11 desktops with other trays than an XEmbed one: a
StatusNotifierItem host only (KDE, XFCE's or Cinnamon's panels, GNOME with
the AppIndicator extension), both kinds at once (never two icons), and no
tray at all (plain GNOME), where hiding would strand the window."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402

APP = app_fixtures.APP
NO_TRAY_HINT = ("Ondaro is still running",
                "No system tray here, so it was minimized. Bring it back from the taskbar or with Alt+Tab, "
                "or start Ondaro again; run \"ondaro --quit\" to quit.")


class X11Trays(unittest.TestCase):
    def desktop(self, tray):
        self.desk = TestDesktop(tray=tray).start()
        self.addCleanup(self.desk.stop)
        return self.desk

    def wait_state(self, state, why):
        """Waits until the main window's state, as the window manager records it, is `state`."""
        def now():
            windows = self.desk.main_windows(only_visible=False)
            return self.desk.window_state(windows[0]) if windows else "no window"
        poll(lambda: now() == state, what=lambda: f"the window {state} ({why}); now {now()}")

    def test_with_only_a_status_notifier_host_left_click_toggles_one_icon(self):
        self.desktop("status-notifier")
        app_fixtures.spawn_app(self, self.desk)
        app_fixtures.wait_main_window(self.desk)
        item = poll(self.desk.tray_items, what="the tray item")[0]
        self.assertEqual(len(self.desk.tray_items()), 1)
        self.desk.activate_item(item)
        poll(lambda: not self.desk.main_windows(), what="a left click to hide the window")
        hidden = self.desk.main_windows(only_visible=False)
        self.assertNotEqual(self.desk.window_state(hidden[0]), "Iconic", "hidden to the tray, not minimised")
        self.desk.activate_item(item)
        poll(self.desk.main_windows, what="a second left click to show the window")

    def test_with_both_trays_only_the_status_notifier_item_shows_and_xembed_takes_over_when_it_goes(self):
        self.desktop("xembed")
        self.desk.start_tray_host()
        app_fixtures.spawn_app(self, self.desk)
        app_fixtures.wait_main_window(self.desk)
        poll(self.desk.tray_items, what="the tray item")
        # The XEmbed tray stays empty while the other tray shows the item.
        self.assertEqual(self.desk.tray_icons(), [])

        self.desk.stop_tray_host()
        poll(self.desk.tray_icons, what="the XEmbed icon once the other tray is gone")
        self.assertEqual(len(self.desk.tray_icons()), 1)

    def test_the_item_tells_each_watcher_of_itself_once_by_its_object_path(self):
        # Told twice, or told a bus name, GNOME's AppIndicator extension may
        # drop the item while it sets it up.
        self.desktop("status-notifier")
        app_fixtures.spawn_app(self, self.desk)
        app_fixtures.wait_main_window(self.desk)
        poll(self.desk.tray_items, what="the tray item")
        registrations = lambda: self.desk.bus_call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                   "io.ondaro.TestDesktop", "Registrations")[0]
        self.assertEqual(registrations(), ["/StatusNotifierItem"])

        # A watcher started again knows no items: the new one is told once too.
        self.desk.stop_tray_host()
        self.desk.start_tray_host()
        poll(self.desk.tray_items, what="the tray item with the watcher started again")
        self.desk.activate_item(self.desk.tray_items()[0])
        poll(lambda: not self.desk.main_windows(), what="a left click through the new watcher to hide the window")
        self.assertEqual(registrations(), ["/StatusNotifierItem"])

    def test_without_any_tray_closing_minimises_and_a_tray_started_later_makes_hiding_work(self):
        self.desktop("none")
        self.desk.run(["dunstctl", "close-all"])
        session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_frame(session)
        window = app_fixtures.wait_main_window(self.desk)

        # The window manager's close (Alt+F4) minimises: the window stays in the window list.
        self.desk.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"])
        self.wait_state("Iconic", "closed with Alt+F4")
        self.desk.run([APP, "--toggle"])
        self.wait_state("Normal", "brought back with --toggle")

        self.assertEqual(app_fixtures.bridge_call(session, "hide_window_to_tray"), {"ok": None})
        self.wait_state("Iconic", "hide to tray without a tray")
        poll(lambda: NO_TRAY_HINT in self.desk.notifications(), what="the hint that says where the window went")
        self.desk.run([APP])
        self.wait_state("Normal", "brought back by a second launch")

        self.desk.start_xembed_tray()
        poll(self.desk.tray_icons, what="the icon in the tray started later")
        self.assertEqual(app_fixtures.bridge_call(session, "hide_window_to_tray"), {"ok": None})
        poll(lambda: not self.desk.main_windows(), what="the window to hide to the new tray")
        self.assertNotEqual(self.desk.window_state(window), "Iconic")

    def test_without_any_tray_a_hidden_start_is_minimised_and_quit_ends_it(self):
        self.desktop("none")
        app = app_fixtures.spawn_app(self, self.desk, "--hidden")
        self.wait_state("Iconic", "a hidden start with no tray")
        self.assertEqual(self.desk.main_windows(), [], "not on screen")
        result = self.desk.run([APP, "--quit"])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(app.wait(WAIT_SECONDS), 0)
        # With nothing running, --quit starts nothing: it ends at once, with 0
        # (a started program would run until the deadline).
        self.assertEqual(self.desk.run([APP, "--quit"]).returncode, 0)


if __name__ == "__main__":
    unittest.main()
