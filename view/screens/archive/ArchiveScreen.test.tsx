// @vitest-environment jsdom
process.env.TZ = "Europe/Berlin";

import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, Task } from "../../../engine/document";
import { docWith, makeHarness, type Harness } from "../../../engine/store.testkit";
import { playCue } from "../../sound";
import { useTaskStore } from "../../store/useTaskStore";
import { trackInputsDuringTests, usingKeys, usingPointer } from "../../components/focusing.testkit";
import { ArchiveScreen, CLEAR_ARM_MS, UNDO_MS } from "./ArchiveScreen";

vi.mock("../../sound", () => ({ playCue: vi.fn() }));
trackInputsDuringTests();

const MIN = 60_000;
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const NOW = local(2025, 6, 18, 15);
const monthDay = (instant: number) => new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" }).format(instant);

const HOME: Project = { id: "p-home", name: "Home", color: "#F7768E", createdAt: 0 };
const WORK: Project = { id: "p-work", name: "Work", color: "#7AA2F7", createdAt: 0 };

function done(id: string, title: string, completedAt: number | null, over: Partial<Task> = {}): Task {
  return {
    id,
    title,
    categoryId: null,
    status: "completed",
    initialDelayMinutes: 15,
    createdAt: NOW - 60 * MIN,
    countdownStartedAt: NOW - 60 * MIN,
    scheduledStartAt: NOW - 45 * MIN,
    fiveMinWarningSent: true,
    acceptedAt: NOW - 45 * MIN,
    acceptedEarly: false,
    postponeCount: 0,
    keepGoingCount: 0,
    activeWorkMs: 10 * MIN,
    lastResumedAt: null,
    completedAt,
    events: [],
    ...over,
  };
}

type Calls = ReturnType<typeof spies>;

/** The store's own actions, recorded on their way through. */
function spies(h: Harness) {
  return {
    onBack: vi.fn(),
    onReplay: vi.fn(),
    onUpdate: vi.fn(h.actions.updateTaskMeta),
    onDelete: vi.fn(h.actions.deleteTask),
    onRestore: vi.fn(h.actions.restoreTask),
    onClear: vi.fn(h.actions.clearCompletedTasks),
  };
}

function Screen({ h, calls }: { h: Harness; calls: Calls }) {
  const state = useTaskStore(h.store);
  return (
    <ArchiveScreen
      tasks={state.recentCompletedTasks}
      categories={state.categories}
      onBack={calls.onBack}
      onReplayTask={calls.onReplay}
      onUpdateTask={calls.onUpdate}
      onDeleteTask={calls.onDelete}
      onRestoreTask={calls.onRestore}
      onClearCompleted={calls.onClear}
    />
  );
}

async function open(tasks: Task[], categories: Project[] = []) {
  const h = await makeHarness({ load: docWith(tasks, null, { categories }) });
  h.reset();
  const calls = spies(h);
  const { onBack, onReplay } = calls;
  const view = render(<Screen h={h} calls={calls} />);
  const titles = () => screen.queryAllByTitle("Double-click to edit").map((b) => b.textContent);
  const storedIds = () => h.doc().tasks.map((t) => t.id);
  return { h, calls, onBack, onReplay, view, titles, storedIds };
}

