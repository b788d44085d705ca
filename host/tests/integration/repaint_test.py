"""What the real program repaints while nothing happens, seen through the X
DAMAGE extension on a private test desktop (no GPU there, so the page is
painted straight into the window): the caret comes to rest after the desktop's
idle time and blinks again on the next key; a countdown repaints only its own
small areas; the live dot steps a few times a second. Run one with
    ONDARO_APP=build/host/ondaro ONDARO_WATCH_DAMAGE=build/host/watch_damage_helper \\
    python3 repaint_test.py Repaints.test_name
"""

import os
import sys
import time
import types
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP  # noqa: E402
from desktop import TestDesktop  # noqa: E402

WATCH_DAMAGE = os.environ.get("ONDARO_WATCH_DAMAGE", os.path.join(os.path.dirname(APP), "watch_damage_helper"))
# GTK's default gtk-cursor-blink-timeout; the test desktop sets no other.
CARET_REST_SECONDS = 10
# How often, at most, the page's process may wake over 3 s while nothing on
# screen moves: its own housekeeping, far below a timer firing every frame.
RESTING_WAKEUPS = 60


def wakeups(pid):
    """How often the process's main thread has been switched in so far."""
    with open(f"/proc/{pid}/status") as f:
        return sum(int(line.split()[1]) for line in f
                   if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")))


class Repaints(unittest.TestCase):
    def setUp(self):
        if app_fixtures.paints_through_a_gpu():
            self.skipTest("this machine has a GPU: the app composites, and what reaches the window differs")
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    def start(self, document):
        app_fixtures.write_document(self.desk, document)
        self.session = app_fixtures.start_session(self, self.desk)
        self.window = app_fixtures.wait_main_window(self.desk)
        app_fixtures.wait_frame(self.session)

    def drawn(self, seconds):
        """The areas drawn into the main window over `seconds`: (x, y, w, h)."""
        result = self.desk.run([WATCH_DAMAGE, self.window, str(seconds)], timeout=seconds + 20)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return [tuple(int(v) for v in line.split()) for line in result.stdout.decode().splitlines()]

    def test_the_caret_rests_after_the_idle_time_and_blinks_again_on_the_next_key(self):
        self.start(app_fixtures.document_of())
        field = app_fixtures.find(self.session.driver, ".compose-title-input")
        self.assertTrue(self.session.execute("return document.activeElement === arguments[0]", field))
        top, bottom = self.session.execute(
            "const r = arguments[0].getBoundingClientRect(); return [r.top, r.bottom]", field)

        def caret_blinks(areas):
            # The caret: a thin upright area inside the field.
            return [a for a in areas if a[2] <= 4 and top - 1 <= a[1] and a[1] + a[3] <= bottom + 1]

        self.desk.key("a")
        typed_at = time.monotonic()
        self.assertGreaterEqual(len(caret_blinks(self.drawn(3))), 2, "the caret blinks after a key")

        # The rest comes on a whole-second timer: give it a second more.
        time.sleep(max(0.0, typed_at + CARET_REST_SECONDS + 1.5 - time.monotonic()))
        page = app_fixtures.web_processes(types.SimpleNamespace(pid=self.session.app_pids[0]))[0]
        woken = wakeups(page)
        self.assertEqual(self.drawn(3), [], "nothing is drawn once the caret rests")
        # Nor does the page keep working on a caret that stands still (with
        # blinking turned off, WebKit's caret timer fired over 100 times a second).
        woken = wakeups(page) - woken
        print(f"\nthe page woke {woken} times in 3 s with the caret at rest")
        self.assertLess(woken, RESTING_WAKEUPS, "the page's process sleeps while the caret rests")
        self.assertEqual(field.get_attribute("value"), "a")

        self.desk.key("b")
        self.assertEqual(field.get_attribute("value"), "ab")
        self.assertGreaterEqual(len(caret_blinks(self.drawn(3))), 2, "the next key wakes the caret")

    def test_a_countdown_repaints_only_its_clock_rail_and_dot(self):
        self.start(app_fixtures.document_of([app_fixtures.counting_down("Write the intro")], "task-1"))
        clock = app_fixtures.find(self.session.driver, ".work-clock")
        bottom = self.session.execute("return arguments[0].getBoundingClientRect().bottom", clock)
        dot = app_fixtures.find(self.session.driver, ".title-live-dot")
        time.sleep(1.5)  # the screen's fade-in and first layout are over
        # Without a GPU the dot breathes by timer, not by a CSS animation.
        self.assertNotIn("animate-breathe", dot.get_attribute("class"))
        # Every reel has the measured width of a digit, so it is laid out on its own.
        reel, measured = self.session.execute(
            "return [getComputedStyle(document.querySelector('.work-clock .digit-reel')).width,"
            " getComputedStyle(document.querySelector('.work-clock')).getPropertyValue('--digit-width')]")
        self.assertTrue(measured.strip().endswith("px"), measured)
        self.assertAlmostEqual(float(reel[:-2]), float(measured.strip()[:-2]), delta=0.1)

        areas = self.drawn(4)
        # Each second the clock rolls: at least one roll seen, and the dot stepping.
        self.assertGreaterEqual(len(areas), 8, areas)
        # A roll repaints its reel, the rail its fill: never the cards below the clock.
        self.assertLessEqual(max(a[1] + a[3] for a in areas), bottom + 4, areas)
        opacities = set()
        for _ in range(8):
            opacities.add(dot.value_of_css_property("opacity"))
            time.sleep(0.25)
        self.assertGreater(len(opacities), 2, "the dot's opacity steps")


if __name__ == "__main__":
    unittest.main()
