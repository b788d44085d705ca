// The page let go while hidden: the timetable it hands over, and the page
// loaded again taking up what the one before held.

import { docWith, fixtures, flushMicrotasks, makeHarness, MIN, T0 } from "../../engine/store.testkit";
import type { OndaroDocument, Task } from "../../engine/document";
import type { TaskStoreCarry } from "../../engine/store";
import type { PageTimetable } from "../bridge/types";
import { createFrameStore, type FrameStore } from "./frameStore";
import { TIMETABLE_HORIZON_MS } from "./slices/handOverSlice";
import { readPageCarry, type PageCarry } from "./pageCarry";
import { trayTimetable } from "./trayTimetable";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

function pageVisibility(visible = true) {
  const listeners = new Set<() => void>();
  return {
    isVisible: () => visible,
    onChange: (cb: () => void) => {
      listeners.add(cb);
      return () => listeners.delete(cb);
    },
    set(v: boolean) {
      visible = v;
      listeners.forEach((l) => l());
    },
  };
}

const ok = <T>(value: T) => vi.fn((..._args: unknown[]) => Promise.resolve(value));

/** A page: task store, frame store and a bridge that records what the host is told. */
async function page(doc: OndaroDocument, opts: { carry?: PageCarry | null; hidden?: boolean; storage?: Record<string, string> } = {}) {
  const harness = await makeHarness({ load: doc, carry: opts.carry?.tasks ?? null });
  const visibility = pageVisibility(!opts.hidden);
  const bridge = {
    isDesktopShell: true as const,
    updateTray: ok(null),
    showNotification: ok(null),
    handOverTimetable: ok(null),
    pageReady: ok(null),
    checkForUpdate: ok({ available: false, currentVersion: "0.1.0" }),
    onNotificationAction: vi.fn(() => () => {}),
  };
  const entries = { "ondaro:pauseReminderMinutes": "5", "ondaro:checkInMinutes": "20", ...opts.storage };
  let kept: Record<string, unknown> = { compose: { title: "half typed" } };
  const frame: FrameStore = createFrameStore({
    taskStore: harness.store,
    bridge,
    storage: { getItem: (k) => entries[k as keyof typeof entries] ?? null, setItem: () => {} },
    sound: { isEnabled: () => false, setEnabled: () => {}, playCue: () => {} },
    visibility,
    carry: opts.carry ?? null,
    keptScreens: () => kept,
  });
  const stop = frame.start();
  await flushMicrotasks();
  const handed = () => bridge.handOverTimetable.mock.calls.map((c) => c[0] as PageTimetable);
  return {
    harness,
    frame,
    bridge,
    visibility,
    stop,
    handed,
    lastHanded: () => handed().at(-1)!,
    setKept: (k: Record<string, unknown>) => (kept = k),
    /** Hidden, every save answered: what the host would go by (as JSON, as it travels). */
    letGo: () => JSON.parse(JSON.stringify(frame.releaseTimetable())) as PageTimetable | null,
  };
}

/** The carry of a page let go, read back as the next page reads it. */
const carried = (timetable: PageTimetable | null) => readPageCarry(timetable?.carry);