const rowOf = (title: string) => screen.getByText(title, { selector: "button" }).closest("li") as HTMLElement;
const metaOf = (title: string) => (rowOf(title).querySelector(".archive-row-meta") as HTMLElement).textContent;
const later = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  vi.mocked(playCue).mockClear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("archive rows", () => {
  it.each([
    { name: "00:10 today", now: NOW, at: local(2025, 6, 18, 0, 10), label: "Today" },
    { name: "23:50 yesterday", now: NOW, at: local(2025, 6, 17, 23, 50), label: "Yesterday" },
    { name: "two days ago", now: NOW, at: local(2025, 6, 16, 12), label: monthDay(local(2025, 6, 16, 12)) },
    { name: "00:30 on the day of the autumn change, read the day after", now: local(2025, 10, 27, 10), at: local(2025, 10, 26, 0, 30), label: "Yesterday" },
    { name: "23:30 before the spring change day, read the day after it", now: local(2025, 3, 31, 10), at: local(2025, 3, 29, 23, 30), label: monthDay(local(2025, 3, 29, 23, 30)) },
  ])("a task finished $name reads $label", async ({ now, at, label }) => {
    vi.setSystemTime(now);
    await open([done("a", "Water plants", at, { categoryId: HOME.id, activeWorkMs: 25 * MIN })], [HOME]);
    expect(metaOf("Water plants")).toBe(`Home·${label}·25m`);
    expect((rowOf("Water plants").querySelector(".archive-dot") as HTMLElement).style.backgroundColor).toBe("rgb(247, 118, 142)");
  });

  it.each([
    { name: "no project and no completion time", over: { completedAt: null }, meta: "·10m" },
    { name: "a project that was deleted", over: { categoryId: "p-gone" }, meta: "Today·10m" },
    { name: "a hand-edited focus time", over: { activeWorkMs: "lots" as unknown as number }, meta: "Today·0s" },
  ])("a task with $name has the meta line '$meta'", async ({ over, meta }) => {
    await open([done("a", "Water plants", NOW - MIN, over)], [HOME]);
    expect(metaOf("Water plants")).toBe(meta);
    expect(rowOf("Water plants").querySelector(".archive-dot")).toBeNull();
  });

  it("lists newest first and labels the row buttons with tips and spoken names", async () => {
    await open([done("a", "Older", NOW - 30 * MIN), done("b", "Newest", NOW - MIN), done("c", "No time", null)]);
    expect(screen.getAllByTitle("Double-click to edit").map((b) => b.textContent)).toEqual(["Newest", "Older", "No time"]);
    const row = within(rowOf("Newest"));
    expect(row.getByRole("button", { name: "Run Newest again" }).getAttribute("title")).toBe("Run again");
    expect(row.getByRole("button", { name: "Edit Newest" }).getAttribute("title")).toBe("Edit");
    expect(row.getByRole("button", { name: "Delete Newest" }).getAttribute("title")).toBe("Delete");
    for (const glyph of ["runAgain", "edit", "delete"]) expect(rowOf("Newest").querySelector(`[data-glyph="${glyph}"]`)).not.toBeNull();
  });

  it("runs a task again after the tap cue, with the whole record", async () => {
    const task = done("a", "Water plants", NOW - MIN, { categoryId: HOME.id, firstStep: "Fill the can" });
    const { onReplay, h } = await open([task], [HOME]);
    fireEvent.click(screen.getByRole("button", { name: "Run Water plants again" }));
    expect(playCue).toHaveBeenCalledWith("tap");
    expect(vi.mocked(playCue).mock.invocationCallOrder[0]).toBeLessThan(onReplay.mock.invocationCallOrder[0]);
    expect(onReplay).toHaveBeenCalledWith(task);
    expect(h.savedDocs()).toEqual([]);
  });

  it("goes back with the footer button", async () => {
    const { onBack } = await open([done("a", "Water plants", NOW)]);
    fireEvent.click(screen.getByRole("button", { name: "← Back to Ondaro" }));
    expect(onBack).toHaveBeenCalledTimes(1);
  });
});

