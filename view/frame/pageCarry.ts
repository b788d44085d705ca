// What a page holds only in memory, handed to the host when the page is let
// go while hidden and handed back to the page loaded next. It makes the round
// trip through the host unchanged, but is read with care all the same: a
// carry that does not fit is dropped piece by piece, never trusted.

import type { Task } from "../../engine/document";
import type { TaskStoreCarry } from "../../engine/store";
import type { FrameState } from "./frameState";
import { TABS } from "./tabs";

export interface FrameCarry {
  state: Partial<
    Pick<
      FrameState,
      | "tab"
      | "perTaskHiddenTimer"
      | "pauseCheckInDue"
      | "pauseSnoozeCount"
      | "alwaysOnTop"
      | "updateState"
      | "composeDraft"
      | "scheduleParkedId"
    >
  >;
  /** The armed pause check-in and when it is due (null: given already). */
  pauseCheckIn: { key: string; at: number | null } | null;
  /** The focus check-ins given for the current task. */
  focusNudged: { taskId: string; intervals: number } | null;
}

export interface PageCarry {
  tasks: TaskStoreCarry;
  frame: FrameCarry;
  /** Each screen's kept input, by its key. */
  screens: Record<string, unknown>;
}

type Loose = Record<string, unknown>;

const isObject = (v: unknown): v is Loose => typeof v === "object" && v !== null && !Array.isArray(v);
const isTime = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const isTask = (v: unknown): v is Task => isObject(v) && typeof v.id === "string" && typeof v.status === "string";

function readTasks(value: unknown): TaskStoreCarry {
  const v = isObject(value) ? value : {};
  const r = isObject(v.reminder) ? v.reminder : null;
  return {
    reminder: r && typeof r.taskId === "string" && (r.at === null || isTime(r.at)) ? { taskId: r.taskId, at: r.at } : null,
    lastCompletedTask: isTask(v.lastCompletedTask) ? v.lastCompletedTask : null,
    lastKeepGoingAt: isTime(v.lastKeepGoingAt) ? v.lastKeepGoingAt : null,
  };
}

export function readFrameCarry(value: unknown): Partial<FrameCarry> {
  if (!isObject(value)) return {};
  const s = isObject(value.state) ? value.state : {};
  const state: FrameCarry["state"] = {};
  if ((TABS as readonly unknown[]).includes(s.tab)) state.tab = s.tab as FrameState["tab"];
  if (typeof s.perTaskHiddenTimer === "boolean") state.perTaskHiddenTimer = s.perTaskHiddenTimer;
  if (typeof s.pauseCheckInDue === "boolean") state.pauseCheckInDue = s.pauseCheckInDue;
  if (Number.isInteger(s.pauseSnoozeCount) && (s.pauseSnoozeCount as number) >= 0) state.pauseSnoozeCount = s.pauseSnoozeCount as number;
  if (typeof s.alwaysOnTop === "boolean") state.alwaysOnTop = s.alwaysOnTop;
  if (isObject(s.updateState) && typeof s.updateState.available === "boolean") state.updateState = s.updateState as unknown as FrameState["updateState"];
  if (isObject(s.composeDraft) && typeof s.composeDraft.title === "string") state.composeDraft = s.composeDraft as unknown as FrameState["composeDraft"];
  if (typeof s.scheduleParkedId === "string") state.scheduleParkedId = s.scheduleParkedId;
  const p = isObject(value.pauseCheckIn) ? value.pauseCheckIn : null;
  const f = isObject(value.focusNudged) ? value.focusNudged : null;
  return {
    state,
    pauseCheckIn: p && typeof p.key === "string" && (p.at === null || isTime(p.at)) ? { key: p.key, at: p.at } : null,
    focusNudged:
      f && typeof f.taskId === "string" && Number.isInteger(f.intervals) && (f.intervals as number) > 0
        ? { taskId: f.taskId, intervals: f.intervals as number }
        : null,
  };
}

/** The carry as the host handed it back; null on a fresh start or when it is not a carry at all. */
export function readPageCarry(value: unknown): PageCarry | null {
  if (!isObject(value) || !isObject(value.frame)) return null;
  const frame = readFrameCarry(value.frame);
  return {
    tasks: readTasks(value.tasks),
    frame: { state: frame.state ?? {}, pauseCheckIn: frame.pauseCheckIn ?? null, focusNudged: frame.focusNudged ?? null },
    screens: isObject(value.screens) ? value.screens : {},
  };
}
