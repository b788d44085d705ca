// The frame's own state, outside React: the selected tab, the view
// preferences, the check-ins, the host-side preferences and the update
// state. Bound to components with useSyncExternalStore (useFrameStore).
// start() runs what belongs to the frame being on screen: the start-up
// requests, the check-in timers and the tray texts.

import type { CueName } from "../../engine/cues";
import type { Project, Task } from "../../engine/document";
import { globalTimers, NOTIFICATION_CLICK, type PageVisibility, type TimerHandle, type Timers } from "../../engine/host";
import { currentChoice } from "../../engine/notificationActions";
import type { TaskStore, TaskStoreState } from "../../engine/store";
import { planImport } from "../../engine/importMerge";
import type { DesktopFeatures, OndaroBridge, PageTimetable, ShortcutChangeResult, UpdateCheckResult } from "../bridge/types";
import type { ComposeDraft, CreateOptions, ScheduleOptions } from "../screens/props";
import {
  FOCUS_CHECK_EVERY_MS,
  focusCheckInNotification,
  focusIntervalsReached,
  pauseCheckInNotification,
} from "./checkIns";
import { safeFocusTimeMs } from "./liveBadge";
import { keyAction, type KeyAction, type KeyPress } from "./keyTable";
import {
  CHECK_IN_KEY,
  PAUSE_REMINDER_KEY,
  readPreferences,
  TIMER_HIDDEN_KEY,
  writePreference,
  type KeyValueStorage,
} from "./preferences";
import { HOME_TAB, type Tab } from "./tabs";
import { createTraySender, trayTexts } from "./trayTexts";
import { trayChangesWithTime, trayTimetable } from "./trayTimetable";
import { readFrameCarry, type FrameCarry, type PageCarry } from "./pageCarry";
import {
  exportedMessage,
  exportFailedMessage,
  importedMessage,
  importOffer,
  importRefusedMessage,
  failureText,
  type DataJob,
  type DataMessage,
  type ImportOffer,
} from "./dataTransfer";
import {
  CAPTURES_WAITING,
  captureDelayMinutes,
  newProjectColor,
  parkedNotification,
  projectNamed,
  readCaptureRequest,
  startsAtNotification,
} from "./quickCapture";

export const DEFAULT_SHORTCUT = "Alt+Shift+R";
export const STARTUP_UPDATE_CHECK_MS = 2000;
/** How often the settings ask again what the desktop allows: a desktop binds a shortcut (and a tray comes) in its own time. */
export const DESKTOP_FEATURES_EVERY_MS = 2000;
/** How far ahead a hidden page words the tray texts; the host loads it again by then. */
export const TIMETABLE_HORIZON_MS = 6 * 60 * 60_000;
export const FAILED_UPDATE_STATE: UpdateCheckResult = { available: false, currentVersion: "0.1.0", error: "Check failed" };

export interface FrameState {
  tab: Tab;
  soundOn: boolean;
  timerHiddenPreference: boolean;
  perTaskHiddenTimer: boolean;
  checkInMinutes: number;
  pauseReminderMinutes: number;
  pauseCheckInDue: boolean;
  pauseSnoozeCount: number;
  brainDumpOpenSignal: number;
  globalShortcut: string;
  desktopFeatures: DesktopFeatures | null;
  alwaysOnTop: boolean;
  autoStart: boolean;
  updateState: UpdateCheckResult | null;
  isCheckingUpdate: boolean;
  isInstallingUpdate: boolean;
  composeDraft: ComposeDraft | null;
  scheduleParkedId: string | null;
  /** The export or import under way in the "Your data" card. */
  dataJob: DataJob | null;
  dataMessage: DataMessage | null;
  /** An import read and summed up, waiting for the user's yes. */
  importOffer: ImportOffer | null;
}

/** Timer hidden as the screens, the live badge and the tray see it. */
export function timerHiddenOf(state: Pick<FrameState, "timerHiddenPreference" | "perTaskHiddenTimer">): boolean {
  return state.timerHiddenPreference || state.perTaskHiddenTimer;
}

/** The task's project, or null without a categoryId or such a project. */
export function projectOf(task: Pick<Task, "categoryId"> | null, categories: Project[]): Project | null {
  if (!task || task.categoryId == null) return null;
  return categories.find((c) => c && c.id === task.categoryId) ?? null;
}

export interface FrameSound {
  isEnabled(): boolean;
  setEnabled(on: boolean): void;
  playCue(name: CueName): void;
}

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

