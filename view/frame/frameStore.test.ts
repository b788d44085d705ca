// The frame store as a whole: the start-up requests of its slices together,
// the store without a bridge, and how the slices are put together.

import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { globalTimers } from "../../engine/host";
import { docWith, makeHarness, T0 } from "../../engine/store.testkit";
import { createFrameStore } from "./frameStore";
import type { FrameActions, FrameState } from "./frameState";
import { fakeBridge, setup } from "./frameStore.testkit";
import { createCapturesSlice } from "./slices/capturesSlice";
import { createCheckInsSlice } from "./slices/checkInsSlice";
import { createDataSlice } from "./slices/dataSlice";
import { createDesktopSlice } from "./slices/desktopSlice";
import type { FrameKit } from "./slices/frameSlice";
import { createHandOverSlice } from "./slices/handOverSlice";
import { createPreferencesSlice } from "./slices/preferencesSlice";
import { createTabsSlice } from "./slices/tabsSlice";
import { createTraySlice } from "./slices/traySlice";
import { createUpdatesSlice } from "./slices/updatesSlice";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: start-up requests", () => {
  it("takes the shortcut and launch state, and checks for updates after 2 s", async () => {
    const { s, bridge } = await setup();
    expect(s()).toMatchObject({ globalShortcut: "Ctrl+Alt+O", autoStart: true, updateState: null });
    await vi.advanceTimersByTimeAsync(1999);
    expect(bridge.checkForUpdate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(s().updateState).toEqual({ available: true, currentVersion: "0.1.0", version: "0.2.0" });
  });

  it("ignores failed and odd start-up answers", async () => {
    const bridge = fakeBridge({
      getGlobalShortcut: vi.fn(() => Promise.reject("no")),
      getAutoStart: vi.fn(() => Promise.resolve("on")),
      checkForUpdate: vi.fn(() => Promise.reject("offline")),
    });
    const { s } = await setup({ bridge });
    await vi.advanceTimersByTimeAsync(2000);
    expect(s()).toMatchObject({ globalShortcut: "Alt+Shift+R", autoStart: false, updateState: null, isCheckingUpdate: false });
  });

  it("without the bridge: works in memory, shortcut unavailable, launch at startup off", async () => {
    const { a, s, frame } = await setup({ bridge: null });
    expect(frame.inDesktopShell).toBe(false);
    await expect(a.updateGlobalShortcut("Alt+K")).resolves.toEqual({ ok: false, accelerator: "Alt+Shift+R", error: "Unavailable" });
    a.toggleAlwaysOnTop();
    a.checkForUpdate();
    a.minimizeWindow();
    await vi.advanceTimersByTimeAsync(3000);
    expect(s()).toMatchObject({ autoStart: false, alwaysOnTop: true, isCheckingUpdate: false, updateState: null });
  });
});

describe("frame store: put together from slices", () => {
  it("each state field and each action comes from exactly one slice, and the store has every one", async () => {
    const harness = await makeHarness({ load: docWith([]) });
    const sound = { isEnabled: () => true, setEnabled: () => {}, playCue: () => {} };
    const kit: FrameKit = {
      getState: () => ({}) as FrameState,
      set: () => {},
      actions: () => ({}) as FrameActions,
      taskStore: harness.store,
      bridge: null,
      storage: null,
      sound,
      timers: globalTimers,
      clock: () => T0,
      carry: null,
      carried: {},
      tap: () => {},
      notify: () => {},
    };
    const checkIns = createCheckInsSlice(kit);
    const slices = {
      tabs: createTabsSlice(kit),
      preferences: createPreferencesSlice(kit),
      checkIns,
      desktop: createDesktopSlice(kit),
      updates: createUpdatesSlice(kit),
      tray: createTraySlice(kit),
      handOver: createHandOverSlice(kit, checkIns, { visibility: null }),
      captures: createCapturesSlice(kit),
      data: createDataSlice(kit),
    };
    const owners = new Map<string, string[]>();
    for (const [name, slice] of Object.entries(slices)) {
      for (const key of [...Object.keys(slice.state), ...Object.keys(slice.actions)]) owners.set(key, [...(owners.get(key) ?? []), name]);
    }
    expect([...owners].filter(([, names]) => names.length > 1)).toEqual([]);
    const frame = createFrameStore({ taskStore: harness.store, bridge: null, storage: null, sound });
    expect([...owners.keys()].sort()).toEqual([...Object.keys(frame.getState()), ...Object.keys(frame.actions)].sort());
  });

  it("the frame's modules import one another without a circle", () => {
    const root = import.meta.dirname;
    const modules = readdirSync(root, { recursive: true, encoding: "utf8" }).filter((f) => /\.tsx?$/.test(f) && !/\.test(kit)?\.tsx?$|\.testkit\.ts$/.test(f));
    const imports = new Map<string, string[]>();
    for (const file of modules) {
      const text = readFileSync(join(root, file), "utf8");
      const local = [...text.matchAll(/from "(\.{1,2}\/[^"]+)"/g)]
        .map((m) => relative(root, resolve(root, dirname(file), m[1])))
        .map((target) => modules.find((f) => f === `${target}.ts` || f === `${target}.tsx`))
        .filter((f): f is string => f !== undefined);
      imports.set(file, local);
    }
    expect(imports.get("frameStore.ts")).toContain(join("slices", "tabsSlice.ts"));
    // Depth-first: a module met again while its own imports are still being walked closes a circle.
    const circles: string[] = [];
    const state = new Map<string, "walking" | "done">();
    const walk = (file: string, path: string[]): void => {
      if (state.get(file) === "done") return;
      if (state.get(file) === "walking") return void circles.push([...path.slice(path.indexOf(file)), file].join(" -> "));
      state.set(file, "walking");
      for (const next of imports.get(file) ?? []) walk(next, [...path, file]);
      state.set(file, "done");
    };
    for (const file of modules) walk(file, []);
    expect(circles).toEqual([]);
  });
});
