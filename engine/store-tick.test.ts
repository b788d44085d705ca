import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskActions } from "./store";
import { clockTimeText } from "./time";
import { docWith, fixtures, makeHarness, MIN, T0, type Harness } from "./store.testkit";

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
});

const DASH = "\u2014";
const promptButtons = (taskId: string) => [
  { id: `startNow:${taskId}`, label: "Start working" },
  { id: `postpone:${taskId}`, label: "Postpone +20m" },
];
const startTimeNote = (title: string, silent = true) => ({
  title: "Time to start",
  body: `"${title}" ${DASH} Click to start now or postpone +20m.`,
  silent,
  urgent: true,
  actions: promptButtons("t1"),
});
const reminderNote = (title: string, taskId = "t1") => ({
  title: "Still waiting to start",
  body: `"${title}" ${DASH} Start now or postpone +20m.`,
  silent: true,
  urgent: true,
  actions: promptButtons(taskId),
});

function eventTypes(h: Harness): string[] {
  return h.doc().tasks[0].events.map((e) => e.type);
}

describe("a countdown whose start time has passed", () => {
  it.each([
    { name: "while the program was closed, warning still due", scheduledStartAt: T0 - 60 * MIN, fiveMinWarningSent: false },
    { name: "exactly now", scheduledStartAt: T0, fiveMinWarningSent: false },
    { name: "after its warning", scheduledStartAt: T0 - 1, fiveMinWarningSent: true },
  ])("goes straight to the prompt on the first step ($name)", async ({ scheduledStartAt, fiveMinWarningSent }) => {
    const h = await makeHarness({ load: docWith([fixtures.countdown({ scheduledStartAt, fiveMinWarningSent })], "t1") });

    expect(h.current()).toMatchObject({ status: "prompt", fiveMinWarningSent: true });
    expect(h.doc().tasks[0].events.at(-1)).toEqual({ type: "prompt_shown", timestamp: T0 });
    expect(eventTypes(h)).not.toContain("warning_5m");
    expect(h.cues).toEqual(["promptReady"]);
    expect(h.notifications).toEqual([startTimeNote("Write report")]);
    expect(h.bridge.focusWindow).toHaveBeenCalledTimes(1);
    expect(h.bridge.focusWindow.mock.invocationCallOrder[0]).toBeGreaterThan(h.bridge.showNotification.mock.invocationCallOrder[0]);
    expect(h.savedDocs()).toEqual([h.doc()]);
    expect(h.state().now).toBe(T0);
  });
});

describe("the five-minute warning", () => {
  it.each([
    { delay: 6, warnAt: 60_000 },
    { delay: 30, warnAt: 25 * MIN },
    { delay: 5, warnAt: null },
    { delay: 2, warnAt: null },
  ])("a $delay-minute countdown warns at $warnAt ms and then prompts once", async ({ delay, warnAt }) => {
    const h = await makeHarness({ load: docWith([]) });
    h.actions.createTask("Plan trip", delay);
    h.reset();
    const start = T0 + delay * MIN;

    if (warnAt !== null) {
      vi.advanceTimersByTime(warnAt - 500);
      expect(eventTypes(h)).toEqual(["created"]);
      expect(h.notifications).toEqual([]);
      vi.advanceTimersByTime(500);
      expect(h.doc().tasks[0].events.at(-1)).toEqual({ type: "warning_5m", timestamp: T0 + warnAt });
      expect(h.current()?.fiveMinWarningSent).toBe(true);
      expect(h.cues).toEqual(["warning5m"]);
      expect(h.notifications).toEqual([
        { title: "5 minutes until start", body: `"Plan trip" begins at ${clockTimeText(start)}.`, silent: true, actions: [] },
      ]);
      expect(h.savedDocs()).toHaveLength(1);
    }
    vi.advanceTimersByTime(start - Date.now() - 500);
    expect(h.current()?.status).toBe("countdown");
    vi.advanceTimersByTime(500);
    expect(h.current()?.status).toBe("prompt");
    vi.advanceTimersByTime(10 * MIN);

    const expectedEvents = warnAt === null ? ["created", "prompt_shown"] : ["created", "warning_5m", "prompt_shown"];
    expect(eventTypes(h)).toEqual(expectedEvents);
    expect(h.notifications.map((n) => n.title)).toEqual(
      [...(warnAt === null ? [] : ["5 minutes until start"]), "Time to start", "Still waiting to start"],
    );
  });

  it("is armed again by a postpone and comes when five minutes of the new countdown are left", async () => {
    const h = await makeHarness({ load: docWith([fixtures.prompt()], "t1") });
    h.reset();
    h.actions.postpone();
    vi.advanceTimersByTime(15 * MIN - 500);
    expect(h.notifications).toEqual([]);
    vi.advanceTimersByTime(500);
    expect(h.notifications.map((n) => n.title)).toEqual(["5 minutes until start"]);
    expect(eventTypes(h).slice(-2)).toEqual(["postponed", "warning_5m"]);
    vi.advanceTimersByTime(5 * MIN);
    expect(h.current()).toMatchObject({ status: "prompt", postponeCount: 1 });
  });
});

