// The page's life with the host: it says once when the loaded document is
// drawn, and while hidden it hands over the timetable to go by meanwhile (the
// tray texts ahead, when to wake it, and what it holds only in memory), so
// the host may let it go. A page loaded again takes that carry up (see
// pageCarry and the slices' own starts).

import type { PageVisibility } from "../../../engine/host";
import type { TaskStoreState } from "../../../engine/store";
import type { PageTimetable } from "../../bridge/types";
import { projectOf, timerHiddenOf } from "../frameState";
import type { FrameCarry, PageCarry } from "../pageCarry";
import { trayChangesWithTime, trayTimetable } from "../trayTimetable";
import type { CheckInsSlice } from "./checkInsSlice";
import { callQuietly, type FrameKit, type FrameSlice, type SliceRun } from "./frameSlice";

/** How far ahead a hidden page words the tray texts; the host loads it again by then. */
export const TIMETABLE_HORIZON_MS = 6 * 60 * 60_000;

export interface HandOverSlice extends FrameSlice<object, object> {
  /**
   * While hidden, with every save answered and nothing held that a page
   * loaded afresh could not take up: the timetable to go by meanwhile.
   * Null when the page must stay.
   */
  releaseTimetable(): PageTimetable | null;
  /** Fires a check-in that is due now (see TaskStore.runDue). */
  runDue(): void;
}

export interface HandOverOptions {
  /** Without it the page counts as shown and never hands a timetable over. */
  visibility: PageVisibility | null;
  /** The screens' own kept input, gathered when the page hands over. */
  keptScreens?: () => Record<string, unknown>;
}

export function createHandOverSlice(kit: FrameKit, checkIns: CheckInsSlice, options: HandOverOptions): HandOverSlice {
  const { bridge, getState, taskStore, timers, clock } = kit;
  const { visibility } = options;
  // What start() arms, read when the page hands over; set while it runs.
  let handOver: (() => PageTimetable | null) | null = null;

  function timetable(): PageTimetable | null {
    const tasksState = taskStore.getState();
    if (!tasksState.isLoaded || tasksState.loadFailed) return null;
    const state = getState();
    const now = clock();
    const task = tasksState.activeTask;
    const armed = checkIns.now();
    const moments = [taskStore.nextMoment(), armed?.pauseAt() ?? null, armed?.nextFocusAt(task) ?? null].filter(
      (m): m is number => typeof m === "number" && Number.isFinite(m),
    );
    const moment = moments.length > 0 ? Math.min(...moments) : null;
    const hidden = timerHiddenOf(state);
    const until = Math.min(moment ?? Infinity, now + TIMETABLE_HORIZON_MS);
    // Without a moment, the page is loaded again when the tray texts run out.
    const wakeAt = moment ?? (trayChangesWithTime(task, hidden) ? until : null);
    const frame: FrameCarry = {
      state: {
        tab: state.tab,
        perTaskHiddenTimer: state.perTaskHiddenTimer,
        pauseCheckInDue: state.pauseCheckInDue,
        pauseSnoozeCount: state.pauseSnoozeCount,
        alwaysOnTop: state.alwaysOnTop,
        updateState: state.updateState,
        composeDraft: state.composeDraft,
        scheduleParkedId: state.scheduleParkedId,
      },
      ...(armed?.carry(task) ?? { pauseCheckIn: null, focusNudged: null }),
    };
    const pageCarry: PageCarry = { tasks: taskStore.getCarry(), frame, screens: options.keptScreens?.() ?? {} };
    return {
      wakeAt,
      tray: trayTimetable(task, projectOf(task, tasksState.categories), now, until, hidden),
      carry: pageCarry as unknown as Record<string, unknown>,
    };
  }

  function start(): SliceRun {
    let stopped = false;
    // While hidden, every change hands the host a fresh timetable: it plays
    // the tray texts (the page's own clock stands still while hidden) and
    // may let the page go.
    const isHidden = () => visibility !== null && !visibility.isVisible();
    function pushTimetable(): void {
      if (stopped || !isHidden() || typeof bridge?.handOverTimetable !== "function") return;
      const table = timetable();
      if (table) void callQuietly(bridge, (b) => b.handOverTimetable?.(table));
    }
    handOver = () => (isHidden() ? timetable() : null);

    // Once the stored document is on screen, a window held back for it may show.
    let readySent = false;
    function sendReady(tasksState: TaskStoreState): void {
      if (readySent || !tasksState.isLoaded) return;
      readySent = true;
      // After React has drawn the loaded state.
      timers.setTimeout(() => void callQuietly(bridge, (b) => b.pageReady?.()), 0);
    }

    let offVisibility = () => {};
    try {
      offVisibility = visibility?.onChange(pushTimetable) ?? offVisibility;
    } catch {
      // Without it the page is never let go.
    }

    return {
      sync(tasksState) {
        pushTimetable();
        sendReady(tasksState);
      },
      stop() {
        stopped = true;
        handOver = null;
        offVisibility();
      },
    };
  }

  return {
    state: {},
    actions: {},
    start,
    releaseTimetable() {
      // An install under way, an export or import under way or offered, or
      // changes the disk refused, keep the page.
      const state = getState();
      if (!handOver || state.isInstallingUpdate || state.dataJob || state.importOffer || taskStore.hasUnsavedChanges()) return null;
      return handOver();
    },
    runDue: () => checkIns.now()?.runDue(),
  };
}
