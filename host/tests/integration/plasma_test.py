"""The real program on KDE Plasma's own Wayland compositor, kwin_wayland
(started headless with --virtual), whose session also runs Plasma's global
shortcut service (org.kde.kglobalaccel, inside KWin). What the window asks
the compositor for is read from the program's Wayland protocol log; the
shortcut is read and pressed over D-Bus, as the desktop's settings and KWin
do. The tray here is the stand-in StatusNotifierItem host (Plasma's panel is
not started). Skipped, with the reason, only where KWin cannot start."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
import desktop  # noqa: E402
from desktop import poll  # noqa: E402

APP = app_fixtures.APP
SCREENSHOT_DIR = app_fixtures.SCREENSHOT_DIR
SHORTCUTS = ("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel")
ACTION = ["io.ondaro.Ondaro", "quick-open", "Ondaro", "Show or hide Ondaro"]
ALT_SHIFT_R = 0x08000000 | 0x02000000 | 0x52
CTRL_ALT_O = 0x04000000 | 0x08000000 | 0x4F


class PlasmaDesktop(app_fixtures.DesktopWindow, unittest.TestCase):
    def desktop(self, **kwargs):
        return self.real_desktop("KDE Plasma's compositor", wayland="kwin", **kwargs)

    def shortcut_feature(self, session):
        return app_fixtures.bridge_call(session, "get_desktop_features")["ok"]["shortcut"]

    def press_through_the_desktop(self):
        """What KWin does when the key is pressed: the component's action runs."""
        path = self.desk.bus_call(*SHORTCUTS, "getComponent", "(s)", ACTION[0])[0]
        self.desk.bus_call(SHORTCUTS[0], path, "org.kde.kglobalaccel.Component", "invokeShortcut", "(s)", ACTION[1])

    def test_the_window_has_one_frame_its_own(self):
        self.desktop(tray="status-notifier")
        self.start(debug_wayland=True)
        self.wait_shown("at start")
        log_path = os.path.join(self.desk.root, "webdriver.log")

        def decoration():
            with open(log_path, errors="replace") as log:
                text = log.read()
            requested = re.findall(r"-> org_kde_kwin_server_decoration@\d+\.request_mode\((\d)\)", text)
            told = re.findall(r"\] org_kde_kwin_server_decoration@\d+\.mode\((\d)\)", text)
            return (requested, told) if requested and told and told[-1] == requested[-1] else None
        requested, told = poll(decoration, what="KWin to answer the window's decoration request")
        # 1 is "the client draws it": KWin then draws no title bar of its own.
        self.assertEqual(set(requested), {"1"}, "the window asked KWin for its frame")
        self.assertEqual(told[-1], "1", "KWin decorates the window")
        if SCREENSHOT_DIR:
            self.desk.screenshot(os.path.join(SCREENSHOT_DIR, "plasma-window.png"))

    def test_the_shortcut_is_plasmas_own_and_a_key_given_in_the_desktop_settings_stays(self):
        self.desktop(tray="status-notifier")
        session = self.start()
        self.wait_shown("at start")
        feature = poll(lambda: (lambda s: s if s.get("boundAs") else None)(self.shortcut_feature(session)),
                       what="the shortcut held by Plasma's shortcut service")
        self.assertEqual((feature["mechanism"], feature["boundAs"]), ("kglobalaccel", "Alt+Shift+R"))
        self.assertEqual(self.desk.bus_call(*SHORTCUTS, "shortcut", "(as)", ACTION)[0], [ALT_SHIFT_R])
        self.press_through_the_desktop()
        self.wait_gone("after the shortcut")
        self.press_through_the_desktop()
        self.wait_shown("after the shortcut again")

        # The user gives it another key in the desktop's Shortcuts settings.
        self.desk.bus_call(*SHORTCUTS, "setForeignShortcut", "(asai)", ACTION, [CTRL_ALT_O])
        poll(lambda: self.shortcut_feature(session).get("boundAs") == "Ctrl+Alt+O",
             what=lambda: f"the desktop's new key reported, now {self.shortcut_feature(session)}")
        session.close()

        # The next start keeps the user's key instead of setting the stored one again.
        session = self.start()
        poll(lambda: self.shortcut_feature(session).get("boundAs") == "Ctrl+Alt+O",
             what=lambda: f"the desktop's key at the next start, now {self.shortcut_feature(session)}")
        self.assertEqual(self.desk.bus_call(*SHORTCUTS, "shortcut", "(as)", ACTION)[0], [CTRL_ALT_O])
        from selenium.webdriver.common.by import By
        session.driver.find_element(By.CSS_SELECTOR, "button[data-tab=settings]").click()
        app_fixtures.wait_heading(session, "Settings / Preferences")
        note = lambda: session.execute("return document.querySelector('.settings-shortcut-note')?.textContent ?? null")
        poll(lambda: note() == "Your desktop bound it as Ctrl+Alt+O", what=lambda: f"the card's note, now {note()!r}")


    def test_a_combination_another_shortcut_holds_is_shown_as_not_set_with_the_reason(self):
        self.desktop(tray="status-notifier")
        # Another program of the desktop holds Alt+Shift+R.
        other = ["org.example.Other", "run", "Other", "Run it"]
        self.desk.bus_call(*SHORTCUTS, "doRegister", "(as)", other)
        self.assertEqual(self.desk.bus_call(*SHORTCUTS, "setShortcut", "(asaiu)", other, [ALT_SHIFT_R], 2 | 4)[0],
                         [ALT_SHIFT_R])
        session = self.start()
        feature = poll(lambda: (lambda s: s if s.get("note") else None)(self.shortcut_feature(session)),
                       what="the shortcut's note")
        self.assertEqual(feature["mechanism"], "kglobalaccel")
        self.assertNotIn("boundAs", feature)
        self.assertIn("another shortcut has the combination", feature["note"])
        # The other program keeps its key.
        self.assertEqual(self.desk.bus_call(*SHORTCUTS, "shortcut", "(as)", other)[0], [ALT_SHIFT_R])
        # A free combination chosen in the settings is taken.
        answer = app_fixtures.bridge_call(session, "set_global_shortcut", {"accelerator": "Ctrl+Alt+O"})["ok"]
        self.assertEqual(answer, {"ok": True, "accelerator": "Ctrl+Alt+O"})
        self.assertEqual(self.shortcut_feature(session).get("boundAs"), "Ctrl+Alt+O")
        self.assertEqual(self.desk.bus_call(*SHORTCUTS, "shortcut", "(as)", ACTION)[0], [CTRL_ALT_O])


if __name__ == "__main__":
    desktop.main()
