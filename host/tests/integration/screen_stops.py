"""Every screen of the real program, reached as a user reaches it: the
document it starts on and the clicks or keys that lead there from the first
screen. Shared by the contrast test and the screenshot tour (host/bench).
Each stop is (name, document, go), `go(session)` returning once the screen is
there and its entrance has ended."""

import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import app_fixtures
from app_fixtures import MIN, document_of, find, now_ms, task_record
from desktop import poll

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from bench_document import countdown_document, focus_document  # noqa: E402

SETTLED = """
const done = arguments[0];
const finite = document.getAnimations().filter((a) => a.effect.getTiming().iterations !== Infinity);
Promise.all(finite.map((a) => a.finished)).then(
  () => requestAnimationFrame(() => requestAnimationFrame(() => done(true))), () => done(true));
"""


def settle(session):
    """Waits until every motion that ends has ended and two frames have been drawn."""
    session.execute_async(SETTLED)


def history(days=21):
    """Finished tasks over the last `days` days, two a day, in two projects."""
    projects = [{"id": "p-write", "name": "Writing", "color": "#7C9A82", "createdAt": now_ms() - days * 1440 * MIN},
                {"id": "p-home", "name": "Home", "color": "#9A8C7C", "createdAt": now_ms() - days * 1440 * MIN}]
    tasks = []
    for day in range(1, days + 1):
        for n, (title, project) in enumerate((("Draft the chapter", "p-write"), ("Sort the papers", "p-home"))):
            created = now_ms() - day * 1440 * MIN + n * 180 * MIN
            started, done = created + 10 * MIN, created + 55 * MIN
            tasks.append(task_record(
                f"done-{day}-{n}", title, "completed", created_at=created, delay_minutes=10, categoryId=project,
                acceptedAt=started, activeWorkMs=(40 + 5 * n) * MIN, completedAt=done, fiveMinWarningSent=True,
                events=[{"type": "created", "timestamp": created, "meta": {"delayMinutes": 10}},
                        {"type": "started", "timestamp": started, "meta": {}},
                        {"type": "completed", "timestamp": done, "meta": {}}]))
    return projects, tasks


def with_history(document):
    projects, tasks = history()
    return {**document, "categories": document["categories"] + projects, "tasks": tasks + document["tasks"]}


def prompt_document():
    t = now_ms()
    task = task_record("task-1", "Write the weekly report", "prompt", created_at=t - 31 * MIN, delay_minutes=30,
                       scheduledStartAt=t - MIN, fiveMinWarningSent=True)
    return document_of([task], "task-1")


def heading_is(session, text):
    app_fixtures.wait_heading(session, text)
    settle(session)


def tab(name):
    def go(session):
        app_fixtures.wait_frame(session)
        find(session.driver, f"button[data-tab='{name}']").click()
        poll(lambda: session.execute("return document.querySelector('[data-testid=frame]').dataset.screen") == name,
             what=f"the {name} screen")
        settle(session)
    return go


def compose_step(step):
    def go(session):
        field = poll(lambda: session.driver.find_elements(By.ID, "task-title"), what="the compose flow")[0]
        if step == 1:
            return heading_is(session, "Prepare / One thing")
        field.send_keys("Write the weekly report")
        if step == 2:
            field.send_keys(Keys.ENTER)
            return heading_is(session, "Context / Optional")
        find(session.driver, "[title='Step 3']").click()
        heading_is(session, "Timing / When?")
    return go


def screen(css):
    def go(session):
        find(session.driver, css)
        settle(session)
    return go


def hidden_countdown(session):
    find(session.driver, ".hidden-timer").click()
    poll(lambda: session.execute("return document.querySelector('.hidden-timer-veil').dataset.shown") == "true",
         what="the hidden timer's veil")
    settle(session)


def focus_clock(session):
    find(session.driver, ".focus-screen")
    settle(session)


def summary(session):
    focus_clock(session)
    app_fixtures.button(session.driver, "Complete task").click()
    find(session.driver, ".summary-screen")
    settle(session)


STOPS = [
    ("compose-1-title", document_of, compose_step(1)),
    ("compose-2-context", document_of, compose_step(2)),
    ("compose-3-timing", document_of, compose_step(3)),
    ("countdown", countdown_document, screen(".countdown-screen")),
    ("countdown-hidden", countdown_document, lambda s: (screen(".countdown-screen")(s), hidden_countdown(s))),
    ("prompt", prompt_document, screen(".prompt-screen")),
    ("focus", focus_document, focus_clock),
    ("focus-paused", lambda: focus_document(paused=True), focus_clock),
    ("summary", focus_document, summary),
    ("archive", lambda: with_history(document_of()), tab("archive")),
    ("stats", lambda: with_history(document_of()), tab("stats")),
    ("settings", document_of, tab("settings")),
]
