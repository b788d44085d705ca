// What the countdown and prompt screens show, computed from the task and the
// store's clock. No DOM, so every rule is tested directly.

import type { Project, Task } from "../../../engine/document";
import { FIVE_MINUTES_MS, POSTPONE_MINUTES } from "../../../engine/constants";
import { clockText, clockTimeText, shortDurationText, timeUntilStartMs } from "../../../engine/time";

type CountdownTask = Pick<Task, "scheduledStartAt" | "countdownStartedAt" | "postponeCount">;

export interface CountdownView {
  timeLeftMs: number;
  /** Time left is above 0 and at most five minutes. */
  almost: boolean;
  /** Share of the countdown that has passed, 0 … 1. */
  progress: number;
  clock: string;
  heading: { first: string; second: string };
  subtitle: string;
}

export function countdownProgress(task: Pick<Task, "scheduledStartAt" | "countdownStartedAt">, now: number): number {
  // A zero-length countdown counts as 1 ms, so it shows a full rail.
  const span = Math.max(1, task.scheduledStartAt - task.countdownStartedAt);
  const progress = (now - task.countdownStartedAt) / span;
  return Math.min(1, Math.max(0, progress));
}

/**
 * The share of the rail the fill covers, in whole pixels of its track: a
 * change of the fill repaints its whole length, so on a long countdown it
 * changes only when a pixel more is covered, not every second.
 */
export function railShown(progress: number, trackPx: number): number {
  if (!(trackPx > 0)) return progress;
  return Math.round(progress * trackPx) / trackPx;
}

/** Longest run of steps the rail's fill takes in one second. */
const RAIL_MOST_STEPS = 60;

/**
 * How the rail's fill eases over each second: linearly, in as many steps as
 * whole pixels it moves, so a long countdown on a tall rail repaints once a
 * second instead of sixty times to move a fraction of a pixel. The first
 * step comes at once, so the fill is never behind the clock.
 */
export function railEasing(task: Pick<Task, "scheduledStartAt" | "countdownStartedAt">, trackPx: number): string {
  const span = Math.max(1, task.scheduledStartAt - task.countdownStartedAt);
  const pixelsPerSecond = (Math.max(0, trackPx) * 1000) / span;
  const steps = Math.min(RAIL_MOST_STEPS, Math.max(1, Math.ceil(pixelsPerSecond)));
  return `steps(${steps}, jump-start)`;
}

export function countdownView(task: CountdownTask, now: number, timerHidden: boolean): CountdownView {
  const timeLeftMs = timeUntilStartMs(task, now);
  const almost = timeLeftMs > 0 && timeLeftMs <= FIVE_MINUTES_MS;
  let subtitle: string;
  if (almost) subtitle = "Jump straight into focus · 5-min alert sent";
  else if (task.postponeCount > 0) subtitle = `Jump straight into focus · Postponed ${task.postponeCount}×`;
  else subtitle = "Jump straight into focus · 5-min alert scheduled";
  return {
    timeLeftMs,
    almost,
    progress: countdownProgress(task, now),
    clock: clockText(timeLeftMs, "countdown"),
    heading: almost ? { first: "Almost", second: "Time" } : { first: "Prepare", second: timerHidden ? "Quietly" : "Earlier" },
    subtitle,
  };
}

/** The rail's two labels: when the countdown began (or was last postponed) and the start. */
export function railLabels(task: Pick<Task, "scheduledStartAt" | "countdownStartedAt">, locale?: string): { top: string; bottom: string } {
  return { top: clockTimeText(task.countdownStartedAt, locale), bottom: clockTimeText(task.scheduledStartAt, locale) };
}

// ---- prompt ----

export const POSTPONE_LABEL = `Postpone +${POSTPONE_MINUTES}m`;

export function postponeSubtitle(postponeCount: number): string {
  return postponeCount > 0 ? `Postponed ${postponeCount}×` : "Press P";
}

export interface PromptContext {
  project: { name: string; color: string } | null;
  /** "25m already logged", with "· " in front only after a project. */
  logged: string | null;
}

export function promptContext(task: Pick<Task, "activeWorkMs">, category: Pick<Project, "name" | "color"> | null): PromptContext {
  const project = category ? { name: category.name, color: category.color } : null;
  const logged =
    task.activeWorkMs > 0 ? `${project ? "· " : ""}${shortDurationText(task.activeWorkMs)} already logged` : null;
  return { project, logged };
}
