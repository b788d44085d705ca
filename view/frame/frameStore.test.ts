import { docWith, fixtures, flushMicrotasks, makeHarness, MIN, T0 } from "../../engine/store.testkit";
import type { CueName } from "../../engine/cues";
import type { OndaroBridge } from "../bridge/types";
import { createFrameStore, type FrameStore } from "./frameStore";
import { timerHiddenOf } from "./frameState";
import { FAILED_UPDATE_STATE } from "./slices/updatesSlice";
import type { KeyValueStorage } from "./preferences";

type Bridge = { [K in keyof OndaroBridge]: OndaroBridge[K] extends (...a: infer A) => infer R ? ReturnType<typeof vi.fn<(...a: A) => R>> : OndaroBridge[K] };

function fakeBridge(over: Partial<Record<keyof OndaroBridge, unknown>> = {}): Bridge {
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

function memoryStorage(entries: Record<string, string> = {}) {
  return {
    entries,
    getItem: (k: string) => entries[k] ?? null,
    setItem: (k: string, v: string) => void (entries[k] = v),
  } satisfies KeyValueStorage & { entries: Record<string, string> };
}

async function setup(opts: { doc?: ReturnType<typeof docWith>; bridge?: Bridge | null; storage?: KeyValueStorage | null; sound?: boolean } = {}) {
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

const notices = (bridge: Bridge) => bridge.showNotification.mock.calls.map((c) => c[0]);
const trays = (bridge: Bridge) => bridge.updateTray.mock.calls.map((c) => c[0].statusLabel);

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: preferences and toggles", () => {
  it("starts from the stored preferences and the sound flag", async () => {
    const storage = memoryStorage({ "ondaro:timerHidden": "true", "ondaro:checkInMinutes": "45", "ondaro:pauseReminderMinutes": "0" });
    const { s } = await setup({ storage, sound: false });
    expect(s()).toMatchObject({ tab: "ondaro", soundOn: false, timerHiddenPreference: true, checkInMinutes: 20, pauseReminderMinutes: 0, alwaysOnTop: false });
  });

  it("timer toggle: a surprise countdown is revealed without touching the preference, then the preference flips", async () => {
    const { a, s, storage, cues, harness } = await setup();
    a.createTask("Surprise", 30, { hideTimer: true });
    expect(harness.store.getState().activeTask?.status).toBe("countdown");
    expect(timerHiddenOf(s())).toBe(true);
    a.toggleTimerHidden();
    expect(s()).toMatchObject({ perTaskHiddenTimer: false, timerHiddenPreference: false });
    expect((storage as ReturnType<typeof memoryStorage>).entries["ondaro:timerHidden"]).toBeUndefined();
    a.toggleTimerHidden();
    expect(s()).toMatchObject({ perTaskHiddenTimer: false, timerHiddenPreference: true });
    expect((storage as ReturnType<typeof memoryStorage>).entries["ondaro:timerHidden"]).toBe("true");
    a.toggleTimerHidden();
    expect((storage as ReturnType<typeof memoryStorage>).entries["ondaro:timerHidden"]).toBe("false");
    expect(cues).toEqual(["tap", "tap", "tap"]);
  });

  it("the per-task hidden timer follows each scheduling and outlives the task", async () => {
    const { a, s, harness } = await setup();
    a.createTask("A", 30, { hideTimer: true, categoryId: undefined });
    expect(harness.store.getState().activeTask).toMatchObject({ title: "A", categoryId: null });
    harness.actions.startEarlyNow();
    harness.actions.completeTask();
    expect(s().perTaskHiddenTimer).toBe(true);
    harness.actions.dismissSummary();
    a.createTask("B", 30);
    expect(s().perTaskHiddenTimer).toBe(false);
  });

  it("sound toggle stores through the setter and taps only when switched on", async () => {
    const { a, s, cues, soundOn } = await setup();
    a.toggleSound();
    expect([s().soundOn, soundOn(), cues]).toEqual([false, false, []]);
    a.toggleSound();
    expect([s().soundOn, soundOn(), cues]).toEqual([true, true, ["tap"]]);
  });

  it("check-in choices are stored as text and clear a due pause check-in", async () => {
    const { a, s, storage, cues } = await setup();
    a.setCheckInMinutes(30);
    a.setPauseReminderMinutes(0);
    expect(s()).toMatchObject({ checkInMinutes: 30, pauseReminderMinutes: 0, pauseCheckInDue: false });
    expect((storage as ReturnType<typeof memoryStorage>).entries).toEqual({ "ondaro:checkInMinutes": "30", "ondaro:pauseReminderMinutes": "0" });
    expect(cues).toEqual(["tap", "tap"]);
  });

  it("a failed preference write still changes the value in memory", async () => {
    const storage: KeyValueStorage = { getItem: () => null, setItem: () => { throw new Error("quota"); } };
    const { a, s } = await setup({ storage });
    a.setCheckInMinutes(0);
    a.toggleTimerHidden();
    expect(s()).toMatchObject({ checkInMinutes: 0, timerHiddenPreference: true });
  });

  it("pin toggle sends the flag and keeps it when the host fails", async () => {
    const bridge = fakeBridge({ setAlwaysOnTop: vi.fn(() => Promise.reject("no window")) });
    const { a, s, cues } = await setup({ bridge });
    a.toggleAlwaysOnTop();
    await flushMicrotasks();
    expect(bridge.setAlwaysOnTop).toHaveBeenCalledWith(true);
    expect([s().alwaysOnTop, cues]).toEqual([true, ["tap"]]);
  });

  it.each<[string, unknown, boolean]>([
    ["takes the host's answer", false, false],
    ["keeps the flip on a failure", new Error("denied"), true],
    ["keeps the flip on an answer that is no boolean", "yes", true],
  ])("startup toggle %s", async (_, answer, expected) => {
    const setAutoStart = vi.fn(() => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer)));
    const { a, s } = await setup({ bridge: fakeBridge({ getAutoStart: vi.fn(() => Promise.resolve(false)), setAutoStart }) });
    a.toggleAutoStart();
    expect(s().autoStart).toBe(true);
    await flushMicrotasks();
    expect(setAutoStart).toHaveBeenCalledWith(true);
    expect(s().autoStart).toBe(expected);
  });
});

