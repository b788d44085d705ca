import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OndaroDocument, Task, TaskEvent } from "./document";
import type { CueName } from "./cues";
import type { TaskActions } from "./store";
import { docWith, fixtures, makeHarness, MIN, T0, type Harness } from "./store.testkit";

const ADV = 90_250; // the action runs at t = T0 + ADV, between two whole seconds
const t = T0 + ADV;

beforeEach(() => {
  vi.useFakeTimers({ now: T0 });
});
afterEach(() => {
  vi.useRealTimers();
});

async function ready(doc: OndaroDocument): Promise<Harness> {
  const h = await makeHarness({ load: doc });
  vi.advanceTimersByTime(ADV);
  h.reset();
  return h;
}

interface Row {
  name: string;
  tasks: Task[];
  current: string | null;
  act: (a: TaskActions) => unknown;
  cue: CueName | null;
  /** The task to inspect afterwards. */
  taskId?: string;
  expect?: Partial<Task>;
  /** Members that must be absent afterwards. */
  absent?: (keyof Task)[];
  /** The record appended, or null when none is. */
  event?: TaskEvent | null;
  currentAfter?: string | null;
  /** Whether the action sets now := t. */
  movesNow: boolean;
  returns?: unknown;
}

const rows: Row[] = [
  {
    name: "startEarlyNow keeps the first acceptedAt and the try fields",
    tasks: [fixtures.countdown({ acceptedAt: T0 - 60 * MIN, tryFiveMinTargetMs: 123, tryFiveMinReached: true })],
    current: "t1",
    act: (a) => a.startEarlyNow(),
    cue: "startWork",
    taskId: "t1",
    expect: { status: "active", acceptedAt: T0 - 60 * MIN, acceptedEarly: true, lastResumedAt: t, tryFiveMinTargetMs: 123, tryFiveMinReached: true },
    event: { type: "started", timestamp: t, meta: { acceptedEarly: true, directFromCountdown: true } },
    currentAfter: "t1",
    movesNow: true,
  },
  {
    name: "startNow after the start time is not early and sets no try",
    tasks: [fixtures.prompt({ tryFiveMinTargetMs: 999, tryFiveMinReached: true })],
    current: "t1",
    act: (a) => a.startNow(),
    cue: "startWork",
    taskId: "t1",
    expect: { status: "active", acceptedAt: t, acceptedEarly: false, lastResumedAt: t, tryFiveMinTargetMs: null, tryFiveMinReached: false },
    event: { type: "started", timestamp: t, meta: { acceptedEarly: false, tryFiveMin: false } },
    currentAfter: "t1",
    movesNow: true,
  },
  {
    name: "startNow as a try targets the earlier focus time plus five minutes",
    tasks: [fixtures.prompt({ scheduledStartAt: t + 1, activeWorkMs: 3 * MIN, acceptedAt: T0 - 60 * MIN })],
    current: "t1",
    act: (a) => a.startNow({ tryFiveMin: true }),
    cue: "startWork",
    taskId: "t1",
    expect: { status: "active", acceptedAt: T0 - 60 * MIN, acceptedEarly: true, tryFiveMinTargetMs: 8 * MIN, tryFiveMinReached: false },
    event: { type: "started", timestamp: t, meta: { acceptedEarly: true, tryFiveMin: true } },
    movesNow: true,
  },
  {
    name: "dismissTryFiveMin ends the try without an event, cue or clock move",
    tasks: [fixtures.active({ tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: false })],
    current: "t1",
    act: (a) => a.dismissTryFiveMin(),
    cue: null,
    taskId: "t1",
    expect: { status: "active", tryFiveMinTargetMs: null, tryFiveMinReached: false },
    event: null,
    movesNow: false,
  },
  {
    name: "postpone starts a 20-minute countdown and re-arms the warning",
    tasks: [fixtures.prompt({ postponeCount: 1 })],
    current: "t1",
    act: (a) => a.postpone(),
    cue: "postpone",
    taskId: "t1",
    expect: { status: "countdown", countdownStartedAt: t, scheduledStartAt: t + 20 * MIN, postponeCount: 2, fiveMinWarningSent: false },
    event: { type: "postponed", timestamp: t, meta: { postponeMinutes: 20, postponeCount: 2 } },
    currentAfter: "t1",
    movesNow: true,
  },
  {
    name: "pauseWork adds the running stretch and keeps the try",
    tasks: [fixtures.active({ activeWorkMs: MIN, lastResumedAt: T0 - 5 * MIN, tryFiveMinTargetMs: 20 * MIN, tryFiveMinReached: false })],
    current: "t1",
    act: (a) => a.pauseWork(),
    cue: "pause",
    taskId: "t1",
    expect: { status: "paused", activeWorkMs: 6 * MIN + ADV, lastResumedAt: null, tryFiveMinTargetMs: 20 * MIN, tryFiveMinReached: false },
    event: { type: "paused", timestamp: t },
    currentAfter: "t1",
    movesNow: true,
  },
  {
    name: "pauseWork after the clock went back adds nothing",
    tasks: [fixtures.active({ activeWorkMs: MIN, lastResumedAt: t + MIN })],
    current: "t1",
    act: (a) => a.pauseWork(),
    cue: "pause",
    taskId: "t1",
    expect: { status: "paused", activeWorkMs: MIN, lastResumedAt: null },
    event: { type: "paused", timestamp: t },
    movesNow: true,
  },
  {
    name: "resumeWork restarts focus time",
    tasks: [fixtures.paused()],
    current: "t1",
    act: (a) => a.resumeWork(),
    cue: "resume",
    taskId: "t1",
    expect: { status: "active", lastResumedAt: t, activeWorkMs: 4 * MIN },
    event: { type: "resumed", timestamp: t },
    currentAfter: "t1",
    movesNow: true,
  },
  {
    name: "parkActiveTask on an active task adds the stretch, ends the try and trims the note",
    tasks: [fixtures.active({ activeWorkMs: MIN, lastResumedAt: T0 - 5 * MIN, tryFiveMinTargetMs: 20 * MIN, resumeNote: "old" })],
    current: "t1",
    act: (a) => a.parkActiveTask("  stopped at chapter 2  "),
    cue: "pause",
    taskId: "t1",
    expect: { status: "paused", activeWorkMs: 6 * MIN + ADV, lastResumedAt: null, tryFiveMinTargetMs: null, tryFiveMinReached: false, resumeNote: "stopped at chapter 2" },
    event: { type: "paused", timestamp: t, meta: { parked: true } },
    currentAfter: null,
    movesNow: true,
    returns: "t1",
  },
  {
    name: "parkActiveTask on a paused task with an empty note keeps the old note and adds no stretch",
    tasks: [fixtures.paused({ resumeNote: "old", lastResumedAt: null })],
    current: "t1",
    act: (a) => a.parkActiveTask(""),
    cue: "pause",
    taskId: "t1",
    expect: { status: "paused", activeWorkMs: 4 * MIN, resumeNote: "old" },
    event: { type: "paused", timestamp: t, meta: { parked: true } },
    currentAfter: null,
    movesNow: true,
    returns: "t1",
  },
  {
    name: "parkActiveTask with a note of spaces leaves an absent note absent",
    tasks: [fixtures.paused()],
    current: "t1",
    act: (a) => a.parkActiveTask("   "),
    cue: "pause",
    taskId: "t1",
    absent: ["resumeNote"],
    event: { type: "paused", timestamp: t, meta: { parked: true } },
    currentAfter: null,
    movesNow: true,
    returns: "t1",
  },
  {
    name: "addBrainDumpNote appends the trimmed note without an event or clock move",
    tasks: [fixtures.paused({ brainDump: ["call Sam"] })],
    current: "t1",
    act: (a) => a.addBrainDumpNote("  buy milk "),
    cue: "tap",
    taskId: "t1",
    expect: { brainDump: ["call Sam", "buy milk"], status: "paused" },
    event: null,
    movesNow: false,
  },
  {
    name: "addBrainDumpNote creates the list on an active task",
    tasks: [fixtures.active()],
    current: "t1",
    act: (a) => a.addBrainDumpNote("email"),
    cue: "tap",
    taskId: "t1",
    expect: { brainDump: ["email"] },
    event: null,
    movesNow: false,
  },
  {
    name: "resumeParkedTask makes the parked task current and active",
    tasks: [fixtures.completed({ id: "c1" }), fixtures.paused({ id: "p1" })],
    current: null,
    act: (a) => a.resumeParkedTask("p1"),
    cue: "resume",
    taskId: "p1",
    expect: { status: "active", lastResumedAt: t, activeWorkMs: 4 * MIN },
    event: { type: "resumed", timestamp: t, meta: { fromParked: true } },
    currentAfter: "p1",
    movesNow: true,
  },
  {
    name: "scheduleParkedTask gives a new countdown and keeps focus time, counts and notes",
    tasks: [fixtures.paused({ id: "p1", resumeNote: "n", brainDump: ["b"], postponeCount: 2, keepGoingCount: 1, acceptedAt: T0 - 60 * MIN })],
    current: null,
    act: (a) => a.scheduleParkedTask("p1", 4),
    cue: "taskCreated",
    taskId: "p1",
    expect: {
      status: "countdown", initialDelayMinutes: 4, countdownStartedAt: t, scheduledStartAt: t + 4 * MIN, fiveMinWarningSent: true, lastResumedAt: null,
      activeWorkMs: 4 * MIN, postponeCount: 2, keepGoingCount: 1, acceptedAt: T0 - 60 * MIN, resumeNote: "n", brainDump: ["b"],
    },
    event: { type: "created", timestamp: t, meta: { delayMinutes: 4, resumedFromParked: true } },
    currentAfter: "p1",
    movesNow: true,
  },
  {
    name: "scheduleParkedTask over five minutes arms the warning",
    tasks: [fixtures.paused({ id: "p1" })],
    current: null,
    act: (a) => a.scheduleParkedTask("p1", 45),
    cue: "taskCreated",
    taskId: "p1",
    expect: { status: "countdown", scheduledStartAt: t + 45 * MIN, fiveMinWarningSent: false },
    event: { type: "created", timestamp: t, meta: { delayMinutes: 45, resumedFromParked: true } },
    movesNow: true,
  },
  {
    name: "keepGoing on a paused task resumes it with only a keep_going record",
    tasks: [fixtures.paused({ keepGoingCount: 2 })],
    current: "t1",
    act: (a) => a.keepGoing(),
    cue: "keepGoing",
    taskId: "t1",
    expect: { status: "active", lastResumedAt: t, keepGoingCount: 3 },
    event: { type: "keep_going", timestamp: t, meta: { keepGoingCount: 3 } },
    currentAfter: "t1",
    movesNow: true,
  },
  {
    name: "keepGoing on an active task leaves lastResumedAt",
    tasks: [fixtures.active({ lastResumedAt: T0 - 5 * MIN })],
    current: "t1",
    act: (a) => a.keepGoing(),
    cue: "keepGoing",
    taskId: "t1",
    expect: { status: "active", lastResumedAt: T0 - 5 * MIN, keepGoingCount: 1 },
    event: { type: "keep_going", timestamp: t, meta: { keepGoingCount: 1 } },
    movesNow: true,
  },
  {
    name: "completeTask on an active task adds the stretch up to t and keeps the try",
    tasks: [fixtures.active({ activeWorkMs: MIN, lastResumedAt: T0 - 5 * MIN, postponeCount: 1, keepGoingCount: 2, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true })],
    current: "t1",
    act: (a) => a.completeTask(),
    cue: "complete",
    taskId: "t1",
    expect: { status: "completed", activeWorkMs: 6 * MIN + ADV, lastResumedAt: null, completedAt: t, tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true },
    event: { type: "completed", timestamp: t, meta: { activeWorkMs: 6 * MIN + ADV, postponeCount: 1, keepGoingCount: 2 } },
    currentAfter: null,
    movesNow: true,
  },
  {
    name: "completeTask on a paused task adds no stretch",
    tasks: [fixtures.paused()],
    current: "t1",
    act: (a) => a.completeTask(),
    cue: "complete",
    taskId: "t1",
    expect: { status: "completed", activeWorkMs: 4 * MIN, completedAt: t },
    event: { type: "completed", timestamp: t, meta: { activeWorkMs: 4 * MIN, postponeCount: 0, keepGoingCount: 0 } },
    currentAfter: null,
    movesNow: true,
  },
  {
    name: "cancelTask at the prompt is silent",
    tasks: [fixtures.prompt()],
    current: "t1",
    act: (a) => a.cancelTask(),
    cue: null,
    taskId: "t1",
    expect: { status: "cancelled", lastResumedAt: null },
    event: { type: "cancelled", timestamp: t },
    currentAfter: null,
    movesNow: true,
  },
  {
    name: "cancelTask of an active task does not add its running stretch",
    tasks: [fixtures.active({ activeWorkMs: MIN })],
    current: "t1",
    act: (a) => a.cancelTask(),
    cue: null,
    taskId: "t1",
    expect: { status: "cancelled", lastResumedAt: null, activeWorkMs: MIN },
    event: { type: "cancelled", timestamp: t },
    currentAfter: null,
    movesNow: true,
  },
  {
    name: "updateTaskMeta trims a new title and leaves the project",
    tasks: [fixtures.completed({ id: "c1", categoryId: "p9" })],
    current: null,
    act: (a) => a.updateTaskMeta("c1", { title: "  Final draft " }),
    cue: "tap",
    taskId: "c1",
    expect: { title: "Final draft", categoryId: "p9" },
    event: null,
    movesNow: false,
  },
  {
    name: "updateTaskMeta with a null project clears it and keeps the title",
    tasks: [fixtures.completed({ id: "c1", categoryId: "p9" })],
    current: null,
    act: (a) => a.updateTaskMeta("c1", { title: " ", categoryId: null }),
    cue: "tap",
    taskId: "c1",
    expect: { title: "Write report", categoryId: null },
    event: null,
    movesNow: false,
  },
  {
    name: "updateTaskMeta writes null for a missing project member",
    tasks: [(({ categoryId: _omit, ...rest }) => rest as Task)(fixtures.completed({ id: "c1" }))],
    current: null,
    act: (a) => a.updateTaskMeta("c1", { title: "Renamed" }),
    cue: "tap",
    taskId: "c1",
    expect: { title: "Renamed", categoryId: null },
    event: null,
    movesNow: false,
  },
];

