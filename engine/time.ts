// Time arithmetic and formatting shared by the store and every screen.
// Rounding is decided here only: a countdown never shows 00:00 while time is
// left, a running clock never shows a second that has not fully passed.

import type { Task } from "./document";

export type ClockMode = "elapsed" | "countdown";

/** Focus time in ms: the stored work plus the running stretch of an active task. */
export function focusTimeMs(task: Pick<Task, "status" | "activeWorkMs" | "lastResumedAt">, now: number): number {
  if (task.status === "active" && task.lastResumedAt != null) {
    // A clock that went backwards never shrinks focus time below what is stored.
    return task.activeWorkMs + Math.max(0, now - task.lastResumedAt);
  }
  return task.activeWorkMs;
}

/** Milliseconds left until the scheduled start; 0 from the start time on. */
export function timeUntilStartMs(task: Pick<Task, "scheduledStartAt">, now: number): number {
  return Math.max(0, task.scheduledStartAt - now);
}

function twoDigits(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** "04:09" or "01:00:00". Countdown rounds seconds up, elapsed rounds down. */
export function clockText(durationMs: number, mode: ClockMode = "elapsed"): string {
  const ms = Math.max(0, durationMs);
  const totalSeconds = mode === "countdown" ? Math.ceil(ms / 1000) : Math.floor(ms / 1000);
  const hours = Math.floor(totalSeconds / 3600);
  const minutes = Math.floor((totalSeconds % 3600) / 60);
  const seconds = totalSeconds % 60;
  const tail = `${twoDigits(minutes)}:${twoDigits(seconds)}`;
  return hours > 0 ? `${twoDigits(hours)}:${tail}` : tail;
}

/** "0s", "45s", "25m", "2h", "1h 30m": fractions are dropped. */
export function shortDurationText(durationMs: number): string {
  const ms = Math.max(0, durationMs);
  const wholeMinutes = Math.floor(ms / 60_000);
  if (wholeMinutes < 1) {
    const seconds = Math.floor(ms / 1000);
    return seconds > 0 ? `${seconds}s` : "0s";
  }
  const hours = Math.floor(wholeMinutes / 60);
  const rest = wholeMinutes % 60;
  if (hours === 0) return `${rest}m`;
  if (rest === 0) return `${hours}h`;
  return `${hours}h ${rest}m`;
}

const timeFormats = new Map<string, Intl.DateTimeFormat>();

/** Local time of day in the user's locale, e.g. "3:15 PM" in US English. */
export function clockTimeText(instant: number, locale?: string): string {
  const key = locale ?? "";
  let format = timeFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit" });
    timeFormats.set(key, format);
  }
  return format.format(new Date(instant));
}
