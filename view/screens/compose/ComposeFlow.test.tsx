// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, Task } from "../../../engine/document";
import { clockTimeText } from "../../../engine/time";
import { playCue } from "../../sound";
import type { ComposeDraft, ComposeFlowProps } from "../props";
import { trackInputsDuringTests, usingKeys, usingPointer } from "../../components/focusing.testkit";
import { ComposeFlow } from "./ComposeFlow";
import { keptInput } from "../../frame/keptInput";

vi.mock("../../sound", () => ({ playCue: vi.fn() }));
const cue = vi.mocked(playCue);

beforeEach(() => cue.mockClear());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const WRITING: Project = { id: "p1", name: "Writing", color: "#7C9A82", createdAt: 1 };
const HOME: Project = { id: "p2", name: "Home", color: "#F2F2F2", createdAt: 2 };

function pausedTask(id: string, title: string, extra: Partial<Task> = {}): Task {
  return {
    id,
    title,
    categoryId: null,
    status: "paused",
    initialDelayMinutes: 15,
    createdAt: 0,
    countdownStartedAt: 0,
    scheduledStartAt: 900_000,
    fiveMinWarningSent: false,
    acceptedAt: 1,
    acceptedEarly: false,
    postponeCount: 0,
    keepGoingCount: 0,
    activeWorkMs: 25 * 60_000,
    lastResumedAt: null,
    completedAt: null,
    events: [],
    ...extra,
  };
}

const DRAFTING = pausedTask("t1", "Draft the intro", { categoryId: "p1", resumeNote: "second paragraph" });
const TAXES = pausedTask("t2", "Sort the taxes", { activeWorkMs: 90 * 60_000 });

function setup(overrides: Partial<ComposeFlowProps> = {}) {
  let categories = overrides.categories ?? [WRITING, HOME];
  const props: ComposeFlowProps = {
    categories,
    pausedTasks: [],
    initialDraft: null,
    onClearDraft: vi.fn(),
    initialScheduleParkedId: null,
    onClearScheduleParkedId: vi.fn(),
    onCreateCategory: vi.fn((name: string, color?: string) => {
      if (!name.trim()) return null;
      const project = { id: `new-${name.trim()}`, name: name.trim(), color: color ?? "#F2F2F2", createdAt: 3 };
      categories = [...categories, project];
      view.rerender(<ComposeFlow {...props} categories={categories} />);
      return project;
    }),
    onDeleteCategory: vi.fn(),
    onResumeParkedTask: vi.fn(),
    onScheduleParkedTask: vi.fn(),
    onDeleteParkedTask: vi.fn(),
    onCreateTask: vi.fn(),
    ...overrides,
  };
  const view = render(<ComposeFlow {...props} />);
  return { ...view, props, rerenderWith: (more: Partial<ComposeFlowProps>) => view.rerender(<ComposeFlow {...props} {...more} />) };
}

const headingText = () => {
  const h = screen.getByRole("heading");
  return Array.from(h.children, (c) => c.textContent).join(" / ");
};
const titleField = () => screen.getByLabelText("What's one thing you want to ease into?") as HTMLInputElement;
const dot = (n: number) => screen.getByTitle(`Step ${n}`) as HTMLButtonElement;
const body = () => document.querySelector(".compose-body") as HTMLElement;
const mainButton = () => document.querySelector(".compose-main-button") as HTMLButtonElement;
const click = (name: string | RegExp) => fireEvent.click(screen.getByRole("button", { name }));
/** A button of the timing bar; the ruler's mark labels carry some of the same names. */
const bar = (name: string) => within(screen.getByRole("group", { name: "Delay" })).getByRole("button", { name });

function typeTitle(text: string) {
  fireEvent.change(titleField(), { target: { value: text } });
}

function toTiming(title = "Write the intro") {
  typeTitle(title);
  fireEvent.click(dot(3));
}