describe("actions whose condition holds", () => {
  it.each(rows)("$name", async (row) => {
    const h = await ready(docWith(row.tasks, row.current, { futureMember: { keep: true } }));
    const nowBefore = h.state().now;
    const eventsBefore = row.taskId ? h.doc().tasks.find((x) => x.id === row.taskId)!.events.length : 0;

    const result = row.act(h.actions);

    const doc = h.doc();
    expect(h.savedDocs()).toHaveLength(1);
    expect(h.savedDocs()[0]).toBe(doc);
    expect(doc.futureMember).toEqual({ keep: true });
    expect(h.cues).toEqual(row.cue ? [row.cue] : []);
    expect(h.state().now).toBe(row.movesNow ? t : nowBefore);
    if (row.returns !== undefined) expect(result).toBe(row.returns);
    if (row.currentAfter !== undefined) {
      expect(doc.activeTaskId).toBe(row.currentAfter);
      expect(h.current()?.id ?? null).toBe(row.currentAfter);
    }
    if (row.taskId) {
      const task = doc.tasks.find((x) => x.id === row.taskId)!;
      if (row.expect) expect(task).toMatchObject(row.expect);
      for (const member of row.absent ?? []) expect(task).not.toHaveProperty(member);
      if (row.event === null) expect(task.events).toHaveLength(eventsBefore);
      else if (row.event) {
        expect(task.events).toHaveLength(eventsBefore + 1);
        expect(task.events[eventsBefore]).toEqual(row.event);
      }
    }
  });
});

