// The frame's own state, outside React, put together from slices (see
// slices/): tabs and keys, preferences, check-ins, the desktop, updates,
// the tray texts, the page hand-over, handed-over tasks and "Your data".
// Bound to components with useSyncExternalStore (useFrameStore). start()
// runs what belongs to the frame being on screen; a notification's answer
// and every change go to the slices from here, in one order.

import { globalTimers, type PageVisibility, type Timers } from "../../engine/host";
import type { TaskStore } from "../../engine/store";
import type { OndaroBridge, PageTimetable } from "../bridge/types";
import type { FrameActions, FrameState } from "./frameState";
import { readFrameCarry, type FrameCarry, type PageCarry } from "./pageCarry";
import type { KeyValueStorage } from "./preferences";
import { createCapturesSlice } from "./slices/capturesSlice";
import { createCheckInsSlice } from "./slices/checkInsSlice";
import { createDataSlice } from "./slices/dataSlice";
import { createDesktopSlice } from "./slices/desktopSlice";
import { callQuietly, type FrameKit, type FrameSound, type SliceRun } from "./slices/frameSlice";
import { createHandOverSlice } from "./slices/handOverSlice";
import { createPreferencesSlice } from "./slices/preferencesSlice";
import { createTabsSlice } from "./slices/tabsSlice";
import { createTraySlice } from "./slices/traySlice";
import { createUpdatesSlice } from "./slices/updatesSlice";

export interface FrameStoreOptions {
  taskStore: TaskStore;
  /** window.ondaro, or null outside the desktop app. Members are checked before each use. */
  bridge: Partial<OndaroBridge> | null | undefined;
  storage: KeyValueStorage | null;
  sound: FrameSound;
  timers?: Timers;
  clock?: () => number;
  /** Without it the page counts as shown and never hands a timetable over. */
  visibility?: PageVisibility;
  /** What the page this one replaces held in memory (see PageCarry). */
  carry?: PageCarry | null;
  /** The screens' own kept input, gathered when the page hands over. */
  keptScreens?: () => Record<string, unknown>;
}

export interface FrameStore {
  getState(): FrameState;
  subscribe(listener: () => void): () => void;
  readonly actions: FrameActions;
  /** Whether the view runs inside the desktop app (window buttons, dragging). */
  readonly inDesktopShell: boolean;
  /** Endless animations step a few times a second (see OndaroBridge). */
  readonly paintsDirectly: boolean;
  /** Start-up requests, check-ins and tray texts; returns what stops them. */
  start(): () => void;
  /**
   * While hidden, with every save answered and nothing held that a page
   * loaded afresh could not take up: the timetable to go by meanwhile.
   * Null when the page must stay.
   */
  releaseTimetable(): PageTimetable | null;
  /** Fires a check-in that is due now (see TaskStore.runDue). */
  runDue(): void;
}

export function createFrameStore(options: FrameStoreOptions): FrameStore {
  const { taskStore, storage, sound } = options;
  const bridge = options.bridge ?? null;
  const carry = options.carry ?? null;
  const carried: Partial<FrameCarry> = readFrameCarry(carry?.frame);
  const listeners = new Set<() => void>();
  let state = {} as FrameState;

  function set(patch: Partial<FrameState>): void {
    let changed = false;
    for (const key of Object.keys(patch) as (keyof FrameState)[]) {
      if (!Object.is(patch[key], state[key])) changed = true;
    }
    if (!changed) return;
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  const kit: FrameKit = {
    getState: () => state,
    set,
    actions: () => actions,
    taskStore,
    bridge,
    storage,
    sound,
    timers: options.timers ?? globalTimers,
    clock: options.clock ?? (() => Date.now()),
    carry,
    carried,
    tap: () => sound.playCue("tap"),
    notify: (payload) => void callQuietly(bridge, (b) => b.showNotification?.(payload)),
  };

  const tabs = createTabsSlice(kit);
  const preferences = createPreferencesSlice(kit);
  const checkIns = createCheckInsSlice(kit);
  const desktop = createDesktopSlice(kit);
  const updates = createUpdatesSlice(kit);
  const tray = createTraySlice(kit);
  const handOver = createHandOverSlice(kit, checkIns, { visibility: options.visibility ?? null, keptScreens: options.keptScreens });
  const captures = createCapturesSlice(kit);
  const data = createDataSlice(kit);
  // The order every change reaches them in: the check-ins are armed before
  // the page hands over a timetable that includes them.
  const running = [checkIns, desktop, updates, tray, handOver, captures, tabs];

  state = {
    ...tabs.state,
    ...preferences.state,
    ...checkIns.state,
    ...desktop.state,
    ...updates.state,
    ...data.state,
    ...carried.state,
  };
  const actions: FrameActions = {
    ...tabs.actions,
    ...preferences.actions,
    ...checkIns.actions,
    ...desktop.actions,
    ...updates.actions,
    ...data.actions,
  };

  function start(): () => void {
    let stopped = false;
    const runs: SliceRun[] = running.map((slice) => slice.start?.() ?? {});

    function sync(): void {
      if (stopped) return;
      const tasksState = taskStore.getState();
      for (const run of runs) run.sync?.(tasksState);
    }

    // Answers to the notifications: each goes to the one slice it is for.
    function onNotificationAction(id: string): void {
      if (stopped) return;
      for (const run of runs) if (run.answer?.(id)) return;
    }
    let offActions = () => {};
    try {
      const off: unknown = bridge?.onNotificationAction?.(onNotificationAction);
      if (typeof off === "function") offActions = off as () => void;
    } catch {
      // Without it the notifications simply carry no answers.
    }

    const offTasks = taskStore.subscribe(sync);
    listeners.add(sync);
    sync();

    return () => {
      stopped = true;
      for (const run of runs) run.stop?.();
      offTasks();
      offActions();
      listeners.delete(sync);
    };
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    actions,
    inDesktopShell: bridge?.isDesktopShell === true,
    paintsDirectly: bridge?.paintsDirectly === true,
    start,
    releaseTimetable: () => handOver.releaseTimetable(),
    runDue: () => handOver.runDue(),
  };
}