describe("tray texts worked out ahead", () => {
  const project = { name: "Work" };
  it.each<[string, Task, number, [number, string][]]>([
    [
      "a countdown changes at each whole minute before its start, down to <1m",
      fixtures.countdown({ scheduledStartAt: T0 + 3 * MIN + 20_000 }),
      5 * MIN,
      [
        [T0, "Ondaro — 4m until [Work] Write report"],
        [T0 + 20_000, "Ondaro — 3m until [Work] Write report"],
        [T0 + MIN + 20_000, "Ondaro — 2m until [Work] Write report"],
        [T0 + 2 * MIN + 20_000, "Ondaro — <1m until [Work] Write report"],
      ],
    ],
    [
      "a focus clock changes as each whole minute is worked",
      fixtures.active({ lastResumedAt: T0 - 30_000, activeWorkMs: 2 * MIN }),
      2 * MIN,
      [
        [T0, "Ondaro — 2m · [Work] Write report"],
        [T0 + 30_000, "Ondaro — 3m · [Work] Write report"],
        [T0 + 90_000, "Ondaro — 4m · [Work] Write report"],
      ],
    ],
    ["a paused task does not change", fixtures.paused(), 60 * MIN, [[T0, "Ondaro — Paused · [Work] Write report"]]],
    ["a prompt does not change", fixtures.prompt(), 60 * MIN, [[T0, "Ondaro — Ready to start [Work] Write report"]]],
  ])("%s", (_, task, span, expected) => {
    const table = trayTimetable(task, project, T0, T0 + span, false);
    expect(table.map((c) => [c.at, c.tooltip])).toEqual(expected);
  });

  it("a hidden timer words nothing that changes with time", () => {
    const table = trayTimetable(fixtures.countdown(), null, T0, T0 + 60 * MIN, true);
    expect(table).toEqual([{ at: T0, statusLabel: "Countdown (hidden) · Write report", tooltip: "Ondaro — Countdown · Write report" }]);
  });

  it("each entry is what the tray shows at that instant while the page runs", () => {
    const task = fixtures.countdown({ scheduledStartAt: T0 + 7 * MIN + 1234 });
    const table = trayTimetable(task, null, T0, T0 + 7 * MIN, false);
    for (let t = T0; t <= T0 + 7 * MIN; t += 997) {
      const inForce = table.filter((c) => c.at <= t).at(-1)!;
      expect(inForce.tooltip, `at +${t - T0} ms`).toBe(trayTimetable(task, null, t, t, false)[0].tooltip);
    }
  });
});

describe("the timetable a hidden page hands over", () => {
  it("is handed over on hiding and on each change while hidden, never while shown", async () => {
    const p = await page(docWith([fixtures.countdown({ id: "t" })], "t"));
    expect(p.handed()).toHaveLength(0);
    p.visibility.set(false);
    expect(p.handed()).toHaveLength(1);
    p.harness.actions.postpone(); // not a prompt: nothing changes
    p.harness.actions.startEarlyNow();
    expect(p.handed()).toHaveLength(2);
    expect(p.lastHanded().tray[0].statusLabel).toBe("Focusing <1m · Write report");
    p.visibility.set(true);
    p.harness.actions.pauseWork();
    expect(p.handed()).toHaveLength(2); // neither the show nor a change while shown hands anything over
  });

  it.each<[string, Task, number | null]>([
    ["a countdown wakes for its five-minute warning", fixtures.countdown({ scheduledStartAt: T0 + 20 * MIN }), T0 + 15 * MIN],
    ["a countdown past its warning wakes for its start", fixtures.countdown({ scheduledStartAt: T0 + 3 * MIN, fiveMinWarningSent: true }), T0 + 3 * MIN],
    ["a prompt wakes for its reminder, two minutes after it showed", fixtures.prompt(), T0 + 2 * MIN],
    ["a five-minute try wakes when its five minutes are worked", fixtures.active({ tryFiveMinTargetMs: 5 * MIN, activeWorkMs: MIN, lastResumedAt: T0 }), T0 + 4 * MIN],
    ["a focus clock wakes for its next check-in", fixtures.active({ activeWorkMs: 0, lastResumedAt: T0 - 5 * MIN }), T0 + 15 * MIN],
    ["a pause wakes for its check-in", fixtures.paused(), T0 + 5 * MIN],
  ])("%s", async (_, task, wakeAt) => {
    const p = await page(docWith([{ ...task, id: "t" }], "t"), { hidden: true });
    expect(p.letGo()?.wakeAt).toBe(wakeAt);
  });

  it("without a moment, a clock on show wakes when its texts run out and an idle page never", async () => {
    const focusing = await page(docWith([fixtures.active({ id: "t" })], "t"), { hidden: true, storage: { "ondaro:checkInMinutes": "0" } });
    expect(focusing.letGo()?.wakeAt).toBe(T0 + TIMETABLE_HORIZON_MS);
    expect(focusing.letGo()?.tray).toHaveLength(6 * 60 + 1);
    const idle = await page(docWith([]), { hidden: true });
    expect(idle.letGo()).toMatchObject({ wakeAt: null, tray: [{ at: T0, statusLabel: "Idle" }] });
  });

  it("is refused while shown, while an update installs, after a refused save and when the document did not load", async () => {
    const shown = await page(docWith([]));
    expect(shown.letGo()).toBeNull();

    const installing = await page(docWith([]), { hidden: true });
    installing.bridge.checkForUpdate.mockClear();
    Object.assign(installing.bridge, { installUpdate: vi.fn(() => new Promise(() => {})) });
    installing.frame.actions.installUpdate();
    expect(installing.letGo()).toBeNull();

    const refused = await page(docWith([fixtures.countdown({ id: "t" })], "t"), { hidden: true });
    refused.harness.bridge.saveData.mockImplementationOnce(() => Promise.reject("disk full"));
    refused.harness.actions.startEarlyNow();
    await flushMicrotasks();
    expect(refused.letGo()).toBeNull();
    refused.harness.actions.pauseWork(); // a later save that is written
    await flushMicrotasks();
    expect(refused.letGo()).not.toBeNull();

    const unloaded = await makeHarness({ load: new Error("unreadable") });
    const frame = createFrameStore({
      taskStore: unloaded.store,
      bridge: { handOverTimetable: ok(null) },
      storage: null,
      sound: { isEnabled: () => false, setEnabled: () => {}, playCue: () => {} },
      visibility: pageVisibility(false),
    });
    frame.start();
    expect(frame.releaseTimetable()).toBeNull();
  });

  it("tells the host once, after the document has loaded, that the page is drawn", async () => {
    const p = await page(docWith([]));
    expect(p.bridge.pageReady).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(0);
    p.harness.actions.createTask("Read", 5);
    await vi.advanceTimersByTimeAsync(0);
    expect(p.bridge.pageReady).toHaveBeenCalledTimes(1);
  });
});

