import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OndaroDocument } from "./document";
import { focusTimeMs } from "./time";
import { docWith, fixtures, makeHarness, makeTask, MIN, T0 } from "./store.testkit";

let errors: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  errors.mockRestore();
});

describe("change and save", () => {
  it("saves the complete document after each change, in order, without waiting for the host", async () => {
    const h = await makeHarness({ load: docWith([], null, { settings: { globalShortcut: "Ctrl+K" }, extra: [1, 2] }) });
    // A host that never answers must not hold back the next change.
    h.bridge.saveData.mockImplementation(() => new Promise(() => {}));
    const states: OndaroDocument[] = [];
    const record = () => states.push(h.doc());

    h.actions.createTask("Draft", 6);
    record();
    vi.advanceTimersByTime(60_000); // the warning is a change of its own
    record();
    h.actions.startEarlyNow();
    record();
    h.actions.addBrainDumpNote("idea");
    record();
    h.actions.completeTask();
    record();

    expect(h.savedDocs()).toHaveLength(5);
    h.savedDocs().forEach((saved, i) => expect(saved).toBe(states[i]));
    expect(h.savedDocs().map((d) => d.tasks[0].events.at(-1)?.type)).toEqual(["created", "warning_5m", "started", "started", "completed"]);
    for (const saved of h.savedDocs()) expect(saved).toMatchObject({ version: 1, settings: { globalShortcut: "Ctrl+K" }, extra: [1, 2] });
  });

  it("a tick transition and an action back to back both survive", async () => {
    const h = await makeHarness({ load: docWith([fixtures.countdown({ scheduledStartAt: T0 + 5 * MIN + 700 })], "t1") });
    h.reset();
    vi.advanceTimersByTime(1_000); // warning at the step after 700 ms
    h.actions.startEarlyNow();
    const last = h.savedDocs().at(-1)!;
    expect(last.tasks[0].events.map((e) => e.type)).toEqual(["created", "warning_5m", "started"]);
    expect(last.tasks[0]).toMatchObject({ fiveMinWarningSent: true, status: "active" });
  });

  it.each([
    { name: "a rejected save", fail: () => Promise.reject(new Error("disk full")) },
    {
      name: "a save that throws",
      fail: () => {
        throw new Error("disk full");
      },
    },
  ])("logs $name, keeps the change and saves the whole document again next time", async ({ fail }) => {
    const h = await makeHarness({ load: docWith([]) });
    h.bridge.saveData.mockImplementationOnce(fail);
    h.actions.createTask("Draft", 30);
    await Promise.resolve();
    await Promise.resolve();
    expect(errors).toHaveBeenCalledWith("[Ondaro] Failed to persist data:", expect.objectContaining({ message: "disk full" }));
    expect(h.current()?.title).toBe("Draft");
    h.actions.createCategory("Home");
    expect(h.savedDocs().at(-1)).toMatchObject({ activeTaskId: "id-1", tasks: [{ title: "Draft" }], categories: [{ name: "Home" }] });
  });

  it("tells the user once, in plain words, when saves are refused as too large, and not for other failures", async () => {
    const h = await makeHarness({ load: docWith([]) });
    const settle = async () => {
      for (let i = 0; i < 4; i += 1) await Promise.resolve();
    };
    h.bridge.saveData.mockImplementationOnce(() => Promise.reject(new Error("disk full")));
    h.actions.createTask("Draft", 30);
    await settle();
    expect(h.notifications).toEqual([]);
    const tooLarge = () => Promise.reject(new Error("the document is too large to save: its text passes 1024 MiB"));
    h.bridge.saveData.mockImplementationOnce(tooLarge).mockImplementationOnce(tooLarge);
    h.actions.createCategory("Home");
    h.actions.createCategory("Work");
    await settle();
    expect(h.notifications).toEqual([
      expect.objectContaining({ title: "Ondaro can't save your changes", urgent: true }),
    ]);
    expect(h.notifications[0].body).toContain("What was saved before is kept");
    expect(h.current()?.title).toBe("Draft"); // nothing is lost from memory either
  });

  it("ignores a failed notification or focus request", async () => {
    const h = await makeHarness({ load: docWith([]) });
    h.bridge.showNotification.mockImplementation(() => Promise.reject(new Error("no")));
    h.bridge.focusWindow.mockImplementation(() => {
      throw new Error("no");
    });
    h.actions.createTask("Draft", 0.01);
    vi.advanceTimersByTime(1_000);
    await Promise.resolve();
    expect(h.current()?.status).toBe("prompt");
    expect(errors).not.toHaveBeenCalled();
  });
});

