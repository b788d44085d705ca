// The short clock text the title bar shows beside "Ondaro" on other tabs.

import type { Task } from "../../engine/document";
import { clockText, focusTimeMs, timeUntilStartMs } from "../../engine/time";

/** A hand-edited record may hold text where a number belongs: show 0 rather than "NaN". */
export function finiteMs(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

/** Focus time of a record that may have been edited by hand: text where a number belongs counts as 0. */
export function safeFocusTimeMs(task: Pick<Task, "status" | "activeWorkMs" | "lastResumedAt">, now: number): number {
  const resumed: unknown = task.lastResumedAt;
  return finiteMs(
    focusTimeMs(
      { status: task.status, activeWorkMs: finiteMs(task.activeWorkMs), lastResumedAt: typeof resumed === "number" ? resumed : null },
      now,
    ),
  );
}

export const HIDDEN_BADGE = "••:••";

export function liveBadge(
  task: Pick<Task, "status" | "scheduledStartAt" | "activeWorkMs" | "lastResumedAt"> | null,
  now: number,
  timerHidden: boolean,
): string | null {
  if (!task) return null;
  if (task.status === "prompt") return "Ready";
  if (timerHidden) return HIDDEN_BADGE;
  if (task.status === "countdown") return clockText(finiteMs(timeUntilStartMs(task, now)), "countdown");
  if (task.status === "active" || task.status === "paused") return clockText(safeFocusTimeMs(task, now), "elapsed");
  return null;
}
