"""What the real-program scripts share: the program under test, task records
and data files in a test desktop's APPDATA, bridge calls from the page, app
start-up under WebDriver or on its own, and screenshots. Plain functions; each
script keeps the steps that are its own."""

import json
import os
import signal
import subprocess
import time

from selenium.webdriver.common.by import By

from desktop import TRAY_ICON_POINT, WAIT_SECONDS, DesktopUnavailable, TestDesktop, poll
from webdriver import WebDriverSession

APP = os.environ.get("ONDARO_APP", os.path.join(os.getcwd(), "ondaro"))
SCREENSHOT_DIR = os.environ.get("ONDARO_SCREENSHOT_DIR")
MIN = 60_000


def now_ms():
    return int(time.time() * 1000)


# -- task records and the data file --------------------------------------------
def task_record(task_id, title, status, *, created_at, delay_minutes, **over):
    """A whole task record as the data file holds it: created at `created_at`
    (ms) with a countdown of `delay_minutes`; `over` replaces any field."""
    task = {
        "id": task_id, "title": title, "categoryId": None, "status": status,
        "initialDelayMinutes": delay_minutes, "createdAt": created_at, "countdownStartedAt": created_at,
        "scheduledStartAt": created_at + delay_minutes * MIN, "fiveMinWarningSent": False, "acceptedAt": None,
        "acceptedEarly": False, "postponeCount": 0, "keepGoingCount": 0, "activeWorkMs": 0,
        "lastResumedAt": None, "completedAt": None,
        "events": [{"type": "created", "timestamp": created_at, "meta": {"delayMinutes": delay_minutes}}],
    }
    task.update(over)
    return task


def counting_down(title, status="countdown", **over):
    """"task-1": a 30-minute countdown set 10 minutes ago, 20 minutes to go."""
    return task_record("task-1", title, status, created_at=now_ms() - 10 * MIN, delay_minutes=30, **over)


def document_of(tasks=(), active_id=None, categories=()):
    return {"version": 1, "activeTaskId": active_id, "categories": list(categories), "tasks": list(tasks)}


def countdown_document(title):
    """A document whose current task is `title`, counting down."""
    return document_of([counting_down(title)], "task-1")


def data_file(desk):
    """The data file in the test desktop's own APPDATA."""
    return os.path.join(desk.appdata, "Ondaro", "ondaro-data.json")


def data_files(desk):
    """The data file, its folder (made here) and its backup."""
    main = data_file(desk)
    folder = os.path.dirname(main)
    os.makedirs(folder, exist_ok=True)
    return main, folder, os.path.join(folder, "ondaro-data.backup.json")


def write_document(desk, document):
    path = data_file(desk)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f)


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def read_document(desk):
    return read_json(data_file(desk))


def wait_saved(desk, check, what):
    """Waits until the data file satisfies `check` (saves are asynchronous) and
    returns the document that did. A file not written yet, half a document or a
    check that looks past what is there counts as not yet."""
    def read():
        try:
            document = read_document(desk)
            return document if check(document) else None
        except (OSError, ValueError, StopIteration, KeyError, IndexError):
            return None
    return poll(read, what=what)


def follow_stream_to_disk(session, stored_number, count, started, limit_seconds):
    """While the page streams `count` numbered changes (it records when it
    made each in window.__made), watches which the file holds until it holds
    the last: [(ms, number stored)] at each write seen, and the file's age
    (ms since the first change it did not hold yet) at each look. Fails
    after `limit_seconds` with the writes seen."""
    writes, ages = [(started, 0)], []
    while True:
        stored = stored_number()
        made = dict(session.execute("return window.__made"))
        at = now_ms()
        if stored != writes[-1][1]:
            writes.append((at, stored))
        if stored < max(made):
            ages.append(at - made[stored + 1])
        if stored == count:
            return writes, ages, made
        if at - started > 1000 * limit_seconds:
            raise AssertionError(f"the stream never reached the disk: writes {writes}")
        time.sleep(0.1)


# -- the bridge from the page -----------------------------------------------------
_POST = """
const done = arguments[arguments.length - 1];
window.webkit.messageHandlers[window.__ondaroShell.handler].postMessage(MESSAGE)
  .then((reply) => done({ ok: JSON.parse(reply) }), (error) => done({ error: error.message }));
"""
# Sends {command, args} as the page's own code does and reports the host's answer.
BRIDGE_CALL = _POST.replace("MESSAGE", "JSON.stringify(arguments[0])")
# Posts a text exactly as given (not re-encoded) and reports the host's answer.
POST_TEXT = _POST.replace("MESSAGE", "arguments[0]")


