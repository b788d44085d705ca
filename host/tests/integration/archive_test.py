"""The record of finished work in the real program: the archive (filter,
rename in place, delete and undo, run again, clear all) and the stats, driven
through WebDriver on a private test desktop with the data file checked after
each step. Each test starts from a document written into its own APPDATA. Run
one with
    ONDARO_APP=build-archive/host/ondaro python3 archive_test.py ArchiveOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import datetime
import math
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
WRITING = {"id": "p-writing", "name": "Writing", "color": "#7C9A82", "createdAt": 1_700_000_000_000}
GARDEN = {"id": "p-garden", "name": "Garden", "color": "#E0A458", "createdAt": 1_700_000_100_000}


def local_ms(days_ago, hour):
    """A local wall-clock time `days_ago` calendar days back, in ms."""
    day = datetime.date.today() - datetime.timedelta(days=days_ago)
    return int(datetime.datetime(day.year, day.month, day.day, hour).timestamp() * 1000)


def short_duration(ms):
    minutes = max(0, ms) // MIN
    if minutes < 1:
        seconds = max(0, ms) // 1000
        return f"{seconds}s" if seconds > 0 else "0s"
    hours, rest = divmod(minutes, 60)
    if hours == 0:
        return f"{rest}m"
    return f"{hours}h" if rest == 0 else f"{hours}h {rest}m"


def time_window(instant_ms):
    hour = datetime.datetime.fromtimestamp(instant_ms / 1000).hour
    if 5 <= hour <= 11:
        return "Morning"
    if 12 <= hour <= 16:
        return "Afternoon"
    if 17 <= hour <= 21:
        return "Evening"
    return "Late night"


def task_record(task_id, title, status, **over):
    """A task whose 15-minute countdown ended when it was accepted (an hour ago
    when not given)."""
    start = over.get("acceptedAt") or now_ms() - 60 * MIN
    return app_fixtures.task_record(task_id, title, status, created_at=start - 15 * MIN, delay_minutes=15,
                                    **{"fiveMinWarningSent": True, **over})


class ArchiveOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.session = None

    # -- helpers ------------------------------------------------------------
    def write_document(self, tasks, active_id, categories=()):
        app_fixtures.write_document(self.desk, app_fixtures.document_of(tasks, active_id, categories))

    def document(self):
        return app_fixtures.read_document(self.desk)

    def wait_saved(self, check, what):
        return app_fixtures.wait_saved(self.desk, check, what)

    def start(self):
        self.session = app_fixtures.start_session(self, self.desk)
        self.driver = self.session.driver
        app_fixtures.wait_main_window(self.desk)
        return self.session

    def find(self, css):
        return app_fixtures.find(self.driver, css)

    def gone(self, css):
        app_fixtures.gone(self.driver, css)

    def button(self, starts_with, inside=None):
        return app_fixtures.button(self.driver, starts_with, inside, text_from_document=True)

    def labelled(self, label):
        return self.find(f'button[aria-label="{label}"]')

    def heading(self):
        return app_fixtures.heading(self.session)

    def wait_heading(self, text):
        app_fixtures.wait_heading(self.session, text)

    def rows(self):
        """Each drawn archive row as (title, meta line)."""
        return self.session.execute(
            "return [...document.querySelectorAll('.archive-row')].map((r) => ["
            " r.querySelector('.archive-row-title')?.textContent ?? null,"
            " r.querySelector('.archive-row-meta')?.textContent ?? null])")

    def wait_rows(self, titles):
        poll(lambda: [t for t, _ in self.rows()] == titles, 
             what=lambda: f"the rows {titles}, now {self.rows()}")

    def total(self):
        # textContent: WebDriver's visible text is empty while the screen still fades in.
        return self.find(".archive-total").get_attribute("textContent")

    def stats(self):
        return self.session.execute(
            "return Object.fromEntries([...document.querySelectorAll('.stats-figure')].map((f) =>"
            " [f.querySelector('.stats-figure-label').textContent, f.firstElementChild.textContent]))")

    def project_rows(self):
        return self.session.execute(
            "return [...document.querySelectorAll('.stats-project')].map((r) => ["
            " r.querySelector('.stats-project-title').textContent,"
            " r.querySelector('.stats-project-figures').textContent,"
            " r.querySelector('.stats-bar').style.width])")

    def shot(self, name):
        # Painted what the document now holds, and the fades settled.
        self.assertTrue(app_fixtures.web_screenshot(self.session, f"{name}.png", settle=0.8, painted=True))

    def stored_ids(self):
        return [t["id"] for t in self.document()["tasks"]]

    # -- journeys -------------------------------------------------------------
    def test_finished_work_is_filtered_renamed_deleted_restored_counted_and_run_again(self):
        t = now_ms()
        earlier = task_record(
            "task-hedge", "Trim the hedge", "completed", categoryId=GARDEN["id"], firstStep="Find the shears",
            acceptedAt=local_ms(2, 9), activeWorkMs=40 * MIN, keepGoingCount=2, completedAt=local_ms(2, 12))
        running = task_record(
            "task-intro", "Draft the intro", "active", categoryId=WRITING["id"], postponeCount=1,
            keepGoingCount=1, acceptedAt=t - 25 * MIN, lastResumedAt=t - 25 * MIN)
        self.write_document([earlier, running], "task-intro", [WRITING, GARDEN])
        self.start()

        # Complete the running task: two completed tasks in two projects.
        self.find(".focus-screen")
        self.button("Complete task").click()
        self.find(".summary-screen")
        doc = self.wait_saved(lambda d: d["tasks"][1]["status"] == "completed", "the completion")
        intro_ms = doc["tasks"][1]["activeWorkMs"]
        self.assertGreaterEqual(intro_ms, 25 * MIN)
        # Leave the summary, so the home tab shows the compose flow again.
        self.find(".summary-plan-next").click()
        self.gone(".summary-screen")
        hedge_day = self.session.execute(
            "return new Intl.DateTimeFormat(undefined, {month: 'short', day: 'numeric'}).format(arguments[0])",
            earlier["completedAt"])

        # The archive lists both, newest first, with the visible total.
        archive_tab = self.find("button[data-tab=archive]")
        self.assertEqual(archive_tab.text, "Archive (2)")
        archive_tab.click()
        self.wait_heading("Archive / Completed")
        self.wait_rows(["Draft the intro", "Trim the hedge"])
        self.assertEqual(self.rows(), [
            ["Draft the intro", f"Writing·Today·{short_duration(intro_ms)}"],
            ["Trim the hedge", f"Garden·{hedge_day}·40m"],
        ])
        self.assertEqual(self.total(), f"Total {short_duration(intro_ms + 40 * MIN)}")
        chips = [c.get_attribute("textContent") for c in self.driver.find_elements(By.CSS_SELECTOR, ".archive-filters button")]
        self.assertEqual(chips, ["All", "Writing", "Garden"])
        self.shot("archive")

        # Filter by project, then back to all; a filter stores nothing.
        before = self.document()
        self.button("Garden", inside=self.find(".archive-filters")).click()
        self.wait_rows(["Trim the hedge"])
        self.assertEqual(self.total(), "Total 40m")
        self.button("All", inside=self.find(".archive-filters")).click()
        self.wait_rows(["Draft the intro", "Trim the hedge"])
        self.assertEqual(self.document(), before)

        # Rename in place: double-click the title, type, Enter.
        title = self.button("Draft the intro", inside=self.find(".archive-list"))
        ActionChains(self.driver).double_click(title).perform()
        field = self.find(".archive-editor-input")
        self.assertEqual(self.driver.switch_to.active_element, field)
        self.assertEqual(field.get_attribute("value"), "Draft the intro")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("Draft the introduction")
        self.shot("archive-editor")
        field.send_keys(Keys.ENTER)
        self.gone(".archive-editor-input")
        self.wait_rows(["Draft the introduction", "Trim the hedge"])
        doc = self.wait_saved(lambda d: d["tasks"][1]["title"] == "Draft the introduction", "the new title")
        self.assertEqual(doc["tasks"][1]["categoryId"], WRITING["id"])
        self.assertEqual(doc["tasks"][0], earlier)

        # Delete with undo: the row and the stored task go, then come back in place.
        self.labelled("Delete Trim the hedge").click()
        self.wait_rows(["Draft the introduction"])
        self.wait_saved(lambda d: [x["id"] for x in d["tasks"]] == ["task-intro"], "the deletion")
        self.assertEqual(self.find(".archive-undo-text").get_attribute("textContent"), "Task deleted")
        self.button("Undo").click()
        self.wait_rows(["Draft the introduction", "Trim the hedge"])
        doc = self.wait_saved(lambda d: [x["id"] for x in d["tasks"]] == ["task-intro", "task-hedge"], "the restore")
        self.assertEqual(doc["tasks"][1], earlier)
        self.button("← Back to Ondaro")

        # The stats add up what is stored.
        self.find("button[data-tab=stats]").click()
        self.wait_heading("Stats / Overview")
        self.assertEqual(self.stats(), {
            "Today": short_duration(intro_ms),
            "7 days": short_duration(intro_ms + 40 * MIN),
            "All time": short_duration(intro_ms + 40 * MIN),
            "1st-try start": "50%",
            "Keep going": "3",
            # After the undo the hedge task stands last in the document, so the tie
            # between its morning start and the intro's start goes to the intro's window.
            "Best window": time_window(running["acceptedAt"]),
        })
        # Entries in the order they were met (document order), sorted by time, equal times keeping it.
        entries = sorted([("Writing", intro_ms), ("Garden", 40 * MIN)], key=lambda e: -e[1])
        largest = entries[0][1]
        self.assertEqual(self.project_rows(), [
            [name, f"{short_duration(ms)} · 1", f"{max(5, math.floor(ms / largest * 100 + 0.5))}%"] for name, ms in entries])
        self.shot("stats")

        # Run again: compose opens at its timing step with title, project and first step; nothing is stored.
        stored = self.document()
        self.find("button[data-tab=archive]").click()
        self.labelled("Run Trim the hedge again").click()
        self.wait_heading("Timing / When?")
        self.find("button[data-tab=ondaro][data-selected]")
        summary = self.session.execute(
            "return [...document.querySelector('.compose-summary').children].map((c) => c.textContent)")
        self.assertEqual(summary, ["Garden", "Trim the hedge", "First step: Find the shears"])
        time.sleep(0.5)
        self.assertEqual(self.document(), stored)

    def test_clear_all_arms_then_removes_every_completed_task_whatever_the_filter(self):
        t = now_ms()
        tasks = [
            task_record("task-a", "Water the plants", "completed", categoryId=GARDEN["id"], activeWorkMs=5 * MIN,
                        acceptedAt=t - 90 * MIN, completedAt=t - 80 * MIN),
            task_record("task-b", "Outline the talk", "completed", categoryId=WRITING["id"], activeWorkMs=30 * MIN,
                        acceptedAt=t - 70 * MIN, completedAt=t - 40 * MIN),
            task_record("task-c", "Given up", "cancelled"),
        ]
        self.write_document(tasks, None, [WRITING, GARDEN])
        self.start()
        self.find("button[data-tab=archive]").click()
        self.wait_rows(["Outline the talk", "Water the plants"])
        self.button("Writing", inside=self.find(".archive-filters")).click()
        self.wait_rows(["Outline the talk"])

        # One click arms for 3.5 s and removes nothing. The same button is used
        # throughout, so the second click lands well within the armed time.
        clear = self.button("Clear all")
        clear.click()
        armed_at = time.monotonic()
        self.assertEqual(clear.get_attribute("textContent"), "Click again to clear all")
        poll(lambda: clear.get_attribute("textContent") == "Clear all", what="the arming to end")
        self.assertGreaterEqual(time.monotonic() - armed_at, 3.0, "armed for its 3.5 s")
        self.assertEqual(self.stored_ids(), ["task-a", "task-b", "task-c"])

        # Two clicks clear the hidden task too; the cancelled one stays.
        clear.click()
        self.assertEqual(clear.get_attribute("textContent"), "Click again to clear all")
        clear.click()
        self.assertEqual(self.find(".archive-empty").get_attribute("textContent"), "No completed tasks yet")
        self.wait_saved(lambda d: [x["id"] for x in d["tasks"]] == ["task-c"], "the clearing")
        self.assertEqual(self.find("button[data-tab=archive]").text, "Archive")

        # The stats then show only their empty text; Escape goes home.
        self.find("button[data-tab=stats]").click()
        self.wait_heading("Stats / Overview")
        self.assertEqual(self.find(".stats-empty").get_attribute("textContent"), "Complete a task to see your stats")
        self.session.execute("document.activeElement && document.activeElement.blur(); return true")
        ActionChains(self.driver).send_keys(Keys.ESCAPE).perform()
        self.find("button[data-tab=ondaro][data-selected]")

    def test_a_long_archive_draws_only_what_is_in_sight_and_scrolls_to_its_end(self):
        t = now_ms()
        count = 5000
        tasks = [task_record(f"task-{i}", f"Task {i}", "completed", categoryId=GARDEN["id"] if i % 2 else None,
                             activeWorkMs=(i % 50) * MIN, acceptedAt=t - (i + 2) * 60 * MIN,
                             completedAt=t - (i + 1) * 60 * MIN)
                 for i in range(count)]
        self.write_document(tasks, None, [WRITING, GARDEN])
        self.start()
        self.find("button[data-tab=archive]").click()
        self.wait_heading("Archive / Completed")
        poll(lambda: self.rows() and self.rows()[0][0] == "Task 0", what="the first row")
        drawn = self.session.execute("return document.querySelectorAll('.archive-list-item').length")
        self.assertLess(drawn, 30)
        self.assertEqual(self.total(), f"Total {short_duration(sum(x['activeWorkMs'] for x in tasks))}")

        # Scrolled to the end, the last task is drawn and the rows drawn stay few.
        self.session.execute("const l = document.querySelector('.archive-list'); l.scrollTop = l.scrollHeight; return true")
        poll(lambda: self.rows() and self.rows()[-1][0] == f"Task {count - 1}", what="the last row")
        self.assertLess(len(self.rows()), 30)
        self.shot("archive-long-end")

        # A filter starts again at the top of the shorter list.
        self.button("Garden", inside=self.find(".archive-filters")).click()
        poll(lambda: self.rows() and self.rows()[0][0] == "Task 1", what="the filtered list's top")
        self.assertEqual(self.session.execute("return document.querySelector('.archive-list').scrollTop"), 0)

        # The stats sum every one of them.
        self.find("button[data-tab=stats]").click()
        self.wait_heading("Stats / Overview")
        self.assertEqual(self.stats()["All time"], short_duration(sum(x["activeWorkMs"] for x in tasks)))


if __name__ == "__main__":
    unittest.main()
