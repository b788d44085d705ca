"""The user's data out and back in, through the real program: "ondaro
--export" and "--export-csv" without a display, reading the saved file (and
its backup when the main file is damaged); Settings → Your data exporting
through the desktop's file dialog, and importing the export into an empty
profile and into one holding some of the same tasks (counts as announced, no
duplicates, the current task kept, the old file copied aside); unusable
files refused with the reason. Run one with
    ONDARO_APP=build/host/ondaro python3 data_transfer_test.py DataTransfer.test_name
"""

import csv
import glob
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP, MIN, now_ms  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402

HEADER = ["Title", "Project", "First step", "Created", "Started", "Completed", "Focus minutes", "Postpones",
          "Keep-goings"]
PROJECT = {"id": "p-home", "name": "Home, garden", "color": "#D4A56A", "createdAt": 1_700_000_000_000}


def done(task_id, title, minutes_ago, **over):
    t = now_ms() - minutes_ago * MIN
    created = t - 60 * MIN
    return app_fixtures.task_record(
        task_id, title, "completed", created_at=created, delay_minutes=15, acceptedAt=created + 15 * MIN,
        completedAt=t, activeWorkMs=25 * MIN + 30_000, postponeCount=1, keepGoingCount=2,
        events=[{"type": "created", "timestamp": created, "meta": {"delayMinutes": 15}},
                {"type": "started", "timestamp": created + 15 * MIN, "meta": {"acceptedEarly": False, "tryFiveMin": False}},
                {"type": "completed", "timestamp": t, "meta": {"activeWorkMs": 25 * MIN + 30_000, "postponeCount": 1,
                                                               "keepGoingCount": 2}}], **over)


def exported_document():
    """Three completed tasks (one a formula, one in a project with a comma), a
    project and a task counting down that is current."""
    return app_fixtures.document_of(
        [done("c1", "Read chapter 3", 300), done("c2", "Fix the bike", 200, categoryId="p-home", firstStep="Find the pump"),
         done("c3", '=HYPERLINK("http://example.com","click")', 100),
         app_fixtures.task_record("now", "Write the intro", "countdown", created_at=now_ms() - MIN, delay_minutes=30)],
        "now", [PROJECT])


