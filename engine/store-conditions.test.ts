import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "./document";
import type { CueName } from "./cues";
import type { TaskActions } from "./store";
import { docWith, fixtures, makeHarness, T0 } from "./store.testkit";

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
});

interface Row {
  name: string;
  tasks: Task[];
  current: string | null;
  act: (a: TaskActions) => unknown;
  /** Cues that play even though nothing changes. */
  cues?: CueName[];
  returns?: unknown;
}

const countdown = fixtures.countdown();
const prompt = fixtures.prompt();
const active = fixtures.active();
const paused = fixtures.paused();
const parked = fixtures.paused({ id: "p1" });
const completed = fixtures.completed({ id: "c1" });

// An action whose condition fails changes nothing, saves nothing and plays
// nothing, except the cues the action plays in every case.
const failing: Row[] = [
  { name: "createTask with a blank title", tasks: [], current: null, act: (a) => a.createTask("   ", 30) },
  { name: "createTask with a delay of 0", tasks: [], current: null, act: (a) => a.createTask("Read", 0) },
  { name: "createTask with a negative delay", tasks: [], current: null, act: (a) => a.createTask("Read", -5) },
  { name: "createTask with a delay that is not a number", tasks: [], current: null, act: (a) => a.createTask("Read", Number.NaN) },
  { name: "startEarlyNow at the prompt", tasks: [prompt], current: "t1", act: (a) => a.startEarlyNow() },
  { name: "startEarlyNow without a current task", tasks: [countdown], current: null, act: (a) => a.startEarlyNow() },
  { name: "startNow during the countdown", tasks: [countdown], current: "t1", act: (a) => a.startNow() },
  { name: "startNow while active (second click)", tasks: [active], current: "t1", act: (a) => a.startNow({ tryFiveMin: true }) },
  { name: "dismissTryFiveMin without a current task", tasks: [active], current: null, act: (a) => a.dismissTryFiveMin() },
  { name: "postpone during the countdown", tasks: [countdown], current: "t1", act: (a) => a.postpone() },
  { name: "postpone while active", tasks: [active], current: "t1", act: (a) => a.postpone() },
  { name: "pauseWork while paused", tasks: [paused], current: "t1", act: (a) => a.pauseWork() },
  { name: "pauseWork during the countdown", tasks: [countdown], current: "t1", act: (a) => a.pauseWork() },
  { name: "resumeWork while active", tasks: [active], current: "t1", act: (a) => a.resumeWork() },
  { name: "resumeWork on a parked task", tasks: [parked], current: null, act: (a) => a.resumeWork() },
  { name: "parkActiveTask during the countdown", tasks: [countdown], current: "t1", act: (a) => a.parkActiveTask("note"), returns: null },
  { name: "parkActiveTask at the prompt", tasks: [prompt], current: "t1", act: (a) => a.parkActiveTask(), returns: null },
  { name: "addBrainDumpNote with a blank text", tasks: [active], current: "t1", act: (a) => a.addBrainDumpNote("  \n ") },
  { name: "addBrainDumpNote during the countdown", tasks: [countdown], current: "t1", act: (a) => a.addBrainDumpNote("milk") },
  { name: "keepGoing at the prompt", tasks: [prompt], current: "t1", act: (a) => a.keepGoing() },
  { name: "completeTask during the countdown", tasks: [countdown], current: "t1", act: (a) => a.completeTask() },
  { name: "completeTask at the prompt", tasks: [prompt], current: "t1", act: (a) => a.completeTask() },
  { name: "completeTask after completion", tasks: [completed], current: null, act: (a) => a.completeTask() },
  { name: "cancelTask without a current task", tasks: [parked], current: null, act: (a) => a.cancelTask() },
  { name: "scheduleParkedTask with a delay of 0", tasks: [parked], current: null, act: (a) => a.scheduleParkedTask("p1", 0) },
  { name: "createCategory with a blank name", tasks: [], current: null, act: (a) => a.createCategory("   ", "#FF0000"), returns: null },
  // These play their cue in every case.
  { name: "updateTaskMeta of an unknown id", tasks: [completed], current: null, act: (a) => a.updateTaskMeta("nope", { title: "X" }), cues: ["tap"] },
  { name: "updateTaskMeta with a blank title", tasks: [completed], current: null, act: (a) => a.updateTaskMeta("c1", { title: "  " }), cues: ["tap"] },
  { name: "deleteTask of an unknown id", tasks: [completed], current: null, act: (a) => a.deleteTask("nope"), cues: ["tap"] },
  { name: "restoreTask of a task that still exists", tasks: [completed], current: null, act: (a) => a.restoreTask({ ...completed, title: "Other" }), cues: ["tap"] },
  { name: "clearCompletedTasks with none completed", tasks: [fixtures.cancelled()], current: null, act: (a) => a.clearCompletedTasks(), cues: ["tap"] },
  { name: "deleteCategory that nothing uses", tasks: [completed], current: null, act: (a) => a.deleteCategory("nope"), cues: ["tap"] },
  { name: "scheduleParkedTask of a task that is not parked", tasks: [completed], current: null, act: (a) => a.scheduleParkedTask("c1", 10), cues: ["taskCreated"] },
  { name: "resumeParkedTask of an unknown id", tasks: [parked], current: null, act: (a) => a.resumeParkedTask("nope"), cues: ["resume"] },
];

describe("an action whose condition fails", () => {
  it.each(failing)("$name changes and saves nothing", async ({ tasks, current, act, cues = [], returns }) => {
    const h = await makeHarness({ load: docWith(tasks, current, { settings: { globalShortcut: "Alt+R" } }) });
    vi.advanceTimersByTime(1_700);
    h.reset();
    const docBefore = h.doc();
    const taskRefs = [...docBefore.tasks];
    const result = act(h.actions);
    vi.advanceTimersByTime(600);

    expect(h.doc()).toBe(docBefore);
    expect(h.doc().tasks).toEqual(taskRefs);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
    expect(h.cues).toEqual(cues);
    expect(h.notifications).toEqual([]);
    if (returns !== undefined) expect(result).toBe(returns);
  });
});

describe("actions that ignore the current task's status", () => {
  it("resumeParkedTask of a task that is not parked still clears the summary and moves now", async () => {
    const h = await makeHarness({ load: docWith([fixtures.active({ id: "a1" })], "a1") });
    h.actions.completeTask();
    expect(h.state().lastCompletedTask?.id).toBe("a1");
    h.reset();
    vi.advanceTimersByTime(4_321);
    const docBefore = h.doc();

    h.actions.resumeParkedTask("a1"); // completed, not parked

    expect(h.doc()).toBe(docBefore);
    expect(h.state().lastCompletedTask).toBeNull();
    expect(h.state().now).toBe(T0 + 4_321);
    expect(h.cues).toEqual(["resume"]);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
  });

  it("dismissSummary clears the summary without saving, and is a no-op when there is none", async () => {
    const h = await makeHarness({ load: docWith([fixtures.paused({ id: "a1" })], "a1") });
    h.actions.completeTask();
    h.reset();
    const before = h.state();
    h.actions.dismissSummary();
    expect(h.state().lastCompletedTask).toBeNull();
    expect(h.state()).not.toBe(before);
    const after = h.state();
    h.actions.dismissSummary();
    expect(h.state()).toBe(after);
    expect(h.bridge.saveData).not.toHaveBeenCalled();
    expect(h.cues).toEqual([]);
  });
});
