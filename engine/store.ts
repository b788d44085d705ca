// The task store: owns the document in memory, carries the current task
// through its statuses, raises the timed notifications and saves the whole
// document after every change. Free of any UI framework and of the DOM; its
// clock, timers, host bridge, visibility signal and cue player are injected.

import { DEFAULT_PROJECT_COLOR, emptyDocument, type OndaroDocument, type Project, type Task } from "./document";
import { createId } from "./ids";
import type { CueName, CuePlayer } from "./cues";
import { FIVE_MINUTES_MS, PROMPT_REMINDER_MS, TICK_INTERVAL_MS } from "./constants";
import { deriveViews, type DerivedViews } from "./derive";
import { planImport, type ImportCounts } from "./importMerge";
import {
  alwaysVisible,
  globalTimers,
  type NotificationPayload,
  type StoreBridge,
  type TimerHandle,
  type Timers,
  type VisibilitySignal,
} from "./host";
import { currentChoice } from "./notificationActions";
import { promiseOf } from "./promises";
import {
  reminderNotification,
  startTimeNotification,
  tooLargeToSaveNotification,
  tryReachedNotification,
  warningNotification,
  type NotificationText,
} from "./notifications";
import { focusTimeMs, timeUntilStartMs } from "./time";
import { userText } from "./text";
import * as tx from "./transitions";

export interface CreateTaskOptions {
  categoryId?: string | null;
  firstStep?: string;
}

export interface StartNowOptions {
  tryFiveMin?: boolean;
}

export interface TaskMetaChanges {
  title?: string;
  categoryId?: string | null;
}

export interface TaskActions {
  createTask(title: string, delayMinutes: number, options?: CreateTaskOptions): void;
  startEarlyNow(): void;
  startNow(options?: StartNowOptions): void;
  dismissTryFiveMin(): void;
  postpone(): void;
  pauseWork(): void;
  resumeWork(): void;
  /** Returns the parked task's id, or null when nothing was parked. */
  parkActiveTask(note?: string): string | null;
  addBrainDumpNote(text: string): void;
  /**
   * Keeps a stray thought with the current task, whatever its status (a
   * thought handed over from outside while a task counts down is kept too).
   * Returns whether it was kept.
   */
  parkThought(text: string): boolean;
  /**
   * Merges another copy of the data into the latest document (see
   * planImport) and saves it. Null, changing nothing, until the stored
   * document has loaded or when it could not be.
   */
  importDocument(incoming: unknown): ImportCounts | null;
  resumeParkedTask(id: string): void;
  scheduleParkedTask(id: string, delayMinutes: number): void;
  keepGoing(): void;
  completeTask(): void;
  cancelTask(): void;
  dismissSummary(): void;
  updateTaskMeta(id: string, changes: TaskMetaChanges): void;
  deleteTask(id: string): void;
  restoreTask(task: Task): void;
  clearCompletedTasks(): void;
  /** Returns the new project, or null when the name is blank. */
  createCategory(name: string, color?: string): Project | null;
  deleteCategory(id: string): void;
}

export interface TaskStoreState extends DerivedViews {
  isLoaded: boolean;
  /** The stored document could not be loaded: changes stay in memory and are not saved. */
  loadFailed: boolean;
  now: number;
  lastCompletedTask: Task | null;
  lastKeepGoingAt: number | null;
  actions: TaskActions;
}

/**
 * What the store holds only in memory and must keep when the page is let go
 * while hidden and loaded again: when the prompt's reminder is due (null
 * once given), and the summary and keep-going marks.
 */
export interface TaskStoreCarry {
  reminder: { taskId: string; at: number | null } | null;
  lastCompletedTask: Task | null;
  lastKeepGoingAt: number | null;
}

export interface TaskStore {
  getState(): TaskStoreState;
  subscribe(listener: () => void): () => void;
  readonly actions: TaskActions;
  /** The document as held in memory (what the next save would send). */
  getDocument(): OndaroDocument;
  /** The next instant the store must run at to fire something (warning, start, reminder, end of a try); null for none. */
  nextMoment(): number | null;
  getCarry(): TaskStoreCarry;
  /** The newest document was refused by the disk (or is still unanswered after a refusal). */
  hasUnsavedChanges(): boolean;
  /**
   * Fires now whatever is due: a hidden page's timers run late (the engine
   * lines them up on whole seconds), so the host calls this at the moment.
   */
  runDue(): void;
  /** Stops every timer and listener. */
  dispose(): void;
}

