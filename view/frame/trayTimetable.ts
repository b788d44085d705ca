// The tray texts of the coming minutes, worked out ahead: while the page is
// let go, the host plays them back at the times they change.

import type { Project, Task } from "../../engine/document";
import type { TrayChange } from "../bridge/types";
import { trayTexts } from "./trayTexts";

const MINUTE_MS = 60_000;

type TrayTask = Pick<Task, "title" | "status" | "scheduledStartAt" | "activeWorkMs" | "lastResumedAt"> | null;

/**
 * The instant from which whole minutes are counted: the texts can change
 * only at this instant plus or minus whole minutes. Null when they cannot
 * change with time at all.
 */
function minuteOrigin(task: TrayTask, timerHidden: boolean): number | null {
  if (!task || timerHidden) return null;
  if (task.status === "countdown") return task.scheduledStartAt;
  if (task.status === "active" && task.lastResumedAt != null) return task.lastResumedAt - task.activeWorkMs;
  return null;
}

/** Whether the texts move on with the minutes (a countdown or focus clock on show). */
export function trayChangesWithTime(task: TrayTask, timerHidden: boolean): boolean {
  return minuteOrigin(task, timerHidden) !== null;
}

/**
 * The texts at `from`, then each change after it up to `until` (inclusive),
 * in time order. Every entry is worked out with the very function that
 * words the tray while the page runs.
 */
export function trayTimetable(task: TrayTask, project: Pick<Project, "name"> | null, from: number, until: number, timerHidden: boolean): TrayChange[] {
  const first = trayTexts(task, project, from, timerHidden);
  const changes: TrayChange[] = [{ at: from, ...first }];
  const origin = minuteOrigin(task, timerHidden);
  if (origin === null || !Number.isFinite(origin) || !(until > from)) return changes;
  let last = `${first.tooltip}|${first.statusLabel}`;
  // The first whole-minute boundary after `from`.
  let at = origin + Math.floor((from - origin) / MINUTE_MS + 1) * MINUTE_MS;
  for (; at <= until; at += MINUTE_MS) {
    const texts = trayTexts(task, project, at, timerHidden);
    const key = `${texts.tooltip}|${texts.statusLabel}`;
    if (key === last) continue;
    last = key;
    changes.push({ at, ...texts });
  }
  return changes;
}
