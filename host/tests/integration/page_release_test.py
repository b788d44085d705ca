"""The real program letting its page go while the window is hidden in the
tray, and bringing it back: the web process ends a while after hiding, the
tray texts go on with the minutes, the page comes back a little before each
moment and fires it on time, showing the window waits for the page, and
nothing the user had is lost on the way. A page whose web process dies on
its own is loaded again at once and catches up; one that keeps dying gives
way to a plain message with "Try again". A wake from sleep has the page
decide at once what fell due. Run without WebDriver (a driver owns its page,
and the program never lets a driven page go; killing its page would end the
session): everything is read the way a desktop reads it, from the tray item
over D-Bus, the notification service, the window list, the window's pixels
and the data file."""

import glob
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The X server read in-process, a look every few milliseconds.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import app_fixtures  # noqa: E402
from app_fixtures import web_processes  # noqa: E402
from x11_window import X11Display  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, count_pixels, poll  # noqa: E402

MIN = 60_000
TITLE = "Water the plants"
# Moments are fired by the page's half-second tick; the notification service
# and the test's own reading add a little.
ON_TIME_SECONDS = 1.0
# A page that died is back and has fired what fell due well within this.
AT_ONCE_SECONDS = 8.0
# The window's own background (#06060A): the stopped message stands on it
# alone, while every screen of the page draws its backdrop over all of it.
BACKGROUND = (6, 6, 10)
# Debian's libfaketime, in the machine's own multiarch folder.
LIBFAKETIME = next(iter(sorted(glob.glob("/usr/lib/*/faketime/libfaketimeMT.so.1"))), "libfaketimeMT.so.1")