export interface TaskStoreOptions {
  /** Null outside the desktop shell: nothing is loaded, saved or notified. */
  bridge: StoreBridge | null;
  /** The wall clock, ms since the epoch. */
  clock?: () => number;
  timers?: Timers;
  visibility?: VisibilitySignal;
  playCue?: CuePlayer;
  /** The sound preference; notifications are silent while the view plays its own cues. */
  isSoundEnabled?: () => boolean;
  createId?: () => string;
  /** Handed over by the page this one replaces; applied once the document has loaded. */
  carry?: TaskStoreCarry | null;
}

type StatePatch = Partial<Pick<TaskStoreState, "isLoaded" | "loadFailed" | "now" | "lastCompletedTask" | "lastKeepGoingAt">>;

function isStoredDocument(value: unknown): value is OndaroDocument {
  return typeof value === "object" && value !== null && !Array.isArray(value) && Array.isArray((value as { tasks?: unknown }).tasks);
}

function trimmedText(value: unknown): string {
  return userText(value);
}

function isDelay(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value > 0;
}

export function createTaskStore(options: TaskStoreOptions): TaskStore {
  const bridge = options.bridge;
  const clock = options.clock ?? (() => Date.now());
  const timers = options.timers ?? globalTimers;
  const visibility = options.visibility ?? alwaysVisible;
  const playCue = options.playCue ?? (() => {});
  const isSoundEnabled = options.isSoundEnabled ?? (() => true);
  const makeId = options.createId ?? (() => createId());

  const listeners = new Set<() => void>();
  let doc: OndaroDocument = emptyDocument();
  // Saves start only once the stored document has arrived, so a failed or
  // pending load never replaces the user's data with an empty document.
  let savesAllowed = false;
  let disposed = false;

  const startedAt = clock();
  let lastTickSecond = Math.floor(startedAt / 1000);
  let tickHandle: TimerHandle | null = null;
  let reminderHandle: TimerHandle | null = null;
  // The prompt's reminder: due at `at`, or given already (null).
  let reminder: TaskStoreCarry["reminder"] = null;
  let giveReminder: () => void = () => {};
  let carried = options.carry ?? null;
  let timerKey: string | null = null;

  // ---- state and change --------------------------------------------------

  const actions: TaskActions = {
    createTask,
    startEarlyNow,
    startNow,
    dismissTryFiveMin,
    postpone,
    pauseWork,
    resumeWork,
    parkActiveTask,
    addBrainDumpNote,
    parkThought,
    importDocument,
    resumeParkedTask,
    scheduleParkedTask,
    keepGoing,
    completeTask,
    cancelTask,
    dismissSummary,
    updateTaskMeta,
    deleteTask,
    restoreTask,
    clearCompletedTasks,
    createCategory,
    deleteCategory,
  };

  let state: TaskStoreState = {
    ...deriveViews(doc),
    isLoaded: false,
    loadFailed: false,
    now: startedAt,
    lastCompletedTask: null,
    lastKeepGoingAt: null,
    actions,
  };

  function emit(): void {
    for (const listener of [...listeners]) listener();
  }

  /**
   * Applies a change computed from the latest state. A new document is saved
   * at once (not awaited); an update that changes nothing keeps the state as
   * it is, so subscribers see no change.
   */
  function update(patch: StatePatch, nextDoc?: OndaroDocument, save = true): void {
    if (disposed) return;
    const docChanged = nextDoc !== undefined && nextDoc !== doc;
    let patchChanged = false;
    for (const key of Object.keys(patch) as (keyof StatePatch)[]) {
      if (!Object.is(patch[key], state[key])) patchChanged = true;
    }
    if (!docChanged && !patchChanged) return;
    if (docChanged) {
      doc = nextDoc;
      state = { ...state, ...deriveViews(doc), ...patch };
      if (save) persist(doc);
    } else {
      state = { ...state, ...patch };
    }
    emit();
    syncTimers();
  }

  // Saves are numbered: the newest one answered decides whether the
  // document in memory is also on disk.
  let savesSent = 0;
  let lastRefused = 0;
  let lastWritten = 0;
  let toldTooLarge = false;

  function persist(document: OndaroDocument): void {
    if (!bridge || !savesAllowed) return;
    const number = ++savesSent;
    const fail = (error: unknown) => {
      lastRefused = Math.max(lastRefused, number);
      console.error("[Ondaro] Failed to persist data:", error);
      // Every later save would be refused the same way: the user hears of it once.
      if (!toldTooLarge && /too large to save/.test(String((error as Error)?.message ?? error))) {
        toldTooLarge = true;
        notify(tooLargeToSaveNotification());
      }
    };
    try {
      Promise.resolve(bridge.saveData(document)).then(() => {
        lastWritten = Math.max(lastWritten, number);
      }, fail);
    } catch (error) {
      fail(error);
    }
  }

  function withTask(before: Task, after: Task, extra?: Partial<OndaroDocument>): OndaroDocument {
    const index = doc.tasks.indexOf(before);
    const tasks = doc.tasks.slice();
    tasks[index] = after;
    return { ...doc, ...extra, tasks };
  }

  function findTask(id: unknown): Task | undefined {
    return doc.tasks.find((task) => task.id === id);
  }

  function cue(name: CueName): void {
    try {
      playCue(name);
    } catch {
      // A cue that cannot be played is simply not heard.
    }
  }

  function notify(text: NotificationText): void {
    if (!bridge) return;
    const payload: NotificationPayload = { title: text.title, body: text.body, silent: isSoundEnabled() };
    if (text.urgent) payload.urgent = true;
    payload.actions = text.actions;
    // Notifications are best effort.
    void promiseOf(() => bridge.showNotification(payload)).catch(() => {});
  }

  function focusWindow(): void {
    if (!bridge) return;
    // Best effort, like notifications.
    void promiseOf(() => bridge.focusWindow()).catch(() => {});
  }

  // ---- tick and reminder -------------------------------------------------

  /** Restarts the tick and the reminder whenever the current task's id or status changes. */
  function syncTimers(): void {
    if (disposed) return;
    const task = state.activeTask;
    const key = task ? `${task.id}\u0000${task.status}` : null;
    if (key === timerKey) return;
    timerKey = key;
    stopTick();
    cancelReminder();
    if (!task) return;
    if (task.status === "prompt") startReminder(task.title, task.id);
    if (task.status === "countdown" || task.status === "active") startTick();
  }

  function startTick(): void {
    tickHandle = timers.setInterval(() => step(false), TICK_INTERVAL_MS);
    step(true);
  }

  function stopTick(): void {
    if (tickHandle !== null) timers.clearInterval(tickHandle);
    tickHandle = null;
  }

  function startReminder(title: string, taskId: string): void {
    // A page loaded again keeps the reminder the page before it had set.
    const kept = carried?.reminder?.taskId === taskId ? carried.reminder : null;
    if (kept?.at === null) {
      reminder = kept;
      return;
    }
    // A fresh reminder waits its whole time; a kept one what is left of it.
    const delay = kept?.at != null ? Math.max(0, kept.at - clock()) : PROMPT_REMINDER_MS;
    reminder = { taskId, at: clock() + delay };
    const give = () => {
      reminderHandle = null;
      reminder = { taskId, at: null };
      if (state.activeTask?.status !== "prompt") return;
      // Told first: starting the sound may hold the page up a moment.
      notify(reminderNotification(title, taskId));
      cue("promptReady");
    };
    giveReminder = give;
    reminderHandle = timers.setTimeout(give, delay);
  }

  function cancelReminder(): void {
    if (reminderHandle !== null) timers.clearTimeout(reminderHandle);
    reminderHandle = null;
    reminder = null;
  }

  function nextMoment(): number | null {
    const task = state.activeTask;
    if (!task || !state.isLoaded) return null;
    const finite = (n: number) => (Number.isFinite(n) ? n : null);
    switch (task.status) {
      case "countdown": {
        const start = finite(task.scheduledStartAt);
        if (start === null) return null;
        return task.fiveMinWarningSent ? start : start - FIVE_MINUTES_MS;
      }
      case "prompt":
        return reminder?.taskId === task.id ? reminder.at : null;
      case "active": {
        const target = task.tryFiveMinTargetMs;
        if (target == null || target === 0 || task.tryFiveMinReached === true || task.lastResumedAt == null) return null;
        return finite(task.lastResumedAt + target - task.activeWorkMs);
      }
      default:
        return null;
    }
  }

  function step(forced: boolean): void {
    if (disposed) return;
    const T = clock();
    const S = Math.floor(T / 1000);
    let now = state.now;
    // While hidden the displayed clock stands still; the checks still run on T.
    if (forced || (S !== lastTickSecond && visibility.isVisible())) {
      lastTickSecond = S;
      now = T;
    }
    const task = state.activeTask;
    if (!task) return update({ now });

    if (task.status === "active") {
      const target = task.tryFiveMinTargetMs;
      if (target != null && target !== 0 && task.tryFiveMinReached !== true && focusTimeMs(task, T) >= target) {
        update({ now }, withTask(task, { ...task, tryFiveMinReached: true }));
        notify(tryReachedNotification(task.title));
        cue("keepGoing");
        return;
      }
      return update({ now });
    }
    if (task.status !== "countdown") return update({ now });

    const left = timeUntilStartMs(task, T);
    if (left === 0) {
      lastTickSecond = S;
      update({ now: T }, withTask(task, tx.showPrompt(task, T)));
      // Told and brought forward first: starting the sound may hold the page up a moment.
      notify(startTimeNotification(task.title, task.id));
      focusWindow();
      cue("promptReady");
      return;
    }
    if (!task.fiveMinWarningSent && left <= FIVE_MINUTES_MS) {
      update({ now }, withTask(task, tx.giveWarning(task, T)));
      notify(warningNotification(task.title, task.scheduledStartAt));
      cue("warning5m");
      return;
    }
    update({ now });
  }

  function onBecameVisible(): void {
    if (tickHandle !== null) step(true);
  }

  const unsubscribers: (() => void)[] = [];
  try {
    unsubscribers.push(visibility.onBecameVisible(onBecameVisible));
  } catch {
    // No visibility signal: the tick still runs on its interval.
  }
  if (bridge && typeof bridge.onSystemResume === "function") {
    try {
      unsubscribers.push(bridge.onSystemResume(onBecameVisible));
    } catch {
      // The resume hook is optional.
    }
  }

  /**
   * A button on one of the store's notifications: runs what the window's
   * button of that name runs, only while it still fits the current task.
   * The other ids (a click, the frame's buttons) are not the store's.
   */
  function onNotificationAction(id: string): void {
    const choice = currentChoice(id, state.activeTask);
    if (choice?.name === "startNow") startNow();
    else if (choice?.name === "postpone") postpone();
  }
  if (bridge && typeof bridge.onNotificationAction === "function") {
    try {
      unsubscribers.push(bridge.onNotificationAction(onNotificationAction));
    } catch {
      // Without it the notifications simply carry no answers.
    }
  }

  // ---- actions -------------------------------------------------------------

  function current(): Task | null {
    return state.activeTask;
  }

  function createTask(title: string, delayMinutes: number, opts?: CreateTaskOptions): void {
    const name = trimmedText(title);
    if (!name || !isDelay(delayMinutes)) return;
    const t = clock();
    const task = tx.newTask(
      {
        id: makeId(),
        title: name,
        delayMinutes,
        categoryId: opts?.categoryId ?? null,
        firstStep: trimmedText(opts?.firstStep) || undefined,
      },
      t,
    );
    update({ lastCompletedTask: null, now: t }, { ...doc, activeTaskId: task.id, tasks: [...doc.tasks, task] });
    cue("taskCreated");
  }

  function startEarlyNow(): void {
    const task = current();
    if (task?.status !== "countdown") return;
    const t = clock();
    update({ now: t }, withTask(task, tx.startEarly(task, t)));
    cue("startWork");
  }

  function startNow(opts?: StartNowOptions): void {
    const task = current();
    if (task?.status !== "prompt") return;
    const t = clock();
    const tryFiveMin = typeof opts === "object" && opts !== null && opts.tryFiveMin === true;
    update({ now: t }, withTask(task, tx.startFromPrompt(task, t, tryFiveMin)));
    cue("startWork");
  }

  function dismissTryFiveMin(): void {
    const task = current();
    if (!task) return;
    update({}, withTask(task, tx.clearTry(task)));
  }

  function postpone(): void {
    const task = current();
    if (task?.status !== "prompt") return;
    const t = clock();
    update({ now: t }, withTask(task, tx.postponeTask(task, t)));
    cue("postpone");
  }

  function pauseWork(): void {
    const task = current();
    if (task?.status !== "active") return;
    const t = clock();
    update({ now: t }, withTask(task, tx.pauseTask(task, t)));
    cue("pause");
  }

  function resumeWork(): void {
    const task = current();
    if (task?.status !== "paused") return;
    const t = clock();
    update({ now: t }, withTask(task, tx.resumeTask(task, t, false)));
    cue("resume");
  }

  function parkActiveTask(note?: string): string | null {
    const task = current();
    if (task?.status !== "active" && task?.status !== "paused") return null;
    const t = clock();
    update(
      { lastKeepGoingAt: null, now: t },
      withTask(task, tx.parkTask(task, t, trimmedText(note)), { activeTaskId: null }),
    );
    cue("pause");
    return task.id;
  }

  function addBrainDumpNote(text: string): void {
    const note = trimmedText(text);
    const task = current();
    if (!note || (task?.status !== "active" && task?.status !== "paused")) return;
    update({}, withTask(task, { ...task, brainDump: [...(task.brainDump ?? []), note] }));
    cue("tap");
  }

  function parkThought(text: string): boolean {
    const note = trimmedText(text);
    const task = current();
    if (!note || !task) return false;
    update({}, withTask(task, { ...task, brainDump: [...(Array.isArray(task.brainDump) ? task.brainDump : []), note] }));
    cue("tap");
    return true;
  }

  function importDocument(incoming: unknown): ImportCounts | null {
    if (!state.isLoaded || state.loadFailed) return null;
    const plan = planImport(doc, incoming, clock());
    if (plan.merged !== doc) update({}, plan.merged);
    return plan.counts;
  }

  function resumeParkedTask(id: string): void {
    const t = clock();
    const task = findTask(id);
    if (task?.status === "paused") {
      update({ lastCompletedTask: null, now: t }, withTask(task, tx.resumeTask(task, t, true), { activeTaskId: task.id }));
    } else {
      update({ lastCompletedTask: null, now: t });
    }
    cue("resume");
  }

  function scheduleParkedTask(id: string, delayMinutes: number): void {
    if (!isDelay(delayMinutes)) return;
    const t = clock();
    const task = findTask(id);
    if (task?.status === "paused") {
      update(
        { lastCompletedTask: null, now: t },
        withTask(task, tx.rescheduleTask(task, t, delayMinutes), { activeTaskId: task.id }),
      );
    } else {
      update({ lastCompletedTask: null, now: t });
    }
    cue("taskCreated");
  }

  function keepGoing(): void {
    const task = current();
    if (task?.status !== "active" && task?.status !== "paused") return;
    const t = clock();
    update({ lastKeepGoingAt: t, now: t }, withTask(task, tx.keepGoingTask(task, t)));
    cue("keepGoing");
  }

  function completeTask(): void {
    const task = current();
    if (task?.status !== "active" && task?.status !== "paused") return;
    const t = clock();
    const completed = tx.completeTaskRecord(task, t);
    update(
      { lastCompletedTask: completed, lastKeepGoingAt: null, now: t },
      withTask(task, completed, { activeTaskId: null }),
    );
    cue("complete");
  }

  function cancelTask(): void {
    const task = current();
    if (!task) return;
    const t = clock();
    update({ lastKeepGoingAt: null, now: t }, withTask(task, tx.cancelTaskRecord(task, t), { activeTaskId: null }));
  }

  function dismissSummary(): void {
    update({ lastCompletedTask: null });
  }

  function updateTaskMeta(id: string, changes: TaskMetaChanges): void {
    cue("tap");
    const task = findTask(id);
    if (!task) return;
    const newTitle = trimmedText(changes?.title);
    const title = newTitle || task.title;
    const given = changes != null && changes.categoryId !== undefined;
    const categoryId = given ? changes.categoryId ?? null : task.categoryId ?? null;
    if (title === task.title && categoryId === task.categoryId) return;
    update({}, withTask(task, { ...task, title, categoryId }));
  }

  function deleteTask(id: string): void {
    cue("tap");
    const index = doc.tasks.findIndex((task) => task.id === id);
    if (index < 0) return;
    const tasks = doc.tasks.slice();
    tasks.splice(index, 1);
    update({}, { ...doc, activeTaskId: doc.activeTaskId === id ? null : doc.activeTaskId, tasks });
  }

  function restoreTask(task: Task): void {
    cue("tap");
    if (!task || typeof task !== "object" || findTask(task.id)) return;
    update({}, { ...doc, tasks: [...doc.tasks, task] });
  }

  function clearCompletedTasks(): void {
    cue("tap");
    const tasks = doc.tasks.filter((task) => task.status !== "completed");
    if (tasks.length === doc.tasks.length) return;
    update({}, { ...doc, tasks });
  }

  function createCategory(name: string, color?: string): Project | null {
    const trimmed = trimmedText(name);
    if (!trimmed) return null;
    const project: Project = {
      id: makeId(),
      name: trimmed,
      color: typeof color === "string" && color ? color : DEFAULT_PROJECT_COLOR,
      createdAt: clock(),
    };
    update({}, { ...doc, categories: [...state.categories, project] });
    cue("tap");
    return project;
  }

  function deleteCategory(id: string): void {
    cue("tap");
    const categories = state.categories.filter((project) => project.id !== id);
    let touched = false;
    const tasks = doc.tasks.map((task) => {
      if (task.categoryId !== id) return task;
      touched = true;
      return { ...task, categoryId: null };
    });
    if (!touched && categories.length === state.categories.length) return;
    update({}, { ...doc, categories, tasks: touched ? tasks : doc.tasks });
  }

  // ---- load at start -------------------------------------------------------

  function loadFailedWith(error: unknown): void {
    if (disposed) return;
    console.error("[Ondaro] Failed to load data:", error);
    update({ isLoaded: true, loadFailed: true });
  }

  if (!bridge) {
    update({ isLoaded: true });
  } else {
    promiseOf(() => bridge.loadData()).then(
      (data) => {
        if (disposed) return;
        if (!isStoredDocument(data)) return loadFailedWith(new Error("load_data returned no document"));
        savesAllowed = true;
        // The stored document becomes the state as it is: no check, no repair, no save.
        const kept = carried ? { lastCompletedTask: carried.lastCompletedTask, lastKeepGoingAt: carried.lastKeepGoingAt } : {};
        update({ isLoaded: true, ...kept }, data, false);
        carried = null;
      },
      loadFailedWith,
    );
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
    getDocument: () => doc,
    nextMoment,
    hasUnsavedChanges: () => lastRefused > lastWritten,
    runDue() {
      if (disposed) return;
      if (reminderHandle !== null && reminder?.at != null && reminder.at <= clock()) {
        timers.clearTimeout(reminderHandle);
        giveReminder();
      }
      if (tickHandle !== null) step(false);
    },
    getCarry: () => ({ reminder, lastCompletedTask: state.lastCompletedTask, lastKeepGoingAt: state.lastKeepGoingAt }),
    dispose() {
      disposed = true;
      stopTick();
      cancelReminder();
      for (const off of unsubscribers) {
        try {
          off();
        } catch {
          // Already removed.
        }
      }
      listeners.clear();
    },
  };
}
