// Buttons on notifications about the current task. Each id names what the
// button does and the task it was raised for, so a button chosen late (the
// task has moved on, or another task is current) is recognised as stale.

import { POSTPONE_MINUTES } from "./constants";
import type { NotificationAction } from "./host";

/** What a notification's button can ask for; each runs what the window's button of that name runs. */
export type TaskActionName = "startNow" | "postpone" | "resume" | "snoozePause" | "keepGoing";

const NAMES: readonly TaskActionName[] = ["startNow", "postpone", "resume", "snoozePause", "keepGoing"];

export interface TaskActionChoice {
  name: TaskActionName;
  taskId: string;
}

export function taskActionId(name: TaskActionName, taskId: string): string {
  return `${name}:${taskId}`;
}

/** The choice an id names, or null for an id that is not a task action (a click, another page's id). */
export function readTaskActionId(id: unknown): TaskActionChoice | null {
  if (typeof id !== "string") return null;
  const colon = id.indexOf(":");
  if (colon <= 0 || colon === id.length - 1) return null;
  const name = id.slice(0, colon) as TaskActionName;
  return NAMES.includes(name) ? { name, taskId: id.slice(colon + 1) } : null;
}

/** The status each button is offered in. */
export const OFFERED_IN: Readonly<Record<TaskActionName, string>> = {
  startNow: "prompt",
  postpone: "prompt",
  resume: "paused",
  snoozePause: "paused",
  keepGoing: "active",
};

/**
 * The choice when it still fits the current task: raised for this task, and
 * the task still in the status the button was offered in. Anything else is
 * stale and does nothing.
 */
export function currentChoice(id: unknown, task: { id: string; status: string } | null): TaskActionChoice | null {
  const choice = readTaskActionId(id);
  if (!choice || !task || task.id !== choice.taskId || task.status !== OFFERED_IN[choice.name]) return null;
  return choice;
}

/** The prompt's two ways on, as on its screen. */
export function promptActions(taskId: string): NotificationAction[] {
  return [
    { id: taskActionId("startNow", taskId), label: "Start working" },
    { id: taskActionId("postpone", taskId), label: `Postpone +${POSTPONE_MINUTES}m` },
  ];
}