describe("createTask", () => {
  it("stores a new current task with the creation values", async () => {
    const h = await ready(docWith([fixtures.completed({ id: "c1" })]));
    h.actions.completeTask(); // nothing current: no-op
    h.actions.createTask("  Write intro  ", 6, { categoryId: "p1", firstStep: "  open the doc  " });

    const task = h.doc().tasks[1];
    expect(task).toEqual({
      id: "id-1",
      title: "Write intro",
      categoryId: "p1",
      firstStep: "open the doc",
      status: "countdown",
      initialDelayMinutes: 6,
      createdAt: t,
      countdownStartedAt: t,
      scheduledStartAt: t + 6 * MIN,
      fiveMinWarningSent: false,
      acceptedAt: null,
      acceptedEarly: false,
      postponeCount: 0,
      keepGoingCount: 0,
      activeWorkMs: 0,
      lastResumedAt: null,
      completedAt: null,
      events: [{ type: "created", timestamp: t, meta: { delayMinutes: 6 } }],
    });
    expect(h.doc().activeTaskId).toBe("id-1");
    expect(h.state().now).toBe(t);
    expect(h.cues).toEqual(["taskCreated"]);
    expect(h.savedDocs()).toEqual([h.doc()]);
  });

  it.each([
    { delay: 5, firstStep: undefined, warned: true, ms: 5 * MIN },
    { delay: 6, firstStep: "   ", warned: false, ms: 6 * MIN },
    { delay: 1 / 7, firstStep: "", warned: true, ms: 8571 },
    { delay: 2.5, firstStep: undefined, warned: true, ms: 150_000 },
  ])("a delay of $delay minutes: warning given = $warned, start after $ms ms, no first step", async ({ delay, firstStep, warned, ms }) => {
    const h = await ready(docWith([]));
    h.actions.createTask("Read", delay, firstStep === undefined ? undefined : { firstStep });
    const task = h.doc().tasks[0];
    expect(task.fiveMinWarningSent).toBe(warned);
    expect(task.scheduledStartAt).toBe(t + ms);
    expect(task.categoryId).toBeNull();
    expect(task).not.toHaveProperty("firstStep");
  });

  it("clears the summary of the task completed before", async () => {
    const h = await ready(docWith([fixtures.active()], "t1"));
    h.actions.completeTask();
    expect(h.state().lastCompletedTask).toMatchObject({ id: "t1", status: "completed", completedAt: t });
    expect(h.state().lastCompletedTask).toBe(h.doc().tasks[0]);
    h.actions.createTask("Next", 15);
    expect(h.state().lastCompletedTask).toBeNull();
  });
});

