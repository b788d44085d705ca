// What the archive lists and how it labels a completion day; no DOM here.

import type { Task } from "../../../engine/document";
import { startOfLocalDay, startOfLocalDaysBefore } from "../calendarDays";
import { countOf, instantOf } from "../recordNumbers";

/** "all", or the id of the project whose tasks are listed. */
export type ProjectFilter = string;
export const ALL_PROJECTS: ProjectFilter = "all";

export function visibleTasks(tasks: readonly Task[], filter: ProjectFilter): readonly Task[] {
  if (filter === ALL_PROJECTS) return tasks;
  return tasks.filter((task) => task.categoryId === filter);
}

export function totalWorkMs(tasks: readonly Task[]): number {
  let total = 0;
  for (const task of tasks) total += countOf(task.activeWorkMs);
  return total;
}

const dayFormats = new Map<string, Intl.DateTimeFormat>();

function dayFormat(locale: string | undefined): Intl.DateTimeFormat {
  const key = locale ?? "";
  let format = dayFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { month: "short", day: "numeric" });
    dayFormats.set(key, format);
  }
  return format;
}

/**
 * "Today", "Yesterday", or the month and day in the user's locale ("Mar 5");
 * empty when the task has no completion time. Days are calendar days.
 */
export function completionDayLabel(completedAt: unknown, now: number, locale?: string): string {
  const instant = instantOf(completedAt);
  if (instant === null) return "";
  if (instant >= startOfLocalDay(now)) return "Today";
  if (instant >= startOfLocalDaysBefore(now, 1)) return "Yesterday";
  return dayFormat(locale).format(new Date(instant));
}