def starting_at(start_at, **over):
    """The task "task-1", set a minute ago and counting down to `start_at` (ms)."""
    created = app_fixtures.now_ms() - MIN
    return app_fixtures.task_record("task-1", TITLE, "countdown", created_at=created,
                                    delay_minutes=-(-(start_at - created) // MIN), scheduledStartAt=start_at, **over)


class PageRelease(unittest.TestCase):
    def start_desktop(self):
        self.desk = TestDesktop(tray="status-notifier", notifications="standin").start()
        self.addCleanup(self.desk.stop)

    def start(self, document, *args, release_after_ms=None):
        """The program on its own, with `document` as its data file."""
        if document is not None:
            app_fixtures.write_document(self.desk, document)
        if release_after_ms is not None:
            self.desk.env["ONDARO_RELEASE_AFTER_MS"] = str(release_after_ms)
        # The program says on its output when a page is loaded again and ready.
        self.desk.env["ONDARO_STARTUP_TRACE"] = "1"
        self.app = app_fixtures.spawn_app(self, self.desk, *args)
        self.item = poll(self.desk.tray_items, what="the tray item")[0]
        return self.app

    def tooltip(self):
        return self.desk.item_property(self.item, "ToolTip")[2]

    def wait_released(self, why):
        poll(lambda: not web_processes(self.app), what=f"the page to be let go ({why})")

    def wait_page(self, why):
        poll(lambda: web_processes(self.app), what=f"the page back ({why})")

    def notification(self, summary):
        found = [n for n in self.desk.shown_by_standin() if n["summary"] == summary]
        return found[0] if found else None

    def click_tray(self):
        self.desk.activate_item(self.item)

    def window_shown(self):
        return bool(self.desk.main_windows())

    def expect_warning_on_time(self, start_at):
        """The five-minute warning of a task starting at `start_at` comes on
        its time, leaves the window hidden and is saved; the tray says 5m."""
        warning = poll(lambda: self.notification("5 minutes until start"), what="the five-minute warning")
        self.assertAlmostEqual(warning["at"], (start_at - 5 * MIN) / 1000, delta=ON_TIME_SECONDS)
        self.assertFalse(self.window_shown(), "the warning leaves the window hidden")
        # Saved (the save may land a moment after the notification shows).
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"][0]["fiveMinWarningSent"],
                                        "the warning saved")["tasks"][0]
        self.assertEqual([e["type"] for e in saved["events"]][-1], "warning_5m")
        poll(lambda: self.tooltip() == f"Ondaro — 5m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")

    def kill_page(self, sig=signal.SIGKILL):
        """Sends `sig` to the page's web process, as a crash or the
        out-of-memory killer would end it, once the page is up (WebKit ends
        the whole program when a web process dies while still starting, so a
        page is killed as a crash in use would end it); the process it was."""
        # Each page killed before has been loaded again (the program takes a
        # moment to notice), and the page of now has said it is ready.
        kills = getattr(self, "kills", 0)
        poll(lambda: self.page_loads() == kills and len(self.traced("page-ready")) == kills + 1,
             what="the page up before the kill")
        self.kills = kills + 1
        process = poll(lambda: web_processes(self.app), what="a page to kill")[0]
        os.kill(process, sig)
        return process

    def wait_new_page(self, dead, why):
        poll(lambda: [p for p in web_processes(self.app) if p != dead], what=f"a new page ({why})")

    def window_picture(self, name):
        window = poll(self.desk.main_windows, what="the window")[0]
        path = os.path.join(self.desk.root, name)
        self.desk.run_ok(["import", "-window", window, path])
        return path

    def background_share(self):
        """How much of the window is its bare background."""
        count, total = count_pixels(self.window_picture("bare.png"),
                                    lambda r, g, b: abs(r - 6) + abs(g - 6) + abs(b - 10) <= 6)
        return count / total

    @staticmethod
    def bare(picture):
        """Whether a picture of the window is mostly its own background: the
        window drawn with nothing of the page on it."""
        samples = [picture.pixel(x, y) for y in range(0, picture.height, 8) for x in range(0, picture.width, 8)]
        return samples.count(bytes(BACKGROUND)) > 0.8 * len(samples)

    def traced(self, event):
        """When each `event` of the program's trace happened, in seconds since the epoch."""
        with open(os.path.join(self.desk.root, "app1.log"), errors="replace") as f:
            return [float(line.split()[-1]) / 1000 for line in f if line.startswith(f"ondaro-startup: {event} ")]

    def page_loads(self):
        """How often the page was loaded again."""
        return len(self.traced("page-load"))

    def wait_ready(self, pages, why):
        """Waits until `pages` pages have said they are ready (the first
        included); when the last did."""
        return poll(lambda: self.traced("page-ready")[pages - 1:], what=f"page {pages} ready ({why})")[0]

    def clipboard(self):
        """The text on the test display's clipboard, as another program would paste it."""
        script = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, Gdk;"
                  "print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or '', end='')")
        return self.desk.run_ok(["/usr/bin/python3", "-c", script])

    def clear_clipboard(self):
        """Empties the test display's clipboard: a program takes it and ends."""
        script = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk, Gdk;"
                  "Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text('', -1)")
        self.desk.run_ok(["/usr/bin/python3", "-c", script])

    def copy_of_focused_field(self):
        """What the field with the focus holds, selected and copied."""
        self.desk.key("ctrl+a", "ctrl+c")
        return self.clipboard()

    def type_title(self, text):
        """Types `text` into the field that has the focus once the page gives
        its first field the focus: typed, then selected and copied, until the
        copy reads `text`."""
        def typed():
            self.desk.key("ctrl+a")
            self.desk.run_ok(["xdotool", "type", "--delay", "20", text])
            return self.copy_of_focused_field() == text
        poll(typed, what=f"{text!r} typed into the title field")
        self.desk.key("End")

    def test_hidden_past_the_wait_the_page_goes_while_the_tray_counts_on_and_the_warning_comes_on_time(self):
        self.start_desktop()
        now = app_fixtures.now_ms()
        # The five-minute warning 115 s from now; the minute before it turns at
        # 55 s, time enough on a busy machine to start, hide and let the page go.
        start_at = now + 5 * MIN + 115_000
        task = app_fixtures.task_record("task-1", TITLE, "countdown", created_at=now - MIN, delay_minutes=7,
                                        scheduledStartAt=start_at)
        self.start(app_fixtures.document_of([task], "task-1"))
        app_fixtures.wait_main_window(self.desk)
        poll(lambda: self.tooltip() == f"Ondaro — 7m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")

        self.click_tray()
        poll(lambda: not self.window_shown(), what="the window hidden")
        hidden_at = time.time()
        self.wait_released("hidden for longer than the wait")
        self.assertGreaterEqual(time.time() - hidden_at, 15, "a quick hide and show should cost nothing")

        # The minute turns while no page runs: the tray texts come from the timetable.
        poll(lambda: self.tooltip() == f"Ondaro — 6m until {TITLE}",
             what=lambda: f"the tooltip to turn to 6m, now {self.tooltip()}")
        self.assertEqual(web_processes(self.app), [], "turned without a page")
        self.assertTrue(time.time() * 1000 >= start_at - 6 * MIN, "not before its minute")
        menu = self.desk.menu_rows(self.item)
        self.assertIn(f"Starts in 6m · {TITLE}", [row[1] for row in menu])

        # The page comes back, hidden, just before the warning, and fires it itself.
        self.expect_warning_on_time(start_at)
        # And goes again until the start.
        self.wait_released("after the warning")

    def test_the_start_prompt_comes_on_time_and_brings_the_window_forward_with_the_prompt_drawn(self):
        self.start_desktop()
        now = app_fixtures.now_ms()
        start_at = now + 45_000
        task = app_fixtures.task_record("task-1", TITLE, "countdown", created_at=now - 10 * MIN, delay_minutes=11,
                                        scheduledStartAt=start_at, fiveMinWarningSent=True)
        self.start(app_fixtures.document_of([task], "task-1"), "--hidden", release_after_ms=1000)
        self.wait_released("a hidden start")

        prompt = poll(lambda: self.notification("Time to start"), what="the start prompt")
        self.assertAlmostEqual(prompt["at"], start_at / 1000, delta=ON_TIME_SECONDS)
        window = poll(self.desk.main_windows, what="the window brought forward")[0]
        self.assertEqual(self.desk.active_window(), window)
        self.assertEqual(self.tooltip(), f"Ondaro — Ready to start {TITLE}")
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"][0]["status"] == "prompt", "the prompt saved")
        shown_at = saved["tasks"][0]["events"][-1]
        self.assertEqual(shown_at["type"], "prompt_shown")
        self.assertAlmostEqual(shown_at["timestamp"] / 1000, start_at / 1000, delta=ON_TIME_SECONDS)
        # The window shows the prompt drawn by the page that came back.
        poll(lambda: self.desk.warm_pixels() > 1000, what="the prompt's warm background drawn")
        app_fixtures.desktop_screenshot(self.desk, "page-back-for-the-prompt.png")

    def test_hiding_and_showing_in_quick_succession_loses_nothing_the_user_typed(self):
        self.start_desktop()
        self.start(None, release_after_ms=1500)
        app_fixtures.wait_main_window(self.desk)
        poll(lambda: self.tooltip() == "Ondaro — Idle", what="the page up")
        self.type_title(TITLE)

        # Show and hide again before the page goes, while it goes, and after.
        for _ in range(3):
            self.click_tray()
            poll(lambda: not self.window_shown(), what="hidden")
            self.click_tray()
            poll(self.window_shown, what="shown again at once")
        self.click_tray()
        poll(lambda: not self.window_shown(), what="hidden")
        self.wait_released("hidden for longer than the wait")
        self.click_tray()
        self.click_tray()  # a second click before the page is back hides it again
        self.click_tray()
        window = poll(self.desk.main_windows, what="shown once the page is back")[0]
        self.assertTrue(web_processes(self.app))
        # Keys go to the window once the window manager has given it the focus.
        poll(lambda: self.desk.active_window() == window, what="the window focused")

        # The title typed before is still there, in the field that has the
        # focus. (On a loaded machine the first key after a show now and then
        # never reaches the page, so the copy is asked again until it answers.)
        self.clear_clipboard()
        self.assertEqual(self.clipboard(), "", "the earlier copy is gone, so only a new one can answer")
        poll(lambda: self.copy_of_focused_field() == TITLE, what=f"{TITLE!r} kept in the focused title field")
        self.desk.key("End")
        # Enter on each step creates the task.
        for _ in range(3):
            self.desk.key("Return")
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"], "the task created from the kept title")
        self.assertEqual(saved["tasks"][0]["title"], TITLE)
        self.assertEqual(saved["tasks"][0]["status"], "countdown")

    def test_a_save_in_flight_when_the_page_is_let_go_is_written(self):
        self.start_desktop()
        now = app_fixtures.now_ms()
        # A long history makes each save take a while; the warning's save
        # starts just as the page is asked to go.
        history = [app_fixtures.task_record(f"done-{i}", f"Old task {i} " + "x" * 400, "completed",
                                            created_at=now - (i + 2) * 60 * MIN, delay_minutes=5,
                                            completedAt=now - (i + 1) * 60 * MIN, activeWorkMs=20 * MIN)
                   for i in range(20000)]
        start_at = now + 5 * MIN + 30_000
        task = app_fixtures.task_record("task-1", TITLE, "countdown", created_at=now - MIN, delay_minutes=7,
                                        scheduledStartAt=start_at)
        self.start(app_fixtures.document_of(history + [task], "task-1"), "--hidden", release_after_ms=0)
        self.wait_released("a hidden start")
        poll(lambda: self.notification("5 minutes until start"), what="the five-minute warning")
        self.wait_released("after the warning's save")

        saved = app_fixtures.read_document(self.desk)
        self.assertEqual(len(saved["tasks"]), 20001, "the whole history kept")
        current = saved["tasks"][-1]
        self.assertTrue(current["fiveMinWarningSent"])
        self.assertEqual(current["events"][-1]["type"], "warning_5m")

    def test_quitting_while_the_page_is_let_go_ends_at_once_and_leaves_the_file_as_it_was(self):
        self.start_desktop()
        self.start(app_fixtures.countdown_document(TITLE), "--hidden", release_after_ms=500)
        self.wait_released("a hidden start")
        with open(app_fixtures.data_file(self.desk), "rb") as f:
            before = f.read()
        children = app_fixtures.child_processes(self.app.pid)

        quitting = subprocess.run([app_fixtures.APP, "--quit"], env=self.desk.env, capture_output=True,
                                  timeout=WAIT_SECONDS)
        self.assertEqual(quitting.returncode, 0, quitting.stderr.decode())
        self.assertEqual(self.app.wait(WAIT_SECONDS), 0)
        with open(app_fixtures.data_file(self.desk), "rb") as f:
            self.assertEqual(f.read(), before)
        for child in children:
            poll(lambda: not os.path.exists(f"/proc/{child}"), what=f"helper {child} to end")

    def test_a_window_shown_again_after_the_page_went_is_never_bare(self):
        """From the moment the window is on screen it shows the page drawn:
        never the web view's bare background while a page is loaded again
        (until GTK's first paint the X server leaves the screen as it was)."""
        self.start_desktop()
        self.start(app_fixtures.countdown_document(TITLE), release_after_ms=0)
        window = app_fixtures.wait_main_window(self.desk)
        with X11Display(self.desk.display) as x11:
            poll(lambda: self.desk.warm_pixels() > 1000, what="the countdown drawn")
            for show in range(5):
                self.click_tray()
                poll(lambda: not x11.viewable(window), interval=0.01, what="hidden")
                self.wait_released(f"before show {show + 1}")
                self.click_tray()
                first = poll(lambda: x11.picture(window), interval=0.002, what=f"show {show + 1} on screen")
                shown_at = time.monotonic()
                seen = [first]
                while time.monotonic() - shown_at < 0.5:
                    seen.append(x11.picture(window))
                bare = [i for i, picture in enumerate(seen) if picture is not None and self.bare(picture)]
                self.assertEqual(bare, [], f"show {show + 1}: bare pictures among {len(seen)} looks")
                self.assertGreater(self.desk.warm_pixels(), 1000, f"show {show + 1}: the countdown drawn")

    # -- a page that dies --------------------------------------------------
    def test_a_page_that_dies_while_shown_is_loaded_again_and_its_countdown_moves_on(self):
        self.start_desktop()
        self.start(app_fixtures.countdown_document(TITLE))
        app_fixtures.wait_main_window(self.desk)
        poll(lambda: self.desk.warm_pixels() > 1000, what="the countdown drawn")
        before = app_fixtures.read_document(self.desk)

        killed_at = time.time()
        dead = self.kill_page()
        self.wait_new_page(dead, "shown")
        print(f"\nshown: the page ready again {self.wait_ready(2, 'shown') - killed_at:.2f} s after the kill")
        # The countdown is drawn again and its clock turns: two pictures differ.
        poll(lambda: self.desk.warm_pixels() > 1000, what="the countdown drawn again")
        first = self.window_picture("first.png")
        with open(first, "rb") as f:
            first_bytes = f.read()

        def moved():
            with open(self.window_picture("later.png"), "rb") as f:
                return f.read() != first_bytes
        poll(moved, what="the clock to move again")
        print(f"\nshown: the countdown moving again {time.time() - killed_at:.2f} s after the kill")
        self.assertTrue(self.window_shown(), "the window stays")
        poll(lambda: self.tooltip().startswith("Ondaro — ") and TITLE in self.tooltip(),
             what=lambda: f"the tooltip, now {self.tooltip()}")
        after = app_fixtures.read_document(self.desk)
        self.assertEqual(after["tasks"][0]["status"], "countdown")
        self.assertEqual(after["tasks"][0]["scheduledStartAt"], before["tasks"][0]["scheduledStartAt"])
        self.assertEqual(after["activeTaskId"], "task-1")
        app_fixtures.desktop_screenshot(self.desk, "page-died-while-shown.png")

    def test_a_hidden_page_that_dies_before_the_warning_is_loaded_again_hidden_and_warns_on_time(self):
        self.start_desktop()
        start_at = app_fixtures.now_ms() + 5 * MIN + 25_000
        # The page is kept (never let go) all through: it dies while running.
        self.start(app_fixtures.document_of([starting_at(start_at)], "task-1"), "--hidden", release_after_ms=600_000)
        poll(lambda: self.tooltip() == f"Ondaro — 6m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")

        killed_at = time.time()
        dead = self.kill_page()
        self.wait_new_page(dead, "hidden")
        print(f"\nhidden: the page ready again {self.wait_ready(2, 'hidden') - killed_at:.2f} s after the kill")
        self.assertFalse(self.window_shown(), "loaded again hidden")

        self.expect_warning_on_time(start_at)

    def test_a_start_that_falls_due_while_the_page_is_dying_comes_at_once_with_the_window_forward(self):
        self.start_desktop()
        start_at = app_fixtures.now_ms() + 15_000
        task = starting_at(start_at, fiveMinWarningSent=True)
        self.start(app_fixtures.document_of([task], "task-1"), "--hidden", release_after_ms=600_000)
        poll(lambda: self.tooltip() == f"Ondaro — <1m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")
        # A page that hangs until past the start and is then killed, as the
        # out-of-memory killer ends a page stuck in swap.
        frozen = self.kill_page(signal.SIGSTOP)
        poll(lambda: time.time() * 1000 > start_at + 2000, what="the start to pass")
        self.assertIsNone(self.notification("Time to start"), "nothing fires from a frozen page")
        os.kill(frozen, signal.SIGKILL)
        killed_at = time.time()

        prompt = poll(lambda: self.notification("Time to start"), what="the start prompt")
        self.assertLess(prompt["at"] - killed_at, AT_ONCE_SECONDS, "given as soon as the page is back")
        print(f"\nhidden: the missed prompt given {prompt['at'] - killed_at:.2f} s after the kill")
        window = poll(self.desk.main_windows, what="the window brought forward")[0]
        self.assertEqual(self.desk.active_window(), window)
        poll(lambda: self.desk.warm_pixels() > 1000, what="the prompt drawn")
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"][0]["status"] == "prompt", "the prompt saved")
        self.assertEqual(saved["tasks"][0]["events"][-1]["type"], "prompt_shown")
        self.assertEqual(self.tooltip(), f"Ondaro — Ready to start {TITLE}")

    def test_a_page_that_keeps_dying_gives_way_to_a_plain_message_while_the_tray_plays_on(self):
        self.start_desktop()
        # The tray's minute turns 50 s after the start.
        start_at = app_fixtures.now_ms() + 20 * MIN + 50_000
        self.start(app_fixtures.document_of([starting_at(start_at)], "task-1"), "--hidden", release_after_ms=600_000)
        poll(lambda: self.tooltip() == f"Ondaro — 21m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")

        for _ in range(3):
            self.kill_page()
        poll(lambda: not web_processes(self.app), what="the third death left alone")
        # The tray plays its timetable on without a page.
        poll(lambda: self.tooltip() == f"Ondaro — 20m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")
        self.assertEqual(web_processes(self.app), [], "not loaded again in a loop")
        self.assertEqual(self.page_loads(), 2, "loaded again after the first two deaths only")

        # Showing the window puts the message up at once.
        self.click_tray()
        poll(self.window_shown, what="the window shown")
        poll(lambda: self.background_share() > 0.9, what="the stopped message in the window")
        app_fixtures.desktop_screenshot(self.desk, "view-stopped.png")
        self.assertEqual(web_processes(self.app), [])

        # "Try again" has the focus: Enter brings the page back.
        self.desk.key("Return")
        poll(lambda: web_processes(self.app), what="the page tried again")
        poll(lambda: self.desk.warm_pixels() > 1000, what="the countdown drawn again")
        self.assertLess(self.background_share(), 0.5, "the message gone")
        self.assertEqual(self.page_loads(), 3)
        self.assertEqual(app_fixtures.read_document(self.desk)["tasks"][0]["status"], "countdown")

    # -- a wake from sleep ---------------------------------------------------
    def test_after_a_wake_the_page_decides_at_once_and_the_tray_is_current(self):
        if not os.path.exists(LIBFAKETIME):
            self.fail(f"{LIBFAKETIME} is missing: install libfaketime")
        self.start_desktop()
        self.desk.start_logind()
        # The program's wall clock moves on by what the test writes here while
        # its monotonic clock, which the main loop's timeouts follow, does not:
        # to the program, exactly a sleep.
        jump = os.path.join(self.desk.root, "clock-offset")
        with open(jump, "w") as f:
            f.write("+0\n")
        faked = dict(LD_PRELOAD=LIBFAKETIME, FAKETIME_TIMESTAMP_FILE=jump, FAKETIME_DONT_FAKE_MONOTONIC="1",
                     FAKETIME_CACHE_DURATION="1")
        start_at = app_fixtures.now_ms() + 12 * MIN + 30_000
        # Only the program (and the web process it starts) runs on that clock.
        plain = dict(self.desk.env)
        self.desk.env.update(faked)
        self.start(app_fixtures.document_of([starting_at(start_at)], "task-1"), "--hidden", release_after_ms=0)
        self.desk.env = plain
        poll(lambda: self.tooltip() == f"Ondaro — 13m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")
        self.wait_released("a hidden start")

        # Nine minutes of sleep: the warning falls due meanwhile.
        self.desk.sleep_signal(True)
        with open(jump, "w") as f:
            f.write("+540\n")
        # The offset file is read again once a second.
        poll(lambda: int(self.desk.run_ok(["env", *(f"{k}={v}" for k, v in faked.items()), "date", "+%s"]))
             > time.time() + 500, what="the fake clock moved")
        woke_at = time.time()
        self.desk.sleep_signal(False)

        warning = poll(lambda: self.notification("5 minutes until start"), what="the warning that fell due asleep")
        self.assertLess(warning["at"] - woke_at, AT_ONCE_SECONDS, "the page is loaded at once on the wake")
        poll(lambda: self.tooltip() == f"Ondaro — 4m until {TITLE}", what=lambda: f"the tooltip, now {self.tooltip()}")
        print(f"\nwake: the warning {warning['at'] - woke_at:.2f} s and the tray current "
              f"{time.time() - woke_at:.2f} s after the wake")
        self.assertLess(time.time() - woke_at, AT_ONCE_SECONDS, "the tray current at once, not after a minute")
        self.assertFalse(self.window_shown())
        saved = app_fixtures.wait_saved(self.desk, lambda d: d["tasks"][0]["fiveMinWarningSent"], "the warning saved")
        self.assertEqual(saved["tasks"][0]["events"][-1]["type"], "warning_5m")


if __name__ == "__main__":
    unittest.main()
