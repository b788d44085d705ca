// A frame store over a task store and a recording bridge, for the tests of
// the store and of each of its slices.

import { docWith, flushMicrotasks, makeHarness } from "../../engine/store.testkit";
import type { CueName } from "../../engine/cues";
import type { OndaroBridge } from "../bridge/types";
import { createFrameStore, type FrameStore } from "./frameStore";
import type { KeyValueStorage } from "./preferences";

export type Bridge = { [K in keyof OndaroBridge]: OndaroBridge[K] extends (...a: infer A) => infer R ? ReturnType<typeof vi.fn<(...a: A) => R>> : OndaroBridge[K] };

export function fakeBridge(over: Partial<Record<keyof OndaroBridge, unknown>> = {}): Bridge {
  const ok = <T>(value: T) => vi.fn(() => Promise.resolve(value));
  return {
    isDesktopShell: true,
    loadData: ok(docWith([])),
    saveData: ok(null),
    getDataPath: ok("/data"),
    showNotification: ok(null),
    focusWindow: ok(null),
    updateTray: ok(null),
    setAlwaysOnTop: ok(null),
    onSystemResume: vi.fn(() => () => {}),
    getGlobalShortcut: ok("Ctrl+Alt+O"),
    setGlobalShortcut: vi.fn((accelerator: string) => Promise.resolve({ ok: true, accelerator })),
    getAutoStart: ok(true),
    setAutoStart: vi.fn((enabled: boolean) => Promise.resolve(enabled)),
    minimizeWindow: ok(null),
    hideToTray: ok(null),
    startDragging: ok(null),
    checkForUpdate: ok({ available: true, currentVersion: "0.1.0", version: "0.2.0" }),
    installUpdate: ok(null),
    getDesktopFeatures: ok({ trayShown: true, keepAbove: true, bringForward: "focus", shortcut: { mechanism: "x11" } }),
    ...over,
  } as unknown as Bridge;
}

export function memoryStorage(entries: Record<string, string> = {}) {
  return {
    entries,
    getItem: (k: string) => entries[k] ?? null,
    setItem: (k: string, v: string) => void (entries[k] = v),
  } satisfies KeyValueStorage & { entries: Record<string, string> };
}

export async function setup(opts: { doc?: ReturnType<typeof docWith>; bridge?: Bridge | null; storage?: KeyValueStorage | null; sound?: boolean } = {}) {
  const harness = await makeHarness({ load: opts.doc ?? docWith([]) });
  const bridge = opts.bridge === undefined ? fakeBridge() : opts.bridge;
  const storage = opts.storage === undefined ? memoryStorage() : opts.storage;
  let soundOn = opts.sound ?? true;
  const cues: CueName[] = [];
  const frame: FrameStore = createFrameStore({
    taskStore: harness.store,
    bridge,
    storage,
    sound: { isEnabled: () => soundOn, setEnabled: (on) => (soundOn = on), playCue: (c) => cues.push(c) },
  });
  const stop = frame.start();
  await flushMicrotasks();
  harness.reset();
  return { harness, frame, bridge: bridge as Bridge, storage, cues, stop, a: frame.actions, s: () => frame.getState(), soundOn: () => soundOn };
}

export const notices = (bridge: Bridge) => bridge.showNotification.mock.calls.map((c) => c[0]);
export const trays = (bridge: Bridge) => bridge.updateTray.mock.calls.map((c) => c[0].statusLabel);

/** A bridge whose host reports notification actions through `choose`. */
export function answeringBridge() {
  const listeners = new Set<(id: string) => void>();
  const bridge = fakeBridge({
    onNotificationAction: vi.fn((cb: (id: string) => void) => {
      listeners.add(cb);
      return () => listeners.delete(cb);
    }),
  });
  return { bridge, choose: (id: string) => listeners.forEach((l) => l(id)), count: () => listeners.size };
}
