"""The documents the benchmarks load: one task counting down two hours from
now, the same task on its focus clock (running or paused), a finished task
(the summary screen), and one with no task at all."""

import time

MIN = 60_000
TASK_TITLE = "Write the weekly report"


def _now(now_ms):
    return int(time.time() * 1000) if now_ms is None else now_ms


def _task(t, **over):
    task = {
        "id": "bench-task", "title": TASK_TITLE, "categoryId": None, "status": "countdown",
        "initialDelayMinutes": 120, "createdAt": t, "countdownStartedAt": t,
        "scheduledStartAt": t + 120 * MIN, "fiveMinWarningSent": False, "acceptedAt": None,
        "acceptedEarly": False, "postponeCount": 0, "keepGoingCount": 0, "activeWorkMs": 0,
        "lastResumedAt": None, "completedAt": None,
        "events": [{"type": "created", "timestamp": t, "meta": {"delayMinutes": 120}}],
    }
    task.update(over)
    return task


def countdown_document(now_ms=None):
    t = _now(now_ms)
    return {"version": 1, "activeTaskId": "bench-task", "categories": [], "tasks": [_task(t)]}


def focus_document(paused=False, now_ms=None):
    """Started 25 minutes ago after a 10-minute countdown; running since
    then, or paused 5 minutes ago."""
    t = _now(now_ms)
    created, started = t - 35 * MIN, t - 25 * MIN
    events = [{"type": "created", "timestamp": created, "meta": {"delayMinutes": 10}},
              {"type": "started", "timestamp": started, "meta": {}}]
    over = {"status": "active", "initialDelayMinutes": 10, "createdAt": created, "countdownStartedAt": created,
            "scheduledStartAt": started, "fiveMinWarningSent": True, "acceptedAt": started, "lastResumedAt": started}
    if paused:
        events.append({"type": "paused", "timestamp": t - 5 * MIN, "meta": {}})
        over.update(status="paused", activeWorkMs=20 * MIN, lastResumedAt=None)
    return {"version": 1, "activeTaskId": "bench-task", "categories": [], "tasks": [_task(t, events=events, **over)]}


def finished_document(now_ms=None):
    """No current task; the last one finished a minute ago (the summary)."""
    t = _now(now_ms)
    created, started, done = t - 60 * MIN, t - 50 * MIN, t - MIN
    events = [{"type": "created", "timestamp": created, "meta": {"delayMinutes": 10}},
              {"type": "started", "timestamp": started, "meta": {}},
              {"type": "completed", "timestamp": done, "meta": {}}]
    task = _task(t, status="completed", initialDelayMinutes=10, createdAt=created, countdownStartedAt=created,
                 scheduledStartAt=started, fiveMinWarningSent=True, acceptedAt=started, activeWorkMs=49 * MIN,
                 completedAt=done, events=events)
    return {"version": 1, "activeTaskId": None, "categories": [], "tasks": [task]}


def finished_events(t0):
    """The events of a task finished the usual way, created at `t0`: a
    warning, the prompt, a pause, a keep-going and the completion."""
    return [
        {"type": "created", "timestamp": t0, "meta": {"delayMinutes": 25}},
        {"type": "warning_5m", "timestamp": t0 + 1_200_000},
        {"type": "prompt_shown", "timestamp": t0 + 1_500_000},
        {"type": "started", "timestamp": t0 + 1_520_000, "meta": {"acceptedEarly": False, "tryFiveMin": False}},
        {"type": "paused", "timestamp": t0 + 2_000_000},
        {"type": "resumed", "timestamp": t0 + 2_100_000},
        {"type": "keep_going", "timestamp": t0 + 2_400_000, "meta": {"keepGoingCount": 1}},
        {"type": "completed", "timestamp": t0 + 3_000_000,
         "meta": {"activeWorkMs": 1_380_000, "postponeCount": 0, "keepGoingCount": 1}},
    ]


def empty_document():
    return {"version": 1, "activeTaskId": None, "categories": [], "tasks": []}