class DataTransfer(unittest.TestCase):
    # -- helpers ------------------------------------------------------------
    def run_without_display(self, appdata, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env["APPDATA"] = appdata
        return subprocess.run([APP, *args], env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=WAIT_SECONDS)

    def use_profile(self, name, document=None):
        """The desktop's data folder becomes a fresh one; the app started next uses it."""
        self.desk.appdata = os.path.join(self.desk.root, name)
        self.desk.env["APPDATA"] = self.desk.appdata
        os.makedirs(self.desk.appdata)
        if document is not None:
            app_fixtures.write_document(self.desk, document)

    def open_settings(self):
        self.session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_frame(self.session)
        self.session.driver.find_element(By.CSS_SELECTOR, ".title-tab[data-tab=settings]").click()
        return app_fixtures.find(self.session.driver, "[aria-label='Your data']")

    def close_app(self):
        app_fixtures.quit_from_tray(self.desk, self.session)

    def card_text(self):
        return app_fixtures.find(self.session.driver, "[aria-label='Your data']").get_attribute("textContent")

    def wait_message(self, part):
        def text():
            found = self.session.driver.find_elements(By.CSS_SELECTOR, ".settings-data-message")
            return found[0].get_attribute("textContent") if found else ""
        return poll(lambda: part in text() and text(), what=lambda: f"the message {part!r}, now {text()!r}")

    def choose_in_dialog(self, title, path):
        """The desktop's file dialog titled `title`: the file typed in as a person would, then Enter."""
        dialog = poll(lambda: self.desk.search_windows("--onlyvisible", "--name", f"^{title}$"),
                      what=f"the file dialog {title!r}")[0]
        self.desk.run(["xdotool", "windowactivate", "--sync", dialog])
        poll(lambda: self.desk.active_window() == dialog, what="the dialog to take the focus")
        if title.startswith("Import"):
            self.desk.key("ctrl+l")  # the location field of the open dialog
        else:
            self.desk.key("ctrl+a")  # the suggested name, replaced
        self.desk.run(["xdotool", "type", "--delay", "15", path])
        open_now = lambda: self.desk.search_windows("--onlyvisible", "--name", f"^{title}$")

        def closed_after_enter():
            # An Enter that comes before GTK's open dialog has caught up
            # with the typed path is lost now and then (seen with recent
            # files listed): pressed again while the dialog stays.
            if not open_now():
                return True
            self.desk.key("Return")
            return False
        try:
            poll(closed_after_enter, interval=1.0, what="the dialog to take the file and close")
        except AssertionError:
            # What the dialog showed instead, for whoever looks into it.
            app_fixtures.desktop_screenshot(self.desk, "dialog-still-open.png")
            raise

    def click(self, label):
        app_fixtures.button(self.session.driver, label).click()

    def import_file(self, path):
        self.click("Import\u2026")
        self.choose_in_dialog("Import Ondaro data", path)

    def confirm_import(self):
        group = app_fixtures.find(self.session.driver, "[aria-label='Import summary']")
        app_fixtures.button(self.session.driver, "Import", inside=group).click()

    def summary(self):
        return app_fixtures.find(self.session.driver, "[aria-label='Import summary']").get_attribute("textContent")

    # -- without a window ------------------------------------------------------
    def test_export_from_the_command_line_reads_the_saved_file_without_a_display(self):
        appdata = tempfile.mkdtemp(prefix="ondaro-export-")
        self.addCleanup(shutil.rmtree, appdata)
        folder = os.path.join(appdata, "Ondaro")
        os.makedirs(folder)
        document = exported_document()
        with open(os.path.join(folder, "ondaro-data.json"), "w", encoding="utf-8") as f:
            json.dump(document, f)
        out = os.path.join(appdata, "out.json")
        result = self.run_without_display(appdata, "--export", out)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))
        self.assertEqual(app_fixtures.read_json(out), document)

        out_csv = os.path.join(appdata, "done.csv")
        self.assertEqual(self.run_without_display(appdata, "--export-csv", out_csv).returncode, 0)
        with open(out_csv, "rb") as f:
            raw = f.read()
        self.assertFalse(raw.startswith(b"\xef\xbb\xbf"))
        self.assertTrue(raw.endswith(b"\r\n"))
        rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
        self.assertEqual(rows[0], HEADER)
        self.assertEqual([r[0] for r in rows[1:]],
                         ["Read chapter 3", "Fix the bike", "'=HYPERLINK(\"http://example.com\",\"click\")"])
        self.assertEqual(rows[2][1:3], ["Home, garden", "Find the pump"])
        self.assertEqual(rows[1][6:], ["25.5", "1", "2"])

        # A main file left damaged: the backup, the last whole version, is read.
        shutil.copy(os.path.join(folder, "ondaro-data.json"), os.path.join(folder, "ondaro-data.backup.json"))
        with open(os.path.join(folder, "ondaro-data.json"), "w") as f:
            f.write('{"version": 1, "tasks": [{"id": "half')
        self.assertEqual(self.run_without_display(appdata, "--export", out).returncode, 0)
        self.assertEqual(app_fixtures.read_json(out), document)

        # A place that cannot be written: the reason, status 1, nothing left behind.
        result = self.run_without_display(appdata, "--export", os.path.join(appdata, "missing", "out.json"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot write", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(appdata, "missing")))

    # -- through the window ------------------------------------------------------
    def test_export_and_import_round_trip_through_settings(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        exports = os.path.join(self.desk.root, "exports")
        os.makedirs(exports)
        self.use_profile("first", exported_document())
        card = self.open_settings()
        self.session.execute("arguments[0].scrollIntoView({block: 'end'})", card)
        app_fixtures.web_screenshot(self.session, "settings-your-data.png", painted=True)

        self.click("Export\u2026")
        self.choose_in_dialog("Export your Ondaro data", os.path.join(exports, "all.json"))
        self.wait_message("Saved a copy of all your data as all.json.")
        self.assertEqual(app_fixtures.read_json(os.path.join(exports, "all.json")), app_fixtures.read_document(self.desk))
        self.click("Export completed as CSV\u2026")
        self.choose_in_dialog("Export completed tasks as CSV", os.path.join(exports, "done.csv"))
        self.wait_message("Saved your completed tasks as done.csv.")
        with open(os.path.join(exports, "done.csv"), encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual((rows[0], len(rows)), (HEADER, 4))
        self.assertTrue(rows[3][0].startswith("'="))
        self.close_app()

        # Into an empty profile: everything is new, the file's current task current here.
        self.use_profile("empty")
        self.open_settings()
        self.import_file(os.path.join(exports, "all.json"))
        self.assertIn("4 tasks and 1 project are new.", self.summary())
        self.confirm_import()
        self.wait_message("Imported 4 tasks and 1 project.")
        stored = app_fixtures.wait_saved(self.desk, lambda d: len(d["tasks"]) == 4, "the imported tasks")
        self.assertEqual(stored["activeTaskId"], "now")
        self.assertEqual(stored["categories"], [PROJECT])
        self.close_app()

        # Into a profile holding some of them and a task of its own under way.
        own = app_fixtures.task_record("mine", "Answer the letter", "active", created_at=now_ms() - 20 * MIN,
                                       delay_minutes=5, acceptedAt=now_ms() - 15 * MIN,
                                       lastResumedAt=now_ms() - 15 * MIN)
        before = app_fixtures.document_of([own, done("c1", "Read chapter 3", 300),
                                           done("c2", "Fix the bike", 200, categoryId="p-home")], "mine", [PROJECT])
        self.use_profile("some", before)
        self.open_settings()
        kept_text = open(app_fixtures.data_file(self.desk), encoding="utf-8").read()
        self.import_file(os.path.join(exports, "all.json"))
        self.assertIn("2 tasks are new; 3 are already here.", self.summary())
        app_fixtures.web_screenshot(self.session, "settings-import-summary.png", painted=True)
        self.confirm_import()
        self.wait_message("Imported 2 tasks.")
        stored = app_fixtures.wait_saved(self.desk, lambda d: len(d["tasks"]) == 5, "the merged tasks")
        ids = [t["id"] for t in stored["tasks"]]
        self.assertEqual(sorted(ids), sorted(set(ids)), "no task twice")
        self.assertEqual(stored["activeTaskId"], "mine")
        self.assertEqual(next(t for t in stored["tasks"] if t["id"] == "mine")["status"], "active")
        self.assertEqual(next(t for t in stored["tasks"] if t["id"] == "now")["status"], "paused")
        copies = glob.glob(os.path.join(os.path.dirname(app_fixtures.data_file(self.desk)),
                                        "ondaro-data.before-import-*.json"))
        self.assertEqual(len(copies), 1)
        self.assertEqual(open(copies[0], encoding="utf-8").read(), kept_text)
        self.assertIn(os.path.basename(copies[0]), self.card_text())
        app_fixtures.web_screenshot(self.session, "settings-imported.png", painted=True)

        # Files that are no data file of this version: refused, with the reason, and nothing changes.
        newer = os.path.join(exports, "newer.json")
        with open(newer, "w") as f:
            json.dump({"version": 2, "tasks": []}, f)
        for path, reason in ((os.path.join(exports, "done.csv"), "This file is not JSON"),
                             (newer, "made by a newer version of Ondaro")):
            with self.subTest(path=os.path.basename(path)):
                text = open(app_fixtures.data_file(self.desk), encoding="utf-8").read()
                self.import_file(path)
                message = self.wait_message(reason)
                self.assertIn("Nothing changed.", message)
                self.assertEqual(self.session.driver.find_elements(By.CSS_SELECTOR, "[aria-label='Import summary']"), [])
                self.assertEqual(open(app_fixtures.data_file(self.desk), encoding="utf-8").read(), text)


if __name__ == "__main__":
    unittest.main()
