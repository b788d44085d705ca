// The figures of the stats screen, computed from the task list alone.

import type { Project, Task } from "../../../engine/document";
import { startOfLocalDay, startOfLocalDaysBefore } from "../calendarDays";
import { countOf, instantOf } from "../recordNumbers";

export type TimeWindow = "Morning" | "Afternoon" | "Evening" | "Late night";
export type BestWindow = TimeWindow | "—";

export const NO_PROJECT_KEY = "__none__";
export const NO_PROJECT_NAME = "No project";
export const NO_PROJECT_COLOR = "#FFFFFF";
/** Shortest bar, in percent of the track, so every project stays visible. */
export const MIN_BAR_PERCENT = 5;

export interface ProjectEntry {
  key: string;
  name: string;
  color: string;
  timeMs: number;
  count: number;
}

export interface StatsFigures {
  completedCount: number;
  todayMs: number;
  sevenDaysMs: number;
  allTimeMs: number;
  /** Percent of started tasks never postponed; null with no started task. */
  firstTryRate: number | null;
  keepGoingTotal: number;
  bestWindow: BestWindow;
  breakdown: ProjectEntry[];
  /** The largest entry's time, at least 1 so bar lengths never divide by 0. */
  largestProjectMs: number;
}

/** The part of the day a local hour belongs to. */
export function windowOfHour(hour: number): TimeWindow {
  if (hour >= 5 && hour <= 11) return "Morning";
  if (hour >= 12 && hour <= 16) return "Afternoon";
  if (hour >= 17 && hour <= 21) return "Evening";
  return "Late night";
}

/** `part` of `whole` in whole percent, halves rounded up; exact in integers. */
export function roundedPercent(part: number, whole: number): number {
  return Math.floor((200 * part + whole) / (2 * whole));
}

/** Bar length in percent of the track: the largest entry fills it, none is shorter than 5. */
export function barPercent(timeMs: number, largestMs: number): number {
  return Math.max(MIN_BAR_PERCENT, Math.round((timeMs / largestMs) * 100));
}

function isStarted(task: Task): boolean {
  return task.acceptedAt !== null && task.acceptedAt !== undefined;
}

export function computeStatsFigures(tasks: readonly Task[], categories: readonly Project[], now: number): StatsFigures {
  const startOfToday = startOfLocalDay(now);
  // Today and the six calendar days before it.
  const startOfWeek = startOfLocalDaysBefore(now, 6);
  const projects = new Map<string, Project>();
  for (const project of categories) projects.set(project.id, project);

  let completedCount = 0;
  let todayMs = 0;
  let sevenDaysMs = 0;
  let allTimeMs = 0;
  let keepGoingTotal = 0;
  let started = 0;
  let firstTry = 0;
  const windowCounts = new Map<TimeWindow, number>();
  const entries = new Map<string, ProjectEntry>();

  for (const task of tasks) {
    if (isStarted(task)) {
      started++;
      if (countOf(task.postponeCount) === 0) firstTry++;
      const acceptedAt = instantOf(task.acceptedAt);
      if (acceptedAt !== null) {
        // Map keeps insertion order, which settles ties in favour of the window met first.
        const window = windowOfHour(new Date(acceptedAt).getHours());
        windowCounts.set(window, (windowCounts.get(window) ?? 0) + 1);
      }
    }
    if (task.status !== "completed") continue;

    completedCount++;
    const workMs = countOf(task.activeWorkMs);
    allTimeMs += workMs;
    keepGoingTotal += countOf(task.keepGoingCount);
    const finishedAt = instantOf(task.completedAt) ?? instantOf(task.createdAt);
    if (finishedAt !== null) {
      if (finishedAt >= startOfToday) todayMs += workMs;
      if (finishedAt >= startOfWeek) sevenDaysMs += workMs;
    }

    const project = task.categoryId != null ? projects.get(task.categoryId) : undefined;
    const key = project ? project.id : NO_PROJECT_KEY;
    let entry = entries.get(key);
    if (!entry) {
      entry = project
        ? { key, name: project.name, color: project.color, timeMs: 0, count: 0 }
        : { key, name: NO_PROJECT_NAME, color: NO_PROJECT_COLOR, timeMs: 0, count: 0 };
      entries.set(key, entry);
    }
    entry.timeMs += workMs;
    entry.count++;
  }

  let bestWindow: BestWindow = "—";
  let bestCount = 0;
  for (const [window, count] of windowCounts) {
    if (count > bestCount) {
      bestWindow = window;
      bestCount = count;
    }
  }

  // A stable sort keeps entries with equal time in the order they were created.
  const breakdown = [...entries.values()].sort((a, b) => b.timeMs - a.timeMs);
  const largestProjectMs = breakdown.length > 0 && breakdown[0].timeMs > 0 ? breakdown[0].timeMs : 1;

  return {
    completedCount,
    todayMs,
    sevenDaysMs,
    allTimeMs,
    firstTryRate: started > 0 ? roundedPercent(firstTry, started) : null,
    keepGoingTotal,
    bestWindow,
    breakdown,
    largestProjectMs,
  };
}