describe("title step", () => {
  it.each([
    { title: "", ready: false },
    { title: "   ", ready: false },
    { title: "\t \n", ready: false },
    { title: " a ", ready: true },
  ])("title $title: Continue and dots 2 and 3 enabled is $ready", ({ title, ready }) => {
    setup();
    expect(document.activeElement).toBe(titleField());
    typeTitle(title);
    expect(mainButton().disabled).toBe(!ready);
    expect([dot(1).disabled, dot(2).disabled, dot(3).disabled]).toEqual([false, !ready, !ready]);
    fireEvent.keyDown(titleField(), { key: "Enter" });
    expect(headingText()).toBe(ready ? "Context / Optional" : "Prepare / One thing");
    expect(cue).toHaveBeenCalledTimes(ready ? 1 : 0);
  });

  it("shows the step label and no Back on step 1", () => {
    setup();
    expect(screen.getByRole("group", { name: "Step 1 of 3" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
    expect(mainButton().textContent).toContain("Next: project & first tiny step · Enter");
  });

  it.each([
    { name: "the title", step: 1, field: () => titleField(), max: 120 },
    { name: "the first step", step: 2, field: () => screen.getByPlaceholderText("e.g. Just open the file"), max: 100 },
    { name: "a project name", step: 2, field: () => screen.getByPlaceholderText("Project name"), max: 28 },
  ])("keeps $name within $max characters, also for pasted text", ({ step, field, max }) => {
    setup();
    if (step === 2) {
      typeTitle("Pasted");
      fireEvent.click(dot(2));
      click("+ New");
    }
    const input = field() as HTMLInputElement;
    expect(input.maxLength).toBe(max);
    fireEvent.change(input, { target: { value: "x".repeat(max + 80) } });
    expect(input.value).toHaveLength(max);
  });

  it("does not split a character when cutting at the limit", () => {
    setup();
    typeTitle("a".repeat(119) + "😀");
    expect(titleField().value).toBe("a".repeat(119));
  });
});

describe("step dots and Back", () => {
  it("dot 3 from step 1 goes straight to timing, forwards", () => {
    setup();
    toTiming();
    expect(headingText()).toBe("Timing / When?");
    expect(body().className).toContain("animate-step-forward");
    expect(screen.getByRole("group", { name: "Step 3 of 3" })).toBeTruthy();
    expect(cue.mock.calls).toEqual([["tap"]]);
  });

  it("clicking the current dot does nothing and plays no cue", () => {
    setup();
    toTiming();
    cue.mockClear();
    const before = body();
    fireEvent.click(dot(3));
    expect(cue).not.toHaveBeenCalled();
    expect(body()).toBe(before);
  });

  it.each([
    { from: 3, to: 1, heading: "Prepare / One thing" },
    { from: 3, to: 2, heading: "Context / Optional" },
  ])("dot $to from step $from goes back", ({ to, heading }) => {
    setup();
    toTiming();
    fireEvent.click(dot(to));
    expect(headingText()).toBe(heading);
    expect(body().className).toContain("animate-step-back");
  });

  it("Back walks 3 → 2 → 1 and keeps what was typed", () => {
    setup();
    toTiming("Tidy the desk");
    click("Back");
    expect(headingText()).toBe("Context / Optional");
    expect(screen.getByText("\u201CTidy the desk\u201D")).toBeTruthy();
    click("Back");
    expect(headingText()).toBe("Prepare / One thing");
    expect(titleField().value).toBe("Tidy the desk");
    expect(screen.queryByRole("button", { name: "Back" })).toBeNull();
    expect(cue).toHaveBeenCalledTimes(3);
  });

  it("the watermark shows the step number and re-enters on each change", () => {
    setup();
    const mark = () => document.querySelector(".compose-watermark")!;
    expect(mark().textContent).toBe("1");
    expect(mark().closest("[aria-hidden=true]")).not.toBeNull();
    const first = mark();
    toTiming();
    expect(mark().textContent).toBe("3");
    expect(mark()).not.toBe(first);
  });
});

describe("context step", () => {
  function toContext() {
    const r = setup();
    typeTitle("  Plan the week  ");
    fireEvent.click(dot(2));
    return r;
  }

  it("quotes the trimmed title", () => {
    toContext();
    expect(screen.getByText("\u201CPlan the week\u201D")).toBeTruthy();
  });

  it.each([
    { project: null, firstStep: "", text: "Skip to timing" },
    { project: null, firstStep: "   ", text: "Skip to timing" },
    { project: "Writing", firstStep: "", text: "Continue to timing" },
    { project: null, firstStep: "Open the file", text: "Continue to timing" },
  ])("project $project and first step $firstStep: $text", ({ project, firstStep, text }) => {
    toContext();
    if (project) click(project);
    fireEvent.change(screen.getByPlaceholderText("e.g. Just open the file"), { target: { value: firstStep } });
    expect(mainButton().textContent).toContain(text);
    expect(mainButton().disabled).toBe(false);
  });

  it("turns back into Skip when the project and the first step are cleared", () => {
    toContext();
    click("Writing");
    expect(mainButton().textContent).toContain("Continue to timing");
    click("None");
    expect(mainButton().textContent).toContain("Skip to timing");
  });

  it("Enter in the first-step field goes on to timing", () => {
    toContext();
    fireEvent.keyDown(screen.getByPlaceholderText("e.g. Just open the file"), { key: "Enter" });
    expect(headingText()).toBe("Timing / When?");
  });

  it.each([
    { name: "", created: false },
    { name: "    ", created: false },
    { name: "Garden", created: true },
  ])("adding $name: creates $created and closes the form", ({ name, created }) => {
    const { props } = toContext();
    click("+ New");
    const input = screen.getByPlaceholderText("Project name");
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: name } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(props.onCreateCategory).toHaveBeenCalledWith(name, "#7C9A82");
    expect(screen.queryByPlaceholderText("Project name")).toBeNull();
    expect(headingText()).toBe("Context / Optional"); // Enter did not submit the step
    const selected = screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent);
    expect(selected).toEqual([created ? name : "None"]);
  });

  it("moves the colour along the palette and wraps after the sixth", () => {
    const { props } = toContext();
    click("+ New");
    fireEvent.click(screen.getByRole("radio", { name: "Lavender" }));
    expect(screen.getByRole("radio", { checked: true }).getAttribute("aria-label")).toBe("Lavender");
    fireEvent.change(screen.getByPlaceholderText("Project name"), { target: { value: "Music" } });
    click("Add");
    click("+ New");
    expect(screen.getByRole("radio", { checked: true }).getAttribute("aria-label")).toBe("Near white");
    fireEvent.change(screen.getByPlaceholderText("Project name"), { target: { value: "Walks" } });
    click("Add");
    click("+ New");
    expect(screen.getByRole("radio", { checked: true }).getAttribute("aria-label")).toBe("Sage green");
    expect(vi.mocked(props.onCreateCategory).mock.calls).toEqual([
      ["Music", "#A38EB8"],
      ["Walks", "#F2F2F2"],
    ]);
  });

  it.each(["Escape", "Cancel"])("%s closes the form and clears the name", (how) => {
    const { props } = toContext();
    click("+ New");
    const input = screen.getByPlaceholderText("Project name");
    fireEvent.change(input, { target: { value: "Half typed" } });
    if (how === "Escape") fireEvent.keyDown(input, { key: "Escape" });
    else click("Cancel");
    expect(screen.queryByPlaceholderText("Project name")).toBeNull();
    click("+ New");
    expect((screen.getByPlaceholderText("Project name") as HTMLInputElement).value).toBe("");
    expect(props.onCreateCategory).not.toHaveBeenCalled();
  });

  it.each([
    { selected: "Writing", deleted: "Writing", after: "None" },
    { selected: "Writing", deleted: "Home", after: "Writing" },
  ])("deleting $deleted while $selected is selected leaves $after", ({ selected, deleted, after }) => {
    const { props } = toContext();
    click(selected);
    fireEvent.click(screen.getByTitle(`Delete ${deleted}`));
    expect(props.onDeleteCategory).toHaveBeenCalledWith(deleted === "Writing" ? "p1" : "p2");
    const pressed = screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent);
    expect(pressed).toEqual([after]);
  });

  it.each([
    { project: "Home", selected: true, dot: "rgb(8, 8, 12)" },
    { project: "Home", selected: false, dot: "rgb(242, 242, 242)" },
    { project: "Writing", selected: true, dot: "rgb(124, 154, 130)" },
  ])("$project selected $selected draws its dot $dot", ({ project, selected, dot: colour }) => {
    toContext();
    if (selected) click(project);
    const chip = screen.getByRole("button", { name: project });
    expect((chip.querySelector(".compose-project-dot") as HTMLElement).style.backgroundColor).toBe(colour);
  });
});

