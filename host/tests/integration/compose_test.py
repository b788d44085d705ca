"""Composing a task in the real program: the three steps, the data file that
results, a surprise task counting down out of sight, and the delay ruler
dragged with pointer input and stepped with the wheel. Each test starts its
own desktop. Run one with
    ONDARO_APP=build/host/ondaro python3 compose_test.py ComposeOnDesktop.test_name
"""

import json
import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TestDesktop, poll  # noqa: E402
from webdriver import WebDriverSession  # noqa: E402

APP = os.environ.get("ONDARO_APP", os.path.join(os.getcwd(), "ondaro"))
SCREENSHOT_DIR = os.environ.get("ONDARO_SCREENSHOT_DIR")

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


class ComposeOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.session = WebDriverSession(self.desk, APP)
        self.addCleanup(self.session.close)
        self.driver = self.session.driver
        self.data_file = os.path.join(self.desk.appdata, "Ondaro", "ondaro-data.json")
        self.title_field = poll(lambda: self.driver.find_elements(By.ID, "task-title"), timeout=20,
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
        if not SCREENSHOT_DIR:
            return
        os.makedirs(SCREENSHOT_DIR, exist_ok=True)
        self.driver.save_screenshot(os.path.join(SCREENSHOT_DIR, name))

    def stored_tasks(self):
        try:
            with open(self.data_file, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_stored_task(self):
        document = poll(lambda: (d := self.stored_tasks()) and d.get("tasks") and d, what="a task in the data file")
        self.assertEqual(len(document["tasks"]), 1)
        return document, document["tasks"][0]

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

    # -- journeys ---------------------------------------------------------------
    def test_compose_with_a_project_a_first_step_and_30_minutes(self):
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
        self.to_timing("Half a thought")
        self.driver.find_element(By.XPATH, "//button[normalize-space()='Stats']").click()
        poll(lambda: not self.driver.find_elements(By.CSS_SELECTOR, "form.compose"), what="the stats screen")
        self.driver.find_element(By.XPATH, "//button[normalize-space()='Ondaro']").click()
        field = poll(lambda: self.driver.find_elements(By.ID, "task-title"), what="the compose flow again")[0]
        self.wait_heading("Prepare / One thing")
        self.assertEqual(field.get_attribute("value"), "")

    def test_the_ruler_follows_a_drag_and_steps_with_the_wheel(self):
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
                 what=f"{expected} minutes after {buttons}, now {self.session.execute(RULER_STATE)['minutes']}")
        self.assertEqual(self.session.execute("return document.scrollingElement.scrollTop"), 0)


if __name__ == "__main__":
    unittest.main()