describe("frame store: start-up requests and updates", () => {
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

  it("asks what the desktop allows at start, and again every 2 s only while the settings are open", async () => {
    let bound: string | undefined;
    const getDesktopFeatures = vi.fn(() =>
      Promise.resolve({ trayShown: false, keepAbove: false, bringForward: "activation", shortcut: { mechanism: "portal", boundAs: bound } }),
    );
    const { a, s, stop } = await setup({ bridge: fakeBridge({ getDesktopFeatures }) });
    expect(getDesktopFeatures).toHaveBeenCalledTimes(1);
    expect(s().desktopFeatures).toMatchObject({ keepAbove: false, shortcut: { mechanism: "portal" } });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(1);

    a.selectTab("settings");
    await flushMicrotasks();
    expect(getDesktopFeatures).toHaveBeenCalledTimes(2);
    bound = "ALT+SHIFT+r"; // the desktop bound it meanwhile
    await vi.advanceTimersByTimeAsync(2000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(3);
    expect(s().desktopFeatures?.shortcut.boundAs).toBe("ALT+SHIFT+r");

    a.selectHome();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(3);
    a.selectTab("settings");
    stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(4);
  });

  it("cancels the update check when the frame goes away first", async () => {
    const { stop, bridge } = await setup();
    stop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(bridge.checkForUpdate).not.toHaveBeenCalled();
  });

  it("a manual check shows its answer, and \"Check failed\" on failure", async () => {
    let fail = false;
    const checkForUpdate = vi.fn(() => (fail ? Promise.reject("offline") : Promise.resolve({ available: false, currentVersion: "0.1.0" })));
    const { a, s } = await setup({ bridge: fakeBridge({ checkForUpdate }) });
    a.checkForUpdate();
    expect(s().isCheckingUpdate).toBe(true);
    await flushMicrotasks();
    expect(s()).toMatchObject({ isCheckingUpdate: false, updateState: { available: false, currentVersion: "0.1.0" } });
    fail = true;
    a.checkForUpdate();
    await flushMicrotasks();
    expect(s()).toMatchObject({ isCheckingUpdate: false, updateState: FAILED_UPDATE_STATE });
    expect(FAILED_UPDATE_STATE).toEqual({ available: false, currentVersion: "0.1.0", error: "Check failed" });
  });

  it("install keeps its flag on success and clears it on failure", async () => {
    let fail = false;
    const installUpdate = vi.fn(() => (fail ? Promise.reject("bad signature") : new Promise<null>(() => {})));
    const { a, s } = await setup({ bridge: fakeBridge({ installUpdate }) });
    a.installUpdate();
    await flushMicrotasks();
    expect(s().isInstallingUpdate).toBe(true);
    fail = true;
    a.installUpdate();
    await flushMicrotasks();
    expect(s().isInstallingUpdate).toBe(false);
  });

  it("shortcut change: adopts an accepted accelerator, passes a refusal and a failure on", async () => {
    const setGlobalShortcut = vi.fn((accelerator: string) =>
      accelerator === "Bad" ? Promise.resolve({ ok: false, accelerator: "Alt+K", error: "Taken" }) : accelerator === "Boom" ? Promise.reject("gone") : Promise.resolve({ ok: true, accelerator }),
    );
    const { a, s, cues } = await setup({ bridge: fakeBridge({ setGlobalShortcut }) });
    await expect(a.updateGlobalShortcut("Alt+K")).resolves.toEqual({ ok: true, accelerator: "Alt+K" });
    expect([s().globalShortcut, cues]).toEqual(["Alt+K", ["tap"]]);
    await expect(a.updateGlobalShortcut("Bad")).resolves.toEqual({ ok: false, accelerator: "Alt+K", error: "Taken" });
    await expect(a.updateGlobalShortcut("Boom")).rejects.toBe("gone");
    expect([s().globalShortcut, cues]).toEqual(["Alt+K", ["tap"]]);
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

describe("frame store: screens' callbacks", () => {
  it("replay and thought-as-task prefill compose and go home", async () => {
    const done = fixtures.completed({ id: "c1", title: "Tea", categoryId: "p1", firstStep: "Kettle" });
    const { a, s, cues, harness } = await setup({ doc: docWith([done]) });
    a.selectTab("archive");
    a.replayTask(done);
    expect(s()).toMatchObject({ tab: "ondaro", composeDraft: { title: "Tea", categoryId: "p1", firstStep: "Kettle" } });
    a.clearDraft();
    expect(s().composeDraft).toBeNull();
    a.replayTask({ ...done, categoryId: undefined as unknown as null, firstStep: undefined });
    expect(s().composeDraft).toEqual({ title: "Tea", categoryId: null, firstStep: undefined });

    a.createTask("Bake", 10);
    harness.actions.startEarlyNow();
    harness.actions.completeTask();
    expect(harness.store.getState().lastCompletedTask).not.toBeNull();
    cues.length = 0;
    a.selectTab("stats");
    a.startThoughtAsTask("Call mum");
    expect(harness.store.getState().lastCompletedTask).toBeNull();
    expect(s()).toMatchObject({ tab: "ondaro", composeDraft: { title: "Call mum" } });
    expect(cues).toEqual(["tap"]);
  });

  it("reschedule from the pause check-in parks the task and opens its new countdown", async () => {
    const { a, s, harness } = await setup({ doc: docWith([fixtures.paused({ id: "p1" })], "p1") });
    a.selectTab("settings");
    a.reschedulePaused();
    expect(harness.store.getState().activeTask).toBeNull();
    expect(s()).toMatchObject({ scheduleParkedId: "p1", tab: "ondaro", pauseCheckInDue: false });
    a.clearScheduleParkedId();
    a.scheduleParkedTask("p1", 15, { hideTimer: true });
    expect(s()).toMatchObject({ scheduleParkedId: null, perTaskHiddenTimer: true });
    expect(harness.store.getState().activeTask).toMatchObject({ id: "p1", status: "countdown" });
  });

  it("keys act on the store and the frame", async () => {
    const { a, s, harness } = await setup({ doc: docWith([fixtures.prompt({ id: "p" })], "p") });
    const press = (key: string) => a.handleKey({ key, ctrlKey: false, altKey: false, metaKey: false, target: null });
    expect(press("p")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("countdown");
    vi.setSystemTime(T0 + 21 * MIN);
    await vi.advanceTimersByTimeAsync(1000);
    expect(harness.store.getState().activeTask?.status).toBe("prompt");
    expect(press("Enter")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("active");
    expect(press(" ")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("paused");
    expect(press(" ")).toBe(true);
    expect(harness.store.getState().activeTask?.status).toBe("active");
    expect(press("n")).toBe(true);
    expect(press("N")).toBe(true);
    expect(s().brainDumpOpenSignal).toBe(2);
    expect(press("x")).toBe(false);
    a.selectTab("stats");
    expect(press(" ")).toBe(false);
    expect(press("Escape")).toBe(true);
    expect(s().tab).toBe("ondaro");
  });
});

describe("frame store: pause check-in", () => {
  it("fires once after the reminder minutes; +5m break re-arms; resume cancels", async () => {
    const { bridge, s, a, cues, harness } = await setup({ doc: docWith([fixtures.active({ id: "t", title: "Essay" })], "t"), sound: false });
    harness.actions.pauseWork();
    await vi.advanceTimersByTimeAsync(5 * MIN - 1);
    expect(s().pauseCheckInDue).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(s().pauseCheckInDue).toBe(true);
    expect(cues).toEqual(["warning5m"]);
    expect(notices(bridge)).toEqual([
      expect.objectContaining({
        title: "Still taking a breather?",
        body: '"Essay" has been paused for 5m \u2014 resume, add 5m, or reschedule.',
        silent: false,
      }),
    ]);
    await vi.advanceTimersByTimeAsync(20 * MIN);
    expect(notices(bridge)).toHaveLength(1);

    a.snoozePause();
    expect(s().pauseCheckInDue).toBe(false);
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(notices(bridge)).toHaveLength(2);

    a.snoozePause();
    harness.actions.resumeWork();
    await vi.advanceTimersByTimeAsync(30 * MIN);
    expect(notices(bridge).filter((n) => n.title.startsWith("Still taking"))).toHaveLength(2);
  });

  it("waits the full ten minutes after a snooze at the setting 10; off at 0", async () => {
    const storage = memoryStorage({ "ondaro:pauseReminderMinutes": "10", "ondaro:checkInMinutes": "0" });
    const { bridge, a, harness } = await setup({ storage, doc: docWith([fixtures.paused({ id: "t" })], "t") });
    await vi.advanceTimersByTimeAsync(10 * MIN);
    expect(notices(bridge)).toHaveLength(1);
    a.snoozePause();
    await vi.advanceTimersByTimeAsync(10 * MIN - 1);
    expect(notices(bridge)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(notices(bridge)).toHaveLength(2);
    a.setPauseReminderMinutes(0);
    harness.actions.resumeWork();
    harness.actions.pauseWork();
    await vi.advanceTimersByTimeAsync(60 * MIN);
    expect(notices(bridge)).toHaveLength(2);
  });
});

describe("frame store: answers to notifications", () => {
  /** A bridge whose host reports notification actions through `choose`. */
  function answeringBridge() {
    const listeners = new Set<(id: string) => void>();
    const bridge = fakeBridge({
      onNotificationAction: vi.fn((cb: (id: string) => void) => {
        listeners.add(cb);
        return () => listeners.delete(cb);
      }),
    });
    return { bridge, choose: (id: string) => listeners.forEach((l) => l(id)), count: () => listeners.size };
  }

  it("a click on any of its notifications shows the home tab; stopping the frame stops listening", async () => {
    const { bridge, choose, count } = answeringBridge();
    const { a, s, stop } = await setup({ bridge, doc: docWith([fixtures.prompt({ id: "t" })], "t") });
    a.selectTab("settings");
    choose("startNow:elsewhere");
    expect(s().tab).toBe("settings");
    choose("default");
    expect(s().tab).toBe("ondaro");
    stop();
    expect(count()).toBe(0);
  });

  it("the pause check-in's buttons resume or snooze while the check-in is due", async () => {
    const { bridge, choose } = answeringBridge();
    const storage = memoryStorage({ "ondaro:checkInMinutes": "0" });
    const { s, harness, cues } = await setup({ bridge, storage, doc: docWith([fixtures.paused({ id: "t" })], "t") });
    choose("snoozePause:t"); // not due yet: the card has no such button
    expect(s().pauseSnoozeCount).toBe(0);
    await vi.advanceTimersByTimeAsync(5 * MIN);
    const ids = notices(bridge)[0].actions!.map((action) => action.id);
    expect(ids).toEqual(["resume:t", "snoozePause:t"]);

    choose("snoozePause:t");
    expect(s()).toMatchObject({ pauseCheckInDue: false, pauseSnoozeCount: 1 });
    expect(cues).toEqual(["warning5m", "tap"]);
    await vi.advanceTimersByTimeAsync(5 * MIN);
    expect(s().pauseCheckInDue).toBe(true);

    choose("resume:t");
    expect(harness.current()?.status).toBe("active");
    const resumed = harness.doc();
    choose("resume:t"); // again, from the first notification: stale
    choose("snoozePause:t");
    expect(harness.doc()).toBe(resumed);
    expect(s().pauseSnoozeCount).toBe(1);
  });

  it("the focus check-in's Keep going counts momentum for its task only", async () => {
    const { bridge, choose } = answeringBridge();
    const storage = memoryStorage({ "ondaro:pauseReminderMinutes": "0" });
    const task = fixtures.active({ id: "t", activeWorkMs: 20 * MIN });
    const { harness } = await setup({ bridge, storage, doc: docWith([task], "t") });
    expect(notices(bridge)[0].actions).toEqual([{ id: "keepGoing:t", label: "Keep going" }]);
    choose("keepGoing:other");
    expect(harness.current()?.keepGoingCount).toBe(0);
    choose("keepGoing:t");
    expect(harness.current()?.keepGoingCount).toBe(1);
    expect(harness.cues).toContain("keepGoing");
    harness.actions.completeTask();
    choose("keepGoing:t");
    expect(harness.doc().tasks[0]).toMatchObject({ status: "completed", keepGoingCount: 1 });
  });
});

describe("frame store: focus check-in", () => {
  it("nudges each interval once; a resume at 41 minutes nudges for 40 at once, then at 60", async () => {
    const task = fixtures.paused({ id: "t", title: "Essay", activeWorkMs: 41 * MIN });
    const storage = memoryStorage({ "ondaro:pauseReminderMinutes": "0" });
    const { bridge, cues, harness } = await setup({ storage, doc: docWith([task], "t") });
    harness.actions.resumeWork();
    expect(notices(bridge)).toEqual([
      expect.objectContaining({ title: 'Still on "Essay"?', body: "40 min in \u2014 take a breath, sip water, or tap Keep going.", silent: true }),
    ]);
    expect(cues).toContain("keepGoing");
    harness.actions.keepGoing(); // a new task record re-arms without a second nudge
    await vi.advanceTimersByTimeAsync(18 * MIN);
    expect(notices(bridge)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1 * MIN + 15_000);
    expect(notices(bridge).map((n) => n.body.split(" ")[0])).toEqual(["40", "60"]);
  });

  it("checks every 15 s, resets on a pause and is off at 0", async () => {
    const { bridge, a, harness } = await setup({ doc: docWith([fixtures.active({ id: "t", activeWorkMs: 0, lastResumedAt: T0 })], "t") });
    await vi.advanceTimersByTimeAsync(20 * MIN);
    expect(notices(bridge)).toHaveLength(1);
    harness.actions.pauseWork();
    harness.actions.resumeWork();
    expect(notices(bridge)).toHaveLength(2); // the interval reached is nudged afresh after a pause
    a.setCheckInMinutes(0);
    await vi.advanceTimersByTimeAsync(60 * MIN);
    expect(notices(bridge)).toHaveLength(2);
  });
});

describe("frame store: tray texts", () => {
  it("sends the first pair once loaded and then only changes", async () => {
    const { bridge, a, harness } = await setup();
    expect(trays(bridge)).toEqual(["Idle"]);
    a.createTask("Read", 3);
    expect(trays(bridge)).toEqual(["Idle", "Starts in 3m · Read"]);
    await vi.advanceTimersByTimeAsync(59_000);
    expect(trays(bridge)).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(trays(bridge).at(-1)).toBe("Starts in 2m · Read");
    a.toggleTimerHidden();
    expect(trays(bridge).at(-1)).toBe("Countdown (hidden) · Read");
    a.selectTab("stats");
    expect(trays(bridge)).toHaveLength(4);
    harness.actions.startEarlyNow();
    expect(trays(bridge).at(-1)).toBe("Active (hidden) · Read");
  });

  it("sends nothing before loading or without updateTray; a failure is ignored", async () => {
    const harness = await makeHarness({ holdLoad: true });
    const bridge = fakeBridge({ updateTray: vi.fn(() => Promise.reject("no tray")) });
    const frame = createFrameStore({ taskStore: harness.store, bridge, storage: null, sound: { isEnabled: () => true, setEnabled: () => {}, playCue: () => {} } });
    frame.start();
    expect(bridge.updateTray).not.toHaveBeenCalled();
    await harness.resolveLoad(docWith([fixtures.countdown({ id: "c", scheduledStartAt: T0 + 30_000 })], "c"));
    expect(bridge.updateTray.mock.calls.map((c) => c[0])).toEqual([{ statusLabel: "Starts in <1m · Write report", tooltip: "Ondaro — <1m until Write report" }]);
  });
});
