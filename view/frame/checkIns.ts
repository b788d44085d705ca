// Check-in arithmetic and texts: the pause check-in after a long pause and
// the focus check-in at each full interval of focus time.

import { taskActionId } from "../../engine/notificationActions";
import type { NotificationPayload } from "../bridge/types";

export const FOCUS_CHECK_EVERY_MS = 15_000;

/** The number of whole check-in intervals reached; 0 when check-ins are off. */
export function focusIntervalsReached(focusMs: number, checkInMinutes: number): number {
  if (!(checkInMinutes > 0) || !Number.isFinite(focusMs)) return 0;
  return Math.floor(focusMs / (checkInMinutes * 60_000));
}

/** Its buttons answer as the check-in card's "Resume" and "+5m break" do; a click opens the card. */
export function pauseCheckInNotification(title: string, minutes: number, silent: boolean, taskId: string): NotificationPayload {
  return {
    title: "Still taking a breather?",
    body: `"${title}" has been paused for ${minutes}m — resume, add 5m, or reschedule.`,
    silent,
    actions: [
      { id: taskActionId("resume", taskId), label: "Resume" },
      { id: taskActionId("snoozePause", taskId), label: "+5m break" },
    ],
  };
}

export function focusCheckInNotification(title: string, minutes: number, silent: boolean, taskId: string): NotificationPayload {
  return {
    title: `Still on "${title}"?`,
    body: `${minutes} min in — take a breath, sip water, or tap Keep going.`,
    silent,
    actions: [{ id: taskActionId("keepGoing", taskId), label: "Keep going" }],
  };
}