describe("timing step", () => {
  it.each([
    { preset: "15m", minutes: 15 },
    { preset: "30m", minutes: 30 },
    { preset: "1h", minutes: 60 },
    { preset: "2h", minutes: 120 },
  ])("$preset creates a task of $minutes minutes with the project and trimmed first step", ({ preset, minutes }) => {
    const { props } = setup();
    typeTitle("  Write the intro ");
    fireEvent.click(dot(2));
    click("Writing");
    fireEvent.change(screen.getByPlaceholderText("e.g. Just open the file"), { target: { value: "  open the doc " } });
    fireEvent.click(dot(3));
    fireEvent.click(bar(preset));
    expect(bar(preset).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("slider").getAttribute("aria-valuenow")).toBe(String(minutes));
    fireEvent.submit(mainButton().form!);
    expect(props.onCreateTask).toHaveBeenCalledWith("  Write the intro ", minutes, { hideTimer: false, categoryId: "p1", firstStep: "open the doc" });
  });

  it("leaves the first step out when blank and passes no project when none is selected", () => {
    const { props } = setup();
    toTiming("Tea");
    click(/^Start countdown/);
    expect(props.onCreateTask).toHaveBeenCalledWith("Tea", 15, { hideTimer: false, categoryId: null });
  });

  it("a surprise task draws from the long range with the timer hidden", () => {
    const { props } = setup();
    toTiming("Call the bank");
    click("Random");
    expect(headingText()).toBe("Timing / Surprise");
    expect(screen.queryByRole("slider")).toBeNull();
    click("25–75m");
    expect(mainButton().textContent).toContain("Start surprise");
    expect(mainButton().textContent).toContain("Surprise 25–75m · Hidden timer");
    for (const u of [0, 0.5, 0.999999]) {
      vi.spyOn(Math, "random").mockReturnValue(u);
      fireEvent.submit(mainButton().form!);
    }
    expect(vi.mocked(props.onCreateTask).mock.calls.map((c) => [c[1], c[2]?.hideTimer])).toEqual([
      [25, true],
      [50, true],
      [75, true],
    ]);
  });

  it("Random again returns to the ruler with the earlier minutes", () => {
    setup();
    toTiming();
    fireEvent.click(bar("1h"));
    click("Random");
    click("Random");
    expect(screen.getByRole("slider").getAttribute("aria-valuenow")).toBe("60");
    expect(headingText()).toBe("Timing / When?");
  });

  it("highlights Custom softly when the minutes match no preset", () => {
    setup();
    toTiming();
    fireEvent.keyDown(screen.getByRole("slider"), { key: "ArrowRight" });
    const custom = screen.getByRole("button", { name: "Custom" });
    expect(custom.dataset.highlight).toBe("soft");
    expect(screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent)).toEqual(["Custom"]);
  });

  it("Custom opens the typed entry on a shown ruler, not when coming from Random", () => {
    setup();
    toTiming();
    click("Random");
    click("Custom");
    expect(screen.getByRole("slider")).toBeTruthy();
    expect(screen.queryByLabelText("Exact minutes")).toBeNull();
    click("Custom");
    const entry = screen.getByLabelText("Exact minutes") as HTMLInputElement;
    expect(entry.value).toBe("15");
    fireEvent.change(entry, { target: { value: "42" } });
    fireEvent.keyDown(entry, { key: "Enter" });
    expect(screen.getByRole("slider").getAttribute("aria-valuenow")).toBe("42");
    expect(headingText()).toBe("Timing / When?"); // Enter stayed in the entry
  });

  it.each([
    { minutes: "5", hint: (s: number) => `Starts at ${clockTimeText(s)}` },
    { minutes: "6", hint: (s: number) => `Starts ${clockTimeText(s)} · 5m alert ${clockTimeText(s - 300_000)}` },
  ])("with $minutes minutes the hint reads its line", ({ minutes, hint }) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const now = new Date(2026, 5, 1, 14, 3).getTime();
    vi.setSystemTime(now);
    setup();
    toTiming();
    click("Custom");
    const entry = screen.getByLabelText("Exact minutes");
    fireEvent.change(entry, { target: { value: minutes } });
    fireEvent.keyDown(entry, { key: "Enter" });
    expect(document.querySelector(".compose-main-hint")!.textContent).toBe(hint(now + Number(minutes) * 60_000));
  });

  it("prefixes the hint with the project name", () => {
    setup();
    typeTitle("Edit");
    fireEvent.click(dot(2));
    click("Writing");
    fireEvent.click(dot(3));
    expect(document.querySelector(".compose-main-hint")!.textContent).toMatch(/^Writing · Starts /);
    click("Random");
    expect(document.querySelector(".compose-main-hint")!.textContent).toBe("Writing · Surprise 10–45m · Hidden timer");
  });

  it("shows the summary with project, title and first step", () => {
    setup({ initialDraft: { title: "Read", categoryId: "p2", firstStep: "Find the book" } });
    const summary = document.querySelector(".compose-summary")!;
    expect(Array.from(summary.children, (c) => c.textContent)).toEqual(["Home", "Read", "First step: Find the book"]);
  });
});

