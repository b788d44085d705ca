"""Composing a task in the real program: the three steps, the data file that
results, a surprise task counting down out of sight, and the delay ruler
dragged with pointer input and stepped with the wheel. Each test starts its
own desktop. Run one with
    ONDARO_APP=build/host/ondaro python3 compose_test.py ComposeOnDesktop.test_name
"""

import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402

# The ruler's value, its box and the indicator's centre, read in the page.
RULER_STATE = """
const slider = document.querySelector('[role="slider"]');
const box = slider.getBoundingClientRect();
const bar = document.querySelector('.delay-ruler-indicator').getBoundingClientRect();
return {
  minutes: parseInt(slider.getAttribute('aria-valuetext'), 10),
  valueNow: slider.getAttribute('aria-valuenow'),
  left: box.left, width: box.width, top: box.top, height: box.height,
  indicator: bar.left + bar.width / 2, indicatorHeight: bar.height,
  hint: document.querySelector('.delay-ruler-hint').textContent,
  lastLabel: document.querySelector('.delay-ruler-label[data-end]').textContent,
};
"""


def stored_task(task_id, title, status, **fields):
    """A task from long ago, accepted after its 15-minute countdown with 25 minutes of work."""
    return app_fixtures.task_record(task_id, title, status, created_at=1_700_000_000_000, delay_minutes=15,
                                    **{"fiveMinWarningSent": True, "acceptedAt": 1_700_000_900_000,
                                       "activeWorkMs": 25 * 60_000, **fields})


PROJECT = {"id": "p-garden", "name": "Garden", "color": "#D4A56A", "createdAt": 1_700_000_000_000}


class ComposeOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    def start(self, document=None):
        """Starts the app, on `document` when given, and waits for the compose flow."""
        if document is not None:
            app_fixtures.write_document(self.desk, {**app_fixtures.document_of(), **document})
        self.session = app_fixtures.start_session(self, self.desk)
        self.driver = self.session.driver
        self.title_field = poll(lambda: self.driver.find_elements(By.ID, "task-title"), 
                                what="the compose flow")[0]

    # -- helpers -----------------------------------------------------------------
    def find(self, css):
        return poll(lambda: self.driver.find_elements(By.CSS_SELECTOR, css), what=css)[0]

    def button(self, text, within="//form"):
        xpath = f"{within}//button[normalize-space()='{text}']"
        return poll(lambda: self.driver.find_elements(By.XPATH, xpath), what=f'the button "{text}"')[0]

    def bar_button(self, text):
        return self.button(text, within="//div[@aria-label='Delay']")

    def heading(self):
        return self.session.execute(
            "return [...document.querySelectorAll('.screen-heading span')].map((s) => s.textContent).join(' / ')")

    def wait_heading(self, text):
        poll(lambda: self.heading() == text, what=f'the heading "{text}", now "{self.heading()}"')

    def screenshot(self, name):
        app_fixtures.web_screenshot(self.session, name)

    def wait_stored_task(self):
        document = self.wait_stored(lambda d: d.get("tasks"), "a task in the data file")
        self.assertEqual(len(document["tasks"]), 1)
        return document, document["tasks"][0]

    def wait_stored(self, check, what):
        return app_fixtures.wait_saved(self.desk, check, what)

    def settle(self):
        # Waits for the entry motions (step body, heading, reels) to end.
        self.session.execute_async("""
          const done = arguments[0];
          const finite = document.getAnimations().filter((a) => a.effect.getTiming().iterations !== Infinity);
          Promise.all(finite.map((a) => a.finished)).then(() => setTimeout(done, 50), () => done());""")

    def to_timing(self, title):
        self.title_field.send_keys(title)
        self.driver.find_element(By.CSS_SELECTOR, "[title='Step 3']").click()
        self.wait_heading("Timing / When?")
        self.settle()  # the body slides in; measure it at rest

    def text(self, css):
        # textContent: WebDriver's visible text is empty while a step fades in.
        return self.find(css).get_attribute("textContent")

    def window_picture(self, name):
        """The app's window as the X server shows it, once two pictures in a row agree."""
        window = self.desk.main_windows()[0]
        path = os.path.join(self.desk.root, name + ".png")
        previous = os.path.join(self.desk.root, name + "-previous.png")
        def steady():
            os.replace(path, previous) if os.path.exists(path) else None
            self.desk.run(["import", "-window", window, path])
            return os.path.exists(previous) and self.differing(path, previous, None, fuzz=0) == 0
        poll(steady, what=f"a steady picture of {name}")
        return path

    def differing(self, a, b, box, fuzz=2):
        """How many pixels of `box` (left, top, width, height; None: all) differ between pictures a and b."""
        crop = ["-crop", "{2}x{3}+{0}+{1}".format(*box), "+repage"] if box else []
        pictures = [os.path.join(self.desk.root, f"crop-{i}.png") for i in (0, 1)]
        for picture, target in zip((a, b), pictures):
            self.desk.run(["convert", picture, *crop, target])
        result = self.desk.run(["compare", "-metric", "AE", "-fuzz", f"{fuzz}%", *pictures, "null:"])
        return int(float(result.stderr.decode().split()[0]))

    # -- journeys ---------------------------------------------------------------
    def test_the_step_number_shows_around_the_bottom_cards_and_not_through_them(self):
        if app_fixtures.paints_through_a_gpu():
            self.skipTest("composited with a GPU, the cards blur what lies behind them themselves")
        self.start()
        self.title_field.send_keys("Water the plants")
        rects = """
          const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round); };
          return { cards: box(document.querySelector('.compose-bottom')),
                   number: box(document.querySelector('.compose-watermark-box')) };"""
        hide = "document.querySelector('.compose-watermark-box').style.visibility = arguments[0]; return true;"
        for step, onward in ((1, "Continue"), (2, "Skip to timing"), (3, None)):
            self.settle()
            shown = self.window_picture(f"step-{step}")
            app_fixtures.web_screenshot(self.session, f"compose-number-behind-cards-step{step}.png")
            self.session.execute(hide, "hidden")
            hidden = self.window_picture(f"step-{step}-no-number")
            self.session.execute(hide, "visible")
            at = self.session.execute(rects)
            left, top, width, height = at["cards"]
            # The cards' rounded corners and edges keep a pixel's margin.
            inside = (left + 12, top + 2, width - 24, height - 4)
            self.assertEqual(self.differing(shown, hidden, inside), 0, f"the number shows through the cards of step {step}")
            n_left, n_top, _, _ = at["number"]
            above = (n_left, n_top, min(520, left + width) - n_left, top - n_top)
            self.assertGreater(self.differing(shown, hidden, above), 500, f"the number of step {step} is not drawn")
            if onward:
                app_fixtures.button(self.driver, onward).click()
                poll(lambda: self.session.execute(
                    "return document.querySelector('.compose-watermark').textContent") == str(step + 1),
                     what=f"step {step + 1}")

    def test_compose_with_a_project_a_first_step_and_30_minutes(self):
        self.start()
        self.wait_heading("Prepare / One thing")
        self.assertEqual(self.session.execute("return document.activeElement.id"), "task-title")
        self.title_field.send_keys("Write the intro")
        self.settle()
        self.screenshot("compose-step1.png")
        self.title_field.send_keys(Keys.ENTER)
        self.wait_heading("Context / Optional")

        self.button("+ New").click()
        name = self.find("input[placeholder='Project name']")
        name.send_keys("Writing", Keys.ENTER)
        chip = poll(lambda: self.driver.find_elements(By.XPATH, "//button[@aria-pressed='true' and normalize-space()='Writing']"),
                    what="the new project chip, selected")[0]
        self.assertTrue(chip.is_displayed())
        first_step = self.find("#first-step")
        first_step.send_keys("Open the draft")
        self.assertIn("Continue to timing", self.text(".compose-main-button"))
        self.settle()
        self.screenshot("compose-step2.png")
        first_step.send_keys(Keys.ENTER)
        self.wait_heading("Timing / When?")

        self.bar_button("30m").click()
        poll(lambda: self.find("[role=slider]").get_attribute("aria-valuenow") == "30", what="30 minutes on the ruler")
        hint = self.text(".compose-main-hint")
        self.assertRegex(hint, r"^Writing · Starts .+ · 5m alert .+$")
        self.settle()
        self.screenshot("compose-step3.png")
        self.find(".compose-main-button").click()

        document, task = self.wait_stored_task()
        project = document["categories"][0]
        self.assertEqual((project["name"], project["color"]), ("Writing", "#7C9A82"))
        self.assertEqual(task["title"], "Write the intro")
        self.assertEqual(task["categoryId"], project["id"])
        self.assertEqual(task["firstStep"], "Open the draft")
        self.assertEqual(task["initialDelayMinutes"], 30)
        self.assertEqual(task["status"], "countdown")
        self.assertEqual(task["scheduledStartAt"] - task["createdAt"], 30 * 60_000)
        self.assertEqual(document["activeTaskId"], task["id"])
        self.assertEqual([e["type"] for e in task["events"]], ["created"])
        self.assertEqual(task["events"][0]["meta"], {"delayMinutes": 30})
        # The countdown has replaced the compose flow.
        poll(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "form.compose"), what="the compose flow to go")

    def test_a_surprise_task_counts_down_with_the_timer_hidden(self):
        self.start()
        self.to_timing("Call the bank")
        self.bar_button("Random").click()
        self.wait_heading("Timing / Surprise")
        self.button("10–25m").click()
        self.assertEqual(self.text(".compose-main-hint"), "Surprise 10–25m · Hidden timer")
        self.assertIn("Start surprise", self.text(".compose-main-button"))
        self.find(".compose-main-button").click()

        _, task = self.wait_stored_task()
        self.assertEqual(task["status"], "countdown")
        self.assertIsInstance(task["initialDelayMinutes"], int)
        self.assertTrue(10 <= task["initialDelayMinutes"] <= 25, task["initialDelayMinutes"])
        overlay = self.find(".hidden-timer")
        self.assertEqual(overlay.get_attribute("title"), "Click to reveal timer")
        self.assertEqual(self.text(".veil-word"), "Out of sight")
        self.assertEqual(self.find(".hidden-timer-content").get_attribute("aria-hidden"), "true")
        self.settle()
        self.screenshot("compose-surprise-countdown.png")

    def test_leaving_the_tab_discards_what_was_typed(self):
        self.start()
        self.to_timing("Half a thought")
        self.driver.find_element(By.XPATH, "//button[normalize-space()='Stats']").click()
        poll(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "form.compose"), what="the stats screen")
        self.driver.find_element(By.XPATH, "//button[normalize-space()='Ondaro']").click()
        field = poll(lambda: self.driver.find_elements(By.ID, "task-title"), what="the compose flow again")[0]
        self.wait_heading("Prepare / One thing")
        self.assertEqual(field.get_attribute("value"), "")

    def test_the_ruler_follows_a_drag_and_steps_with_the_wheel(self):
        self.start()
        self.to_timing("Stretch")
        slider = self.find("[role=slider]")
        state = self.session.execute(RULER_STATE)
        width = self.session.execute("return window.innerWidth")
        y = state["top"] + state["height"] / 2
        centre = state["left"] + state["width"] / 2

        def offset(x):
            return int(round(x - centre))

        right = state["left"] + state["width"]
        self.assertLess(right + 20, width, "room to drag past the ruler's end")
        actions = ActionChains(self.driver)
        actions.move_to_element_with_offset(slider, offset(state["left"] + state["width"] * 0.25), 0).click_and_hold()
        actions.perform()
        stops = [
            (state["left"] + state["width"] * 0.5, 60),
            (state["left"] + state["width"] * 0.1, 12),
            (state["left"] + state["width"] * 0.75, 90),
            (right + 5, 125),
            (right + 20, 130),
        ]
        seen = [self.session.execute(RULER_STATE)["minutes"]]
        for x, minutes in stops:
            ActionChains(self.driver).move_to_element_with_offset(slider, offset(x), 0).perform()
            # The value at once; the taller drag indicator after its 150 ms size change.
            now = poll(lambda: (s := self.session.execute(RULER_STATE))["minutes"] == minutes
                       and s["indicatorHeight"] == 44 and s, what=f"{minutes} minutes at x {x:.0f}")
            seen.append(now["minutes"])
            expected = state["left"] + min(minutes / 120, 1) * state["width"]
            self.assertLess(abs(now["indicator"] - expected), 1.5, (minutes, now))
            self.assertEqual(now["hint"], "Release to set")
        self.assertEqual(self.session.execute(RULER_STATE)["lastLabel"], "2h+")
        self.assertEqual(self.session.execute(RULER_STATE)["valueNow"], "120")
        self.screenshot("compose-ruler-mid-drag.png")
        # Left of the ruler, still captured.
        ActionChains(self.driver).move_to_element_with_offset(slider, offset(state["left"] - 10), 0).perform()
        poll(lambda: self.session.execute(RULER_STATE)["minutes"] == 1, what="1 minute left of the ruler")
        ActionChains(self.driver).release().perform()
        self.assertEqual(seen, [30, 60, 12, 90, 125, 130])
        poll(lambda: self.session.execute(RULER_STATE)["hint"] == "Drag or scroll", what="the drag to end")

        # The wheel, as the X server delivers it, over the ruler.
        self.bar_button("1h").click()
        poll(lambda: self.session.execute(RULER_STATE)["minutes"] == 60, what="the 1h preset")
        window = poll(self.desk.main_windows, what="the main window")[0]
        wx, wy = self.desk.window_position(window)
        self.desk.run(["xdotool", "mousemove", str(int(wx + centre)), str(int(wy + y))])
        for buttons, expected in ((["click", "4"], 65), (["click", "5"], 60),
                                  (["keydown", "shift", "click", "4", "keyup", "shift"], 61)):
            self.desk.run(["xdotool", *buttons])
            poll(lambda: self.session.execute(RULER_STATE)["minutes"] == expected,
                 what=lambda: f"{expected} minutes after {buttons}, now {self.session.execute(RULER_STATE)['minutes']}")
        self.assertEqual(self.session.execute("return document.scrollingElement.scrollTop"), 0)

    def test_parked_tasks_resume_reschedule_and_discard(self):
        parked = stored_task("t-draft", "Draft the intro", "paused", categoryId="p-garden",
                             resumeNote="second paragraph", activeWorkMs=25 * 60_000)
        other = stored_task("t-taxes", "Sort the taxes", "paused", activeWorkMs=90 * 60_000)
        spare = stored_task("t-tea", "Brew tea", "paused", activeWorkMs=60_000)
        self.start({"categories": [PROJECT], "tasks": [parked, other, spare]})
        self.title_field.send_keys("Typed before")
        toggle = self.button("Continue later · 3 paused tasks ▾")
        toggle.click()
        rows = poll(lambda: self.driver.find_elements(By.CSS_SELECTOR, ".compose-paused-row"), what="the paused rows")
        self.assertEqual(len(rows), 3)
        self.assertIn("25m", rows[0].get_attribute("textContent"))
        self.assertIn("second paragraph", rows[0].get_attribute("textContent"))
        self.settle()
        self.screenshot("compose-paused-list.png")

        # Discard one at once, without confirmation.
        self.find("button[aria-label='Discard Brew tea']").click()
        self.wait_stored(lambda d: [t["id"] for t in d["tasks"]] == ["t-draft", "t-taxes"], "the discarded task gone")

        # "Ondaro" opens the timing step for it; Back returns to what was typed.
        rows = self.driver.find_elements(By.CSS_SELECTOR, ".compose-paused-row")
        rows[0].find_element(By.CSS_SELECTOR, "[title='Schedule a new countdown']").click()
        self.wait_heading("Resume / Later")
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, ".compose-dots"), [])
        self.assertEqual(self.text(".compose-summary"), "Paused task · 25m saved" + "Draft the intro" + "Left off: second paragraph")
        self.button("Back").click()
        self.wait_heading("Prepare / One thing")
        self.assertEqual(self.find("#task-title").get_attribute("value"), "Typed before")

        # The list stays open across the steps.
        self.button("Continue later · 2 paused tasks ▴")
        self.find(".compose-paused-row [title='Schedule a new countdown']").click()
        self.wait_heading("Resume / Later")
        self.bar_button("1h").click()
        self.assertIn("Schedule paused task", self.text(".compose-main-button"))
        self.assertRegex(self.text(".compose-main-hint"), r"^Starts ")  # no project prefix when parked
        self.settle()
        self.screenshot("compose-parked-timing.png")
        self.find(".compose-main-button").click()
        document = self.wait_stored(lambda d: d["activeTaskId"] == "t-draft", "the parked task scheduled")
        task = document["tasks"][0]
        self.assertEqual((task["status"], task["initialDelayMinutes"]), ("countdown", 60))
        self.assertEqual((task["title"], task["categoryId"], task["resumeNote"], task["activeWorkMs"]),
                         ("Draft the intro", "p-garden", "second paragraph", 25 * 60_000))
        self.assertEqual(task["events"][-1]["meta"], {"delayMinutes": 60, "resumedFromParked": True})

    def test_resuming_a_parked_task_opens_focus(self):
        self.start({"tasks": [stored_task("t-taxes", "Sort the taxes", "paused")]})
        self.button("Continue later · 1 paused task ▾").click()
        self.find(".compose-paused-main").click()
        document = self.wait_stored(lambda d: d["activeTaskId"] == "t-taxes", "the parked task resumed")
        self.assertEqual(document["tasks"][0]["status"], "active")
        poll(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "form.compose"), what="the focus screen")

    def test_projects_typed_minutes_and_keys(self):
        self.start({"categories": [PROJECT]})
        self.title_field.send_keys("Repot the fern", Keys.ENTER)
        self.wait_heading("Context / Optional")
        self.button("Garden").click()
        self.assertIn("Continue to timing", self.text(".compose-main-button"))
        # Deleting the selected project selects None and removes it from the file.
        self.find("button[aria-label='Delete Garden']").click()
        poll(lambda: self.driver.find_elements(By.XPATH, "//button[@aria-pressed='true' and normalize-space()='None']"),
             what="None selected")
        self.wait_stored(lambda d: d["categories"] == [], "the project gone from the data file")
        self.assertIn("Skip to timing", self.text(".compose-main-button"))
        # A blank name creates nothing and closes the form.
        self.button("+ New").click()
        self.find("input[placeholder='Project name']").send_keys("   ", Keys.ENTER)
        poll(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "input[placeholder='Project name']"),
             what="the form to close")
        self.find(".compose-main-button").click()
        self.wait_heading("Timing / When?")

        # "Custom" on the shown ruler opens the typed entry; Enter there stays in it.
        self.bar_button("Custom").click()
        entry = self.find("input[aria-label='Exact minutes']")
        poll(lambda: self.session.execute("return document.activeElement.getAttribute('aria-label')") == "Exact minutes",
             what="the typed entry focused")
        entry.send_keys(Keys.CONTROL, "a")
        entry.send_keys("600", Keys.ENTER)
        poll(lambda: self.session.execute(RULER_STATE)["minutes"] == 600, what="600 typed minutes")
        state = self.session.execute(RULER_STATE)
        self.assertEqual((state["valueNow"], state["lastLabel"]), ("120", "2h+"))
        self.assertEqual(self.session.execute(
            "return [...document.querySelectorAll('.delay-ruler-digits [role=timer]')].map((t) => t.getAttribute('aria-label'))"),
            ["10"])
        self.wait_heading("Timing / When?")
        # Escape leaves it unchanged.
        self.find(".delay-ruler-digits").click()
        entry = self.find("input[aria-label='Exact minutes']")
        entry.send_keys(Keys.CONTROL, "a")
        entry.send_keys("7", Keys.ESCAPE)
        poll(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "input[aria-label='Exact minutes']"), what="the entry to close")
        self.assertEqual(self.session.execute(RULER_STATE)["minutes"], 600)

        self.bar_button("30m").click()
        slider = self.find("[role=slider]")
        slider.send_keys(Keys.SHIFT, Keys.ARROW_RIGHT)
        slider.send_keys(Keys.ARROW_LEFT)
        poll(lambda: self.session.execute(RULER_STATE)["minutes"] == 34, what="30 + 5 - 1 minutes")
        self.find(".compose-main-button").click()
        _, task = self.wait_stored_task()
        self.assertEqual((task["title"], task["categoryId"], task["initialDelayMinutes"]), ("Repot the fern", None, 34))
        self.assertNotIn("firstStep", task)

    def test_replaying_from_the_archive_opens_timing_with_the_draft(self):
        done = stored_task("t-done", "Water the plants", "completed", categoryId="p-garden", firstStep="Fill the can",
                           completedAt=1_700_001_000_000)
        self.start({"categories": [PROJECT], "tasks": [done]})
        self.driver.find_element(By.XPATH, "//button[starts-with(normalize-space(), 'Archive')]").click()
        self.find("button[aria-label='Run Water the plants again']").click()
        self.wait_heading("Timing / When?")
        self.assertEqual(self.text(".compose-summary"), "Garden" + "Water the plants" + "First step: Fill the can")
        self.button("Back").click()
        self.wait_heading("Context / Optional")
        self.assertEqual(self.find("#first-step").get_attribute("value"), "Fill the can")
        self.button("Back").click()
        self.assertEqual(self.find("#task-title").get_attribute("value"), "Water the plants")


if __name__ == "__main__":
    unittest.main()
