"""Every text of every screen of the real program against the pixels really
behind it in its window (page_contrast.py): 4.5:1, 3:1 for large text;
controls that cannot be used are left out. Each screen is reached as a user
reaches it (screen_stops.py). The figures of each screen, and its pictures
with and without the ink, land in ONDARO_SCREENSHOT_DIR when it is set.
Run one with
    ONDARO_APP=build/host/ondaro python3 contrast_test.py Contrast.test_name
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TestDesktop  # noqa: E402
from page_contrast import measure  # noqa: E402
from screen_stops import STOPS  # noqa: E402


class Contrast(unittest.TestCase):
    def check(self, *names):
        stops = [s for s in STOPS if s[0] in names]
        self.assertEqual(len(stops), len(names), "every screen asked for is on the tour")
        for name, document, go in stops:
            with self.subTest(screen=name):
                desk = TestDesktop().start()
                self.addCleanup(desk.stop)
                app_fixtures.write_document(desk, document())
                session = app_fixtures.start_session(self, desk)
                go(session)
                folder = app_fixtures.SCREENSHOT_DIR or tempfile.mkdtemp(dir=desk.root)
                os.makedirs(folder, exist_ok=True)
                results = measure(session, folder, f"contrast-{name}")
                # A screen with nothing measured would pass for the wrong reason.
                self.assertGreaterEqual(len(results), 5, results)
                low = [f"{figure:.2f}:1 < {needed:g}:1 {item['where']!r} {item['label']!r}"
                       for figure, needed, item in results if figure < needed]
                self.assertEqual(low, [], name)
                session.close()
                desk.stop()

    def test_the_three_steps_of_composing(self):
        self.check("compose-1-title", "compose-2-context", "compose-3-timing")

    def test_the_countdown_shown_and_veiled_and_the_start_prompt(self):
        self.check("countdown", "countdown-hidden", "prompt")

    def test_the_focus_clock_running_and_paused_and_the_summary(self):
        self.check("focus", "focus-paused", "summary")

    def test_the_archive_the_stats_and_the_settings(self):
        self.check("archive", "stats", "settings")


if __name__ == "__main__":
    unittest.main()
