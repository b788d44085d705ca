// Text rules shared by the screens that show the current or last task.

import type { Task } from "../../../engine/document";

/** The longest text a single-line field takes, typed or pasted. */
export const FIELD_MAX_LENGTH = 120;

/**
 * Cuts text to `max` UTF-16 units (the unit the field's own maxLength counts)
 * without leaving half of a surrogate pair at the end.
 */
export function limitText(text: string, max = FIELD_MAX_LENGTH): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

export type ContextNote = { kind: "leftOff"; label: "Left off: "; text: string } | { kind: "firstStep"; label: "First step: "; text: string };

/** Where the user left off wins over the first step; neither when both are empty. */
export function contextNote(task: Pick<Task, "resumeNote" | "firstStep">): ContextNote | null {
  if (task.resumeNote) return { kind: "leftOff", label: "Left off: ", text: task.resumeNote };
  if (task.firstStep) return { kind: "firstStep", label: "First step: ", text: task.firstStep };
  return null;
}

/** Thoughts parked on a task, in the order they were parked; absent counts as none. */
export function parkedThoughts(task: Pick<Task, "brainDump">): string[] {
  return Array.isArray(task.brainDump) ? task.brainDump : [];
}
