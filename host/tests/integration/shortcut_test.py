"""The quick-open shortcut and launch at startup in the real program on a
private test desktop: key presses come from xdotool, a combination held by
another program from a small grabbing helper. Run one with
    ONDARO_APP=build/host/ondaro ONDARO_GRAB_KEY=build/host/grab_key_helper \\
        python3 shortcut_test.py ShortcutOnDesktop.test_name
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402

GRAB_KEY = os.environ.get("ONDARO_GRAB_KEY", os.path.join(os.path.dirname(APP), "grab_key_helper"))


class ShortcutOnDesktop(app_fixtures.PressChecks, unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    # -- helpers ----------------------------------------------------------------
    def start_app(self, *args):
        app = app_fixtures.spawn_app(self, self.desk, *args)
        poll(self.desk.tray_icons, what="the tray icon")  # the shortcut is applied before it
        return app

    def start_session(self):
        session = app_fixtures.start_session(self, self.desk)
        poll(self.desk.tray_icons, what="the tray icon")
        return session

    def bridge(self, session, command, args=None):
        return app_fixtures.bridge_call(session, command, args)

    def lock_states(self):
        out = self.desk.run_ok(["xset", "q"])
        return {name: f"{name}:" in out and out.split(f"{name}:")[1].split()[0] == "on"
                for name in ("Caps Lock", "Num Lock")}

    def write_document(self, document):
        app_fixtures.write_document(self.desk, document)

    def read_document(self):
        return app_fixtures.read_document(self.desk)

    # -- the shortcut -------------------------------------------------------------
    def test_default_shortcut_toggles_the_window_whatever_the_lock_keys(self):
        self.start_app()
        poll(self.desk.main_windows, what="the main window")
        self.press_hides("alt+shift+r")
        self.press_shows_focused("alt+shift+r")

        self.desk.key("Num_Lock")
        poll(lambda: self.lock_states()["Num Lock"], what="Num Lock on")
        self.press_hides("alt+shift+r")
        self.press_shows_focused("alt+shift+r")

        self.desk.key("Caps_Lock")
        poll(lambda: self.lock_states() == {"Caps Lock": True, "Num Lock": True}, what="Caps Lock on too")
        self.press_hides("alt+shift+r")
        app_fixtures.desktop_screenshot(self.desk, "shortcut-hidden.png")
        self.press_shows_focused("alt+shift+r")
        app_fixtures.desktop_screenshot(self.desk, "shortcut-shown.png", settle=0.5)  # the page painted

        # A minimised window is brought back, not hidden.
        window = self.desk.main_windows()[0]
        self.desk.run(["xdotool", "windowminimize", window])
        poll(lambda: not self.shown(), what="the window to minimise")
        self.press_shows_focused("alt+shift+r")

    def test_a_changed_shortcut_replaces_the_old_one_and_is_stored(self):
        session = self.start_session()
        self.assertEqual(self.bridge(session, "set_global_shortcut", {"accelerator": "  Control+Alt+K  "}),
                         {"ok": {"ok": True, "accelerator": "Control+Alt+K"}})
        self.assertEqual(self.bridge(session, "get_global_shortcut"), {"ok": "Control+Alt+K"})
        self.press_hides("ctrl+alt+k")
        self.press_does_nothing("alt+shift+r")
        self.press_shows_focused("ctrl+alt+k")
        self.assertEqual(self.read_document()["settings"], {"globalShortcut": "Control+Alt+K"})

        # A key the parser does not know changes nothing.
        answer = self.bridge(session, "set_global_shortcut", {"accelerator": "Alt+Foo"})["ok"]
        self.assertEqual(answer, {"ok": False, "accelerator": "Control+Alt+K",
                                  "error": 'Shortcut unavailable ("Foo" is not a key name)'})
        self.press_hides("ctrl+alt+k")
        self.press_shows_focused("ctrl+alt+k")

        # A shifted punctuation key, as the settings screen writes it.
        self.assertEqual(self.bridge(session, "set_global_shortcut", {"accelerator": "Control+Shift+!"})["ok"]["ok"],
                         True)
        self.press_hides("ctrl+shift+1")
        self.press_shows_focused("ctrl+shift+exclam")

    def test_a_combination_held_by_another_program_is_refused_and_the_old_one_stays(self):
        holder = subprocess.Popen([GRAB_KEY, "j", "control", "alt"], env=self.desk.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        self.addCleanup(lambda: (holder.stdin.close(), holder.wait(5), holder.stdout.close()))
        self.assertEqual(holder.stdout.readline().decode().strip(), "grabbed")

        session = self.start_session()
        answer = self.bridge(session, "set_global_shortcut", {"accelerator": "Control+Alt+J"})["ok"]
        self.assertFalse(answer["ok"])
        self.assertEqual(answer["accelerator"], "Alt+Shift+R")
        self.assertTrue(answer["error"].startswith("Shortcut unavailable ("), answer)
        self.assertEqual(self.bridge(session, "get_global_shortcut"), {"ok": "Alt+Shift+R"})
        self.assertFalse(os.path.exists(app_fixtures.data_file(self.desk)))

        self.press_does_nothing("ctrl+alt+j")  # still the other program's
        self.press_hides("alt+shift+r")
        self.press_shows_focused("alt+shift+r")
        self.assertIsNone(holder.poll(), "the other program keeps its grab")

    def test_the_empty_shortcut_disables_it(self):
        session = self.start_session()
        self.assertEqual(self.bridge(session, "set_global_shortcut", {"accelerator": ""}),
                         {"ok": {"ok": True, "accelerator": ""}})
        self.assertEqual(self.bridge(session, "get_global_shortcut"), {"ok": ""})
        self.press_does_nothing("alt+shift+r")
        self.assertTrue(self.shown())
        self.assertEqual(self.read_document()["settings"], {"globalShortcut": ""})

    def test_the_stored_shortcut_is_in_force_after_a_restart_also_after_the_view_saved(self):
        session = self.start_session()
        self.assertEqual(self.bridge(session, "set_global_shortcut", {"accelerator": "Shift+F5"})["ok"]["ok"], True)
        # The view saves its own copy, loaded before the change.
        stale = {"version": 1, "tasks": [{"id": "t1"}], "settings": {"globalShortcut": "Alt+Shift+R"}}
        self.assertEqual(self.bridge(session, "save_data", {"data": stale}), {"ok": None})
        session.close()
        poll(lambda: not self.desk.tray_icons(), what="the first run to end")

        self.assertEqual(self.read_document()["tasks"], [{"id": "t1"}])
        self.start_app()
        poll(self.desk.main_windows, what="the main window")
        self.press_does_nothing("alt+shift+r")
        self.press_hides("shift+F5")
        self.press_shows_focused("shift+F5")

    def test_a_stored_empty_shortcut_starts_with_none(self):
        self.write_document({"version": 1, "tasks": [], "settings": {"globalShortcut": ""}})
        session = self.start_session()
        self.assertEqual(self.bridge(session, "get_global_shortcut"), {"ok": ""})
        poll(self.desk.main_windows, what="the main window")
        self.press_does_nothing("alt+shift+r")

    # -- launch at startup --------------------------------------------------------
    def test_launch_at_startup_writes_and_removes_the_autostart_entry(self):
        session = self.start_session()
        system_file = os.path.join(self.desk.env["XDG_CONFIG_DIRS"], "autostart", "ondaro.desktop")
        user_file = os.path.join(self.desk.env["XDG_CONFIG_HOME"], "autostart", "ondaro.desktop")
        self.assertEqual(self.bridge(session, "get_auto_start"), {"ok": False})

        self.assertEqual(self.bridge(session, "set_auto_start", {"enabled": True}), {"ok": True})
        self.assertEqual(self.bridge(session, "get_auto_start"), {"ok": True})
        # Always the user's entry, though the test desktop's system folder is
        # writable (tests run as root): a system entry would outlive removal.
        self.assertFalse(os.path.exists(system_file))
        written = user_file
        with open(written, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn(f'\nExec="{os.path.realpath(APP)}" --hidden\n', entry)
        result = self.desk.run(["desktop-file-validate", written])
        self.assertEqual((result.returncode, result.stdout.decode()), (0, ""))

        # Switched off in the desktop's start-up settings.
        os.makedirs(os.path.dirname(user_file), exist_ok=True)
        with open(user_file, "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Ondaro\nHidden=true\n")
        self.assertEqual(self.bridge(session, "get_auto_start"), {"ok": False})
        self.assertEqual(self.bridge(session, "set_auto_start", {"enabled": True}), {"ok": True})

        self.assertEqual(self.bridge(session, "set_auto_start", {"enabled": False}), {"ok": False})
        self.assertFalse(os.path.exists(system_file))
        self.assertFalse(os.path.exists(user_file))

        # An entry a package put in the system folder is switched for this user, never edited.
        os.makedirs(os.path.dirname(system_file), exist_ok=True)
        packaged = "[Desktop Entry]\nType=Application\nName=Ondaro\nExec=/usr/bin/ondaro --hidden\n"
        with open(system_file, "w", encoding="utf-8") as f:
            f.write(packaged)
        self.assertEqual(self.bridge(session, "get_auto_start"), {"ok": True})
        self.assertEqual(self.bridge(session, "set_auto_start", {"enabled": False}), {"ok": False})
        with open(user_file, encoding="utf-8") as f:
            self.assertIn("Hidden=true", f.read())
        self.assertEqual(self.bridge(session, "set_auto_start", {"enabled": True}), {"ok": True})
        with open(system_file, encoding="utf-8") as f:
            self.assertEqual(f.read(), packaged)


if __name__ == "__main__":
    unittest.main()
