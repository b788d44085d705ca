// The tray icon's tooltip and the status row of its menu.

import type { Project, Task } from "../../engine/document";
import { timeUntilStartMs } from "../../engine/time";
import { finiteMs, safeFocusTimeMs } from "./liveBadge";

export interface TrayTexts {
  statusLabel: string;
  tooltip: string;
}

export const TITLE_LIMIT = 28;

function titleText(title: unknown): string {
  if (typeof title === "string") return title;
  if (typeof title === "number" && Number.isFinite(title)) return String(title);
  return "";
}

/** "[Project] " and the title, cut to 27 characters and "…" when longer than 28. */
export function trayTaskText(title: unknown, project: Pick<Project, "name"> | null): string {
  const chars = Array.from(titleText(title));
  const shown = chars.length > TITLE_LIMIT ? `${chars.slice(0, TITLE_LIMIT - 1).join("")}…` : chars.join("");
  const name = project && typeof project.name === "string" ? project.name : null;
  return name !== null ? `[${name}] ${shown}` : shown;
}

/** Minutes left, rounded up: "<1m" at one minute or less. */
export function minutesLeftText(ms: number): string {
  const minutes = Math.ceil(finiteMs(ms) / 60_000);
  return minutes <= 1 ? "<1m" : `${minutes}m`;
}

/** Minutes worked, rounded down: "<1m" below one minute. */
export function minutesWorkedText(ms: number): string {
  const minutes = Math.floor(finiteMs(ms) / 60_000);
  return minutes < 1 ? "<1m" : `${minutes}m`;
}

export const IDLE_TRAY: TrayTexts = { statusLabel: "Idle", tooltip: "Ondaro — Idle" };

export function trayTexts(
  task: Pick<Task, "title" | "status" | "scheduledStartAt" | "activeWorkMs" | "lastResumedAt"> | null,
  project: Pick<Project, "name"> | null,
  now: number,
  timerHidden: boolean,
): TrayTexts {
  if (!task) return IDLE_TRAY;
  const t = trayTaskText(task.title, project);
  switch (task.status) {
    case "countdown": {
      if (timerHidden) return { statusLabel: `Countdown (hidden) · ${t}`, tooltip: `Ondaro — Countdown · ${t}` };
      const left = minutesLeftText(timeUntilStartMs(task, now));
      return { statusLabel: `Starts in ${left} · ${t}`, tooltip: `Ondaro — ${left} until ${t}` };
    }
    case "prompt":
      return { statusLabel: `Time to start · ${t}`, tooltip: `Ondaro — Ready to start ${t}` };
    case "active": {
      if (timerHidden) return { statusLabel: `Active (hidden) · ${t}`, tooltip: `Ondaro — Focusing on ${t}` };
      const worked = minutesWorkedText(safeFocusTimeMs(task, now));
      return { statusLabel: `Focusing ${worked} · ${t}`, tooltip: `Ondaro — ${worked} · ${t}` };
    }
    case "paused":
      if (timerHidden) return { statusLabel: `Paused (hidden) · ${t}`, tooltip: `Ondaro — Paused · ${t}` };
      return { statusLabel: `Paused ${minutesWorkedText(safeFocusTimeMs(task, now))} · ${t}`, tooltip: `Ondaro — Paused · ${t}` };
    default:
      // A hand-edited record with a status the app does not know is shown as no task.
      return IDLE_TRAY;
  }
}

/** Sends a pair only when it differs from the pair sent last; the first pair always goes. */
export function createTraySender(send: (texts: TrayTexts) => void): (texts: TrayTexts) => boolean {
  let last: string | null = null;
  return (texts) => {
    const key = `${texts.tooltip}|${texts.statusLabel}`;
    if (key === last) return false;
    last = key;
    send(texts);
    return true;
  };
}