export interface FrameActions {
  selectTab(tab: Tab): void;
  selectHome(): void;
  toggleTimerHidden(): void;
  toggleSound(): void;
  toggleAlwaysOnTop(): void;
  toggleAutoStart(): void;
  setCheckInMinutes(minutes: number): void;
  setPauseReminderMinutes(minutes: number): void;
  updateGlobalShortcut(accelerator: string): Promise<ShortcutChangeResult>;
  checkForUpdate(): void;
  installUpdate(): void;
  snoozePause(): void;
  reschedulePaused(): void;
  openBrainDump(): void;
  replayTask(task: Task): void;
  startThoughtAsTask(text: string): void;
  clearDraft(): void;
  clearScheduleParkedId(): void;
  createTask(title: string, minutes: number, options?: CreateOptions): void;
  scheduleParkedTask(id: string, minutes: number, options?: ScheduleOptions): void;
  /** The prompt's two ways to start: plain, and trying five minutes. */
  startNow(): void;
  startTryFiveMin(): void;
  minimizeWindow(): void;
  hideToTray(): void;
  startDragging(): void;
  /** "Export…" and "Export completed as CSV…": the file dialog, then the saved data written there. */
  exportData(job: "export" | "exportCsv"): Promise<void>;
  /** "Import…": the file dialog, then what the file would add, offered (importOffer). */
  chooseImport(): Promise<void>;
  /** Imports the offered file: the saved file copied aside first, then merged and saved. */
  confirmImport(): Promise<void>;
  cancelImport(): void;
  /** Runs the key table; true when the press was handled (its default action is to be suppressed). */
  handleKey(press: KeyPress): boolean;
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

/** Calls a bridge member when it exists; a throw or rejection is swallowed. */
function callQuietly<T>(bridge: Partial<OndaroBridge> | null | undefined, run: (b: Partial<OndaroBridge>) => Promise<T> | undefined): Promise<T | undefined> {
  if (!bridge) return Promise.resolve(undefined);
  try {
    return Promise.resolve(run(bridge)).catch(() => undefined);
  } catch {
    return Promise.resolve(undefined);
  }
}

function taskTitle(task: Task): string {
  const title: unknown = task.title;
  return typeof title === "string" ? title : typeof title === "number" ? String(title) : "";
}

export function createFrameStore(options: FrameStoreOptions): FrameStore {
  const { taskStore, storage, sound } = options;
  const bridge = options.bridge ?? null;
  const timers = options.timers ?? globalTimers;
  const clock = options.clock ?? (() => Date.now());
  const stored = readPreferences(storage);
  const listeners = new Set<() => void>();
  const visibility = options.visibility ?? null;
  const carry = options.carry ?? null;
  const carried: Partial<FrameCarry> = readFrameCarry(carry?.frame);

  let state: FrameState = {
    tab: HOME_TAB,
    soundOn: sound.isEnabled(),
    timerHiddenPreference: stored.timerHidden,
    perTaskHiddenTimer: false,
    checkInMinutes: stored.checkInMinutes,
    pauseReminderMinutes: stored.pauseReminderMinutes,
    pauseCheckInDue: false,
    pauseSnoozeCount: 0,
    brainDumpOpenSignal: 0,
    globalShortcut: DEFAULT_SHORTCUT,
    desktopFeatures: null,
    alwaysOnTop: false,
    autoStart: false,
    updateState: null,
    isCheckingUpdate: false,
    isInstallingUpdate: false,
    composeDraft: null,
    scheduleParkedId: null,
    dataJob: null,
    dataMessage: null,
    importOffer: null,
    ...carried.state,
  };

  function set(patch: Partial<FrameState>): void {
    let changed = false;
    for (const key of Object.keys(patch) as (keyof FrameState)[]) {
      if (!Object.is(patch[key], state[key])) changed = true;
    }
    if (!changed) return;
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  }

  const tap = () => sound.playCue("tap");
  const tasks = () => taskStore.actions;

  const actions: FrameActions = {
    selectTab: (tab) => set({ tab }),
    selectHome: () => set({ tab: HOME_TAB }),

    toggleTimerHidden() {
      if (state.perTaskHiddenTimer && !state.timerHiddenPreference) {
        // Peek at a surprise countdown without changing the lasting wish.
        set({ perTaskHiddenTimer: false });
      } else {
        const hidden = !state.timerHiddenPreference;
        set({ perTaskHiddenTimer: false, timerHiddenPreference: hidden });
        writePreference(storage, TIMER_HIDDEN_KEY, String(hidden));
      }
      tap();
    },

    toggleSound() {
      const on = !sound.isEnabled();
      sound.setEnabled(on);
      set({ soundOn: on });
      if (on) tap();
    },

    toggleAlwaysOnTop() {
      const flag = !state.alwaysOnTop;
      set({ alwaysOnTop: flag });
      void callQuietly(bridge, (b) => b.setAlwaysOnTop?.(flag));
      tap();
    },

    toggleAutoStart() {
      const enabled = !state.autoStart;
      set({ autoStart: enabled });
      tap();
      void callQuietly(bridge, (b) => b.setAutoStart?.(enabled)).then((answer) => {
        if (typeof answer === "boolean") set({ autoStart: answer });
      });
    },

    setCheckInMinutes(minutes) {
      set({ checkInMinutes: minutes });
      writePreference(storage, CHECK_IN_KEY, String(minutes));
      tap();
    },

    setPauseReminderMinutes(minutes) {
      set({ pauseReminderMinutes: minutes, pauseCheckInDue: false });
      writePreference(storage, PAUSE_REMINDER_KEY, String(minutes));
      tap();
    },

    async updateGlobalShortcut(accelerator) {
      const setter = bridge?.setGlobalShortcut;
      if (typeof setter !== "function") {
        return { ok: false, accelerator: state.globalShortcut, error: "Unavailable" };
      }
      const result = await setter.call(bridge, accelerator);
      if (result && result.ok === true) {
        set({ globalShortcut: result.accelerator });
        tap();
      }
      return result;
    },

    checkForUpdate() {
      const check = bridge?.checkForUpdate;
      if (typeof check !== "function") return;
      set({ isCheckingUpdate: true });
      let asking: Promise<UpdateCheckResult>;
      try {
        asking = Promise.resolve(check.call(bridge));
      } catch (error) {
        asking = Promise.reject(error);
      }
      asking.then(
        (answer) => set({ updateState: answer ?? null, isCheckingUpdate: false }),
        () => set({ updateState: FAILED_UPDATE_STATE, isCheckingUpdate: false }),
      );
    },

    installUpdate() {
      const install = bridge?.installUpdate;
      if (typeof install !== "function") return;
      set({ isInstallingUpdate: true });
      let asking: Promise<unknown>;
      try {
        asking = Promise.resolve(install.call(bridge));
      } catch (error) {
        asking = Promise.reject(error);
      }
      // On success the host replaces and restarts the program; the flag stays.
      asking.catch(() => set({ isInstallingUpdate: false }));
    },

    snoozePause() {
      set({ pauseCheckInDue: false, pauseSnoozeCount: state.pauseSnoozeCount + 1 });
      tap();
    },

    reschedulePaused() {
      set({ pauseCheckInDue: false });
      const id = tasks().parkActiveTask();
      if (id) set({ scheduleParkedId: id, tab: HOME_TAB });
    },

    openBrainDump: () => set({ brainDumpOpenSignal: state.brainDumpOpenSignal + 1 }),

    replayTask(task) {
      set({
        composeDraft: {
          title: taskTitle(task),
          categoryId: task.categoryId ?? null,
          firstStep: typeof task.firstStep === "string" ? task.firstStep : undefined,
        },
        tab: HOME_TAB,
      });
    },

    startThoughtAsTask(text) {
      tasks().dismissSummary();
      set({ composeDraft: { title: text }, tab: HOME_TAB });
      tap();
    },

    clearDraft: () => set({ composeDraft: null }),
    clearScheduleParkedId: () => set({ scheduleParkedId: null }),

    createTask(title, minutes, opts) {
      set({ perTaskHiddenTimer: opts?.hideTimer ?? false });
      tasks().createTask(title, minutes, { categoryId: opts?.categoryId ?? null, firstStep: opts?.firstStep });
    },

    scheduleParkedTask(id, minutes, opts) {
      set({ perTaskHiddenTimer: opts?.hideTimer ?? false });
      tasks().scheduleParkedTask(id, minutes);
    },

    startNow: () => tasks().startNow(),
    startTryFiveMin: () => tasks().startNow({ tryFiveMin: true }),

    async exportData(job) {
      if (state.dataJob || typeof bridge?.chooseFile !== "function" || typeof bridge.exportData !== "function") return;
      set({ dataJob: job, dataMessage: null, importOffer: null });
      try {
        const chosen = await bridge.chooseFile(job);
        if (!chosen) return;
        // The host writes out the saved file: every change made so far is in it first.
        await bridge.flushSaves?.();
        const written = await bridge.exportData(chosen.file, job === "export" ? "json" : "csv");
        set({ dataMessage: exportedMessage(job, written?.name ?? chosen.name) });
      } catch (reason) {
        set({ dataMessage: exportFailedMessage(reason) });
      } finally {
        set({ dataJob: null });
      }
    },

    async chooseImport() {
      if (state.dataJob || typeof bridge?.chooseFile !== "function" || typeof bridge.readImportFile !== "function") return;
      set({ dataJob: "import", dataMessage: null, importOffer: null });
      try {
        const chosen = await bridge.chooseFile("import");
        if (!chosen) return;
        const reading = await bridge.readImportFile(chosen.file);
        if (reading && "refused" in reading) {
          set({ dataMessage: importRefusedMessage(chosen.name, reading.refused) });
          return;
        }
        const tasksState = taskStore.getState();
        if (!tasksState.isLoaded || tasksState.loadFailed) {
          set({ dataMessage: importRefusedMessage(chosen.name, "Your own data could not be loaded, so nothing can be merged into it.") });
          return;
        }
        const plan = planImport(taskStore.getDocument(), reading?.document, clock());
        set({ importOffer: importOffer(chosen.name, plan.counts, reading?.document) });
      } catch (reason) {
        set({ dataMessage: { tone: "error", text: `Not imported: ${failureText(reason)} Nothing changed.` } });
      } finally {
        set({ dataJob: null });
      }
    },

    async confirmImport() {
      const offer = state.importOffer;
      if (!offer || state.dataJob) return;
      set({ dataJob: "import", dataMessage: null });
      try {
        // The saved file as it was, kept beside the backup before anything changes.
        await bridge?.flushSaves?.();
        const keptAs = typeof bridge?.setAsideBeforeImport === "function" ? await bridge.setAsideBeforeImport() : null;
        const counts = tasks().importDocument(offer.document);
        if (!counts) throw "Your own data could not be loaded, so nothing can be merged into it.";
        await bridge?.flushSaves?.();
        set({ importOffer: null, dataMessage: importedMessage(counts, typeof keptAs === "string" ? keptAs : null) });
        tap();
      } catch (reason) {
        set({ importOffer: null, dataMessage: { tone: "error", text: `Not imported: ${failureText(reason)} Nothing changed.` } });
      } finally {
        set({ dataJob: null });
      }
    },

    cancelImport: () => set({ importOffer: null }),

    minimizeWindow: () => void callQuietly(bridge, (b) => b.minimizeWindow?.()),
    hideToTray: () => void callQuietly(bridge, (b) => b.hideToTray?.()),
    startDragging: () => void callQuietly(bridge, (b) => b.startDragging?.()),

    handleKey(press) {
      const status = taskStore.getState().activeTask?.status ?? null;
      const action = keyAction(press, { tab: state.tab, status });
      if (!action) return false;
      runKey(action);
      return true;
    },
  };

  function runKey(action: KeyAction): void {
    switch (action) {
      case "selectHome":
        return actions.selectHome();
      case "toggleTimerHidden":
        return actions.toggleTimerHidden();
      case "toggleSound":
        return actions.toggleSound();
      case "pauseWork":
        return tasks().pauseWork();
      case "resumeWork":
        return tasks().resumeWork();
      case "openBrainDump":
        return actions.openBrainDump();
      case "startNow":
        return tasks().startNow();
      case "postpone":
        return tasks().postpone();
    }
  }

  // ---- while on screen -------------------------------------------------------

  function notify(payload: ReturnType<typeof pauseCheckInNotification>): void {
    void callQuietly(bridge, (b) => b.showNotification?.(payload));
  }

  // What start() arms, read when the page hands over; set while it runs.
  let handOver: (() => PageTimetable | null) | null = null;
  let runDueNow: () => void = () => {};

  function start(): () => void {
    let stopped = false;

    // Start-up requests, not awaited.
    void callQuietly(bridge, (b) => b.getGlobalShortcut?.()).then((answer) => {
      if (!stopped && typeof answer === "string") set({ globalShortcut: answer });
    });
    void callQuietly(bridge, (b) => b.getAutoStart?.()).then((answer) => {
      if (!stopped && typeof answer === "boolean") set({ autoStart: answer });
    });
    const askFeatures = () =>
      void callQuietly(bridge, (b) => b.getDesktopFeatures?.()).then((answer) => {
        if (!stopped && answer && typeof answer === "object") set({ desktopFeatures: answer });
      });
    askFeatures();
    // Asked again every few seconds while the settings are open, and only then.
    let featuresHandle: TimerHandle | null = null;
    function armFeatures(): void {
      const wanted = state.tab === "settings" && typeof bridge?.getDesktopFeatures === "function";
      if (wanted === (featuresHandle !== null)) return;
      if (featuresHandle !== null) {
        timers.clearInterval(featuresHandle);
        featuresHandle = null;
        return;
      }
      askFeatures();
      featuresHandle = timers.setInterval(askFeatures, DESKTOP_FEATURES_EVERY_MS);
    }

    // A page loaded again after being let go keeps the answer of the page before.
    let updateHandle: TimerHandle | null = carry
      ? null
      : timers.setTimeout(() => {
          updateHandle = null;
          void callQuietly(bridge, (b) => b.checkForUpdate?.()).then((answer) => {
            if (!stopped && answer) set({ updateState: answer });
          });
        }, STARTUP_UPDATE_CHECK_MS);

    // Pause check-in: one timer, armed afresh when the task, its status,
    // the reminder minutes or the snooze count change.
    let pauseKey: string | null = null;
    let pauseHandle: TimerHandle | null = null;
    // When the armed check-in is due; null once given or when none is armed.
    let pauseAt: number | null = null;
    let keptPause = carried.pauseCheckIn ?? null;
    let givePause: () => void = () => {};
    const cancelPause = () => {
      if (pauseHandle !== null) timers.clearTimeout(pauseHandle);
      pauseHandle = null;
      pauseAt = null;
    };
    function armPause(task: Task | null): void {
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
    let keptNudged = carried.focusNudged ?? null;
    let checkFocus: () => void = () => {};
    const cancelFocus = () => {
      if (focusHandle !== null) timers.clearInterval(focusHandle);
      focusHandle = null;
    };
    function armFocus(task: Task | null): void {
      if (task === focusTask && state.checkInMinutes === focusMinutes) return;
      focusTask = task;
      focusMinutes = state.checkInMinutes;
      cancelFocus();
      const minutes = state.checkInMinutes;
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

    // Tray texts, sent only when the pair changes.
    const sendTray = createTraySender((texts) => void callQuietly(bridge, (b) => b.updateTray?.(texts)));
    function syncTray(tasksState: TaskStoreState): void {
      if (!tasksState.isLoaded || typeof bridge?.updateTray !== "function") return;
      const task = tasksState.activeTask;
      sendTray(trayTexts(task, projectOf(task, tasksState.categories), tasksState.now, timerHiddenOf(state)));
    }

    /** When the next focus check-in is due, going by the focus time so far. */
    function nextFocusAt(task: Task | null): number | null {
      const minutes = state.checkInMinutes;
      if (!task || task.status !== "active" || !(minutes > 0) || task.lastResumedAt == null) return null;
      return task.lastResumedAt + (lastNudged + 1) * minutes * 60_000 - task.activeWorkMs;
    }

    function timetable(): PageTimetable | null {
      const tasksState = taskStore.getState();
      if (!tasksState.isLoaded || tasksState.loadFailed) return null;
      const now = clock();
      const task = tasksState.activeTask;
      const moments = [taskStore.nextMoment(), pauseAt, nextFocusAt(task)].filter(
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
        pauseCheckIn: pauseKey === null ? null : { key: pauseKey, at: pauseAt },
        focusNudged: task && lastNudged > 0 ? { taskId: task.id, intervals: lastNudged } : null,
      };
      const pageCarry: PageCarry = { tasks: taskStore.getCarry(), frame, screens: options.keptScreens?.() ?? {} };
      return {
        wakeAt,
        tray: trayTimetable(task, projectOf(task, tasksState.categories), now, until, hidden),
        carry: pageCarry as unknown as Record<string, unknown>,
      };
    }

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
    runDueNow = () => {
      if (pauseHandle !== null && pauseAt !== null && pauseAt <= clock()) {
        timers.clearTimeout(pauseHandle);
        givePause();
      }
      if (focusHandle !== null) checkFocus();
    };

    // Tasks handed over from the command line: taken once the document has
    // loaded, and whenever the host says more wait.
    let takingCaptures = false;
    let capturesWaiting = true;
    function takeCaptures(): void {
      const tasksState = taskStore.getState();
      if (stopped || takingCaptures || !tasksState.isLoaded || tasksState.loadFailed) return;
      if (!capturesWaiting || typeof bridge?.takeQuickCaptures !== "function") return;
      capturesWaiting = false;
      takingCaptures = true;
      void callQuietly(bridge, (b) => b.takeQuickCaptures?.()).then((requests) => {
        takingCaptures = false;
        if (stopped || !Array.isArray(requests)) return;
        for (const request of requests) runCapture(request);
        if (capturesWaiting) takeCaptures();
      });
    }
    function runCapture(value: unknown): void {
      const request = readCaptureRequest(value);
      if (!request) return;
      const silent = sound.isEnabled();
      const current = taskStore.getState().activeTask;
      if (current) {
        // Nothing is replaced: the title waits with the current task.
        if (request.title && tasks().parkThought(request.title)) notify(parkedNotification(request.title, taskTitle(current), silent));
        set({ tab: HOME_TAB });
        return;
      }
      if (!request.title) return set({ tab: HOME_TAB, composeDraft: null });
      let project: Project | null = null;
      if (request.project) {
        project = projectNamed(request.project, taskStore.getState().categories) ??
          tasks().createCategory(request.project, newProjectColor(taskStore.getState().categories));
      }
      const minutes = captureDelayMinutes(request, clock());
      if (minutes === null) {
        // The window opens on the compose flow with the rest filled in.
        set({ tab: HOME_TAB, composeDraft: { title: request.title, categoryId: project?.id ?? null, firstStep: request.firstStep } });
        return;
      }
      actions.createTask(request.title, minutes, { hideTimer: false, categoryId: project?.id ?? null, firstStep: request.firstStep });
      const created = taskStore.getState().activeTask;
      if (created) notify(startsAtNotification(created.title, created.scheduledStartAt, silent, project?.name ?? null));
    }

    // Once the stored document is on screen, a window held back for it may show.
    let readySent = false;
    function sendReady(tasksState: TaskStoreState): void {
      if (readySent || !tasksState.isLoaded) return;
      readySent = true;
      // After React has drawn the loaded state.
      timers.setTimeout(() => void callQuietly(bridge, (b) => b.pageReady?.()), 0);
    }

    function sync(): void {
      if (stopped) return;
      const tasksState = taskStore.getState();
      const task = tasksState.activeTask;
      armPause(task);
      armFocus(task);
      armFeatures();
      syncTray(tasksState);
      pushTimetable();
      takeCaptures();
      sendReady(tasksState);
    }
    let offVisibility = () => {};
    try {
      offVisibility = visibility?.onChange(pushTimetable) ?? offVisibility;
    } catch {
      // Without it the page is never let go.
    }

    // Answers to the notifications: a click shows the home tab, where the
    // current task is (every notification of the view is about it); the
    // check-ins' buttons run what the card's buttons run while they still fit.
    function onNotificationAction(id: string): void {
      if (stopped) return;
      if (id === CAPTURES_WAITING) {
        capturesWaiting = true;
        return takeCaptures();
      }
      if (id === NOTIFICATION_CLICK) return set({ tab: HOME_TAB });
      const choice = currentChoice(id, taskStore.getState().activeTask);
      if (choice?.name === "resume") tasks().resumeWork();
      else if (choice?.name === "snoozePause" && state.pauseCheckInDue) actions.snoozePause();
      else if (choice?.name === "keepGoing") tasks().keepGoing();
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
      handOver = null;
      runDueNow = () => {};
      offVisibility();
      offTasks();
      offActions();
      listeners.delete(sync);
      if (updateHandle !== null) timers.clearTimeout(updateHandle);
      cancelPause();
      cancelFocus();
      if (featuresHandle !== null) timers.clearInterval(featuresHandle);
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
    releaseTimetable() {
      // An install under way, an export or import under way or offered, or
      // changes the disk refused, keep the page.
      if (!handOver || state.isInstallingUpdate || state.dataJob || state.importOffer || taskStore.hasUnsavedChanges()) return null;
      return handOver();
    },
    runDue: () => runDueNow(),
  };
}
