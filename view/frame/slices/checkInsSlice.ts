// The check-ins: a pause check-in once a paused task has waited its
// reminder minutes, and a focus check-in for each interval of focus time.
// Their timers run while the frame is on screen; what they armed and gave
// goes with the page when it is let go (see handOverSlice).

import type { Task } from "../../../engine/document";
import type { TimerHandle } from "../../../engine/host";
import { currentChoice } from "../../../engine/notificationActions";
import {
  FOCUS_CHECK_EVERY_MS,
  focusCheckInNotification,
  focusIntervalsReached,
  pauseCheckInNotification,
} from "../checkIns";
import type { CheckInsActions, CheckInsState } from "../frameState";
import { safeFocusTimeMs } from "../liveBadge";
import type { FrameCarry } from "../pageCarry";
import { HOME_TAB } from "../tabs";
import { taskTitle, type FrameKit, type FrameSlice, type SliceRun } from "./frameSlice";

/** What the page hand-over reads of the check-ins armed now. */
export interface CheckInsNow {
  /** When the armed pause check-in is due; null once given or when none is armed. */
  pauseAt(): number | null;
  /** When the next focus check-in is due, going by the focus time so far. */
  nextFocusAt(task: Task | null): number | null;
  carry(task: Task | null): Pick<FrameCarry, "pauseCheckIn" | "focusNudged">;
  /** Gives a check-in whose time has come. */
  runDue(): void;
}

export interface CheckInsSlice extends FrameSlice<CheckInsState, CheckInsActions> {
  /** Null while the frame is not on screen. */
  now(): CheckInsNow | null;
}

export function createCheckInsSlice(kit: FrameKit): CheckInsSlice {
  const { set, getState, taskStore, sound, timers, clock, notify, tap } = kit;
  const tasks = () => taskStore.actions;
  let running: CheckInsNow | null = null;

  const actions: CheckInsActions = {
    snoozePause() {
      set({ pauseCheckInDue: false, pauseSnoozeCount: getState().pauseSnoozeCount + 1 });
      tap();
    },

    reschedulePaused() {
      set({ pauseCheckInDue: false });
      const id = tasks().parkActiveTask();
      if (id) set({ scheduleParkedId: id, tab: HOME_TAB });
    },
  };

  function start(): SliceRun {
    // Pause check-in: one timer, armed afresh when the task, its status,
    // the reminder minutes or the snooze count change.
    let pauseKey: string | null = null;
    let pauseHandle: TimerHandle | null = null;
    // When the armed check-in is due; null once given or when none is armed.
    let pauseAt: number | null = null;
    let keptPause = kit.carried.pauseCheckIn ?? null;
    let givePause: () => void = () => {};
    const cancelPause = () => {
      if (pauseHandle !== null) timers.clearTimeout(pauseHandle);
      pauseHandle = null;
      pauseAt = null;
    };
    function armPause(task: Task | null): void {
      const state = getState();
      const key = `${task?.id}|${task?.status}|${state.pauseReminderMinutes}|${state.pauseSnoozeCount}`;
      if (key === pauseKey) return;
      pauseKey = key;
      cancelPause();
      // The page before this one armed it already: keep its time (and a check-in given).
      const kept = keptPause?.key === key ? keptPause : null;
      keptPause = null;
      if (!kept || kept.at !== null) set({ pauseCheckInDue: false });
      const minutes = state.pauseReminderMinutes;
      if (!task || task.status !== "paused" || !(minutes > 0)) return;
      if (kept && kept.at === null) return;
      const title = taskTitle(task);
      // A fresh check-in waits its whole minutes; a kept one what is left of them.
      const delay = kept?.at != null ? Math.max(0, kept.at - clock()) : minutes * 60_000;
      pauseAt = clock() + delay;
      givePause = () => {
        pauseHandle = null;
        pauseAt = null;
        set({ pauseCheckInDue: true });
        // Told first: starting the sound may hold the page up a moment.
        notify(pauseCheckInNotification(title, minutes, sound.isEnabled(), task.id));
        sound.playCue("warning5m");
      };
      pauseHandle = timers.setTimeout(givePause, delay);
    }

    // Focus check-in: a check at once and every 15 s while the task is
    // active; each interval of focus time is nudged once.
    let focusTask: Task | null | undefined;
    let focusMinutes: number | undefined;
    let focusHandle: TimerHandle | null = null;
    let lastNudged = 0;
    let keptNudged = kit.carried.focusNudged ?? null;
    let checkFocus: () => void = () => {};
    const cancelFocus = () => {
      if (focusHandle !== null) timers.clearInterval(focusHandle);
      focusHandle = null;
    };
    function armFocus(task: Task | null): void {
      const minutes = getState().checkInMinutes;
      if (task === focusTask && minutes === focusMinutes) return;
      focusTask = task;
      focusMinutes = minutes;
      cancelFocus();
      if (!task || task.status !== "active" || !(minutes > 0)) {
        lastNudged = 0;
        return;
      }
      if (keptNudged?.taskId === task.id) lastNudged = keptNudged.intervals;
      keptNudged = null;
      const check = () => {
        const k = focusIntervalsReached(safeFocusTimeMs(task, clock()), minutes);
        if (k > 0 && k > lastNudged) {
          lastNudged = k;
          notify(focusCheckInNotification(taskTitle(task), minutes * k, sound.isEnabled(), task.id));
          sound.playCue("keepGoing");
        }
      };
      check();
      checkFocus = check;
      focusHandle = timers.setInterval(check, FOCUS_CHECK_EVERY_MS);
    }

    running = {
      pauseAt: () => pauseAt,
      nextFocusAt(task) {
        const minutes = getState().checkInMinutes;
        if (!task || task.status !== "active" || !(minutes > 0) || task.lastResumedAt == null) return null;
        return task.lastResumedAt + (lastNudged + 1) * minutes * 60_000 - task.activeWorkMs;
      },
      carry: (task) => ({
        pauseCheckIn: pauseKey === null ? null : { key: pauseKey, at: pauseAt },
        focusNudged: task && lastNudged > 0 ? { taskId: task.id, intervals: lastNudged } : null,
      }),
      runDue() {
        if (pauseHandle !== null && pauseAt !== null && pauseAt <= clock()) {
          timers.clearTimeout(pauseHandle);
          givePause();
        }
        if (focusHandle !== null) checkFocus();
      },
    };

    return {
      sync(tasksState) {
        const task = tasksState.activeTask;
        armPause(task);
        armFocus(task);
      },
      // The check-ins' buttons run what the card's buttons run while they still fit.
      answer(id) {
        const choice = currentChoice(id, taskStore.getState().activeTask);
        if (choice?.name === "resume") tasks().resumeWork();
        else if (choice?.name === "snoozePause" && getState().pauseCheckInDue) actions.snoozePause();
        else if (choice?.name === "keepGoing") tasks().keepGoing();
        return choice !== null;
      },
      stop() {
        running = null;
        cancelPause();
        cancelFocus();
      },
    };
  }

  return {
    state: { pauseCheckInDue: false, pauseSnoozeCount: 0 },
    actions,
    start,
    now: () => running,
  };
}