describe("header, filter and empty texts", () => {
  const tasks = () => [
    done("a", "Report", NOW - MIN, { categoryId: WORK.id, activeWorkMs: 30 * MIN }),
    done("b", "Dishes", NOW - 2 * MIN, { categoryId: HOME.id, activeWorkMs: 15 * MIN }),
    done("c", "Orphan", NOW - 3 * MIN, { categoryId: "p-gone", activeWorkMs: 5 * MIN }),
    done("d", "Loose", NOW - 4 * MIN, { categoryId: null, activeWorkMs: 50 * MIN }),
  ];
  const spare: Project = { id: "p-spare", name: "Spare", color: "#9ECE6A", createdAt: 0 };
  const total = () => document.querySelector(".archive-total")?.textContent;

  it.each([
    { chip: "All", titles: ["Report", "Dishes", "Orphan", "Loose"], total: "Total 1h 40m" },
    { chip: "Work", titles: ["Report"], total: "Total 30m" },
    { chip: "Home", titles: ["Dishes"], total: "Total 15m" },
  ])("chip $chip lists $titles with $total", async ({ chip, titles: expected, total: text }) => {
    const { titles } = await open(tasks(), [WORK, HOME, spare]);
    fireEvent.click(screen.getByRole("button", { name: "Home" }));
    fireEvent.click(screen.getByRole("button", { name: chip }));
    expect(titles()).toEqual(expected);
    expect(total()).toBe(text);
    expect(screen.getByRole("button", { name: chip }).getAttribute("aria-pressed")).toBe("true");
    expect(playCue).toHaveBeenCalledTimes(2);
    expect(playCue).toHaveBeenLastCalledWith("tap");
  });

  it("offers a chip per project in project order, also without tasks, and none for a deleted one", async () => {
    await open(tasks(), [WORK, HOME, spare]);
    const chips = within(screen.getByRole("group", { name: "Filter by project" })).getAllByRole("button");
    expect(chips.map((c) => c.textContent)).toEqual(["All", "Work", "Home", "Spare"]);
  });

  it("shows 'No tasks in this project' and Total 0s for a project without tasks, and keeps the filter when the list changes", async () => {
    const { h, titles } = await open(tasks(), [WORK, HOME, spare]);
    fireEvent.click(screen.getByRole("button", { name: "Spare" }));
    expect(screen.getByText("No tasks in this project")).toBeTruthy();
    expect(total()).toBe("Total 0s");
    expect(titles()).toEqual([]);
    act(() => h.actions.updateTaskMeta("b", { title: "Dishes", categoryId: spare.id }));
    expect(titles()).toEqual(["Dishes"]);
    expect(total()).toBe("Total 15m");
  });

  it("shows 'No completed tasks yet' without total, filter or Clear all when nothing is completed", async () => {
    await open([{ ...done("x", "Given up", null), status: "cancelled" }], [WORK]);
    expect(screen.getByText("No completed tasks yet")).toBeTruthy();
    expect(total()).toBeUndefined();
    expect(screen.queryByRole("group", { name: "Filter by project" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Clear all" })).toBeNull();
    expect(screen.getByRole("button", { name: "← Back to Ondaro" })).toBeTruthy();
  });

  it("has no filter row and no project chips in the editor without projects", async () => {
    await open([done("a", "Report", NOW, { categoryId: "p-gone" })]);
    expect(screen.queryByRole("group", { name: "Filter by project" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Edit Report" }));
    expect(screen.getByRole("textbox", { name: "Task title" })).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Project" })).toBeNull();
  });
});

describe("editing in place", () => {
  const tasks = () => [done("a", "Report", NOW - MIN, { categoryId: WORK.id }), done("b", "Dishes", NOW - 2 * MIN)];

  it("opens on a double-click with the field focused; Enter stores the same title and project and plays tap", async () => {
    const { h, calls } = await open(tasks(), [WORK, HOME]);
    fireEvent.doubleClick(screen.getByText("Report", { selector: "button" }));
    const field = screen.getByRole("textbox", { name: "Task title" }) as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect(field.value).toBe("Report");
    expect(field.maxLength).toBe(120);
    const chips = within(screen.getByRole("group", { name: "Project" })).getAllByRole("button");
    expect(chips.map((c) => [c.textContent, c.getAttribute("aria-pressed")])).toEqual([
      ["None", "false"],
      ["Work", "true"],
      ["Home", "false"],
    ]);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(calls.onUpdate).toHaveBeenCalledExactlyOnceWith("a", { title: "Report", categoryId: WORK.id });
    expect(h.cues).toEqual(["tap"]);
    expect(h.doc().tasks[0]).toMatchObject({ id: "a", title: "Report", categoryId: WORK.id });
    // Focus returns to the row's edit button.
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Edit Report" }));
  });

  it.each([
    { name: "Save with a new title and project", title: "  Quarterly report ", chip: "Home", finish: "Save", stored: { title: "Quarterly report", categoryId: HOME.id } },
    { name: "Save with the project set to None", title: "Report", chip: "None", finish: "Save", stored: { title: "Report", categoryId: null } },
    { name: "Save with a blank title", title: "   ", chip: "Home", finish: "Save", stored: null },
    { name: "Cancel", title: "Other", chip: "Home", finish: "Cancel", stored: null },
    { name: "Escape in the field", title: "Other", chip: "Home", finish: "Escape", stored: null },
  ])("$name", async ({ title, chip, finish, stored }) => {
    const { h, calls } = await open(tasks(), [WORK, HOME]);
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    fireEvent.click(screen.getByRole("button", { name: "Edit Report" }));
    const field = screen.getByRole("textbox", { name: "Task title" });
    fireEvent.change(field, { target: { value: title } });
    fireEvent.click(within(screen.getByRole("group", { name: "Project" })).getByRole("button", { name: chip }));
    expect(h.savedDocs()).toEqual([]); // a chip only changes the editor
    if (finish === "Escape") fireEvent.keyDown(field, { key: "Escape" });
    else fireEvent.click(screen.getByRole("button", { name: finish }));
    window.removeEventListener("keydown", windowKeys);
    expect(screen.queryByRole("textbox")).toBeNull();
    if (stored) {
      expect(calls.onUpdate).toHaveBeenCalledExactlyOnceWith("a", stored);
      expect(h.doc().tasks[0]).toMatchObject(stored);
      expect(h.cues).toEqual(["tap"]);
    } else {
      expect(calls.onUpdate).not.toHaveBeenCalled();
      expect(h.savedDocs()).toEqual([]);
      expect(h.doc().tasks[0]).toMatchObject({ title: "Report", categoryId: WORK.id });
    }
    // The field consumes Escape, so the frame never sees it.
    expect(windowKeys).not.toHaveBeenCalled();
  });

  it("edits one row at a time: opening another drops the first edit", async () => {
    const { h } = await open(tasks(), [WORK]);
    fireEvent.click(screen.getByRole("button", { name: "Edit Report" }));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Changed" } });
    fireEvent.doubleClick(screen.getByText("Dishes", { selector: "button" }));
    const fields = screen.getAllByRole("textbox") as HTMLInputElement[];
    expect(fields.map((f) => f.value)).toEqual(["Dishes"]);
    expect(screen.getByText("Report", { selector: "button" })).toBeTruthy();
    expect(h.savedDocs()).toEqual([]);
  });
});

describe("delete with undo", () => {
  const tasks = () => [done("a", "First", NOW - MIN), done("b", "Second", NOW - 2 * MIN), done("c", "Third", NOW - 3 * MIN)];

  it("brings back every delete of the offer, newest first; each undo gives the rest five more seconds", async () => {
    const { h, calls, titles, storedIds } = await open(tasks());
    fireEvent.click(screen.getByRole("button", { name: "Delete First" }));
    expect(screen.getByText("Task deleted")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "← Back to Ondaro" })).toBeNull();
    await later(3000);
    fireEvent.click(screen.getByRole("button", { name: "Delete Third" }));
    expect(titles()).toEqual(["Second"]);
    await later(UNDO_MS - 1);
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(calls.onRestore).toHaveBeenCalledExactlyOnceWith(tasks()[2]);
    expect(titles()).toEqual(["Second", "Third"]);
    // The first deletion is still offered, for five seconds from this undo.
    await later(UNDO_MS - 1);
    expect(screen.getByText("Task deleted")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(calls.onRestore).toHaveBeenLastCalledWith(tasks()[0]);
    expect(titles()).toEqual(["First", "Second", "Third"]);
    expect(storedIds()).toEqual(["b", "c", "a"]);
    expect(h.cues).toEqual(["tap", "tap", "tap", "tap"]);
    expect(screen.queryByText("Task deleted")).toBeNull();
    expect(screen.getByRole("button", { name: "← Back to Ondaro" })).toBeTruthy();
  });

  it.each([
    { how: "a key (no click count)", detail: 0, deletes: true },
    { how: "a single click", detail: 1, deletes: true },
    { how: "the second click of a double click", detail: 2, deletes: false },
    { how: "the third click of a triple click", detail: 3, deletes: false },
  ])("the bin deletes on $how: $deletes", async ({ detail, deletes }) => {
    const { calls, titles } = await open(tasks());
    fireEvent.click(screen.getByRole("button", { name: "Delete Second" }), { detail });
    expect(calls.onDelete).toHaveBeenCalledTimes(deletes ? 1 : 0);
    expect(titles()).toEqual(deletes ? ["First", "Third"] : ["First", "Second", "Third"]);
  });

  it("a double click on a bin deletes its own task only, and that one can be undone", async () => {
    const { calls, titles } = await open(tasks());
    // The first click deletes "First"; "Second" moves up into its place, so the
    // second click of the double click reaches the bin of "Second".
    fireEvent.click(screen.getByRole("button", { name: "Delete First" }), { detail: 1 });
    fireEvent.click(screen.getByRole("button", { name: "Delete Second" }), { detail: 2 });
    expect(titles()).toEqual(["Second", "Third"]);
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(calls.onRestore).toHaveBeenCalledExactlyOnceWith(tasks()[0]);
    expect(titles()).toEqual(["First", "Second", "Third"]);
  });

  it.each([
    { input: "key", focused: "Delete First" },
    { input: "pointer", focused: "← Back to Ondaro" },
  ])("after the last undo by $input focus goes to $focused", async ({ input, focused }) => {
    if (input === "key") usingKeys();
    else usingPointer();
    await open(tasks());
    screen.getByRole("button", { name: "Delete First" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "Delete First" }));
    screen.getByRole("button", { name: "Delete Second" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "Delete Second" }));
    const undoButton = screen.getByRole("button", { name: "Undo" });
    expect(document.activeElement).toBe(undoButton);
    fireEvent.click(undoButton);
    // One more to undo: focus stays on Undo.
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Undo" }));
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: focused }));
  });

  it("ends the undo offer five seconds after the last delete", async () => {
    const { titles } = await open(tasks());
    fireEvent.click(screen.getByRole("button", { name: "Delete Second" }));
    await later(UNDO_MS - 1);
    expect(screen.getByRole("button", { name: "Undo" })).toBeTruthy();
    await later(1);
    expect(screen.queryByRole("button", { name: "Undo" })).toBeNull();
    expect(screen.getByRole("button", { name: "← Back to Ondaro" })).toBeTruthy();
    expect(titles()).toEqual(["First", "Third"]);
  });

  it("puts an undone task back at its place by completion time, once", async () => {
    const { titles, h } = await open(tasks());
    const second = h.doc().tasks[1];
    fireEvent.click(screen.getByRole("button", { name: "Delete Second" }));
    fireEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(titles()).toEqual(["First", "Second", "Third"]);
    expect(h.doc().tasks.at(-1)).toEqual(second);
    act(() => h.actions.restoreTask(second));
    expect(h.doc().tasks).toHaveLength(3);
  });

  it("moves focus to Undo after a focused row is deleted; another row's edit stays open", async () => {
    await open(tasks());
    fireEvent.click(screen.getByRole("button", { name: "Edit Second" }));
    const remove = screen.getByRole("button", { name: "Delete First" });
    remove.focus();
    fireEvent.click(remove);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Undo" }));
    expect(screen.getByRole("textbox")).toBeTruthy(); // another row's edit stays
  });

  it("forgets the offer and its timers when the screen closes", async () => {
    const { view } = await open(tasks());
    fireEvent.click(screen.getByRole("button", { name: "Delete First" }));
    fireEvent.click(screen.getByRole("button", { name: "Clear all" }));
    view.unmount();
    // Only the day-change timer of other mounted screens could remain; none are mounted.
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("clear all", () => {
  const tasks = () => [
    done("a", "Report", NOW - MIN, { categoryId: WORK.id }),
    done("b", "Dishes", NOW - 2 * MIN, { categoryId: HOME.id }),
    { ...done("x", "Given up", null), status: "cancelled" as const },
  ];

  it("disarms after 3.5 s without removing anything", async () => {
    const { h, titles } = await open(tasks(), [WORK, HOME]);
    fireEvent.click(screen.getByRole("button", { name: "Clear all" }));
    expect(screen.getByRole("button", { name: "Click again to clear all" })).toBeTruthy();
    await later(CLEAR_ARM_MS - 1);
    expect(screen.getByRole("button", { name: "Click again to clear all" })).toBeTruthy();
    await later(1);
    expect(screen.getByRole("button", { name: "Clear all" })).toBeTruthy();
    expect(titles()).toEqual(["Report", "Dishes"]);
    expect(h.savedDocs()).toEqual([]);
  });

  it("removes every completed task on the second click, also those a filter hides, and closes the undo bar", async () => {
    const { h, storedIds } = await open([...tasks(), done("c", "Third", NOW - 3 * MIN)], [WORK, HOME]);
    fireEvent.click(screen.getByRole("button", { name: "Delete Third" }));
    fireEvent.click(screen.getByRole("button", { name: "Work" }));
    fireEvent.click(screen.getByRole("button", { name: "Clear all" }));
    fireEvent.click(screen.getByRole("button", { name: "Click again to clear all" }));
    expect(storedIds()).toEqual(["x"]);
    expect(screen.getByText("No completed tasks yet")).toBeTruthy();
    expect(screen.queryByText("Task deleted")).toBeNull();
    expect(screen.queryByRole("button", { name: /clear all/i })).toBeNull();
    expect(h.cues).toEqual(["tap", "tap"]);
  });
});

describe("a long archive", () => {
  function many(count: number): Task[] {
    return Array.from({ length: count }, (_, i) => done(`t${i}`, `Task ${i}`, NOW - (i + 1) * MIN));
  }

  function scrollTo(list: HTMLElement, top: number) {
    Object.defineProperty(list, "scrollTop", { configurable: true, value: top, writable: true });
    fireEvent.scroll(list);
  }

  it("draws only the rows near the visible part and follows the scroll", async () => {
    const { titles } = await open(many(10_000));
    const drawn = titles();
    expect(drawn.length).toBeGreaterThan(5);
    expect(drawn.length).toBeLessThan(30);
    expect(drawn[0]).toBe("Task 0");
    const items = screen.getAllByRole("listitem");
    expect(items[0].getAttribute("aria-setsize")).toBe("10000");
    const list = document.querySelector(".archive-list") as HTMLElement;
    expect(parseFloat((list.firstElementChild as HTMLElement).style.height)).toBeGreaterThan(10_000 * 60);
    scrollTo(list, 72 * 5_000);
    expect(titles()).toContain("Task 5000");
    expect(titles()).not.toContain("Task 0");
    const row = rowOf("Task 5000");
    expect(row.getAttribute("aria-posinset")).toBe("5001");
    expect(parseFloat(row.style.top)).toBe(72 * 5_000);
  });

  it("keeps the row holding focus drawn when it scrolls out of sight", async () => {
    const { titles } = await open(many(2_000));
    const list = document.querySelector(".archive-list") as HTMLElement;
    screen.getByRole("button", { name: "Edit Task 3" }).focus();
    scrollTo(list, 72 * 1_000);
    expect(titles()).toContain("Task 3");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Edit Task 3" }));
    expect(titles().indexOf("Task 3")).toBe(0); // document order follows the list
  });

  it("returns to the top when the filter changes", async () => {
    const tasks = many(500).map((t, i) => ({ ...t, categoryId: i % 2 ? WORK.id : null }));
    const { titles } = await open(tasks, [WORK]);
    const list = document.querySelector(".archive-list") as HTMLElement;
    scrollTo(list, 72 * 300);
    fireEvent.click(screen.getByRole("button", { name: "Work" }));
    expect(list.scrollTop).toBe(0);
    expect(titles()[0]).toBe("Task 1");
  });
});
