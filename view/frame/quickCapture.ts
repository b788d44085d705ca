// What the page does with a task handed over from the command line
// ("ondaro --new"): the request read with care, the delay it asks for, the
// project it names, and the notification that says what happened. Plain
// functions; the frame store runs them through the same actions the
// compose flow uses.

import type { Project } from "../../engine/document";
import { clockTimeText } from "../../engine/time";
import { userText } from "../../engine/text";
import type { NotificationPayload, QuickCaptureRequest } from "../bridge/types";
import { MAX_DELAY_MINUTES } from "../components/DelayRulerLogic";
import { FIRST_STEP_MAX_LENGTH, PROJECT_NAME_MAX_LENGTH, TITLE_MAX_LENGTH } from "../screens/compose/composeModel";
import { PROJECT_PALETTE } from "../screens/shared/constants";

/** The id the host sends the page when requests wait (see its inbox). */
export const CAPTURES_WAITING = "quick-captures-waiting";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** A text within a field's limit, or "" when it does not fit one. */
function fieldText(value: unknown, limit: number): string {
  const text = userText(value);
  return text.length <= limit ? text : "";
}

/** The request, or null when it is not one. The host checked it; the page still keeps to its own limits. */
export function readCaptureRequest(value: unknown): QuickCaptureRequest | null {
  if (!isObject(value) || typeof value.title !== "string") return null;
  const request: QuickCaptureRequest = { title: fieldText(value.title, TITLE_MAX_LENGTH) };
  const minutes = value.delayMinutes;
  if (typeof minutes === "number" && Number.isInteger(minutes) && minutes >= 1 && minutes <= MAX_DELAY_MINUTES) {
    request.delayMinutes = minutes;
  } else if (typeof value.startAt === "number" && Number.isFinite(value.startAt)) {
    request.startAt = value.startAt;
  } else if (minutes !== undefined || value.startAt !== undefined) {
    return null; // a time that is no time: nothing is created
  }
  const project = fieldText(value.project, PROJECT_NAME_MAX_LENGTH);
  if (project) request.project = project;
  const firstStep = fieldText(value.firstStep, FIRST_STEP_MAX_LENGTH);
  if (firstStep) request.firstStep = firstStep;
  return request;
}

/**
 * The delay in minutes at instant `now`: the whole minutes of --in, or what
 * is left until the instant of --at (to the millisecond, so the start is at
 * the time asked for). Null without a time. A time already passed while the
 * request waited starts at once.
 */
export function captureDelayMinutes(request: QuickCaptureRequest, now: number): number | null {
  if (request.delayMinutes !== undefined) return request.delayMinutes;
  if (request.startAt === undefined) return null;
  const left = Math.min(request.startAt - now, MAX_DELAY_MINUTES * 60_000);
  return Math.max(left, 1000) / 60_000;
}

/** The project of this name (letter case aside), or null. */
export function projectNamed(name: string, categories: readonly Project[]): Project | null {
  const wanted = name.toLocaleLowerCase();
  return categories.find((p) => p && typeof p.name === "string" && p.name.trim().toLocaleLowerCase() === wanted) ?? null;
}

/** The colour for a project made from the command line: the palette's next after the last project's, as the compose form goes on. */
export function newProjectColor(categories: readonly Project[]): string {
  return PROJECT_PALETTE[(categories.length + 1) % PROJECT_PALETTE.length];
}

export function startsAtNotification(title: string, startAt: number, silent: boolean, project: string | null): NotificationPayload {
  return {
    title: `Starts at ${clockTimeText(startAt)}`,
    body: project ? `"${title}" · ${project}` : `"${title}"`,
    silent,
  };
}

export function parkedNotification(title: string, currentTitle: string, silent: boolean): NotificationPayload {
  return {
    title: `Parked for later: ${title}`,
    body: `Kept as a thought of "${currentTitle}", which is under way; start it from that task's summary once it is done.`,
    silent,
  };
}