def bridge_call(session, command, args=None, timeout=WAIT_SECONDS):
    """{"ok": answer} or {"error": text} for one bridge command."""
    return session.execute_async(BRIDGE_CALL, {"command": command, "args": args if args is not None else {}},
                                 timeout=timeout)


def post_text(session, text):
    return session.execute_async(POST_TEXT, text)


# -- starting the app ----------------------------------------------------------------
def start_session(test, desk, app=APP, app_args=()):
    """The app started by WebKitWebDriver on `desk`, closed when `test` ends."""
    session = WebDriverSession(desk, app, list(app_args))
    test.addCleanup(session.close)
    return session


def wait_main_window(desk):
    """The app's shown main window."""
    return poll(desk.main_windows, what="the main window")[0]


def wait_frame(session):
    """Waits until the page's frame has loaded and shows a screen."""
    def screen():
        return session.execute("return document.querySelector('[data-testid=frame]')?.dataset.screen ?? null")
    poll(lambda: screen() not in (None, "loading"), what="the frame to load")


def child_processes(pid):
    """The process ids `pid` started itself."""
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(child) for child in f.read().split()]


def web_processes(app):
    """The program's running web processes (WebKit names them so): none while
    the page is let go or after it died."""
    found = []
    for child in child_processes(app.pid):
        try:
            with open(f"/proc/{child}/stat") as f:
                stat = f.read()
        except FileNotFoundError:
            continue
        name, state = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2]
        if name.startswith("WebKitWebProces") and state not in "ZX":
            found.append(child)
    return found


def spawn_app(test, desk, *args):
    """The app started on `desk` without WebDriver, ended when `test` ends;
    its output goes to app1.log, app2.log, … in the desktop's folder."""
    test.launches = getattr(test, "launches", 0) + 1
    app = desk._spawn(f"app{test.launches}", [APP, *args])
    test.addCleanup(end_app, app)
    return app


def end_app(app):
    """Ends an app started without WebDriver: SIGTERM, then SIGKILL after WAIT_SECONDS."""
    if app.poll() is None:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()


# -- the window on a desktop -------------------------------------------------------
# Thousands of the first screen's warm pixels show; a few are the cursor or noise.
SHOWN_PIXELS = 5000


class DesktopWindow:
    """What the tests on the desktops share, for a test case whose desktop
    is self.desk: starting a real desktop, the app under WebDriver, and
    whether its window is on screen, read from the desktop's pictures."""

    def real_desktop(self, name, **kwargs):
        """A real desktop started for this test; the test is skipped, with
        the reason, only where it cannot start on this machine."""
        desk = TestDesktop(**kwargs)
        try:
            desk.start()
        except DesktopUnavailable as why:
            self.skipTest(f"{name} cannot start on this machine: {why}")
        self.addCleanup(desk.stop)
        self.desk = desk
        return desk

    def start(self, *args, debug_wayland=False):
        """The app under WebDriver, its first screen loaded."""
        if debug_wayland:
            # Every request the app sends the compositor goes to its log.
            self.desk.env["WAYLAND_DEBUG"] = "client"
        session = start_session(self, self.desk, app_args=args)
        self.desk.env.pop("WAYLAND_DEBUG", None)
        wait_frame(session)
        return session

    def shown(self):
        return self.desk.warm_pixels() > SHOWN_PIXELS

    def wait_shown(self, why):
        poll(self.shown, what=f"the window on screen ({why})")

    def wait_gone(self, why):
        poll(lambda: not self.shown(), what=f"the window off the screen ({why})")


# -- screenshots ------------------------------------------------------------------
def paints_through_a_gpu():
    """Whether the app composites its page (it does when a GPU render node
    exists; without one it paints straight into the window)."""
    return any(name.startswith("renderD") for name in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else []))


def web_screenshot(session, file_name, settle=0.0, painted=False):
    """Saves a picture of the app's window as SCREENSHOT_DIR/file_name.
    `painted` first waits two animation frames, `settle` seconds then let
    fades end. A composited view's copy on the X server stays black or lags
    under Xvfb, so then the web view's own picture is taken; a view painted
    straight into the window is taken from the X server (WebDriver's picture
    of it can wait forever). Does nothing without ONDARO_SCREENSHOT_DIR;
    False only when a picture was due and could not be written."""
    if not SCREENSHOT_DIR:
        return True
    os.makedirs(SCREENSHOT_DIR, exist_ok=True)
    if painted:
        session.execute_async("const done = arguments[0];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)))")
    if settle:
        time.sleep(settle)
    path = os.path.join(SCREENSHOT_DIR, file_name)
    if paints_through_a_gpu():
        return session.driver.get_screenshot_as_file(path)
    windows = session.desktop.main_windows()
    if not windows:
        return False
    # A tooltip left by the last pointer action would cover part of the picture.
    session.desktop.run(["xdotool", "mousemove", "1279", "799"])
    poll(lambda: len(session.desktop._ondaro_windows()) == len(windows) + len(session.desktop.tray_icons()),
         what="tooltips to close")
    return session.desktop.run(["import", "-window", windows[0], path]).returncode == 0 and os.path.exists(path)


