// Pure changes of one task record. Each returns a new record; the store
// decides when they apply and what else changes around them.

import type { EventType, Task, TaskEvent } from "./document";
import { FIVE_MINUTES_MS, POSTPONE_MINUTES, POSTPONE_MS } from "./constants";

export function withEvent(task: Task, type: EventType, t: number, meta?: Record<string, unknown>): TaskEvent[] {
  const event: TaskEvent = meta ? { type, timestamp: t, meta } : { type, timestamp: t };
  return [...(task.events ?? []), event];
}

export function delayMs(delayMinutes: number): number {
  return Math.round(delayMinutes * 60_000);
}

/** The running stretch of an active task up to t; never negative. */
function runningStretch(task: Task, t: number): number {
  if (task.status !== "active" || task.lastResumedAt == null) return 0;
  return Math.max(0, t - task.lastResumedAt);
}

export interface NewTaskInput {
  id: string;
  title: string;
  delayMinutes: number;
  categoryId: string | null;
  firstStep?: string;
}

export function newTask(input: NewTaskInput, t: number): Task {
  const task: Task = {
    id: input.id,
    title: input.title,
    categoryId: input.categoryId,
    status: "countdown",
    initialDelayMinutes: input.delayMinutes,
    createdAt: t,
    countdownStartedAt: t,
    scheduledStartAt: t + delayMs(input.delayMinutes),
    fiveMinWarningSent: input.delayMinutes <= 5,
    acceptedAt: null,
    acceptedEarly: false,
    postponeCount: 0,
    keepGoingCount: 0,
    activeWorkMs: 0,
    lastResumedAt: null,
    completedAt: null,
    events: [{ type: "created", timestamp: t, meta: { delayMinutes: input.delayMinutes } }],
  };
  if (input.firstStep) task.firstStep = input.firstStep;
  return task;
}

export function startEarly(task: Task, t: number): Task {
  return {
    ...task,
    status: "active",
    acceptedAt: task.acceptedAt ?? t,
    acceptedEarly: true,
    lastResumedAt: t,
    events: withEvent(task, "started", t, { acceptedEarly: true, directFromCountdown: true }),
  };
}

export function startFromPrompt(task: Task, t: number, tryFiveMin: boolean): Task {
  const acceptedEarly = t < task.scheduledStartAt;
  return {
    ...task,
    status: "active",
    acceptedAt: task.acceptedAt ?? t,
    acceptedEarly,
    lastResumedAt: t,
    tryFiveMinTargetMs: tryFiveMin ? task.activeWorkMs + FIVE_MINUTES_MS : null,
    tryFiveMinReached: false,
    events: withEvent(task, "started", t, { acceptedEarly, tryFiveMin }),
  };
}

export function clearTry(task: Task): Task {
  return { ...task, tryFiveMinTargetMs: null, tryFiveMinReached: false };
}

export function postponeTask(task: Task, t: number): Task {
  const postponeCount = task.postponeCount + 1;
  return {
    ...task,
    status: "countdown",
    countdownStartedAt: t,
    scheduledStartAt: t + POSTPONE_MS,
    postponeCount,
    fiveMinWarningSent: false,
    events: withEvent(task, "postponed", t, { postponeMinutes: POSTPONE_MINUTES, postponeCount }),
  };
}

export function pauseTask(task: Task, t: number): Task {
  return {
    ...task,
    status: "paused",
    activeWorkMs: task.activeWorkMs + runningStretch(task, t),
    lastResumedAt: null,
    events: withEvent(task, "paused", t),
  };
}

export function resumeTask(task: Task, t: number, fromParked: boolean): Task {
  return {
    ...task,
    status: "active",
    lastResumedAt: t,
    events: withEvent(task, "resumed", t, fromParked ? { fromParked: true } : undefined),
  };
}

export function parkTask(task: Task, t: number, note: string): Task {
  const parked: Task = {
    ...task,
    status: "paused",
    activeWorkMs: task.activeWorkMs + runningStretch(task, t),
    lastResumedAt: null,
    tryFiveMinTargetMs: null,
    tryFiveMinReached: false,
    events: withEvent(task, "paused", t, { parked: true }),
  };
  // An empty note keeps the earlier one (absent stays absent).
  if (note) parked.resumeNote = note;
  return parked;
}

export function rescheduleTask(task: Task, t: number, delayMinutes: number): Task {
  return {
    ...task,
    status: "countdown",
    initialDelayMinutes: delayMinutes,
    countdownStartedAt: t,
    scheduledStartAt: t + delayMs(delayMinutes),
    fiveMinWarningSent: delayMinutes <= 5,
    lastResumedAt: null,
    events: withEvent(task, "created", t, { delayMinutes, resumedFromParked: true }),
  };
}

export function keepGoingTask(task: Task, t: number): Task {
  const keepGoingCount = task.keepGoingCount + 1;
  return {
    ...task,
    status: "active",
    // A paused task is resumed without a "resumed" record.
    lastResumedAt: task.status === "paused" ? t : task.lastResumedAt,
    keepGoingCount,
    events: withEvent(task, "keep_going", t, { keepGoingCount }),
  };
}

export function completeTaskRecord(task: Task, t: number): Task {
  const activeWorkMs = task.activeWorkMs + runningStretch(task, t);
  return {
    ...task,
    status: "completed",
    activeWorkMs,
    lastResumedAt: null,
    completedAt: t,
    events: withEvent(task, "completed", t, {
      activeWorkMs,
      postponeCount: task.postponeCount,
      keepGoingCount: task.keepGoingCount,
    }),
  };
}

export function cancelTaskRecord(task: Task, t: number): Task {
  return { ...task, status: "cancelled", lastResumedAt: null, events: withEvent(task, "cancelled", t) };
}

export function showPrompt(task: Task, t: number): Task {
  return { ...task, status: "prompt", fiveMinWarningSent: true, events: withEvent(task, "prompt_shown", t) };
}

export function giveWarning(task: Task, t: number): Task {
  return { ...task, fiveMinWarningSent: true, events: withEvent(task, "warning_5m", t) };
}
