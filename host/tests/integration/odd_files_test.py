"""Something other than a regular file where the real program reads or writes
its own, on a private test desktop: the autostart entry as a directory or a
FIFO, the data file or its backup as a FIFO, and stale temporary files that
are links to a file elsewhere. The program must start (window, tray icon,
every start-up request answered), keep running, and save into its own files
without writing through a link. Each test starts its own desktop. Run one with
    ONDARO_APP=build/host/ondaro python3 odd_files_test.py OddFilesOnDesktop.test_name
"""

import os
import stat
import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.remote.remote_connection import RemoteConnection

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP  # noqa: E402
from desktop import TRAY_ICON_POINT, TestDesktop, poll  # noqa: E402

DEFAULT_DOCUMENT = {"activeTaskId": None, "categories": [], "tasks": [], "version": 1}
ELSEWHERE_TEXT = "a file of the user's elsewhere, which no save may touch\n"
# The settings screen's update line once the start-up check has been answered
# (this build has no update endpoint).
CHECKED_AT_START = "Updates are not set up in this build"

# A program stuck in its main loop never answers WebDriver, whose client then
# waits without end by default: give every request a deadline instead, far
# above what an answer takes, so such a test fails rather than hangs.
RemoteConnection.set_timeout(60)


def kind_at(path):
    """What is at `path` itself: "file", "directory", "fifo", "link" or None."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return None
    for kind, test in (("file", stat.S_ISREG), ("directory", stat.S_ISDIR), ("fifo", stat.S_ISFIFO),
                       ("link", stat.S_ISLNK)):
        if test(mode):
            return kind
    return "other"


class OddFilesOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)
        self.main_file, self.folder, self.backup_file = app_fixtures.data_files(self.desk)
        self.user_entry = os.path.join(self.desk.env["XDG_CONFIG_HOME"], "autostart", "ondaro.desktop")
        os.makedirs(os.path.dirname(self.user_entry), exist_ok=True)
        self.elsewhere = os.path.join(self.desk.root, "elsewhere.txt")
        with open(self.elsewhere, "w", encoding="utf-8") as f:
            f.write(ELSEWHERE_TEXT)

    # -- helpers ------------------------------------------------------------
    def start(self):
        self.session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_frame(self.session)
        return self.session

    def bridge(self, command, args=None):
        return app_fixtures.bridge_call(self.session, command, args)

    def app_pid(self):
        """The app, started by this session's WebKitWebDriver."""
        return self.session.app_pids[0]

    def update_line(self):
        return self.session.execute(
            "return document.querySelector('.settings-update-status')?.textContent ?? null")

    def launch_at_startup(self):
        return self.session.execute(
            "return [...document.querySelectorAll('.settings-card')].find((card) =>"
            " card.textContent.startsWith('Launch at startup'))?.getAttribute('aria-checked') ?? null")

    def assert_started_and_running(self):
        """The window and the tray icon are up, the page's start-up requests
        are all answered (the update check goes last, after the shortcut and
        launch-at-startup reads, and its answer shows on the settings screen),
        and the program still runs and follows clicks on its tray icon."""
        app_fixtures.wait_main_window(self.desk)
        poll(self.desk.tray_icons, what="the tray icon")
        pid = self.app_pid()
        # Asked through the desktop first: a stuck main loop fails here plainly.
        self.desk.click(*TRAY_ICON_POINT)
        poll(lambda: not self.desk.main_windows(), what="a click on the tray icon to hide the window")
        self.desk.click(*TRAY_ICON_POINT)
        poll(self.desk.main_windows, what="a second click to show it again")

        self.session.driver.find_element(By.CSS_SELECTOR, "button[data-tab=settings]").click()
        poll(lambda: self.update_line() == CHECKED_AT_START,
             what=f"the start-up update check's answer, now {self.update_line()!r}")
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        self.assertNotIn(state, ("Z", "X"), "the app has ended")
        self.assertEqual(self.app_pid(), pid, "the app was started again")
        self.assertEqual((len(self.desk.main_windows()), len(self.desk.tray_icons())), (1, 1))

    def assert_elsewhere_untouched(self):
        self.assertEqual(kind_at(self.elsewhere), "file")
        with open(self.elsewhere, encoding="utf-8") as f:
            self.assertEqual(f.read(), ELSEWHERE_TEXT, "a save was written through a link")

    # -- the autostart entry --------------------------------------------------
    def start_with_unreadable_entry(self, make):
        make(self.user_entry)
        self.start()
        self.assert_started_and_running()
        self.assertEqual(self.launch_at_startup(), "false")
        self.assertEqual(self.bridge("get_auto_start"), {"ok": False})

    def test_autostart_entry_as_a_directory_reads_as_off_and_the_app_runs_on(self):
        self.start_with_unreadable_entry(os.mkdir)
        # Switching it on writes the system-wide entry, but the user's file of
        # that name still stands in for it, and a directory reads as off.
        self.assertEqual(self.bridge("set_auto_start", {"enabled": True}), {"ok": False})
        self.assertEqual(kind_at(self.user_entry), "directory")
        self.assertEqual(os.listdir(os.path.dirname(self.user_entry)), ["ondaro.desktop"], "no temporary file left")

    def test_autostart_entry_as_a_fifo_reads_as_off_and_the_app_runs_on(self):
        self.start_with_unreadable_entry(os.mkfifo)
        # Switched on, the user's file becomes a real entry in the FIFO's place.
        self.assertEqual(self.bridge("set_auto_start", {"enabled": True}), {"ok": True})
        self.assertEqual(kind_at(self.user_entry), "file")
        with open(self.user_entry, encoding="utf-8") as f:
            self.assertIn(f'\nExec="{os.path.realpath(APP)}" --hidden\n', f.read())

    # -- the data file and its backup as FIFOs --------------------------------
    def test_data_file_as_a_fifo_starts_with_the_default_document_and_a_save_replaces_it(self):
        os.mkfifo(self.main_file)
        self.start()
        self.assert_started_and_running()
        self.assertEqual(self.bridge("load_data"), {"ok": DEFAULT_DOCUMENT})

        saved = app_fixtures.countdown_document("Plant the tomatoes")
        self.assertEqual(self.bridge("save_data", {"data": saved}), {"ok": None})
        self.assertEqual(kind_at(self.main_file), "file")
        self.assertEqual(app_fixtures.read_json(self.main_file), saved)
        self.assertIsNone(kind_at(self.backup_file), "a FIFO is no version to keep as the backup")
        self.assertEqual(self.bridge("load_data"), {"ok": saved})

    def test_backup_as_a_fifo_with_the_data_file_missing_starts_with_the_default_document(self):
        os.mkfifo(self.backup_file)
        self.start()
        self.assert_started_and_running()
        self.assertEqual(self.bridge("load_data"), {"ok": DEFAULT_DOCUMENT})

        saved = app_fixtures.countdown_document("Call the bank")
        self.assertEqual(self.bridge("save_data", {"data": saved}), {"ok": None})
        self.assertEqual(app_fixtures.read_json(self.main_file), saved)
        # With no data file before it, the save had no previous version to keep.
        self.assertEqual(kind_at(self.backup_file), "fifo")

    # -- stale temporary files that are links ---------------------------------
    def test_stale_temporary_files_linked_elsewhere_are_never_written_through(self):
        # The entry goes to the user's folder: the system one cannot be made.
        plain_file = os.path.join(self.desk.root, "plain-file")
        with open(plain_file, "w", encoding="utf-8") as f:
            f.write("x")
        self.desk.env["XDG_CONFIG_DIRS"] = plain_file
        previous = app_fixtures.countdown_document("Water the plants")
        app_fixtures.write_document(self.desk, previous)
        temporaries = [self.main_file + ".tmp", os.path.join(self.folder, "ondaro-data.backup.json.tmp"),
                       self.user_entry + ".tmp"]
        for path in temporaries:
            os.symlink(self.elsewhere, path)

        self.start()
        self.assert_started_and_running()
        saved = app_fixtures.countdown_document("Water the plants, then the herbs")
        self.assertEqual(self.bridge("save_data", {"data": saved}), {"ok": None})
        self.assertEqual(self.bridge("set_auto_start", {"enabled": True}), {"ok": True})

        self.assert_elsewhere_untouched()
        self.assertEqual((kind_at(self.main_file), kind_at(self.backup_file), kind_at(self.user_entry)),
                         ("file", "file", "file"))
        self.assertEqual(app_fixtures.read_json(self.main_file), saved)
        self.assertEqual(app_fixtures.read_json(self.backup_file), previous, "the previous version is the backup")
        with open(self.user_entry, encoding="utf-8") as f:
            self.assertIn(f'\nExec="{os.path.realpath(APP)}" --hidden\n', f.read())
        for path in temporaries:
            self.assertIsNone(kind_at(path), f"{os.path.basename(path)} is left behind")
        self.assertEqual(self.bridge("load_data"), {"ok": saved})


if __name__ == "__main__":
    unittest.main()
