"""The data file and the bridge under hostile input, through the real program
on a private test desktop: a stored file nested far too deeply, documents
that must not be saved, a NUL byte in a message and a broken character in a
title. Each test starts its own desktop and writes its files into its own
APPDATA. Run one with
    ONDARO_APP=build-data/host/ondaro python3 data_safety_test.py DataSafetyOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import json
import os
import random
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402

DEFAULT_DOCUMENT = {"activeTaskId": None, "categories": [], "tasks": [], "version": 1}


def deeply_nested(member, levels=100_000):
    """A document with `levels` arrays inside one another under `member`."""
    arrays = "[" * levels + "]" * levels
    if member == "tasks":
        return '{"version":1,"tasks":[' + arrays + ']}'
    return '{"version":1,"tasks":[],"' + member + '":' + arrays + '}'


class DataSafetyOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.main_file, self.folder, self.backup_file = app_fixtures.data_files(self.desk)

    # -- helpers ------------------------------------------------------------
    def write(self, path, text):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def read_bytes(self, path):
        with open(path, "rb") as f:
            return f.read()

    def start(self):
        self.session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_main_window(self.desk)
        return self.session

    def post(self, text):
        return app_fixtures.post_text(self.session, text)

    def bridge(self, command, args=None):
        return self.post(json.dumps({"command": command, "args": args if args is not None else {}}))

    def page_text(self):
        return self.session.execute("return document.body ? document.body.innerText : ''")

    def shot(self, name):
        app_fixtures.web_screenshot(self.session, f"{name}.png", settle=0.8)  # the page settled

    # -- a stored file nested 100,000 levels deep -------------------------------
    def test_deeply_nested_main_file_starts_with_the_backup(self):
        self.write(self.main_file, deeply_nested("tasks"))
        backup = app_fixtures.countdown_document("Water the plants")
        self.write(self.backup_file, json.dumps(backup))

        self.start()
        self.assertEqual(self.bridge("load_data"), {"ok": backup})
        poll(lambda: "Water the plants" in self.page_text(), what="the backup's task on the page")
        self.assertEqual(len(self.desk.main_windows()), 1)
        self.assertEqual(len(self.desk.tray_icons()), 1)
        self.shot("data-safety-deep-main-shows-backup")
        self.assertEqual(self.read_bytes(self.main_file), deeply_nested("tasks").encode(), "a load never writes")

    def test_deeply_nested_settings_without_backup_start_with_the_default_document(self):
        # The host reads "settings" for the shortcut at start and keeps it on
        # every save: neither may recurse into it.
        self.write(self.main_file, deeply_nested("settings"))

        self.start()
        self.assertEqual(self.bridge("load_data"), {"ok": DEFAULT_DOCUMENT})
        self.assertEqual(len(self.desk.main_windows()), 1)
        self.shot("data-safety-deep-settings-default-document")

        document = app_fixtures.countdown_document("Call the bank")
        self.assertEqual(self.bridge("save_data", {"data": document}), {"ok": None})
        with open(self.main_file, encoding="utf-8") as f:
            self.assertEqual(json.load(f), document)
        self.assertFalse(os.path.exists(self.backup_file), "an unusable main never becomes the backup")
        self.assertEqual(self.bridge("load_data"), {"ok": document})

    # -- killed in the middle of saving --------------------------------------
    def app_pid(self):
        """The app, started by this session's WebKitWebDriver."""
        return self.session.app_pids[0]

    def stored(self, path):
        return app_fixtures.read_json(path)

    def test_killed_while_saving_leaves_main_and_backup_whole(self):
        # Large documents make every write long enough for a kill to land in it.
        stream_saves = """
          const note = "x".repeat(4 * 1024 * 1024);
          const post = (n) => window.webkit.messageHandlers[window.__ondaroShell.handler].postMessage(
              JSON.stringify({command: "save_data", args: {data: {version: 1, n, tasks: [{id: "a", note}]}}}));
          (async () => { for (let n = 1; ; n++) { window.__saved = n - 1; await post(n); } })();
          return true;
        """
        random.seed(8)
        for run in range(3):
            with self.subTest(run=run):
                self.start()
                self.session.execute(stream_saves)
                poll(lambda: self.session.execute("return window.__saved") >= 2, what="two saves")
                time.sleep(random.uniform(0.0, 1.5))
                acknowledged = self.session.execute("return window.__saved")
                os.kill(self.app_pid(), signal.SIGKILL)
                poll(lambda: not self.desk.main_windows(only_visible=False), what="the app to end")
                self.session.close()

                main = self.stored(self.main_file)  # fails on a torn file
                backup = self.stored(self.backup_file)
                self.assertEqual((main["version"], backup["version"]), (1, 1))
                self.assertGreaterEqual(main["n"], acknowledged, "never older than the last acknowledged save")
                # Killed between the two renames, the backup already holds main's text.
                self.assertIn(backup["n"], (main["n"] - 1, main["n"]))

    # -- a stored file of many megabytes -----------------------------------------
    def test_a_large_stored_file_is_read_while_the_window_answers(self):
        t = app_fixtures.now_ms()
        tasks = [app_fixtures.task_record(f"done-{i}", f"Finished task {i}", "completed", created_at=t - i * 1000,
                                          delay_minutes=5, completedAt=t - i * 1000, activeWorkMs=600_000)
                 for i in range(200_000)]
        with open(self.main_file, "w", encoding="utf-8") as f:
            json.dump(app_fixtures.document_of(tasks), f)
        self.assertGreater(os.path.getsize(self.main_file), 100_000_000)
        app = app_fixtures.spawn_app(self, self.desk)
        # The program's own D-Bus methods are answered on its main loop, and
        # the tray icon is set up once the file is read: answers that keep
        # coming over a second and more before the icon shows that reading
        # the file holds nothing up.
        list_actions = ["gdbus", "call", "--session", "--dest", "io.ondaro.Ondaro", "--object-path",
                        "/io/ondaro/Ondaro", "--method", "org.gtk.Actions.List", "--timeout", "1"]
        answers = []
        def tray_shown():
            if self.desk.tray_icons():
                return True
            if self.desk.run(list_actions).returncode == 0 and not self.desk.tray_icons():
                answers.append(time.monotonic())
            return False
        poll(tray_shown, what="the tray icon once the file is read")
        self.assertGreater(len(answers), 1, "the main loop answered only once the file was read")
        self.assertGreater(answers[-1] - answers[0], 1.0, "the main loop answered only once the file was read")
        self.assertIsNone(app.poll())

    # -- save_data with a document the next load would pass over ----------------
    def test_save_data_refuses_an_unusable_document_and_keeps_both_files(self):
        self.start()
        # Two saves, so that both files exist.
        for title in ("First", "Second"):
            self.assertEqual(self.bridge("save_data", {"data": app_fixtures.countdown_document(title)}), {"ok": None})
        main_before = self.read_bytes(self.main_file)
        backup_before = self.read_bytes(self.backup_file)

        cases = [
            ("42", "it is not a JSON object"),
            ("null", "it is not a JSON object"),
            ('{"tasks": {}}', 'it has no "version"'),
            ('{"version": "1", "tasks": []}', '"version" is not the integer 1'),
            ('{"version": 1.0, "tasks": []}', '"version" is not the integer 1'),
            ('{"version": 1, "activeTaskId": null, "categories": []}', 'it has no "tasks"'),
            ('{"version": 1, "tasks": {}}', '"tasks" is not an array'),
        ]
        for data, reason in cases:
            with self.subTest(data=data):
                # Sent as text, so that 1.0 arrives as written.
                answer = self.post('{"command":"save_data","args":{"data":' + data + '}}')
                self.assertEqual(answer, {"error": "data is not a usable document: " + reason})
                self.assertEqual(self.read_bytes(self.main_file), main_before)
                self.assertEqual(self.read_bytes(self.backup_file), backup_before)
        data_files = sorted(name for name in os.listdir(self.folder) if name.startswith("ondaro-data"))
        self.assertEqual(data_files, ["ondaro-data.backup.json", "ondaro-data.json"], "no temporary file either")
        self.assertEqual(self.bridge("load_data")["ok"]["tasks"][0]["title"], "Second")

    # -- the message is read whole; a broken character does not block saving ---
    def test_a_nul_byte_makes_a_message_invalid_wherever_it_stands(self):
        self.start()
        for text in ('{"command":"load_data"}\u0000', '{"command":"load_data"}\u0000{"junk":1}',
                     '{"command":"load_\u0000data"}'):
            with self.subTest(text=text):
                self.assertEqual(self.post(text), {"error": "bridge message is not valid JSON"})
        self.assertEqual(self.post('{"command":"load_data"}'), {"ok": DEFAULT_DOCUMENT})

    def test_a_title_with_a_lone_surrogate_saves_loads_back_and_later_saves_work(self):
        self.start()
        # What the page's JSON.stringify sends for a title holding half an emoji.
        sent = self.session.execute(
            "return JSON.stringify({command: 'save_data', args: {data: "
            "{version: 1, tasks: [{id: 'a', title: 'Tea \\uD83C'}]}}})")
        self.assertIn("\\ud83c", sent)
        self.assertEqual(self.post(sent), {"ok": None})
        self.assertEqual(self.bridge("load_data")["ok"]["tasks"][0]["title"], "Tea \ufffd")
        with open(self.main_file, encoding="utf-8") as f:
            self.assertIn('"title": "Tea \ufffd"', f.read())

        later = app_fixtures.countdown_document("Tea \ufffd")
        self.assertEqual(self.bridge("save_data", {"data": later}), {"ok": None})
        self.assertEqual(self.bridge("load_data"), {"ok": later})


if __name__ == "__main__":
    unittest.main()
