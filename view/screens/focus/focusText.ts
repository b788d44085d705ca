// What the focus screen shows, derived from the task, the store's clock and
// the frame's flags. No DOM, so every rule is tested directly.

import type { Task } from "../../../engine/document";
import { clockText, focusTimeMs } from "../../../engine/time";
import { parkedThoughts } from "../shared/taskText";

/** How long the momentum flash lasts after "Keep going", judged against the store's clock. */
export const MOMENTUM_FLASH_MS = 2500;

export const MOMENTUM_TEXT = "Momentum logged — nice push.";

type FocusTask = Pick<
  Task,
  "status" | "activeWorkMs" | "lastResumedAt" | "keepGoingCount" | "brainDump" | "tryFiveMinTargetMs" | "tryFiveMinReached"
>;

export interface FocusView {
  paused: boolean;
  clock: string;
  headingSecond: string;
  momentumFlash: boolean;
  warmUpPending: boolean;
  warmUpReached: boolean;
  caption: string;
  keepGoingLabel: string;
  thoughtCountText: string;
}

export function momentumFlashOn(lastKeepGoingAt: number | null, now: number): boolean {
  return lastKeepGoingAt != null && now - lastKeepGoingAt < MOMENTUM_FLASH_MS;
}

export function focusView(task: FocusTask, now: number, timerHidden: boolean, lastKeepGoingAt: number | null): FocusView {
  const paused = task.status === "paused";
  const warmUpPending = !!task.tryFiveMinTargetMs && task.tryFiveMinReached !== true;
  const momentumFlash = momentumFlashOn(lastKeepGoingAt, now);
  let headingSecond = "Now";
  if (paused) headingSecond = "Paused";
  else if (timerHidden) headingSecond = "Quietly";
  else if (warmUpPending) headingSecond = "5m Warm-up";

  let caption = 'Tap "Keep going" whenever you push forward';
  if (momentumFlash) caption = MOMENTUM_TEXT;
  else if (paused) caption = "Paused · Resume now or park for later";
  else if (warmUpPending) caption = "Just 5 minutes — no pressure";

  const thoughts = parkedThoughts(task).length;
  return {
    paused,
    clock: clockText(focusTimeMs(task, now), "elapsed"),
    headingSecond,
    momentumFlash,
    warmUpPending,
    warmUpReached: task.tryFiveMinReached === true,
    caption,
    keepGoingLabel: task.keepGoingCount > 0 ? `Logged ${task.keepGoingCount}×` : "Momentum",
    thoughtCountText: thoughts > 0 ? `${thoughts} saved` : "Press N",
  };
}