describe("keepGoing and completion bookkeeping", () => {
  it.each<{ name: string; act: (a: TaskActions) => unknown }>([
    { name: "parkActiveTask", act: (a) => a.parkActiveTask() },
    { name: "completeTask", act: (a) => a.completeTask() },
    { name: "cancelTask", act: (a) => a.cancelTask() },
  ])("keepGoing records lastKeepGoingAt; $name clears it", async ({ act }) => {
    const h = await ready(docWith([fixtures.active()], "t1"));
    h.actions.keepGoing();
    expect(h.state().lastKeepGoingAt).toBe(t);
    act(h.actions);
    expect(h.state().lastKeepGoingAt).toBeNull();
  });

  it("a parked, rescheduled and restarted task keeps its first acceptedAt; acceptedEarly follows the latest start", async () => {
    const h = await ready(docWith([fixtures.prompt({ scheduledStartAt: t - 1 })], "t1"));
    h.actions.startNow();
    expect(h.current()).toMatchObject({ acceptedAt: t, acceptedEarly: false });
    h.actions.parkActiveTask("later");
    h.actions.scheduleParkedTask("t1", 30);
    vi.advanceTimersByTime(MIN);
    h.actions.startEarlyNow();
    expect(h.current()).toMatchObject({ acceptedAt: t, acceptedEarly: true, lastResumedAt: t + MIN });
  });
});