describe("a page loaded again takes up what the one before held", () => {
  it("the prompt's reminder comes at its first time and only once", async () => {
    const before = await page(docWith([fixtures.prompt({ id: "t" })], "t"), { hidden: true });
    await vi.advanceTimersByTimeAsync(90_000);
    const carry = carried(before.letGo());
    before.stop();
    before.harness.store.dispose();

    const after = await page(before.harness.doc(), { hidden: true, carry });
    await vi.advanceTimersByTimeAsync(30_000 - 1);
    expect(after.harness.notifications).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(after.harness.notifications.map((n) => n.title)).toEqual(["Still waiting to start"]);

    const third = await page(after.harness.doc(), { hidden: true, carry: carried(after.letGo()) });
    await vi.advanceTimersByTimeAsync(10 * MIN);
    expect(third.harness.notifications).toHaveLength(0);
  });

  it("the pause check-in keeps its time, and one given is not given again", async () => {
    const before = await page(docWith([fixtures.paused({ id: "t" })], "t"), { hidden: true });
    await vi.advanceTimersByTimeAsync(3 * MIN);
    const after = await page(before.harness.doc(), { hidden: true, carry: carried(before.letGo()) });
    before.stop();
    await vi.advanceTimersByTimeAsync(2 * MIN);
    expect(after.bridge.showNotification).toHaveBeenCalledTimes(1);
    expect(after.frame.getState().pauseCheckInDue).toBe(true);

    const third = await page(after.harness.doc(), { hidden: true, carry: carried(after.letGo()) });
    after.stop();
    await vi.advanceTimersByTimeAsync(30 * MIN);
    expect(third.bridge.showNotification).not.toHaveBeenCalled();
    expect(third.frame.getState().pauseCheckInDue).toBe(true);
  });

  it("a focus check-in given is not given again", async () => {
    const task = fixtures.active({ id: "t", activeWorkMs: 21 * MIN });
    const before = await page(docWith([task], "t"), { hidden: true });
    expect(before.bridge.showNotification).toHaveBeenCalledTimes(1);
    const after = await page(before.harness.doc(), { hidden: true, carry: carried(before.letGo()) });
    before.stop();
    expect(after.bridge.showNotification).not.toHaveBeenCalled();
    expect(after.letGo()?.wakeAt).toBe(T0 - 5 * MIN + 40 * MIN - 21 * MIN);
  });

  it("the tab, a surprise timer, the summary and the screens' input come back; the update is not asked again", async () => {
    const before = await page(docWith([fixtures.active({ id: "t" })], "t"), { hidden: true });
    await vi.advanceTimersByTimeAsync(3000);
    expect(before.bridge.checkForUpdate).toHaveBeenCalledTimes(1);
    before.frame.actions.createTask("Surprise", 30, { hideTimer: true }); // refused: a task is current
    before.frame.actions.selectTab("stats");
    before.harness.actions.completeTask();
    before.frame.actions.createTask("Surprise", 30, { hideTimer: true });
    const carry = carried(before.letGo());
    expect(carry?.screens).toEqual({ compose: { title: "half typed" } });

    const after = await page(before.harness.doc(), { hidden: true, carry });
    expect(after.frame.getState()).toMatchObject({ tab: "stats", perTaskHiddenTimer: true, updateState: { available: false } });
    expect(after.harness.state().lastCompletedTask).toBeNull(); // a new task replaced the summary
    await vi.advanceTimersByTimeAsync(3000);
    expect(after.bridge.checkForUpdate).not.toHaveBeenCalled();
    expect(after.lastHanded().tray[0].statusLabel).toBe("Countdown (hidden) · Surprise");
  });

  it("the summary of a task just completed is still shown", async () => {
    const before = await page(docWith([fixtures.active({ id: "t" })], "t"), { hidden: true });
    before.harness.actions.completeTask();
    const after = await page(before.harness.doc(), { hidden: true, carry: carried(before.letGo()) });
    expect(after.harness.state().lastCompletedTask).toMatchObject({ id: "t", status: "completed" });
  });
});