describe("load at start", () => {
  it("takes the stored document unchanged, without saving it", async () => {
    const stored = docWith([fixtures.completed({ id: "c1" })], null, { settings: { globalShortcut: "Alt+Q" }, future: "x" });
    const h = await makeHarness({ load: stored, holdLoad: true });
    expect(h.state().isLoaded).toBe(false);
    await h.resolveLoad(stored);
    expect(h.state()).toMatchObject({ isLoaded: true, loadFailed: false, allTasks: stored.tasks });
    expect(h.doc()).toBe(stored);
    expect(h.bridge.loadData).toHaveBeenCalledTimes(1);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
    h.actions.deleteTask("c1");
    expect(h.savedDocs()[0]).toMatchObject({ settings: { globalShortcut: "Alt+Q" }, future: "x", tasks: [] });
  });

  it("keeps counting the focus time of a task that was active while the program was closed", async () => {
    const h = await makeHarness({ load: docWith([fixtures.active({ activeWorkMs: MIN, lastResumedAt: T0 - 3 * 60 * MIN })], "t1") });
    expect(focusTimeMs(h.current()!, h.state().now)).toBe(181 * MIN);
  });

  it.each([
    { name: "rejects", load: new Error("bridge down") },
    { name: "answers with no document", load: null },
    { name: "answers with a document without tasks", load: { version: 1 } },
  ])("when load_data $name, logs it and never overwrites the stored data", async ({ load }) => {
    const h = await makeHarness({ load });
    expect(errors).toHaveBeenCalledWith("[Ondaro] Failed to load data:", expect.anything());
    expect(h.state()).toMatchObject({ isLoaded: true, loadFailed: true, allTasks: [], activeTask: null });

    // The session keeps working in memory.
    h.actions.createTask("Still usable", 6);
    vi.advanceTimersByTime(6 * MIN);
    h.actions.startNow();
    h.actions.completeTask();
    expect(h.state().lastCompletedTask).toMatchObject({ title: "Still usable", status: "completed" });
    expect(h.notifications.map((n) => n.title)).toEqual(["5 minutes until start", "Time to start"]);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });

  it("saves nothing for changes made before the stored document has arrived", async () => {
    const stored = docWith([fixtures.completed({ id: "c1" })]);
    const h = await makeHarness({ holdLoad: true });
    h.actions.createCategory("Early");
    expect(h.bridge.saveData).not.toHaveBeenCalled();
    await h.resolveLoad(stored);
    expect(h.doc()).toBe(stored);
    h.actions.clearCompletedTasks();
    expect(h.savedDocs()).toEqual([{ ...stored, tasks: [] }]);
  });

  it("without a bridge is loaded at once with the empty document and works in memory", async () => {
    const h = await makeHarness({ noBridge: true });
    expect(h.state()).toMatchObject({ isLoaded: true, loadFailed: false, allTasks: [], categories: [], activeTask: null });
    expect(h.doc()).toEqual({ version: 1, activeTaskId: null, categories: [], tasks: [] });
    h.actions.createTask("Local", 10);
    expect(h.current()?.title).toBe("Local");
    expect(h.bridge.loadData).not.toHaveBeenCalled();
  });
});

describe("derived views", () => {
  it("order parked tasks by their last event and completed tasks by completion, newest first, ties in document order", async () => {
    const ev = (timestamp: number) => [{ type: "paused" as const, timestamp }];
    const h = await makeHarness({
      load: docWith(
        [
          fixtures.paused({ id: "cur", events: ev(T0 + 9) }),
          fixtures.paused({ id: "p-old", events: ev(T0 + 1) }),
          fixtures.paused({ id: "p-new", events: ev(T0 + 5) }),
          fixtures.paused({ id: "p-tie", events: ev(T0 + 5) }),
          fixtures.paused({ id: "p-none", events: [], createdAt: T0 + 3 }),
          fixtures.completed({ id: "c-missing", completedAt: undefined as unknown as null }),
          fixtures.completed({ id: "c-new", completedAt: T0 + 20 }),
          fixtures.completed({ id: "c-old", completedAt: T0 + 10 }),
          fixtures.completed({ id: "c-tie", completedAt: T0 + 20 }),
          fixtures.cancelled({ id: "x" }),
        ],
        "cur",
      ),
    });
    expect(h.state().activeTask?.id).toBe("cur");
    expect(h.state().pausedTasks.map((x) => x.id)).toEqual(["p-new", "p-tie", "p-none", "p-old"]);
    expect(h.state().recentCompletedTasks.map((x) => x.id)).toEqual(["c-new", "c-tie", "c-old", "c-missing"]);
    expect(h.state().allTasks).toHaveLength(10);
  });

  it("has no current task when activeTaskId names no task", async () => {
    const h = await makeHarness({ load: docWith([makeTask()], "gone") });
    expect(h.state().activeTask).toBeNull();
    h.actions.cancelTask();
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });
});
