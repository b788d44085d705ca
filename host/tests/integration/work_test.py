"""From waiting to done in the real program: the countdown, the prompt, the
focus screen and the summary, driven through WebDriver on a private test
desktop, with the data file checked after each step. Each test starts from a
document written into its own APPDATA. Run one with
    ONDARO_APP=build-work/host/ondaro python3 work_test.py WorkOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import os
import sys
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import MIN, now_ms  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402
PROJECT = {"id": "p-writing", "name": "Writing", "color": "#7C9A82", "createdAt": 1_700_000_000_000}


def task_record(status, title="Write the intro", **over):
    return app_fixtures.counting_down(title, status, **over)


class WorkOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.session = None

    # -- helpers ------------------------------------------------------------
    def write_document(self, tasks, active_id, categories=()):
        app_fixtures.write_document(self.desk, app_fixtures.document_of(tasks, active_id, categories))

    def document(self):
        return app_fixtures.read_document(self.desk)

    def task(self, task_id="task-1"):
        return next(t for t in self.document()["tasks"] if t["id"] == task_id)

    def event_types(self, task_id="task-1"):
        return [e["type"] for e in self.task(task_id)["events"]]

    def wait_saved(self, check, what):
        return app_fixtures.wait_saved(self.desk, check, what)

    def start(self):
        self.session = app_fixtures.start_session(self, self.desk)
        self.driver = self.session.driver
        app_fixtures.wait_main_window(self.desk)
        return self.session

    def restart(self):
        self.session.close()
        poll(lambda: not self.desk.main_windows(only_visible=False), what="the app to end")
        return self.start()

    def find(self, css):
        return app_fixtures.find(self.driver, css)

    def gone(self, css):
        app_fixtures.gone(self.driver, css)

    def button(self, starts_with, inside=None):
        return app_fixtures.button(self.driver, starts_with, inside)

    def text(self, css):
        # The text itself: Selenium's visible text is empty while a screen fades in.
        return self.find(css).get_attribute("textContent")

    def heading(self):
        return app_fixtures.heading(self.session)

    def wait_heading(self, text):
        app_fixtures.wait_heading(self.session, text)

    def press(self, key):
        # Sent to the page itself, as the keyboard would; no field has the focus.
        self.session.execute("document.activeElement && document.activeElement.blur(); return true")
        ActionChains(self.driver).send_keys(key).perform()

    def shot(self, name):
        app_fixtures.web_screenshot(self.session, f"work-{name}.png", settle=0.8)  # fades and rolls settled

    # -- journeys -------------------------------------------------------------
    def test_from_an_early_start_to_the_next_task_from_a_parked_thought(self):
        self.write_document([task_record("countdown", categoryId=PROJECT["id"], firstStep="Open the draft")],
                            "task-1", [PROJECT])
        self.start()
        self.find(".countdown-screen")
        self.wait_heading("Prepare / Earlier")
        timer = self.find(".countdown-screen [role=timer]").get_attribute("aria-label")
        self.assertRegex(timer, r"^(20:00|19:5\d)$")
        self.assertIn("5-min alert scheduled", self.button("Start now").text)
        self.shot("countdown-shown")

        # Start at once from the countdown.
        self.button("Start now").click()
        self.find(".focus-screen")
        self.wait_heading("Focus / Now")
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "active", "the task to be active")
        started = doc["tasks"][0]["events"][-1]
        self.assertEqual(started["type"], "started")
        self.assertEqual(started["meta"], {"acceptedEarly": True, "directFromCountdown": True})
        self.assertEqual(self.text(".focus-context"), "First step: Open the draft")
        poll(lambda: self.find(".focus-clock").get_attribute("aria-label") >= "00:02", what="the clock to run")
        self.shot("focus-running")

        # Space pauses and resumes.
        self.press(Keys.SPACE)
        self.wait_heading("Focus / Paused")
        self.wait_saved(lambda d: d["tasks"][0]["status"] == "paused", "the pause")
        self.assertEqual(self.event_types()[-1], "paused")
        frozen = self.find(".focus-clock").get_attribute("aria-label")
        poll(lambda: self.find(".focus-clock").value_of_css_property("color") == "rgba(255, 255, 255, 0.45)",
             what="the clock to dim")
        self.shot("focus-paused")
        time.sleep(1.5)
        self.assertEqual(self.find(".focus-clock").get_attribute("aria-label"), frozen)
        self.press(Keys.SPACE)
        self.wait_heading("Focus / Now")
        self.wait_saved(lambda d: d["tasks"][0]["status"] == "active", "the resume")
        self.assertEqual(self.event_types()[-1], "resumed")

        # N parks a thought; the field takes the focus, Enter parks it.
        self.press("n")
        field = self.find("input[aria-label=Thought]")
        self.assertEqual(self.driver.switch_to.active_element, field)
        field.send_keys("Call the printer about paper" + Keys.ENTER)
        self.gone("input[aria-label=Thought]")
        self.wait_saved(lambda d: d["tasks"][0].get("brainDump") == ["Call the printer about paper"], "the thought")
        self.assertEqual(self.button("+ Park a thought").text.replace("\n", " "), "+ Park a thought · 1 saved")

        # A text longer than the field's 120 characters is cut.
        self.press("n")
        field = self.find("input[aria-label=Thought]")
        field.send_keys("x" * 130)
        self.assertEqual(len(field.get_attribute("value")), 120)
        field.send_keys(Keys.ESCAPE)
        self.gone("input[aria-label=Thought]")

        # Park the task with a leave-off note.
        self.button("Later").click()
        note = self.find("input[aria-label='Leave-off note']")
        note.send_keys("Finished section 2, next up styling")
        self.shot("focus-leave-off-form")
        self.button("Park", inside=self.find("form.leave-off-form")).click()
        self.gone(".focus-screen")
        doc = self.wait_saved(lambda d: d["activeTaskId"] is None, "the task to be parked")
        parked = doc["tasks"][0]
        self.assertEqual((parked["status"], parked["resumeNote"]), ("paused", "Finished section 2, next up styling"))
        self.assertEqual(parked["events"][-1]["type"], "paused")
        self.assertEqual(parked["events"][-1]["meta"], {"parked": True})
        self.assertGreater(parked["activeWorkMs"], 1000)

        # Found under "Continue later" with its note, and resumed from there.
        self.button("Continue later").click()
        row = poll(lambda: [li for li in self.driver.find_elements(By.TAG_NAME, "li")
                            if "Write the intro" in li.get_attribute("textContent")], what="the parked task's row")[0]
        self.assertIn("Finished section 2, next up styling", row.get_attribute("textContent"))
        self.shot("compose-continue-later")
        self.button("Resume", inside=row).click()
        self.find(".focus-screen")
        self.wait_saved(lambda d: d["activeTaskId"] == "task-1" and d["tasks"][0]["status"] == "active", "the resume")
        resumed = self.task()["events"][-1]
        self.assertEqual((resumed["type"], resumed.get("meta")), ("resumed", {"fromParked": True}))
        self.assertEqual(self.text(".focus-context"), "Left off: Finished section 2, next up styling")

        # Complete: the summary shows the time and the thought.
        self.button("Complete task").click()
        self.find(".summary-screen")
        self.wait_heading("Recover / Done")
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "completed", "the completion")
        done = doc["tasks"][0]
        self.assertEqual(done["events"][-1]["type"], "completed")
        self.assertEqual(self.text(".summary-total"), f"{done['activeWorkMs'] // 1000}s")
        self.assertEqual(self.text(".summary-thoughts-header"), "Parked thoughts (1)")
        self.assertEqual(self.text(".task-line"), "Writing·Write the intro")
        self.shot("summary")

        # "Next" starts the thought: the compose flow's timing step with it as the title.
        self.button("Next").click()
        self.gone(".summary-screen")
        self.wait_heading("Timing / When?")
        body = self.driver.find_element(By.TAG_NAME, "body").get_attribute("textContent")
        self.assertIn("Call the printer about paper", body)
        self.assertEqual(self.document()["activeTaskId"], None)
        # The summary is gone for good: to the archive and back shows the compose flow.
        self.find("button[data-tab=archive]").click()
        self.press(Keys.ESCAPE)
        self.find("button[data-tab=ondaro][data-selected]")
        self.find(".compose")
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, ".summary-screen"), [])

    def test_a_five_minute_try_from_a_stored_prompt_reaches_the_warm_up_card(self):
        t = now_ms()
        self.write_document([task_record("prompt", scheduledStartAt=t - 10_000, fiveMinWarningSent=True,
                                         postponeCount=1, activeWorkMs=25 * MIN, firstStep="Open the draft",
                                         resumeNote="Halfway through section 3",
                                         brainDump=[f"Thought number {i}" for i in range(1, 7)])], "task-1")
        self.start()
        self.find(".prompt-screen")
        self.wait_heading("Run / Now")
        self.assertEqual(self.text(".prompt-note"), "Left off: Halfway through section 3")
        self.assertEqual(self.text(".prompt-context"), "25m already logged")
        self.assertIn("Postponed 1×", self.button("Postpone +20m").text)
        self.shot("prompt")

        self.button("Try 5 min").click()
        self.find(".focus-screen")
        self.wait_heading("Focus / 5m Warm-up")
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "active", "the start")
        task = doc["tasks"][0]
        self.assertEqual(task["events"][-1]["type"], "started")
        self.assertEqual(task["events"][-1]["meta"], {"acceptedEarly": False, "tryFiveMin": True})
        self.assertEqual(task["tryFiveMinTargetMs"], 30 * MIN)
        self.assertEqual(self.text(".focus-caption"), "Just 5 minutes — no pressure")
        self.shot("focus-warm-up-pending")

        # Five minutes pass while the program is closed: the running stretch is
        # moved back, as if it had started five minutes ago.
        self.session.close()
        poll(lambda: not self.desk.main_windows(only_visible=False), what="the app to end")
        doc = self.document()
        doc["tasks"][0]["lastResumedAt"] -= 5 * MIN
        app_fixtures.write_document(self.desk, doc)
        self.start()
        card = self.find(".warm-up-card")
        self.assertIn("5 min done — you're in!", card.get_attribute("textContent"))
        self.wait_heading("Focus / Now")
        self.wait_saved(lambda d: d["tasks"][0].get("tryFiveMinReached") is True, "the try to be marked reached")
        self.shot("focus-warm-up-card")

        # The momentum flash lasts 2.5 s: every caption shown is recorded, so a
        # busy machine cannot make the test miss it.
        self.session.execute("""
          const caption = document.querySelector('.focus-caption');
          window.__captions = [caption.textContent];
          new MutationObserver(() => window.__captions.push(caption.textContent))
            .observe(caption, {childList: true, characterData: true, subtree: true});
          return true;""")
        self.button("Keep going", inside=card).click()
        self.gone(".warm-up-card")
        # Keep going is saved with the try's end: wait for the whole change, not its first save.
        doc = self.wait_saved(lambda d: d["tasks"][0]["keepGoingCount"] == 1
                              and d["tasks"][0]["tryFiveMinTargetMs"] is None
                              and d["tasks"][0]["events"][-1]["type"] == "keep_going", "the keep going")
        task = doc["tasks"][0]
        self.assertEqual((task["status"], task["tryFiveMinTargetMs"], task["tryFiveMinReached"]), ("active", None, False))
        self.assertIn("Logged 1×", self.button("Keep going").text)
        poll(lambda: self.text(".focus-caption") == 'Tap "Keep going" whenever you push forward',
             what="the momentum flash to end")
        self.assertIn("Momentum logged — nice push.", self.session.execute("return window.__captions"))

        # A seventh thought, then the summary: the list scrolls inside its 96 px.
        self.press("n")
        self.find("input[aria-label=Thought]").send_keys("Thought number 7" + Keys.ENTER)
        self.wait_saved(lambda d: len(d["tasks"][0]["brainDump"]) == 7, "the seventh thought")
        self.button("Complete task").click()
        self.find(".summary-screen")
        self.assertEqual(self.text(".summary-thoughts-header"), "Parked thoughts (7)")
        height, scroll = self.session.execute(
            "const l = document.querySelector('.summary-thought-list'); return [l.clientHeight, l.scrollHeight]")
        self.assertEqual(height, 96)
        self.assertGreater(scroll, 96)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, ".summary-thought .summary-next")), 7)
        self.assertEqual(self.text(".summary-counts"), "1Postpones1Keep going")
        self.shot("summary-seven-thoughts")
        last = self.driver.find_elements(By.CSS_SELECTOR, ".summary-next")[-1]
        self.session.execute("arguments[0].scrollIntoView({block: 'nearest'}); return true", last)
        last.click()
        self.wait_heading("Timing / When?")
        self.assertIn("Thought number 7", self.text(".compose"))

    def test_postpone_from_the_prompt_then_cancel_from_the_countdown(self):
        t = now_ms()
        self.write_document([task_record("prompt", scheduledStartAt=t - 30_000, fiveMinWarningSent=True)], "task-1")
        self.start()
        self.find(".prompt-screen")
        self.assertIn("Press P", self.button("Postpone +20m").text)

        self.press("p")
        self.find(".countdown-screen")
        self.wait_heading("Prepare / Earlier")
        doc = self.wait_saved(lambda d: d["tasks"][0]["status"] == "countdown", "the postponement")
        task = doc["tasks"][0]
        self.assertEqual((task["postponeCount"], task["events"][-1]["type"]), (1, "postponed"))
        self.assertEqual(task["scheduledStartAt"] - task["countdownStartedAt"], 20 * MIN)
        self.assertIn("Jump straight into focus · Postponed 1×", self.button("Start now").text)
        # The rail starts at the postponement and fills from there.
        labels = self.session.execute(
            "const f = new Intl.DateTimeFormat(undefined, {hour: 'numeric', minute: '2-digit'});"
            "return [f.format(arguments[0]), f.format(arguments[1])]", task["countdownStartedAt"], task["scheduledStartAt"])
        self.assertEqual([self.text(".progress-rail-start"), self.text(".progress-rail-end")], labels)
        self.assertRegex(self.find(".progress-rail-fill").get_attribute("style"), r"scaleY\(0(\.0\d+)?\)")
        self.shot("countdown-postponed")

        # P means nothing on the countdown.
        self.press("p")
        time.sleep(1)
        self.assertEqual(self.task()["postponeCount"], 1)
        self.find(".countdown-screen")

        self.button("Cancel task").click()
        self.wait_heading("Prepare / One thing")
        doc = self.wait_saved(lambda d: d["activeTaskId"] is None, "the cancellation")
        self.assertEqual((doc["tasks"][0]["status"], doc["tasks"][0]["events"][-1]["type"]), ("cancelled", "cancelled"))

    def test_hidden_and_almost_countdowns_and_a_hidden_focus_clock(self):
        t = now_ms()
        self.write_document([task_record("countdown", scheduledStartAt=t + 4 * MIN + 30_000, countdownStartedAt=t - 15 * MIN,
                                         postponeCount=1)], "task-1")
        self.start()
        self.find(".countdown-screen")
        self.wait_heading("Almost / Time")
        self.assertIn("5-min alert sent", self.button("Start now").text)
        self.shot("countdown-almost")
        # Unseen, the veil's glint waits (a CSS animation held where the page
        # is composited; where it is painted on the CPU, steps by script that
        # have not begun); the rail eases once per pixel it moves (about 0.6 px
        # a second over this 19.5-minute countdown: one step).
        glint = ("return [document.getAnimations().find((a) => a.animationName === 'horizonWave')?.playState ?? 'none',"
                 " document.querySelector('.veil-glint').style.transform]")
        stepped = not app_fixtures.paints_through_a_gpu()
        self.assertEqual(self.session.execute(glint), ["none", ""] if stepped else ["paused", ""])
        self.assertEqual(self.find(".progress-rail-fill").value_of_css_property("transition-timing-function"),
                         "steps(1, jump-start)")

        self.press("h")
        self.wait_heading("Almost / Time")
        rail = self.find(".progress-rail")
        poll(lambda: rail.value_of_css_property("opacity") == "0", what="the rail to fade out")
        self.assertEqual(rail.get_attribute("aria-hidden"), "true")
        self.assertTrue(self.find(".hidden-timer-veil").is_displayed())
        if stepped:
            first = self.session.execute(glint)
            self.assertEqual(first[0], "none")
            poll(lambda: self.session.execute(glint)[1] not in ("", first[1]), what="the glint to sweep by steps")
        else:
            self.assertEqual(self.session.execute(glint)[0], "running")
        self.shot("countdown-hidden")

        # The hidden preference carries over to the focus clock.
        self.button("Start now").click()
        self.wait_heading("Focus / Quietly")
        self.assertEqual(self.text(".veil-word"), "In flow")
        self.button("Keep going").click()
        self.assertEqual(self.text(".focus-momentum-below"), "Momentum logged — nice push.")
        self.shot("focus-hidden")
        self.press(Keys.SPACE)
        self.wait_heading("Focus / Paused")
        self.assertEqual(self.text(".veil-word"), "Paused")
        self.shot("focus-hidden-paused")
        self.wait_saved(lambda d: d["tasks"][0]["status"] == "paused", "the pause")
        self.assertEqual(self.event_types()[-3:], ["started", "keep_going", "paused"])

    def test_the_pause_check_in_offers_a_break_and_a_new_time(self):
        self.write_document([task_record("paused", activeWorkMs=12 * MIN + 5000, scheduledStartAt=now_ms() - 20 * MIN,
                                         acceptedAt=now_ms() - 20 * MIN)], "task-1")
        self.start()
        # The check-in's wait is minutes long; the page's timers run it within
        # a second here, everything else about it stays as it is.
        self.session.execute("""
          const real = window.setTimeout;
          window.setTimeout = (fn, ms, ...rest) => real(fn, ms >= 60000 ? 800 : ms, ...rest);
          return true;""")
        self.find(".focus-screen")
        self.wait_heading("Focus / Paused")
        # Re-arm the check-in under the quick timers: resume and pause again.
        self.press(Keys.SPACE)
        self.wait_heading("Focus / Now")
        self.press(Keys.SPACE)
        self.wait_heading("Focus / Paused")
        card = self.find(".check-in-card")
        self.assertIn("Still taking a breather?", card.get_attribute("textContent"))
        poll(lambda: any(summary == "Still taking a breather?" for summary, _ in self.desk.notifications()),
             what="the check-in notification")
        self.shot("focus-check-in")

        # A form hides the card; closing it brings the card back.
        self.press("n")
        self.gone(".check-in-card")
        self.find("input[aria-label=Thought]").send_keys(Keys.ESCAPE)
        card = self.find(".check-in-card")

        self.button("+5m break", inside=card).click()
        self.gone(".check-in-card")
        card = self.find(".check-in-card")  # armed again, due again
        self.button("Reschedule", inside=card).click()
        self.gone(".focus-screen")
        self.wait_heading("Resume / Later")
        doc = self.wait_saved(lambda d: d["activeTaskId"] is None, "the task to be parked")
        self.assertEqual(doc["tasks"][0]["status"], "paused")
        self.assertEqual(doc["tasks"][0]["events"][-1]["meta"], {"parked": True})


if __name__ == "__main__":
    unittest.main()
