"""The real program running natively on Wayland (a headless weston), with
the desktop services a Wayland session offers: a StatusNotifierItem tray
host and the GlobalShortcuts portal (stand-ins on the test bus), or neither.
The tray item and its menu are read and pressed over D-Bus as a tray host
would; what is on screen is read from the compositor's screenshots."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import SNI_MENU_PATH, WAIT_SECONDS, TestDesktop, poll  # noqa: E402

APP = app_fixtures.APP
SCREENSHOT_DIR = app_fixtures.SCREENSHOT_DIR
PORTAL = ("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")


class WaylandDesktop(app_fixtures.DesktopWindow, unittest.TestCase):
    def desktop(self, **kwargs):
        self.desk = TestDesktop(wayland=True, **kwargs).start()
        self.addCleanup(self.desk.stop)
        return self.desk

    # -- what the desktop sees -------------------------------------------------
    def wait_item(self):
        return poll(self.desk.tray_items, what="the tray item to register")[0]

    def open_settings(self, session):
        from selenium.webdriver.common.by import By
        session.driver.find_element(By.CSS_SELECTOR, "button[data-tab=settings]").click()
        app_fixtures.wait_heading(session, "Settings / Preferences")

    def open_home(self, session):
        """Back to the first screen, whose warm colours tell the window is on screen."""
        from selenium.webdriver.common.by import By
        session.driver.find_element(By.CSS_SELECTOR, "button[data-tab=ondaro]").click()
        app_fixtures.wait_heading(session, "Prepare / One thing")

    def card_text(self, session, css):
        return session.execute("return document.querySelector(arguments[0])?.textContent ?? null", css)

    def handover(self, *args):
        result = self.desk.run([APP, *args])
        self.assertEqual(result.returncode, 0, result.stderr.decode())

    def wayland_requests(self, request):
        """How many times the app asked the compositor for `request` (WAYLAND_DEBUG)."""
        with open(os.path.join(self.desk.root, "webdriver.log"), "rb") as log:
            return log.read().count(f".{request}(".encode())

    # -- with a tray host and the shortcut portal ------------------------------
    def test_window_paints_and_the_tray_item_registers_with_title_icon_and_tooltip(self):
        self.desktop(tray="status-notifier", portal=True)
        session = self.start()
        self.wait_shown("at start")
        if SCREENSHOT_DIR:
            self.desk.screenshot(os.path.join(SCREENSHOT_DIR, "wayland-first-screen.png"))
        self.assertEqual(app_fixtures.heading(session), "Prepare / One thing")

        item = self.wait_item()
        self.assertEqual(self.desk.item_property(item, "Title"), "Ondaro")
        self.assertEqual(self.desk.item_property(item, "ItemIsMenu"), False, "a left click must reach the app")
        self.assertEqual(self.desk.item_property(item, "Menu"), SNI_MENU_PATH)
        pixmaps = self.desk.item_property(item, "IconPixmap")
        self.assertTrue(pixmaps, "the app's own icon is sent")
        for width, height, argb in pixmaps:
            self.assertEqual((width, height, len(argb)), (width, width, width * height * 4))
            self.assertTrue(any(argb[i] == 255 for i in range(0, len(argb), 4)), "some pixels are opaque")
        _name, _images, tooltip, _text = self.desk.item_property(item, "ToolTip")
        self.assertEqual(tooltip, "Ondaro \u2014 Idle")
        # One item only: never a second icon of the same program.
        self.assertEqual(len(self.desk.tray_items()), 1)

    def test_activate_hides_and_shows_and_the_menu_quits_with_status_0(self):
        self.desktop(tray="status-notifier")
        app = app_fixtures.spawn_app(self, self.desk)
        item = self.wait_item()
        self.wait_shown("at start")
        self.desk.activate_item(item)
        self.wait_gone("after a left click on the tray icon")
        self.desk.activate_item(item)
        self.wait_shown("after the second left click")

        def rows():
            return [(label, enabled, kind) for _id, label, enabled, kind in self.desk.menu_rows(item)]

        def row_id(label):
            return next(row[0] for row in self.desk.menu_rows(item) if row[1] == label)
        # The row under the status follows the window, so that where the
        # tray opens the menu on a left click one choice shows or hides it.
        self.assertEqual(rows(), [("Idle", False, "standard"), ("", True, "separator"),
                                  ("Hide Ondaro", True, "standard"), ("Quit Ondaro", True, "standard")])
        self.desk.click_menu_row(item, row_id("Hide Ondaro"))
        self.wait_gone("after \"Hide Ondaro\"")
        poll(lambda: rows()[2] == ("Show Ondaro", True, "standard"),
             what=lambda: f"the row to offer showing the window, now {rows()[2]!r}")
        self.desk.click_menu_row(item, row_id("Show Ondaro"))
        self.wait_shown("after \"Show Ondaro\"")
        poll(lambda: rows()[2] == ("Hide Ondaro", True, "standard"),
             what=lambda: f"the row to offer hiding the window again, now {rows()[2]!r}")

        self.desk.click_menu_row(item, row_id("Quit Ondaro"))
        self.assertEqual(app.wait(WAIT_SECONDS), 0)
        poll(lambda: not self.desk.tray_items(), what="the tray item to go with the app")

    def test_tooltip_and_status_row_follow_a_running_countdown(self):
        self.desktop(tray="status-notifier")
        app_fixtures.write_document(self.desk, app_fixtures.countdown_document("Water the plants"))
        self.start()
        item = self.wait_item()

        def tooltip():
            return self.desk.item_property(item, "ToolTip")[2]
        first = poll(lambda: re.fullmatch(r"Ondaro \u2014 (\d+)m until Water the plants", tooltip()),
                     what=lambda: f"the countdown tooltip, now {tooltip()!r}")
        minutes = int(first.group(1))
        poll(lambda: self.desk.menu_rows(item)[0][1] == f"Starts in {minutes}m \u00b7 Water the plants",
             what=lambda: f"the status row, now {self.desk.menu_rows(item)[0][1]!r}")
        # A minute on, both have moved on with the clock.
        poll(lambda: tooltip() == f"Ondaro \u2014 {minutes - 1}m until Water the plants",
             what=lambda: f"the tooltip a minute on, now {tooltip()!r}")
        poll(lambda: self.desk.menu_rows(item)[0][1] == f"Starts in {minutes - 1}m \u00b7 Water the plants",
             what=lambda: f"the status row a minute on, now {self.desk.menu_rows(item)[0][1]!r}")

    def test_the_portal_binds_the_stored_shortcut_and_its_activation_toggles(self):
        self.desktop(tray="status-notifier", portal=True)
        session = self.start()
        self.wait_shown("at start")
        bound = poll(lambda: self.desk.bus_call(*PORTAL, "io.ondaro.TestDesktop", "Bound")[0],
                     what="the shortcut bound through the portal")
        self.assertEqual(bound, "quick-open=ALT+SHIFT+r")
        features = poll(lambda: (app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["shortcut"]
                                 .get("boundAs")), what="the bound trigger reported to the page")
        self.assertEqual(features, "ALT+SHIFT+r")
        # The settings card shows what the desktop bound.
        self.open_settings(session)
        poll(lambda: self.card_text(session, ".settings-shortcut-note") == "Your desktop bound it as ALT+SHIFT+r",
             what=lambda: f"the bound trigger on the card, now {self.card_text(session, '.settings-shortcut-note')!r}")
        self.open_home(session)

        self.desk.bus_call(*PORTAL, "io.ondaro.TestDesktop", "Press", "(s)", "quick-open")
        self.wait_gone("after the shortcut")
        self.desk.bus_call(*PORTAL, "io.ondaro.TestDesktop", "Press", "(s)", "quick-open")
        self.wait_shown("after the shortcut again")

    def test_a_shortcut_the_desktop_holds_is_found_again_at_the_next_start_without_binding_again(self):
        # A desktop that asks the user to confirm a new shortcut asks once.
        self.desktop(tray="status-notifier", portal=True)
        bound = lambda: self.desk.bus_call(*PORTAL, "io.ondaro.TestDesktop", "Bound")[0]
        binds = lambda: self.desk.bus_call(*PORTAL, "io.ondaro.TestDesktop", "BindCount")[0]
        first = app_fixtures.spawn_app(self, self.desk)
        poll(lambda: bound() == "quick-open=ALT+SHIFT+r", what="the shortcut bound at the first start")
        self.assertEqual(binds(), 1)
        self.handover("--quit")
        self.assertEqual(first.wait(WAIT_SECONDS), 0)

        session = self.start()
        poll(lambda: app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["shortcut"].get("boundAs")
             == "ALT+SHIFT+r", what="the held shortcut reported at the second start")
        self.assertEqual(binds(), 1, "the second start asked the desktop to bind it again")
        self.wait_shown("at the second start")
        self.desk.bus_call(*PORTAL, "io.ondaro.TestDesktop", "Press", "(s)", "quick-open")
        self.wait_gone("after the shortcut held from the first start")

    def test_a_portal_that_binds_nothing_shows_the_shortcut_as_unavailable_with_the_reason(self):
        cases = [
            # KDE's portal beside another desktop: no session.
            ("refuses-session", "opened no session"),
            # KDE's portal for a program it knows by no app id: success, and nothing bound.
            ("binds-nothing", "does not know this copy of Ondaro"),
        ]
        for mode, reason in cases:
            with self.subTest(mode=mode):
                self.desktop(tray="status-notifier", portal=mode)
                session = self.start()
                shortcut = poll(lambda: (lambda s: s if s["mechanism"] == "none" else None)(
                    app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["shortcut"]),
                    what="the shortcut reported as not available")
                self.assertIn(reason, shortcut["note"])
                self.assertNotIn("boundAs", shortcut)
                self.open_settings(session)
                poll(lambda: self.card_text(session, ".settings-shortcut-value") == "Not available",
                     what=lambda: f"the shortcut card, now {self.card_text(session, '.settings-shortcut-value')!r}")
                note = self.card_text(session, ".settings-shortcut-note")
                self.assertIn(reason, note)
                self.assertIn("\u201condaro --toggle\u201d", note)
                self.assertNotIn("refused system-wide shortcuts", note)
                if SCREENSHOT_DIR:
                    session.execute("document.querySelector('.settings-shortcut-card').scrollIntoView()")
                    session.execute_async("const done = arguments[0];"
                                          "requestAnimationFrame(() => requestAnimationFrame(() => done(true)))")
                    session.driver.get_screenshot_as_file(os.path.join(SCREENSHOT_DIR, f"wayland-portal-{mode}.png"))
                session.close()
                self.desk.stop()

    # -- without a tray --------------------------------------------------------
    def test_without_a_tray_close_minimises_and_a_tray_appearing_later_makes_hiding_work(self):
        self.desktop(tray="none")
        session = self.start(debug_wayland=True)
        self.wait_shown("at start")
        features = app_fixtures.bridge_call(session, "get_desktop_features")["ok"]
        self.assertEqual(features["shortcut"]["mechanism"], "none")
        self.assertFalse(features["keepAbove"])
        self.assertFalse(features["trayShown"])
        # The settings never show as set what does nothing here.
        self.open_settings(session)
        poll(lambda: self.card_text(session, ".settings-shortcut-value") == "Not available",
             what=lambda: f"the shortcut card, now {self.card_text(session, '.settings-shortcut-value')!r}")
        self.assertIn("ondaro --toggle", self.card_text(session, ".settings-shortcut-note"))
        self.assertIn("your desktop decides which window stays on top",
                      self.card_text(session, "[aria-label='Pin on top']"))
        self.open_home(session)

        minimised_before = self.wayland_requests("set_minimized")
        self.assertEqual(app_fixtures.bridge_call(session, "hide_window_to_tray"), {"ok": None})
        poll(lambda: self.wayland_requests("set_minimized") > minimised_before, what="the window to be minimised")
        self.wait_gone("minimised")
        self.assertTrue(session.app_running())
        self.handover("--toggle")
        self.wait_shown("brought back with --toggle")

        self.desk.start_tray_host()
        self.wait_item()
        poll(lambda: app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["trayShown"],
             what="the app to see the tray")
        minimised_before = self.wayland_requests("set_minimized")
        self.assertEqual(app_fixtures.bridge_call(session, "hide_window_to_tray"), {"ok": None})
        self.wait_gone("hidden to the tray")
        self.assertEqual(self.wayland_requests("set_minimized"), minimised_before, "hidden, not minimised")
        self.desk.activate_item(self.wait_item())
        self.wait_shown("brought back from the tray")


if __name__ == "__main__":
    unittest.main()
