// The texts of the notifications the store raises. The dash is U+2014.

import { POSTPONE_MINUTES } from "./constants";
import type { NotificationAction } from "./host";
import { promptActions } from "./notificationActions";
import { clockTimeText } from "./time";

export interface NotificationText {
  title: string;
  body: string;
  urgent: boolean;
  /** Each is about the current task: a click brings the window forward; these are its buttons. */
  actions: NotificationAction[];
}

/**
 * The host refused a save because the document outgrew what one file can
 * take: said once, in plain words, so changes do not go unsaved unnoticed.
 */
export function tooLargeToSaveNotification(): NotificationText {
  return {
    title: "Ondaro can't save your changes",
    body: "Your history has grown too large to save in one file. What was saved before is kept. Export a copy in Settings and delete old tasks in the Archive to make room.",
    urgent: true,
    actions: [],
  };
}

export function warningNotification(title: string, scheduledStartAt: number): NotificationText {
  return {
    title: "5 minutes until start",
    body: `"${title}" begins at ${clockTimeText(scheduledStartAt)}.`,
    urgent: false,
    actions: [],
  };
}

export function startTimeNotification(title: string, taskId: string): NotificationText {
  return {
    title: "Time to start",
    body: `"${title}" \u2014 Click to start now or postpone +${POSTPONE_MINUTES}m.`,
    urgent: true,
    actions: promptActions(taskId),
  };
}

export function reminderNotification(title: string, taskId: string): NotificationText {
  return {
    title: "Still waiting to start",
    body: `"${title}" \u2014 Start now or postpone +${POSTPONE_MINUTES}m.`,
    urgent: true,
    actions: promptActions(taskId),
  };
}

export function tryReachedNotification(title: string): NotificationText {
  return {
    title: "5-minute warm-up complete",
    body: `You're in flow on "${title}" \u2014 keep going or take a breather.`,
    urgent: false,
    actions: [],
  };
}
