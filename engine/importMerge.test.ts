import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OndaroDocument, Project, Task } from "./document";
import { importChanges, importSummary, planImport, type ImportCounts } from "./importMerge";
import { docWith, fixtures, makeHarness, MIN, T0 } from "./store.testkit";

const t = T0 + 5 * MIN;
const project = (id: string, name = id): Project => ({ id, name, color: "#7C9A82", createdAt: T0 - MIN });
const withEvents = (task: Task, n: number): Task => ({
  ...task,
  events: Array.from({ length: n }, (_, i) => ({ type: "created" as const, timestamp: T0 + i })),
});
const ids = (doc: OndaroDocument) => doc.tasks.map((task) => task.id);

describe("planImport", () => {
  const a = fixtures.completed({ id: "a" });
  const b = fixtures.completed({ id: "b" });
  const c = fixtures.completed({ id: "c" });

  it.each<{
    name: string;
    present: OndaroDocument;
    incoming: unknown;
    counts: Partial<ImportCounts>;
    tasks: string[];
    projects?: string[];
  }>([
    {
      name: "into an empty profile: everything is new",
      present: docWith([]),
      incoming: { ...docWith([a, b]), categories: [project("p1"), project("p2")] },
      counts: { newTasks: 2, newProjects: 2, alreadyHere: 0 },
      tasks: ["a", "b"],
      projects: ["p1", "p2"],
    },
    {
      name: "into a profile holding some of them: no duplicates",
      present: { ...docWith([a, b]), categories: [project("p1")] },
      incoming: { ...docWith([b, c, a]), categories: [project("p1"), project("p2")] },
      counts: { newTasks: 1, newProjects: 1, alreadyHere: 3 },
      tasks: ["a", "b", "c"],
      projects: ["p1", "p2"],
    },
    {
      name: "the same file again changes nothing",
      present: docWith([a, b]),
      incoming: docWith([a, b]),
      counts: { newTasks: 0, alreadyHere: 2, updated: 0 },
      tasks: ["a", "b"],
    },
    {
      name: "a repeated id in the file counts once",
      present: docWith([]),
      incoming: docWith([a, { ...a, title: "again" }]),
      counts: { newTasks: 1 },
      tasks: ["a"],
    },
    {
      name: "entries that are no records are left out and counted",
      present: docWith([]),
      incoming: { ...docWith([a]), tasks: [a, "x", { id: "" }, { id: "q", title: "Q", status: "odd", createdAt: 1 }, null], categories: [{ name: "no id" }] },
      counts: { newTasks: 1, unreadable: 5 },
      tasks: ["a"],
    },
  ])("$name", ({ present, incoming, counts, tasks, projects }) => {
    const plan = planImport(present, incoming, t);
    expect(plan.counts).toMatchObject(counts);
    expect(ids(plan.merged)).toEqual(tasks);
    if (projects) expect(plan.merged.categories.map((p) => p.id)).toEqual(projects);
  });

  it("keeps a task already here unless the file's is further along (more events)", () => {
    const here = withEvents({ ...a, title: "here" }, 3);
    const plan = planImport(docWith([here, b]), docWith([withEvents({ ...a, title: "behind" }, 2), withEvents({ ...b, title: "ahead" }, 9)]), t);
    expect(plan.merged.tasks.map((task) => task.title)).toEqual(["here", "ahead"]);
    expect(plan.counts).toMatchObject({ alreadyHere: 2, updated: 1, newTasks: 0 });
  });

  it("never replaces the current task, not even with one further along", () => {
    const current = fixtures.active({ id: "now" });
    const ahead = withEvents(fixtures.completed({ id: "now", title: "finished elsewhere" }), 12);
    const plan = planImport(docWith([current], "now"), docWith([ahead], null), t);
    expect(plan.merged.tasks[0]).toBe(current);
    expect(plan.merged.activeTaskId).toBe("now");
    expect(plan.counts.updated).toBe(0);
  });

  it("parks the file's current task when one is current here, and makes it current when none is", () => {
    const theirs = fixtures.countdown({ id: "theirs" });
    const mine = fixtures.paused({ id: "mine" });
    const busy = planImport(docWith([mine], "mine"), docWith([theirs], "theirs"), t);
    expect(busy.merged.activeTaskId).toBe("mine");
    const parked = busy.merged.tasks[1];
    expect(parked).toMatchObject({ id: "theirs", status: "paused", lastResumedAt: null });
    expect(parked.events.at(-1)).toEqual({ type: "paused", timestamp: t, meta: { parked: true } });

    const free = planImport(docWith([mine]), docWith([theirs], "theirs"), t);
    expect(free.merged.activeTaskId).toBe("theirs");
    expect(free.merged.tasks[1]).toBe(theirs);
  });

  it("parks a running task that is not the file's current one", () => {
    const running = fixtures.active({ id: "r" });
    const plan = planImport(docWith([]), docWith([running], null), t);
    expect(plan.merged.activeTaskId).toBeNull();
    expect(plan.merged.tasks[0]).toMatchObject({ status: "paused", lastResumedAt: null, tryFiveMinTargetMs: null });
  });

  it("keeps what the present document holds beside tasks and projects", () => {
    const present = docWith([a], null, { settings: { globalShortcut: "Control+K" }, extra: 1 });
    const plan = planImport(present, { ...docWith([c]), settings: { globalShortcut: "Alt+X" } }, t);
    expect(plan.merged.settings).toEqual({ globalShortcut: "Control+K" });
    expect(plan.merged.extra).toBe(1);
  });
});