describe("parked tasks", () => {
  it.each([
    { tasks: [DRAFTING], text: "Continue later · 1 paused task" },
    { tasks: [DRAFTING, TAXES], text: "Continue later · 2 paused tasks" },
  ])("the card reads $text and opens its list", ({ tasks, text }) => {
    setup({ pausedTasks: tasks });
    const toggle = screen.getByRole("button", { name: `${text} ▾` });
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe(`${text} ▴`);
    expect(cue).toHaveBeenCalledWith("tap");
    expect(screen.getAllByRole("listitem")).toHaveLength(tasks.length);
  });

  it("has no card without paused tasks", () => {
    setup();
    expect(screen.queryByText(/Continue later/)).toBeNull();
  });

  it("rows show dot, title, saved time and note, and act on their task", () => {
    const { props } = setup({ pausedTasks: [DRAFTING, TAXES] });
    click(/Continue later/);
    const [first, second] = screen.getAllByRole("listitem");
    expect((first.querySelector(".compose-project-dot") as HTMLElement).style.backgroundColor).toBe("rgb(124, 154, 130)");
    expect((second.querySelector(".compose-project-dot") as HTMLElement).style.backgroundColor).toBe("rgb(255, 255, 255)");
    expect(first.textContent).toContain("25m");
    expect(first.textContent).toContain("second paragraph");
    expect(second.textContent).toContain("1h 30m");
    fireEvent.click(within(first).getByRole("button", { name: "Resume" }));
    fireEvent.click(within(second).getByText("Sort the taxes"));
    fireEvent.click(within(second).getByRole("button", { name: "Discard Sort the taxes" }));
    expect(vi.mocked(props.onResumeParkedTask).mock.calls).toEqual([["t1"], ["t2"]]);
    expect(props.onDeleteParkedTask).toHaveBeenCalledWith("t2");
  });

  function toParked() {
    const r = setup({ pausedTasks: [DRAFTING, TAXES] });
    typeTitle("Something new");
    click(/Continue later/);
    fireEvent.click(within(screen.getAllByRole("listitem")[0]).getByTitle("Schedule a new countdown"));
    return r;
  }

  it("Ondaro on a row opens the timing step in parked mode", () => {
    toParked();
    expect(headingText()).toBe("Resume / Later");
    expect(screen.queryByRole("group", { name: /Step/ })).toBeNull();
    const summary = document.querySelector(".compose-summary")!;
    expect(Array.from(summary.children, (c) => c.textContent)).toEqual(["Paused task · 25m saved", "Draft the intro", "Left off: second paragraph"]);
    expect(document.querySelector(".compose-main-hint")!.textContent).toMatch(/^Starts /);
    expect(mainButton().textContent).toContain("Schedule paused task");
    expect(document.querySelector(".compose-watermark")!.textContent).toBe("3");
    click("Random");
    expect(headingText()).toBe("Resume / Later");
    expect(mainButton().textContent).toContain("Start surprise ondaro");
  });

  it("Back leaves parked mode for step 1 with the typed title", () => {
    toParked();
    click("Back");
    expect(headingText()).toBe("Prepare / One thing");
    expect(titleField().value).toBe("Something new");
    expect(body().className).toContain("animate-step-back");
  });

  it.each([
    { choice: "30m", minutes: 30, hideTimer: false },
    { choice: "Random", minutes: 10, hideTimer: true },
  ])("scheduling with $choice passes only the id and $minutes minutes", ({ choice, minutes, hideTimer }) => {
    const { props } = toParked();
    vi.spyOn(Math, "random").mockReturnValue(0);
    fireEvent.click(bar(choice));
    fireEvent.submit(mainButton().form!);
    expect(props.onScheduleParkedTask).toHaveBeenCalledWith("t1", minutes, { hideTimer });
    expect(props.onCreateTask).not.toHaveBeenCalled();
  });
});