describe("the five-minute try", () => {
  it("is reached at the earlier focus time plus five minutes; pauses do not count", async () => {
    const h = await makeHarness({ load: docWith([fixtures.prompt({ activeWorkMs: 3 * MIN })], "t1") });
    h.actions.startNow({ tryFiveMin: true });
    expect(h.current()?.tryFiveMinTargetMs).toBe(8 * MIN);
    h.reset();

    vi.advanceTimersByTime(2 * MIN);
    h.actions.pauseWork();
    vi.advanceTimersByTime(10 * MIN);
    h.actions.resumeWork();
    h.reset();
    vi.advanceTimersByTime(3 * MIN - 500);
    expect(h.current()?.tryFiveMinReached).toBe(false);
    expect(h.notifications).toEqual([]);

    vi.advanceTimersByTime(500);
    expect(h.current()).toMatchObject({ status: "active", tryFiveMinReached: true });
    expect(h.cues).toEqual(["keepGoing"]);
    expect(h.notifications).toEqual([
      {
        title: "5-minute warm-up complete",
        body: `You're in flow on "Write report" ${DASH} keep going or take a breather.`,
        silent: true,
        actions: [],
      },
    ]);
    expect(h.savedDocs()).toEqual([h.doc()]);

    vi.advanceTimersByTime(10 * MIN);
    expect(h.notifications).toHaveLength(1);
    expect(h.cues).toEqual(["keepGoing"]);
  });

  it.each([
    { name: "no target", over: { tryFiveMinTargetMs: null } },
    { name: "a target of 0", over: { tryFiveMinTargetMs: 0 } },
    { name: "an already reached target", over: { tryFiveMinTargetMs: MIN, tryFiveMinReached: true } },
  ])("raises nothing with $name", async ({ over }) => {
    const h = await makeHarness({ load: docWith([fixtures.active({ activeWorkMs: 20 * MIN, ...over })], "t1") });
    vi.advanceTimersByTime(5 * MIN);
    expect(h.notifications).toEqual([]);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });
});

describe("the clock", () => {
  it("moves now once per wall-clock second and leaves the state alone in between", async () => {
    const h = await makeHarness({ load: docWith([fixtures.active(), fixtures.paused({ id: "p1" })], "t1") });
    expect(h.state().now).toBe(T0);
    const seen: number[] = [];
    h.store.subscribe(() => seen.push(h.state().now));
    const before = h.state();
    const docBefore = h.doc();
    const { pausedTasks, recentCompletedTasks, activeTask } = before;

    vi.advanceTimersByTime(500); // a step in the same second
    expect(h.state()).toBe(before);
    expect(h.doc()).toBe(docBefore);

    vi.advanceTimersByTime(3_500);
    expect(seen).toEqual([T0 + 1_000, T0 + 2_000, T0 + 3_000, T0 + 4_000]);
    // Derived views are kept while only the clock moves.
    expect(h.state().pausedTasks).toBe(pausedTasks);
    expect(h.state().recentCompletedTasks).toBe(recentCompletedTasks);
    expect(h.state().activeTask).toBe(activeTask);
    expect(h.doc()).toBe(docBefore);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });

  it("stands still while hidden, transitions still happen, and jumps when visible again", async () => {
    const h = await makeHarness({ load: docWith([fixtures.countdown({ scheduledStartAt: T0 + 6 * MIN })], "t1") });
    h.hide();
    vi.advanceTimersByTime(61_000);
    expect(h.state().now).toBe(T0);
    expect(h.notifications.map((n) => n.title)).toEqual(["5 minutes until start"]);
    expect(eventTypes(h)).toEqual(["created", "warning_5m"]);

    vi.advanceTimersByTime(29_300);
    h.show();
    expect(h.state().now).toBe(T0 + 90_300);

    h.hide();
    vi.advanceTimersByTime(2 * MIN);
    expect(h.state().now).toBe(T0 + 90_300);
    h.systemResume(); // the host's resume hook forces a step too
    expect(h.state().now).toBe(T0 + 210_300);

    h.hide();
    vi.advanceTimersByTime(150_000);
    // The prompt sets now to its own instant even while hidden.
    expect(h.current()?.status).toBe("prompt");
    expect(h.state().now).toBe(T0 + 6 * MIN);
    expect(h.notifications.map((n) => n.title)).toEqual(["5 minutes until start", "Time to start"]);
  });

  it("runs nothing while no task counts down or is active", async () => {
    const h = await makeHarness({ load: docWith([fixtures.paused()], "t1") });
    const before = h.state();
    vi.advanceTimersByTime(10 * MIN);
    h.show();
    expect(h.state()).toBe(before);
  });
});