describe("reading a carry", () => {
  it.each<[string, unknown]>([
    ["nothing", null],
    ["a list", []],
    ["no frame", { tasks: {}, screens: {} }],
  ])("%s is no carry", (_, value) => {
    expect(readPageCarry(value)).toBeNull();
  });

  it("drops each piece that does not fit and keeps the rest", () => {
    const carry = readPageCarry({
      tasks: { reminder: { taskId: 7, at: 1 }, lastCompletedTask: { id: "x" }, lastKeepGoingAt: "noon" },
      frame: {
        state: { tab: "elsewhere", perTaskHiddenTimer: true, pauseSnoozeCount: -1, composeDraft: { title: "Read" } },
        pauseCheckIn: { key: "k", at: "later" },
        focusNudged: { taskId: "t", intervals: 2 },
      },
      screens: "none",
    });
    expect(carry).toEqual({
      tasks: { reminder: null, lastCompletedTask: null, lastKeepGoingAt: null },
      frame: { state: { perTaskHiddenTimer: true, composeDraft: { title: "Read" } }, pauseCheckIn: null, focusNudged: { taskId: "t", intervals: 2 } },
      screens: {},
    });
  });

  it("a task store given a carry for another task sets its own reminder", async () => {
    const carry: TaskStoreCarry = { reminder: { taskId: "other", at: null }, lastCompletedTask: null, lastKeepGoingAt: null };
    const h = await makeHarness({ load: docWith([fixtures.prompt({ id: "t" })], "t"), carry });
    expect(h.store.nextMoment()).toBe(T0 + 2 * MIN);
  });
});

describe("firing what is due when the host says the moment has come", () => {
  it.each<[string, Task, number, string]>([
    ["the five-minute warning", fixtures.countdown({ scheduledStartAt: T0 + 6 * MIN }), MIN, "5 minutes until start"],
    ["the start", fixtures.countdown({ scheduledStartAt: T0 + MIN, fiveMinWarningSent: true }), MIN, "Time to start"],
    ["the prompt's reminder", fixtures.prompt(), 2 * MIN, "Still waiting to start"],
    ["the pause check-in", fixtures.paused(), 5 * MIN, "Still taking a breather?"],
    ["the focus check-in", fixtures.active({ activeWorkMs: 0, lastResumedAt: T0 - 10 * MIN }), 10 * MIN, 'Still on "Write report"?'],
  ])("%s comes at once, without waiting for the page's own late timers", async (_, task, after, title) => {
    const p = await page(docWith([{ ...task, id: "t" }], "t"), { hidden: true });
    const shown = () => [...p.harness.notifications, ...p.bridge.showNotification.mock.calls.map((c) => c[0] as { title: string })].map((n) => n.title);
    expect(shown()).not.toContain(title);
    // The clock reaches the moment; no timer has run yet.
    vi.setSystemTime(T0 + after);
    p.harness.store.runDue();
    p.frame.runDue();
    expect(shown()).toContain(title);
  });

  it("nothing comes before its time", async () => {
    const p = await page(docWith([fixtures.countdown({ id: "t", scheduledStartAt: T0 + 6 * MIN })], "t"), { hidden: true });
    vi.setSystemTime(T0 + MIN - 1);
    p.harness.store.runDue();
    p.frame.runDue();
    expect(p.harness.notifications).toHaveLength(0);
  });
});
