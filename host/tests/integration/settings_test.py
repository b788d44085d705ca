"""The settings screen in the real program on a private test desktop: the
quick-open shortcut changed by pressing a combination (xdotool) and then
toggling the window, launch at startup writing and removing the autostart
entry, and the switches and minute choices taking effect. Each test starts its
own desktop, data folder and XDG folders. Run one with
    ONDARO_APP=build/host/ondaro python3 settings_test.py SettingsOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import os
import sys
import time
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP, SCREENSHOT_DIR  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402
HINT = "Press Alt, Ctrl, or Shift + a key."

# Records the command of every bridge message the page sends from now on.
RECORD_COMMANDS = """
const handler = window.webkit.messageHandlers[window.__ondaroShell.handler];
window.__commands = [];
const post = handler.postMessage.bind(handler);
handler.postMessage = (text) => {
  window.__commands.push(JSON.parse(text).command);
  return post(text);
};
return true;
"""

# The texts of the settings screen the user reads, card by card.
CARD_TEXTS = """
return [...document.querySelectorAll('.settings-card')].map((card) => card.textContent);
"""


class SettingsOnDesktop(app_fixtures.PressChecks, unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.session = None

    # -- helpers ------------------------------------------------------------
    def start(self):
        self.session = app_fixtures.start_session(self, self.desk)
        self.driver = self.session.driver
        app_fixtures.wait_frame(self.session)
        self.window = app_fixtures.wait_main_window(self.desk)
        return self.session

    def quit_from_tray(self):
        app_fixtures.quit_from_tray(self.desk, self.session)

    def screen(self):
        return self.session.execute("return document.querySelector('[data-testid=frame]')?.dataset.screen ?? null")

    def open_settings(self):
        self.driver.find_element(By.CSS_SELECTOR, "button[data-tab=settings]").click()
        poll(lambda: self.screen() == "settings", what=lambda: f"the settings screen, now {self.screen()}")

    def card(self, title):
        def look():
            for card in self.driver.find_elements(By.CSS_SELECTOR, ".settings-card"):
                found = card.find_elements(By.CSS_SELECTOR, ".settings-card-title")
                if found and found[0].get_attribute("textContent").startswith(title):
                    return card
            return None
        found = poll(look, what=f'the card "{title}"')
        self.session.execute("arguments[0].scrollIntoView({block: 'nearest'})", found)
        return found

    def button(self, inside, text):
        found = poll(lambda: next((b for b in inside.find_elements(By.TAG_NAME, "button")
                                   if b.get_attribute("textContent").strip() == text), None),
                     what=f'the button "{text}"')
        self.session.execute("arguments[0].scrollIntoView({block: 'nearest'})", found)
        return found

    def switch_state(self, title):
        return self.card(title).get_attribute("aria-checked")

    def wait_switch(self, title, state):
        poll(lambda: self.switch_state(title) == state,
             what=lambda: f'"{title}" to read {state}, now {self.switch_state(title)}')

    def shortcut_text(self):
        return self.session.execute("return document.querySelector('.settings-shortcut-value')?.textContent ?? null")

    def capture_message(self):
        return self.session.execute("return document.querySelector('.settings-shortcut-message')?.textContent ?? null")

    def wait_shortcut_text(self, text):
        poll(lambda: self.shortcut_text() == text, 
             what=lambda: f"the shortcut to read {text!r}, now {self.shortcut_text()!r}")

    def type_keys(self, keys):
        """Real key presses into the focused app window."""
        self.desk.run_ok(["xdotool", "windowactivate", "--sync", self.window])
        poll(lambda: self.desk.active_window() == self.window, what="the window to hold the focus")
        self.desk.key(keys)

    def stored(self, *names):
        return self.session.execute("return arguments[0].map((k) => localStorage.getItem('ondaro:' + k))", list(names))

    def document(self):
        return app_fixtures.read_document(self.desk)

    def stored_shortcut(self):
        try:
            return self.document().get("settings", {}).get("globalShortcut")
        except (OSError, ValueError):
            return None

    def shot(self, name, show=None):
        if SCREENSHOT_DIR and show is not None:
            self.session.execute("arguments[0].scrollIntoView({block: 'end'})", show)
        # After the background change and the screen's fade.
        app_fixtures.web_screenshot(self.session, f"settings-{name}.png", settle=0.9)

    # -- journeys -----------------------------------------------------------
    def test_a_combination_pressed_on_the_screen_becomes_the_shortcut_that_toggles_the_window(self):
        self.start()
        self.open_settings()
        self.wait_shortcut_text("Alt+Shift+R")
        self.shot("default")
        shortcut_card = self.card("Quick-open shortcut")

        # A key alone, then H: the hint, and the frame's H does nothing.
        self.button(shortcut_card, "Change").click()
        self.wait_shortcut_text("Press your key combo…")
        self.type_keys("k")
        poll(lambda: self.capture_message() == HINT, what=lambda: f"the hint, now {self.capture_message()!r}")
        self.type_keys("h")
        time.sleep(0.5)
        self.assertEqual(self.stored("timerHidden"), [None])
        self.assertEqual(self.switch_state("Hide timer"), "false")
        # A key the host does not know: its refusal keeps the capture open.
        self.type_keys("ctrl+XF86AudioPlay")
        poll(lambda: (self.capture_message() or "").startswith("Shortcut unavailable ("), 
             what=lambda: f"the host's refusal, now {self.capture_message()!r}")
        self.assertEqual(self.shortcut_text(), "Press your key combo…")
        self.shot("refused", shortcut_card)
        # Escape ends the capture and stays on the screen.
        self.type_keys("Escape")
        self.wait_shortcut_text("Alt+Shift+R")
        self.assertIsNone(self.capture_message())
        time.sleep(0.5)
        self.assertEqual(self.screen(), "settings")

        # The new combination is taken, shown, stored, and in force.
        self.button(shortcut_card, "Change").click()
        self.wait_shortcut_text("Press your key combo…")
        self.type_keys("ctrl+alt+k")
        self.wait_shortcut_text("Ctrl+Alt+K")
        self.assertIsNone(self.capture_message())
        poll(lambda: self.stored_shortcut() == "Control+Alt+K", what="the shortcut in the data file")
        self.shot("changed", self.card("Updates"))
        self.press_hides("ctrl+alt+k")
        self.press_does_nothing("alt+shift+r")
        self.press_shows_focused("ctrl+alt+k")
        self.assertEqual(self.screen(), "settings")

        # Disable: no shortcut at all; Reset: the default again.
        self.button(shortcut_card, "Disable").click()
        self.wait_shortcut_text("Disabled")
        poll(lambda: self.stored_shortcut() == "", what="the empty shortcut in the data file")
        self.press_does_nothing("ctrl+alt+k")
        self.press_does_nothing("alt+shift+r")
        self.button(shortcut_card, "Reset").click()
        self.wait_shortcut_text("Alt+Shift+R")
        poll(lambda: self.stored_shortcut() == "Alt+Shift+R", what="the default in the data file")
        self.press_hides("alt+shift+r")
        self.press_shows_focused("alt+shift+r")

        # Outside a capture Escape is the frame's again: back to the home tab.
        self.type_keys("Escape")
        poll(lambda: self.screen() not in ("settings", None), what="Escape to leave the settings screen")

        # A busy page reads the shortcut's Alt and Shift only after its last key
        # has hidden the window: the first key after the next show is still the page's.
        self.open_settings()
        self.session.execute("setTimeout(() => { const end = Date.now() + 2000; while (Date.now() < end); }); return true")
        self.press_hides("alt+shift+r")
        self.session.execute("return true")  # answered once the page is free again
        self.press_shows_focused("alt+shift+r")
        self.type_keys("Escape")
        poll(lambda: self.screen() not in ("settings", None), what="the first key after the show to leave the settings screen")

    def test_launch_at_startup_writes_the_entry_and_a_switch_off_by_the_user_shows(self):
        system_file = os.path.join(self.desk.env["XDG_CONFIG_DIRS"], "autostart", "ondaro.desktop")
        user_file = os.path.join(self.desk.env["XDG_CONFIG_HOME"], "autostart", "ondaro.desktop")
        self.start()
        self.open_settings()
        self.wait_switch("Launch at startup", "false")

        self.card("Launch at startup").click()
        self.wait_switch("Launch at startup", "true")
        # Always the user's entry, though the test desktop's system folder is writable.
        written = poll(lambda: os.path.exists(user_file) and user_file, what="the user's autostart entry")
        self.assertFalse(os.path.exists(system_file))
        with open(written, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn(f'\nExec="{os.path.realpath(APP)}" --hidden\n', entry)
        result = self.desk.run(["desktop-file-validate", written])
        self.assertEqual((result.returncode, result.stdout.decode()), (0, ""))
        self.shot("autostart-on")

        # Switched off in the desktop's start-up settings: the next start reads it.
        self.quit_from_tray()
        os.makedirs(os.path.dirname(user_file), exist_ok=True)
        with open(user_file, "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Ondaro\nHidden=true\n")
        self.start()
        self.open_settings()
        time.sleep(1)  # the start-up answer has arrived by now
        self.assertEqual(self.switch_state("Launch at startup"), "false")

        # On again, then off: no entry left anywhere.
        self.card("Launch at startup").click()
        self.wait_switch("Launch at startup", "true")
        with open(user_file, encoding="utf-8") as f:
            self.assertNotIn("Hidden=true", f.read())
        self.card("Launch at startup").click()
        self.wait_switch("Launch at startup", "false")
        poll(lambda: not os.path.exists(system_file) and not os.path.exists(user_file), what="the entries removed")

    def test_switches_and_minute_choices_take_effect_and_last(self):
        task = app_fixtures.task_record("t1", "Water the plants", "countdown", created_at=app_fixtures.now_ms(),
                                        delay_minutes=30)
        app_fixtures.write_document(self.desk, app_fixtures.document_of([task], "t1"))
        self.start()
        poll(lambda: self.screen() == "countdown", what="the countdown")
        self.open_settings()
        badge = lambda: self.driver.find_element(By.CSS_SELECTOR, "[data-testid=live-badge]").text
        self.assertRegex(badge(), r"^\d\d:\d\d$")
        self.assertEqual([self.switch_state(t) for t in ("Hide timer", "Sound FX", "Pin on top")],
                         ["false", "true", "false"])

        # Hide timer: the countdown's clock in the title bar goes out of sight.
        self.card("Hide timer").click()
        self.wait_switch("Hide timer", "true")
        poll(lambda: badge() == "••:••", what=lambda: f"the hidden clock, now {badge()!r}")
        # Sound off.
        self.card("Sound FX").click()
        self.wait_switch("Sound FX", "false")
        # Pin on top: the window manager keeps the window above.
        above = lambda: "_NET_WM_STATE_ABOVE" in self.desk.run_ok(["xprop", "-id", self.window, "_NET_WM_STATE"])
        self.card("Pin on top").click()
        self.wait_switch("Pin on top", "true")
        poll(above, what="the window kept above")
        self.card("Pin on top").click()
        self.wait_switch("Pin on top", "false")
        poll(lambda: not above(), what="the window no longer kept above")

        # Minute choices, the chosen one marked; choosing it again keeps it.
        for title, label, text in (("Pause check-in", "10m", "10"), ("Focus check-in", "Off", "0")):
            strip = self.card(title)
            self.button(strip, label).click()
            poll(lambda: self.button(strip, label).get_attribute("aria-pressed") == "true", what=f"{label} chosen")
            self.button(strip, label).click()
            self.assertEqual(self.button(strip, label).get_attribute("aria-pressed"), "true")
        self.assertEqual(self.stored("timerHidden", "soundEnabled", "pauseReminderMinutes", "checkInMinutes"),
                         ["true", "false", "10", "0"])
        # A manual update check in this build, which has no update server.
        updates = self.card("Updates")
        status = lambda: updates.find_element(By.CSS_SELECTOR, ".settings-update-status").get_attribute("textContent")
        self.session.execute(RECORD_COMMANDS)
        self.button(updates, "Check").click()
        poll(lambda: "check_for_update" in self.session.execute("return window.__commands"), what="the check sent")
        poll(lambda: status() == "Updates are not set up in this build" and self.button(updates, "Check").is_enabled(),
             what=lambda: f"the check's outcome, now {status()!r}")
        self.assertEqual(updates.find_element(By.CSS_SELECTOR, ".settings-version").text, "v0.1.0")
        self.assertTrue(self.button(updates, "Check").is_enabled())
        self.shot("changed-choices", updates)

        # After a restart: the stored values are shown; the pin starts off.
        self.quit_from_tray()
        self.start()
        self.open_settings()
        self.assertEqual([self.switch_state(t) for t in ("Hide timer", "Sound FX", "Pin on top")],
                         ["true", "false", "false"])
        self.assertEqual(badge(), "••:••")
        for title, chosen in (("Pause check-in", "10m"), ("Focus check-in", "Off")):
            pressed = [b.get_attribute("textContent") for b in self.card(title).find_elements(By.TAG_NAME, "button")
                       if b.get_attribute("aria-pressed") == "true"]
            self.assertEqual(pressed, [chosen])
        texts = self.session.execute(CARD_TEXTS)
        self.assertIn("Start quietly in the system tray", texts[3])
        self.assertIn("Summon Ondaro from anywhere", texts[6])
        self.assertNotIn("Windows", " ".join(texts))


if __name__ == "__main__":
    unittest.main()