describe("the prompt reminder", () => {
  it.each([
    { name: "a prompt loaded at start", doc: docWith([fixtures.prompt()], "t1"), enterAt: 0 },
    { name: "a countdown reaching its start", doc: docWith([fixtures.countdown({ scheduledStartAt: T0 + 1_200 })], "t1"), enterAt: 1_500 },
  ])("comes once, 120 s after $name, without focusing the window", async ({ doc, enterAt }) => {
    const h = await makeHarness({ load: doc });
    vi.advanceTimersByTime(enterAt);
    expect(h.current()?.status).toBe("prompt");
    h.reset();

    vi.advanceTimersByTime(119_999);
    expect(h.notifications).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(h.notifications).toEqual([reminderNote("Write report")]);
    expect(h.cues).toEqual(["promptReady"]);
    vi.advanceTimersByTime(30 * MIN);
    expect(h.notifications).toHaveLength(1);
    expect(h.bridge.focusWindow).not.toHaveBeenCalled();
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });

  it.each<{ name: string; act: (a: TaskActions) => void }>([
    { name: "startNow", act: (a) => a.startNow() },
    { name: "a five-minute try", act: (a) => a.startNow({ tryFiveMin: true }) },
    { name: "postpone", act: (a) => a.postpone() },
    { name: "cancelTask", act: (a) => a.cancelTask() },
    { name: "deleteTask", act: (a) => a.deleteTask("t1") },
  ])("is cancelled by $name", async ({ act }) => {
    const h = await makeHarness({ load: docWith([fixtures.prompt()], "t1") });
    vi.advanceTimersByTime(60_000);
    act(h.actions);
    h.reset();
    vi.advanceTimersByTime(5 * MIN);
    expect(h.notifications.map((n) => n.title)).not.toContain("Still waiting to start");
    expect(h.cues).not.toContain("promptReady");
  });

  it("of an earlier prompt does not fire into a later one", async () => {
    const h = await makeHarness({ load: docWith([fixtures.prompt()], "t1") });
    vi.advanceTimersByTime(30_000);
    h.actions.cancelTask();
    h.actions.createTask("Quick one", 0.5);
    vi.advanceTimersByTime(30_000);
    expect(h.current()?.status).toBe("prompt");
    h.reset();
    vi.advanceTimersByTime(119_999);
    expect(h.notifications).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(h.notifications).toEqual([reminderNote("Quick one", "id-1")]);
  });

  it("comes again for the next prompt after a postpone, with the title the prompt began with", async () => {
    const h = await makeHarness({ load: docWith([fixtures.prompt()], "t1") });
    h.actions.postpone();
    vi.advanceTimersByTime(20 * MIN);
    expect(h.current()?.status).toBe("prompt");
    h.reset();
    h.actions.updateTaskMeta("t1", { title: "Renamed" });
    vi.advanceTimersByTime(120_000);
    expect(h.notifications).toEqual([reminderNote("Write report")]);
  });
});

describe("notification flags", () => {
  it.each([
    { sound: true, silent: true },
    { sound: false, silent: false },
  ])("with sound $sound a notification is silent: $silent", async ({ sound, silent }) => {
    const h = await makeHarness({ load: docWith([fixtures.countdown({ scheduledStartAt: T0 - 1 })], "t1"), sound });
    expect(h.notifications).toEqual([startTimeNote("Write report", silent)]);
  });

  it("raises nothing without a bridge, while the transitions still run in memory", async () => {
    const h = await makeHarness({ noBridge: true });
    h.actions.createTask("Offline", 6);
    vi.advanceTimersByTime(6 * MIN);
    expect(h.current()?.status).toBe("prompt");
    expect(h.cues).toEqual(["taskCreated", "warning5m", "promptReady"]);
    expect(h.bridge.showNotification).not.toHaveBeenCalled();
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });
});
