// Test fixtures for the task store: a recording bridge, a controllable
// visibility signal and small document builders. Used with fake timers.

import { vi } from "vitest";
import type { OndaroDocument, Task } from "./document";
import type { CueName } from "./cues";
import type { NotificationPayload, StoreBridge, VisibilitySignal } from "./host";
import { createTaskStore, type TaskStore, type TaskStoreCarry } from "./store";

/** A whole second, so "now" steps are easy to follow. */
export const T0 = Date.UTC(2025, 0, 6, 9, 0, 0);
export const MIN = 60_000;

export function makeTask(over: Partial<Task> = {}): Task {
  const createdAt = over.createdAt ?? T0 - MIN;
  return {
    id: "t1",
    title: "Write report",
    categoryId: null,
    status: "countdown",
    initialDelayMinutes: 30,
    createdAt,
    countdownStartedAt: createdAt,
    scheduledStartAt: createdAt + 30 * MIN,
    fiveMinWarningSent: false,
    acceptedAt: null,
    acceptedEarly: false,
    postponeCount: 0,
    keepGoingCount: 0,
    activeWorkMs: 0,
    lastResumedAt: null,
    completedAt: null,
    events: [{ type: "created", timestamp: createdAt, meta: { delayMinutes: 30 } }],
    ...over,
  };
}

/** Status-shaped tasks as they would be stored. */
export const fixtures = {
  countdown: (over: Partial<Task> = {}) => makeTask(over),
  prompt: (over: Partial<Task> = {}) =>
    makeTask({ status: "prompt", scheduledStartAt: T0 - 10_000, fiveMinWarningSent: true, ...over }),
  active: (over: Partial<Task> = {}) =>
    makeTask({ status: "active", acceptedAt: T0 - 5 * MIN, lastResumedAt: T0 - 5 * MIN, scheduledStartAt: T0 - 6 * MIN, ...over }),
  paused: (over: Partial<Task> = {}) =>
    makeTask({ status: "paused", acceptedAt: T0 - 9 * MIN, activeWorkMs: 4 * MIN, scheduledStartAt: T0 - 10 * MIN, ...over }),
  completed: (over: Partial<Task> = {}) =>
    makeTask({ status: "completed", activeWorkMs: 20 * MIN, completedAt: T0 - 2 * MIN, ...over }),
  cancelled: (over: Partial<Task> = {}) => makeTask({ status: "cancelled", ...over }),
};

export function docWith(tasks: Task[], activeTaskId: string | null = null, extra: Record<string, unknown> = {}): OndaroDocument {
  return { version: 1, activeTaskId, categories: [], tasks, ...extra };
}

export interface HarnessOptions {
  /** The document load_data answers with; an Error makes the load fail. */
  load?: OndaroDocument | Error | unknown;
  noBridge?: boolean;
  sound?: boolean;
  /** Keep the load pending until resolveLoad is called. */
  holdLoad?: boolean;
  /** What the page before this one held in memory. */
  carry?: TaskStoreCarry | null;
}

export async function flushMicrotasks(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

export async function makeHarness(opts: HarnessOptions = {}) {
  const cues: CueName[] = [];
  const notifications: NotificationPayload[] = [];
  let visible = true;
  const visibleListeners = new Set<() => void>();
  const resumeListeners = new Set<() => void>();
  const actionListeners = new Set<(id: string) => void>();
  let sound = opts.sound ?? true;
  let resolveLoad: (doc: unknown) => void = () => {};

  const bridge = {
    loadData: vi.fn((): Promise<unknown> => {
      if (opts.holdLoad) return new Promise((resolve) => (resolveLoad = resolve));
      if (opts.load instanceof Error) return Promise.reject(opts.load);
      return Promise.resolve("load" in opts ? opts.load : docWith([]));
    }),
    saveData: vi.fn((_doc: unknown): Promise<unknown> => Promise.resolve(null)),
    showNotification: vi.fn((payload: NotificationPayload): Promise<unknown> => {
      notifications.push(payload);
      return Promise.resolve(null);
    }),
    focusWindow: vi.fn((): Promise<unknown> => Promise.resolve(null)),
    onSystemResume: vi.fn((cb: () => void) => {
      resumeListeners.add(cb);
      return () => resumeListeners.delete(cb);
    }),
    onNotificationAction: vi.fn((cb: (id: string) => void) => {
      actionListeners.add(cb);
      return () => actionListeners.delete(cb);
    }),
  } satisfies StoreBridge;

  const visibility: VisibilitySignal = {
    isVisible: () => visible,
    onBecameVisible: (cb) => {
      visibleListeners.add(cb);
      return () => visibleListeners.delete(cb);
    },
  };

  let idCount = 0;
  const store: TaskStore = createTaskStore({
    bridge: opts.noBridge ? null : bridge,
    clock: () => Date.now(),
    visibility,
    playCue: (cue) => cues.push(cue),
    isSoundEnabled: () => sound,
    createId: () => `id-${++idCount}`,
    carry: opts.carry ?? null,
  });
  await flushMicrotasks();

  return {
    store,
    bridge,
    cues,
    notifications,
    actions: store.actions,
    state: () => store.getState(),
    doc: () => store.getDocument(),
    current: () => store.getState().activeTask,
    savedDocs: () => bridge.saveData.mock.calls.map((call) => call[0] as OndaroDocument),
    resolveLoad: async (doc: unknown) => {
      resolveLoad(doc);
      await flushMicrotasks();
    },
    setSound: (on: boolean) => (sound = on),
    hide: () => (visible = false),
    show: () => {
      visible = true;
      for (const cb of [...visibleListeners]) cb();
    },
    systemResume: () => {
      for (const cb of [...resumeListeners]) cb();
    },
    /** The host reporting an action chosen on a notification. */
    chooseAction: (id: string) => {
      for (const cb of [...actionListeners]) cb(id);
    },
    actionListenerCount: () => actionListeners.size,
    /** Forget what happened so far (after the load and its first step). */
    reset: () => {
      cues.length = 0;
      notifications.length = 0;
      bridge.saveData.mockClear();
      bridge.focusWindow.mockClear();
    },
  };
}

export type Harness = Awaited<ReturnType<typeof makeHarness>>;
