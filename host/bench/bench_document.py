"""The documents the benchmarks load: one task counting down two hours from
now, and one with no task at all."""

import time

MIN = 60_000
TASK_TITLE = "Write the weekly report"


def countdown_document(now_ms=None):
    t = int(time.time() * 1000) if now_ms is None else now_ms
    task = {
        "id": "bench-task", "title": TASK_TITLE, "categoryId": None, "status": "countdown",
        "initialDelayMinutes": 120, "createdAt": t, "countdownStartedAt": t,
        "scheduledStartAt": t + 120 * MIN, "fiveMinWarningSent": False, "acceptedAt": None,
        "acceptedEarly": False, "postponeCount": 0, "keepGoingCount": 0, "activeWorkMs": 0,
        "lastResumedAt": None, "completedAt": None,
        "events": [{"type": "created", "timestamp": t, "meta": {"delayMinutes": 120}}],
    }
    return {"version": 1, "activeTaskId": "bench-task", "categories": [], "tasks": [task]}


def empty_document():
    return {"version": 1, "activeTaskId": None, "categories": [], "tasks": []}