describe("document-wide actions", () => {
  const docOf = () =>
    docWith(
      [
        fixtures.countdown({ id: "a", categoryId: "p9" }),
        fixtures.completed({ id: "b", categoryId: "p9" }),
        fixtures.cancelled({ id: "c", categoryId: "p1" }),
        fixtures.paused({ id: "d", categoryId: "p9" }),
        fixtures.completed({ id: "e" }),
      ],
      "a",
      {
        categories: [
          { id: "p1", name: "Home", color: "#112233", createdAt: 1 },
          { id: "p9", name: "Work", color: "#445566", createdAt: 2 },
        ],
      },
    );

  it.each([
    { name: "deleteTask of the current task", act: (a: TaskActions) => a.deleteTask("a"), ids: ["b", "c", "d", "e"], current: null },
    { name: "deleteTask of another task", act: (a: TaskActions) => a.deleteTask("b"), ids: ["a", "c", "d", "e"], current: "a" },
    { name: "clearCompletedTasks", act: (a: TaskActions) => a.clearCompletedTasks(), ids: ["a", "c", "d"], current: "a" },
    { name: "restoreTask", act: (a: TaskActions) => a.restoreTask(fixtures.completed({ id: "z", title: "Back" })), ids: ["a", "b", "c", "d", "e", "z"], current: "a" },
  ])("$name leaves tasks $ids with current $current", async ({ act, ids, current }) => {
    const h = await ready(docOf());
    act(h.actions);
    expect(h.doc().tasks.map((x) => x.id)).toEqual(ids);
    expect(h.doc().activeTaskId).toBe(current);
    expect(h.cues).toEqual(["tap"]);
    expect(h.savedDocs()).toEqual([h.doc()]);
  });

  it("restoreTask appends the given record unchanged", async () => {
    const h = await ready(docOf());
    const record = fixtures.completed({ id: "z", categoryId: "gone", brainDump: ["x"] });
    h.actions.restoreTask(record);
    expect(h.doc().tasks.at(-1)).toBe(record);
  });

  it("deleteCategory removes the project and clears it from every task, completed ones included", async () => {
    const h = await ready(docOf());
    h.actions.deleteCategory("p9");
    expect(h.state().categories.map((p) => p.id)).toEqual(["p1"]);
    expect(h.doc().tasks.map((x) => x.categoryId)).toEqual([null, null, "p1", null, null]);
    expect(h.cues).toEqual(["tap"]);
    expect(h.savedDocs()).toHaveLength(1);
  });

  it("createCategory appends a trimmed project with the default colour and returns it", async () => {
    const h = await ready(docOf());
    const made = h.actions.createCategory("  Errands ");
    const coloured = h.actions.createCategory("Art", "#AA00FF");
    expect(made).toEqual({ id: "id-1", name: "Errands", color: "#F2F2F2", createdAt: t });
    expect(coloured).toMatchObject({ name: "Art", color: "#AA00FF" });
    expect(h.state().categories.slice(2)).toEqual([made, coloured]);
    expect(h.cues).toEqual(["tap", "tap"]);
    expect(h.savedDocs()).toHaveLength(2);
  });
});