describe("hand-overs", () => {
  const DRAFT: ComposeDraft = { title: "Replay this", categoryId: "p1", firstStep: "Open it" };

  it.each([
    { name: "a draft", draft: DRAFT, parkedId: null, heading: "Timing / When?", summary: "Replay this" },
    { name: "a parked id", draft: null, parkedId: "t1", heading: "Resume / Later", summary: "Draft the intro" },
    { name: "both, the draft winning", draft: DRAFT, parkedId: "t1", heading: "Timing / When?", summary: "Replay this" },
  ])("$name at first show opens step 3 and is cleared", ({ draft, parkedId, heading, summary }) => {
    const { props } = setup({ pausedTasks: [DRAFTING], initialDraft: draft, initialScheduleParkedId: parkedId });
    expect(headingText()).toBe(heading);
    expect(document.querySelector(".compose-summary-title")!.textContent).toBe(summary);
    expect(props.onClearDraft).toHaveBeenCalledTimes(draft ? 1 : 0);
    expect(props.onClearScheduleParkedId).toHaveBeenCalledTimes(parkedId ? 1 : 0);
    expect(cue).not.toHaveBeenCalled();
  });

  it("a draft shows its fields on steps 2 and 1 after Back", () => {
    setup({ initialDraft: DRAFT });
    click("Back");
    expect(screen.getByRole("button", { name: "Writing" }).getAttribute("aria-pressed")).toBe("true");
    expect((screen.getByPlaceholderText("e.g. Just open the file") as HTMLInputElement).value).toBe("Open it");
    click("Back");
    expect(titleField().value).toBe("Replay this");
  });

  it("a draft of a title alone clears project and first step", () => {
    setup({ initialDraft: { title: "Just a thought" } });
    expect(Array.from(document.querySelector(".compose-summary")!.children, (c) => c.textContent)).toEqual(["Just a thought"]);
  });

  it.each([
    { name: "a draft on step 1", draft: DRAFT, parkedId: null },
    { name: "a parked id on step 1", draft: null, parkedId: "t1" },
  ])("$name arriving while shown brings the watermark in again", ({ draft, parkedId }) => {
    const r = setup({ pausedTasks: [DRAFTING] });
    const mark = () => document.querySelector(".compose-watermark")!;
    const before = mark();
    act(() => r.rerenderWith({ initialDraft: draft, initialScheduleParkedId: parkedId }));
    expect(mark().textContent).toBe("3");
    expect(mark()).not.toBe(before);
  });

  it("a parked id arriving on the timing step works the hint out again for the time it arrives", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const start = new Date(2026, 5, 1, 14, 3).getTime();
    vi.setSystemTime(start);
    const r = setup({ pausedTasks: [DRAFTING] });
    toTiming();
    const later = start + 7 * 60_000;
    vi.setSystemTime(later);
    act(() => r.rerenderWith({ initialScheduleParkedId: "t1" }));
    expect(headingText()).toBe("Resume / Later");
    const at = later + 15 * 60_000;
    expect(document.querySelector(".compose-main-hint")!.textContent).toBe(
      `Starts ${clockTimeText(at)} · 5m alert ${clockTimeText(at - 300_000)}`,
    );
  });

  it("a hand-over arriving while shown takes over the screen", () => {
    const r = setup({ pausedTasks: [DRAFTING] });
    typeTitle("Typed first");
    act(() => r.rerenderWith({ initialScheduleParkedId: "t1" }));
    expect(headingText()).toBe("Resume / Later");
    expect(r.props.onClearScheduleParkedId).toHaveBeenCalledTimes(1);
    act(() => r.rerenderWith({ initialScheduleParkedId: null, initialDraft: { title: "From the summary" } }));
    expect(headingText()).toBe("Timing / When?");
    expect(document.querySelector(".compose-summary-title")!.textContent).toBe("From the summary");
  });
});

