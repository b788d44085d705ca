"""The real program driven by keys alone: composing a task into a countdown,
a stored prompt through focus and summary into the archive (rename, delete,
undo), the focus ring that keys show and clicks do not, and what a pointer
leaves behind: a double click on an archive bin, the hide button's hover look
after the window comes back, a hover tip under a resting pointer. Each test
starts its own desktop. Run one with
    ONDARO_APP=build/host/ondaro python3 keyboard_test.py KeyboardOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import MIN, now_ms  # noqa: E402
from desktop import TRAY_ICON_POINT, TestDesktop, poll  # noqa: E402

# What holds focus: enough to name it, and whether its ring shows.
FOCUSED = """
const a = document.activeElement;
if (!a || a === document.body) return null;
return {
  tag: a.tagName.toLowerCase(), id: a.id, role: a.getAttribute('role'),
  label: a.getAttribute('aria-label'), text: (a.textContent || '').trim(),
  ring: a.matches(':focus-visible'), outline: getComputedStyle(a).outlineStyle,
};
"""

GARDEN = {"id": "p-garden", "name": "Garden", "color": "#D4A56A", "createdAt": 1_700_000_000_000}


def completed(task_id, title, minutes_ago, **over):
    """A task finished `minutes_ago`, after 20 minutes of work."""
    done = now_ms() - minutes_ago * MIN
    return app_fixtures.task_record(task_id, title, "completed", created_at=done - 60 * MIN, delay_minutes=15,
                                    **{"fiveMinWarningSent": True, "acceptedAt": done - 40 * MIN,
                                       "activeWorkMs": 20 * MIN, "completedAt": done, **over})


class KeyboardOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    # -- helpers --------------------------------------------------------------
    def start(self, tasks=(), active_id=None, categories=()):
        app_fixtures.write_document(self.desk, app_fixtures.document_of(tasks, active_id, categories))
        self.session = app_fixtures.start_session(self, self.desk)
        self.driver = self.session.driver
        self.window = app_fixtures.wait_main_window(self.desk)
        app_fixtures.wait_frame(self.session)

    def press(self, *keys):
        """Real key presses to whatever holds focus."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def select_all(self):
        ActionChains(self.driver).key_down(Keys.CONTROL).send_keys("a").key_up(Keys.CONTROL).perform()

    def press_shift_tab(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()

    def focused(self):
        return self.session.execute(FOCUSED)

    def wait_focus(self, what, check):
        """Waits until the focused element passes `check` and returns it."""
        return poll(lambda: (lambda f: f if f and check(f) else None)(self.focused()),
                    what=lambda: f"focus on {what}, now on {self.focused()}")

    def wait_focus_text(self, starts_with, ring=True):
        """Focus on the control whose text starts with `starts_with`, its ring shown (or not)."""
        focus = self.wait_focus(repr(starts_with), lambda f: f["text"].startswith(starts_with))
        self.assertEqual(focus["ring"], ring, f"the ring on {focus}")
        return focus

    def tab_to(self, check, what, backwards=False, most=12):
        """Tabs until `check` passes for the focused element; returns the number of presses."""
        for presses in range(1, most + 1):
            before = self.focused()
            self.press_shift_tab() if backwards else self.press(Keys.TAB)
            poll(lambda: self.focused() != before, what=f"Tab to move focus from {before}")
            if check(self.focused()):
                return presses
        self.fail(f"{what} not reached in {most} presses of {'Shift+' if backwards else ''}Tab; at {self.focused()}")

    def screen(self):
        return self.session.execute("return document.querySelector('[data-testid=frame]').dataset.screen")

    def wait_screen(self, name):
        poll(lambda: self.screen() == name, what=lambda: f"the {name} screen, now {self.screen()}")

    def rows(self):
        return self.session.execute(
            "return [...document.querySelectorAll('.archive-row-title')].map((b) => b.textContent)")

    def wait_rows(self, titles):
        poll(lambda: self.rows() == titles, what=lambda: f"the rows {titles}, now {self.rows()}")

    def stored(self, check, what):
        return app_fixtures.wait_saved(self.desk, check, what)

    def shot(self, name):
        self.assertTrue(app_fixtures.web_screenshot(self.session, f"{name}.png", settle=0.5, painted=True))

    def centre_on_screen(self, element):
        x, y = self.desk.window_position(self.window)
        cx, cy = self.session.execute("const r = arguments[0].getBoundingClientRect();"
                                      "return [r.left + r.width / 2, r.top + r.height / 2]", element)
        return x + int(cx), y + int(cy)

    def tips(self):
        """The hover tips the app has up: its small windows other than the main one and the tray icon."""
        return [(w, size) for w, size in self.desk._ondaro_windows()
                if size != "520x640" and w not in self.desk.tray_icons()]

    # -- journeys -------------------------------------------------------------
    def test_compose_a_task_into_a_countdown_by_keyboard_alone(self):
        self.start(categories=[GARDEN])
        app_fixtures.wait_heading(self.session, "Prepare / One thing")
        self.wait_focus("the title field", lambda f: f["id"] == "task-title")

        # Enter goes from step to step, each starting on its own field.
        self.press("Water the plants", Keys.ENTER)
        app_fixtures.wait_heading(self.session, "Context / Optional")
        self.wait_focus("the first-step field", lambda f: f["id"] == "first-step")
        self.press("Fill the can")
        # The project chips are a few presses back, not a dozen ahead.
        presses = self.tab_to(lambda f: f["text"] == "Garden", "the Garden chip", backwards=True)
        self.assertLessEqual(presses, 3)
        self.assertTrue(self.focused()["ring"])
        self.press(Keys.SPACE)
        poll(lambda: self.focused()["text"] == "Garden"
             and self.session.execute("return document.activeElement.getAttribute('aria-pressed')") == "true",
             what="Garden chosen")
        self.shot("keyboard-compose-project-chip")
        self.tab_to(lambda f: f["id"] == "first-step", "the first-step field")
        self.press(Keys.ENTER)
        app_fixtures.wait_heading(self.session, "Timing / When?")
        focus = self.wait_focus("the ruler", lambda f: f["role"] == "slider")
        self.assertTrue(focus["ring"], "the ruler shows keyboard focus")
        self.assertEqual(focus["outline"], "solid")
        self.shot("keyboard-compose-ruler")

        # Custom's typed entry: the ruler stays where it is, and Enter hands focus back to it.
        track_top = "return document.querySelector('.delay-ruler-track').getBoundingClientRect().top"
        before = self.session.execute(track_top)
        self.tab_to(lambda f: f["text"] == "Custom", "Custom")
        self.press(Keys.ENTER)
        self.wait_focus("the typed entry", lambda f: f["label"] == "Exact minutes")
        self.assertEqual(self.session.execute(track_top), before, "the ruler moved when the entry opened")
        self.select_all()
        self.press("25", Keys.ENTER)
        self.wait_focus("the ruler again", lambda f: f["role"] == "slider" and f["ring"])
        self.assertEqual(self.session.execute(track_top), before)
        self.press(Keys.ARROW_RIGHT)  # 26

        # Enter on the ruler starts the countdown, which starts on "Start now".
        self.press(Keys.ENTER)
        self.wait_screen("countdown")
        self.wait_focus_text("Start now")
        document = self.stored(lambda d: d["tasks"] and d["activeTaskId"], "the new task")
        task = document["tasks"][0]
        self.assertEqual((task["title"], task["categoryId"], task["firstStep"], task["status"]),
                         ("Water the plants", GARDEN["id"], "Fill the can", "countdown"))
        self.assertEqual(task["scheduledStartAt"] - task["countdownStartedAt"], 26 * MIN)
        self.shot("keyboard-countdown")

        # Cancel is the next control; it leads back to an empty first step, focus on the title.
        self.tab_to(lambda f: f["text"].startswith("Cancel task"), "Cancel task", most=2)
        self.press(Keys.ENTER)
        app_fixtures.wait_heading(self.session, "Prepare / One thing")
        self.wait_focus("the title field", lambda f: f["id"] == "task-title")
        self.stored(lambda d: d["activeTaskId"] is None and d["tasks"][0]["status"] == "cancelled", "the cancel")

    def test_a_stored_prompt_through_focus_and_summary_into_the_archive_by_keyboard_alone(self):
        t = now_ms()
        waiting = app_fixtures.task_record("task-1", "Tidy the desk", "prompt", created_at=t - 40 * MIN,
                                           delay_minutes=30, fiveMinWarningSent=True)
        earlier = completed("task-0", "Trim the hedge", 24 * 60)
        self.start([earlier, waiting], "task-1")
        self.wait_screen("prompt")
        # Nothing typed yet, nothing focused: Enter starts anyway, as the button says.
        self.assertIsNone(self.focused())
        self.press(Keys.ENTER)
        self.wait_screen("focus")
        self.wait_focus_text("Pause")
        self.shot("keyboard-focus-pause")

        # N parks a thought; after it focus is back on the link that opens the form.
        self.press("n")
        self.wait_focus("the thought field", lambda f: f["label"] == "Thought")
        self.press("Call Sam", Keys.ENTER)
        self.wait_focus_text("+ Park a thought")
        # Space pauses and resumes, also with focus on a button, and presses nothing else.
        self.press(Keys.SPACE)
        app_fixtures.wait_heading(self.session, "Focus / Paused")
        self.assertEqual(self.session.execute("return document.querySelectorAll('.thought-form').length"), 0)
        self.press(Keys.SPACE)
        app_fixtures.wait_heading(self.session, "Focus / Now")

        self.tab_to(lambda f: f["text"].startswith("Complete task"), "Complete task", most=5)
        self.press(Keys.ENTER)
        self.wait_screen("summary")
        self.wait_focus_text("Plan next task")
        self.stored(lambda d: d["tasks"][1]["status"] == "completed" and d["tasks"][1]["brainDump"] == ["Call Sam"],
                    "the completed task with its thought")

        # Plan next task leads to an empty compose flow; the Archive tab is a few presses back.
        self.press(Keys.ENTER)
        self.wait_screen("compose")
        self.wait_focus("the title field", lambda f: f["id"] == "task-title")
        self.tab_to(lambda f: f["text"].startswith("Archive"), "the Archive tab", backwards=True)
        self.press(Keys.ENTER)
        self.wait_screen("archive")
        self.wait_rows(["Tidy the desk", "Trim the hedge"])
        self.wait_focus_text("Archive (2)")

        # Rename: Edit, type, Enter; focus is back on the row's Edit.
        self.tab_to(lambda f: f["label"] == "Edit Trim the hedge", "Edit Trim the hedge", most=16)
        self.shot("keyboard-archive-edit-ring")
        self.press(Keys.ENTER)
        self.wait_focus("the title editor", lambda f: f["label"] == "Task title")
        self.select_all()
        editor = "const e = document.activeElement; return [e.getAttribute('aria-label'), e.value, e.selectionStart, e.selectionEnd]"
        poll(lambda: self.session.execute(editor) == ["Task title", "Trim the hedge", 0, len("Trim the hedge")],
             what=lambda: f"the whole title selected in its editor, now {self.session.execute(editor)}")
        self.press("Trim the front hedge")
        poll(lambda: self.session.execute(editor)[:2] == ["Task title", "Trim the front hedge"],
             what=lambda: f"the new title typed into its editor, now {self.session.execute(editor)}")
        self.press(Keys.ENTER)
        self.wait_rows(["Tidy the desk", "Trim the front hedge"])
        self.wait_focus("Edit of the renamed row", lambda f: f["label"] == "Edit Trim the front hedge" and f["ring"])
        self.stored(lambda d: d["tasks"][0]["title"] == "Trim the front hedge", "the new title")

        # Delete: focus goes to Undo; Enter brings the task back and focus to its bin.
        self.press(Keys.TAB)
        self.wait_focus("Delete of the renamed row", lambda f: f["label"] == "Delete Trim the front hedge")
        self.press(Keys.ENTER)
        self.wait_rows(["Tidy the desk"])
        self.wait_focus_text("Undo")
        self.stored(lambda d: [x["id"] for x in d["tasks"]] == ["task-1"], "the deletion")
        self.shot("keyboard-archive-undo")
        self.press(Keys.ENTER)
        self.wait_rows(["Tidy the desk", "Trim the front hedge"])
        self.wait_focus("the restored row's bin", lambda f: f["label"] == "Delete Trim the front hedge" and f["ring"])
        self.stored(lambda d: [x["id"] for x in d["tasks"]] == ["task-1", "task-0"], "the restore")

        # Escape goes home, focus on the title of an empty first step.
        self.press(Keys.ESCAPE)
        self.wait_screen("compose")
        self.wait_focus("the title field", lambda f: f["id"] == "task-title")

    def test_on_the_prompt_enter_on_a_focused_card_does_what_the_card_says(self):
        t = now_ms()
        self.start([app_fixtures.task_record("task-1", "Tidy the desk", "prompt", created_at=t - 40 * MIN,
                                             delay_minutes=30, fiveMinWarningSent=True)], "task-1")
        self.wait_screen("prompt")
        # Back from nothing focused to the last card; Enter there cancels instead of starting.
        self.press_shift_tab()
        self.wait_focus_text("Cancel task")
        self.shot("keyboard-prompt-cancel")
        self.press(Keys.ENTER)
        app_fixtures.wait_heading(self.session, "Prepare / One thing")
        self.wait_focus("the title field", lambda f: f["id"] == "task-title")
        document = self.stored(lambda d: d["activeTaskId"] is None, "the cancel")
        self.assertEqual(document["tasks"][0]["status"], "cancelled")

    def test_settings_by_keyboard_alone(self):
        self.start()
        self.wait_focus("the title field", lambda f: f["id"] == "task-title")
        self.tab_to(lambda f: f["text"] == "Settings", "the Settings tab", backwards=True)
        self.press(Keys.ENTER)
        self.wait_screen("settings")
        self.tab_to(lambda f: f["text"].startswith("Hide timer"), "Hide timer", most=4)
        self.press(Keys.SPACE)
        poll(lambda: self.session.execute("return document.activeElement.getAttribute('aria-checked')") == "true",
             what="Hide timer on")
        self.shot("keyboard-settings-toggle")

        # A refused combination's message does not push the updates card out of the scrolled column.
        self.tab_to(lambda f: f["text"] == "Change", "Change", most=16)
        self.press(Keys.ENTER)
        self.wait_focus_text("Cancel")
        self.session.execute("const l = document.querySelector('.settings-cards'); l.scrollTop = l.scrollHeight; return 1")
        in_sight = ("const l = document.querySelector('.settings-cards').getBoundingClientRect();"
                    "const u = document.querySelector('.settings-updates-card').getBoundingClientRect();"
                    "return u.top >= l.top && u.bottom <= l.bottom + 0.5")
        poll(lambda: self.session.execute(in_sight), what="the updates card in sight")
        self.press("k")
        poll(lambda: self.session.execute("return document.querySelector('.settings-shortcut-message')?.textContent")
             == "Press Alt, Ctrl, or Shift + a key.", what="the capture message")
        self.assertTrue(self.session.execute(in_sight), "the updates card was pushed out of sight")
        self.shot("keyboard-settings-message")
        # Escape ends the capture, focus staying on its button; a second Escape goes home.
        self.press(Keys.ESCAPE)
        self.wait_focus_text("Change")
        self.press(Keys.ESCAPE)
        self.wait_screen("compose")

    def test_pointer_clicks_show_no_focus_ring(self):
        self.start()
        title = self.driver.find_element(By.ID, "task-title")
        title.send_keys("Water the plants")
        # Clicked through the steps, focus stays where the click left it (the
        # button went with its step), and a clicked control shows no ring.
        app_fixtures.pointer_click(self.session, app_fixtures.button(self.driver, "Continue"))
        app_fixtures.wait_heading(self.session, "Context / Optional")
        self.assertIsNone(self.focused())
        app_fixtures.pointer_click(self.session, app_fixtures.button(self.driver, "Skip to timing"))
        app_fixtures.wait_heading(self.session, "Timing / When?")
        self.assertIsNone(self.focused())
        app_fixtures.pointer_click(self.session, app_fixtures.button(self.driver, "30m"))
        focus = self.wait_focus("30m", lambda f: f["text"] == "30m")
        self.assertFalse(focus["ring"])
        self.assertEqual(focus["outline"], "none")
        self.shot("keyboard-pointer-no-ring")
        # The same control reached by key shows it.
        self.press(Keys.TAB)
        focus = self.wait_focus("1h", lambda f: f["text"] == "1h")
        self.assertTrue(focus["ring"])
        self.assertEqual(focus["outline"], "solid")

    def test_a_double_click_on_a_bin_deletes_one_task_which_can_be_undone(self):
        tasks = [completed("task-a", "Water the plants", 10), completed("task-b", "Sweep the porch", 20),
                 completed("task-c", "Trim the hedge", 30)]
        self.start(tasks)
        app_fixtures.find(self.driver, "button[data-tab=archive]").click()
        self.wait_rows(["Water the plants", "Sweep the porch", "Trim the hedge"])
        app_fixtures.wait_heading(self.session, "Archive / Completed")
        # At rest after the screen's entrance, so the bin is where it is drawn.
        self.session.execute_async("const done = arguments[0];"
                                   "Promise.all(document.getAnimations().map((a) => a.finished)).then(done, done)")
        x, y = self.centre_on_screen(app_fixtures.find(self.driver, "button[aria-label='Delete Water the plants']"))
        self.session.execute("window.__clicks = []; document.addEventListener('click',"
                             " (e) => window.__clicks.push([e.target.closest('button')?.getAttribute('aria-label'), e.detail]), true);"
                             "return 1")
        self.desk.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"])

        # Both clicks handled, the second on the bin of the row that moved up.
        clicks = poll(lambda: (lambda c: c if len(c) == 2 else None)(self.session.execute("return window.__clicks")),
                      what="both clicks of the double click")
        if clicks[1][1] < 2:
            # A machine too busy to deliver the pair within the double-click
            # time makes two single clicks, which rightly delete two tasks.
            self.skipTest(f"the two clicks arrived too far apart to make a double click: {clicks}")
        self.assertEqual([label for label, _ in clicks], ["Delete Water the plants", "Delete Sweep the porch"])
        self.assertEqual(self.rows(), ["Sweep the porch", "Trim the hedge"])
        self.stored(lambda d: [t["id"] for t in d["tasks"]] == ["task-b", "task-c"], "the one deletion")
        self.shot("keyboard-double-click-undo")
        app_fixtures.button(self.driver, "Undo").click()
        self.wait_rows(["Water the plants", "Sweep the porch", "Trim the hedge"])
        document = self.stored(lambda d: len(d["tasks"]) == 3, "the restore")
        self.assertEqual(document["tasks"][2], tasks[0])

    def test_the_hide_button_looks_plain_when_the_window_comes_back(self):
        self.start()
        hide = app_fixtures.find(self.driver, "button[aria-label='Hide to tray']")
        background = lambda: self.session.execute("return getComputedStyle(arguments[0]).backgroundColor", hide)
        app_fixtures.pointer_click(self.session, hide)
        poll(lambda: not self.desk.main_windows(), what="the window to hide")
        # Shown again from the tray: the pointer is over the tray, far from the button.
        self.desk.click(*TRAY_ICON_POINT)
        poll(self.desk.main_windows, what="the window to come back")
        poll(lambda: background() == "rgba(0, 0, 0, 0)", what=lambda: f"no hover fill, now {background()}")
        self.shot("keyboard-hide-button-after-show")

    def test_a_hover_tip_follows_what_comes_under_a_resting_pointer(self):
        self.start([app_fixtures.counting_down("Tidy the desk")], "task-1")
        self.wait_screen("countdown")
        clock = app_fixtures.find(self.driver, ".hidden-timer")
        poll(lambda: clock.get_attribute("title") == "Click to hide timer", what="the clock's tip")
        x, y = self.centre_on_screen(clock)
        self.desk.run(["xdotool", "mousemove", str(x - 4), str(y), "mousemove", str(x), str(y)])
        tip = poll(self.tips, what="the hover tip")[0]

        # H hides the clock under the resting pointer: the tip now offers to reveal it
        # (a longer text, so a wider tip).
        self.press("h")
        poll(lambda: clock.get_attribute("title") == "Click to reveal timer", what="the clock hidden")
        poll(lambda: self.tips() != [tip], what=lambda: f"the tip to change from {tip}, now {self.tips()}")
        # Another screen under the pointer has no tip there: it goes.
        self.session.execute("document.querySelector('button[data-tab=stats]').click(); return 1")
        self.wait_screen("stats")
        poll(lambda: not self.tips(), what=lambda: f"the tip to go, now {self.tips()}")


if __name__ == "__main__":
    unittest.main()