def desktop_screenshot(desk, file_name, settle=0.0):
    """The whole test display as SCREENSHOT_DIR/file_name, when that is set."""
    if not SCREENSHOT_DIR:
        return
    os.makedirs(SCREENSHOT_DIR, exist_ok=True)
    if settle:
        time.sleep(settle)
    desk.screenshot(os.path.join(SCREENSHOT_DIR, file_name))


# -- the page through WebDriver ----------------------------------------------
def find(driver, css):
    return poll(lambda: driver.find_elements(By.CSS_SELECTOR, css), what=css)[0]


def gone(driver, css):
    poll(lambda: not driver.find_elements(By.CSS_SELECTOR, css), what=f"{css} to go")


def button(driver, starts_with, inside=None, text_from_document=False):
    """The first shown button whose text starts with `starts_with`. With
    `text_from_document` the text is read from the document: WebDriver's
    visible text can lag behind painting."""
    def text_of(b):
        return (b.get_attribute("textContent") or "") if text_from_document else b.text

    def look():
        root = inside or driver
        for b in root.find_elements(By.TAG_NAME, "button"):
            if b.is_displayed() and text_of(b).strip().startswith(starts_with):
                return b
        return None
    return poll(look, what=f'the button "{starts_with}"')


def pointer_click(session, element):
    """Clicks `element` with the test desktop's real pointer. For a click
    that hides or minimises the window: WebDriver answers its own click only
    once the page has drawn again, which a hidden window never does."""
    window = session.desktop.main_windows()[0]
    x, y = session.desktop.window_position(window)
    cx, cy = session.execute("const r = arguments[0].getBoundingClientRect();"
                             "return [r.left + r.width / 2, r.top + r.height / 2]", element)
    session.desktop.click(x + int(cx), y + int(cy))


def heading(session):
    return session.execute(
        "const h = document.querySelector('.screen-heading');"
        "return h ? [...h.children].map((c) => c.textContent).join(' / ') : null")


def wait_heading(session, text):
    poll(lambda: heading(session) == text, what=lambda: f"the heading {text!r}, now {heading(session)!r}")


def choose_quit_in_tray_menu(desk):
    """Opens the tray menu and chooses its last row, "Quit Ondaro"."""
    app_windows = lambda: desk.search_windows("--onlyvisible", "--class", "ondaro")
    before = set(app_windows())
    desk.click(*TRAY_ICON_POINT, button=3)
    poll(lambda: set(app_windows()) - before, what="the tray menu")
    desk.key("Up")  # from no selection, Up picks the last row: "Quit Ondaro"
    desk.key("Return")


def quit_from_tray(desk, session):
    """Quits through the tray menu's last row and waits for the app to end."""
    choose_quit_in_tray_menu(desk)
    poll(lambda: not desk.tray_icons(), what="the app to quit")
    session.close()


# -- the quick-open shortcut pressed on the test desktop ---------------------
# How long a press that must do nothing is given to do something anyway.
QUIET_SECONDS = 1.5


def window_shown(desk):
    return bool(desk.main_windows())


def press_hides(test, desk, keys):
    test.assertTrue(window_shown(desk), "the window is shown before the press")
    desk.key(keys)
    poll(lambda: not window_shown(desk), what=f"{keys} to hide the window")


def press_shows_focused(test, desk, keys):
    test.assertFalse(window_shown(desk), "the window is hidden before the press")
    desk.key(keys)
    window = poll(desk.main_windows, what=f"{keys} to show the window")[0]
    poll(lambda: desk.active_window() == window, 
         what=f"the shown window to get the focus (active: {desk.active_window()})")


def press_does_nothing(test, desk, keys):
    before = window_shown(desk)
    desk.key(keys)
    time.sleep(QUIET_SECONDS)
    test.assertEqual(window_shown(desk), before, f"{keys} changed the window")


class PressChecks:
    """The press checks above as methods of a test case that has `self.desk`."""

    def shown(self):
        return window_shown(self.desk)

    def press_hides(self, keys):
        press_hides(self, self.desk, keys)

    def press_shows_focused(self, keys):
        press_shows_focused(self, self.desk, keys)

    def press_does_nothing(self, keys):
        press_does_nothing(self, self.desk, keys)