it("leaving the screen discards what was typed", () => {
  const r = setup();
  typeTitle("Half a thought");
  fireEvent.click(dot(2));
  r.unmount();
  setup();
  expect(headingText()).toBe("Prepare / One thing");
  expect(titleField().value).toBe("");
});

describe("keyboard", () => {
  trackInputsDuringTests();
  beforeEach(usingKeys);
  const slider = () => screen.getByRole("slider", { name: "Start delay in minutes" });

  it("goes from the title to a countdown with Enter alone, each step starting on its own control", () => {
    const { props } = setup();
    expect(document.activeElement).toBe(titleField());
    typeTitle("Write the intro");
    fireEvent.keyDown(titleField(), { key: "Enter" });
    expect(headingText()).toBe("Context / Optional");
    expect(document.activeElement).toBe(screen.getByPlaceholderText("e.g. Just open the file"));
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(headingText()).toBe("Timing / When?");
    expect(document.activeElement).toBe(slider());
    fireEvent.keyDown(slider(), { key: "ArrowRight", shiftKey: true });
    fireEvent.keyDown(slider(), { key: "Enter" });
    expect(props.onCreateTask).toHaveBeenCalledExactlyOnceWith("Write the intro", 20, { hideTimer: false, categoryId: null });
  });

  it.each([
    { how: "Back from timing", act: () => click("Back"), heading: "Context / Optional", focused: () => screen.getByPlaceholderText("e.g. Just open the file") },
    { how: "dot 1", act: () => fireEvent.click(dot(1)), heading: "Prepare / One thing", focused: () => titleField() },
    { how: "Random", act: () => click("Random"), heading: "Timing / Surprise", focused: () => bar("Random") },
  ])("after $how focus is on the step's control", ({ act: step, heading, focused }) => {
    setup();
    toTiming();
    bar("Random").focus();
    usingKeys();
    step();
    expect(headingText()).toBe(heading);
    expect(document.activeElement).toBe(focused());
  });

  it("after clicks only the title takes focus by itself, as on a screen's first show", () => {
    setup();
    typeTitle("Write the intro");
    usingPointer();
    fireEvent.click(mainButton());
    expect(headingText()).toBe("Context / Optional");
    expect(document.activeElement).toBe(document.body);
    fireEvent.click(mainButton());
    expect(headingText()).toBe("Timing / When?");
    expect(document.activeElement).toBe(document.body);
    click("Back");
    click("Back");
    expect(document.activeElement).toBe(titleField());
  });

  it("starts the timing step in surprise mode on the chosen range, where Enter starts the surprise", () => {
    const { props } = setup();
    toTiming();
    click("Random");
    usingKeys();
    click("Back");
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    const chosen = within(screen.getByRole("group", { name: "Surprise range" })).getByRole("button", { pressed: true });
    expect(document.activeElement).toBe(chosen);
    // A button keeps its own Enter: it chooses the range and schedules nothing.
    fireEvent.keyDown(chosen, { key: "Enter" });
    expect(props.onCreateTask).not.toHaveBeenCalled();
  });

  it.each([
    { key: "Enter", minutes: 45 },
    { key: "Escape", minutes: 15 },
  ])("$key in the typed entry hands focus back to the ruler", ({ key, minutes }) => {
    setup();
    toTiming();
    click("Custom");
    const entry = screen.getByLabelText("Exact minutes");
    expect(document.activeElement).toBe(entry);
    fireEvent.change(entry, { target: { value: "45" } });
    fireEvent.keyDown(entry, { key });
    expect(screen.queryByLabelText("Exact minutes")).toBeNull();
    expect(document.activeElement).toBe(slider());
    expect(slider().getAttribute("aria-valuetext")).toBe(`${minutes} minutes`);
  });

  it("after adding a project with Enter, focus is on its chosen chip", () => {
    setup();
    typeTitle("Pasted");
    fireEvent.click(dot(2));
    click("+ New");
    const name = screen.getByPlaceholderText("Project name");
    expect(document.activeElement).toBe(name);
    fireEvent.change(name, { target: { value: "Garden" } });
    fireEvent.keyDown(name, { key: "Enter" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Garden", pressed: true }));
  });

  it("after deleting the chosen project, focus is on None", () => {
    const { rerenderWith } = setup();
    typeTitle("Pasted");
    fireEvent.click(dot(2));
    click("Writing");
    const cross = screen.getByRole("button", { name: "Delete Writing" });
    cross.focus();
    fireEvent.click(cross);
    // The store drops the project; here the test does.
    rerenderWith({ categories: [HOME] });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "None", pressed: true }));
  });
});

describe("input kept when the page is let go while hidden", () => {
  it("a page loaded again opens on the step, title and minutes the page before held", () => {
    const first = setup();
    toTiming("Water the plants");
    fireEvent.click(bar("1h"));
    const held = keptInput.gather();
    first.unmount();

    keptInput.seed(held);
    setup();
    expect(screen.getByRole("slider").getAttribute("aria-valuenow")).toBe("60");
    fireEvent.click(dot(1));
    expect(titleField().value).toBe("Water the plants");
    expect(keptInput.gather().compose).toMatchObject({ title: "Water the plants", minutes: 60 });
  });

  it("a kept state that does not fit starts fresh", () => {
    keptInput.seed({ compose: { title: 42, step: "three" } });
    setup();
    expect(headingText()).toBe("Prepare / One thing");
    expect(titleField().value).toBe("");
  });
});