describe("importSummary", () => {
  const counts = (over: Partial<ImportCounts>): ImportCounts => ({
    newTasks: 0, newProjects: 0, alreadyHere: 0, updated: 0, unreadable: 0, ...over,
  });
  it.each([
    [counts({ newTasks: 12, newProjects: 2, alreadyHere: 3 }), "12 tasks and 2 projects are new; 3 are already here."],
    [counts({ newTasks: 1 }), "1 task is new."],
    [counts({ newProjects: 1, alreadyHere: 1 }), "1 project is new; 1 is already here."],
    [counts({ alreadyHere: 15 }), "Nothing in it is new; 15 are already here."],
    [counts({ newTasks: 2, alreadyHere: 4, updated: 1 }), "2 tasks are new; 4 are already here (1 further along in the file, so updated)."],
    [counts({ newTasks: 1, unreadable: 2 }), "1 task is new. 2 entries could not be read and will be left out."],
  ])("%o reads %s", (c, text) => {
    expect(importSummary(c)).toBe(text);
  });
  it("says whether an import changes anything", () => {
    expect(importChanges(counts({ alreadyHere: 3 }))).toBe(false);
    expect(importChanges(counts({ updated: 1 }))).toBe(true);
  });
});

describe("the store's import and parked thoughts", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("imports into the latest document, saves it once and keeps the current task", async () => {
    const h = await makeHarness({ load: docWith([fixtures.countdown({ id: "now" })], "now") });
    h.reset();
    const counts = h.actions.importDocument(docWith([fixtures.completed({ id: "old" }), fixtures.countdown({ id: "now", title: "other" })]));
    expect(counts).toMatchObject({ newTasks: 1, alreadyHere: 1 });
    expect(h.savedDocs()).toHaveLength(1);
    expect(h.current()?.title).toBe("Write report");
    expect(h.savedDocs()[0].tasks.map((task) => task.id)).toEqual(["now", "old"]);
  });

  it("imports nothing when the stored document could not be loaded", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const h = await makeHarness({ load: new Error("unreadable") });
    expect(h.actions.importDocument(docWith([fixtures.completed({ id: "old" })]))).toBeNull();
    expect(h.doc().tasks).toEqual([]);
  });

  it.each(["countdown", "prompt", "active", "paused"] as const)("keeps a thought with a current task that is %s", async (status) => {
    const h = await makeHarness({ load: docWith([fixtures[status]({ brainDump: ["earlier"] })], "t1") });
    h.reset();
    expect(h.actions.parkThought("  Call the bank  ")).toBe(true);
    expect(h.current()?.brainDump).toEqual(["earlier", "Call the bank"]);
    expect(h.savedDocs()).toHaveLength(1);
    expect(h.cues).toEqual(["tap"]);
  });

  it("keeps no thought without a current task or without text", async () => {
    const h = await makeHarness({ load: docWith([fixtures.paused()], null) });
    h.reset();
    expect(h.actions.parkThought("Call the bank")).toBe(false);
    const k = await makeHarness({ load: docWith([fixtures.active()], "t1") });
    k.reset();
    expect(k.actions.parkThought("   ")).toBe(false);
    expect([...h.savedDocs(), ...k.savedDocs()]).toEqual([]);
  });
});
