// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Project, Task } from "../../../engine/document";
import { fixtures } from "../../../engine/store.testkit";
import { CountdownScreen } from "./CountdownScreen";
import { PromptScreen } from "./PromptScreen";

afterEach(cleanup);

const MIN = 60_000;
const START = Date.UTC(2025, 0, 6, 14, 0, 0);
const project: Project = { id: "p1", name: "Deep work", color: "#7C5CFF", createdAt: 0 };

function countdownTask(over: Partial<Task> = {}): Task {
  return fixtures.countdown({ title: "Write the intro", countdownStartedAt: START, scheduledStartAt: START + 30 * MIN, ...over });
}

function renderCountdown(over: { task?: Task; now?: number; timerHidden?: boolean; category?: Project | null } = {}) {
  const props = {
    task: over.task ?? countdownTask(),
    category: over.category ?? null,
    now: over.now ?? START,
    timerHidden: over.timerHidden ?? false,
    onToggleTimerHidden: vi.fn(),
    onStartEarlyNow: vi.fn(),
    onCancel: vi.fn(),
  };
  const view = render(<CountdownScreen {...props} />);
  return { ...view, props, rerenderWith: (now: number) => view.rerender(<CountdownScreen {...props} now={now} />) };
}

function headingText() {
  return screen.getByRole("heading", { level: 1 }).textContent;
}

function fillScale(container: HTMLElement) {
  return (container.querySelector(".progress-rail-fill") as HTMLElement).style.transform;
}

describe("CountdownScreen", () => {
  it("switches heading and subtitle as the digits go from 05:01 to 05:00", () => {
    const task = countdownTask();
    const { rerenderWith } = renderCountdown({ task, now: task.scheduledStartAt - 5 * MIN - 1000 });
    expect(screen.getByRole("timer").getAttribute("aria-label")).toBe("05:01");
    expect(headingText()).toBe("PrepareEarlier");
    expect(screen.getByText("Jump straight into focus · 5-min alert scheduled")).toBeTruthy();

    rerenderWith(task.scheduledStartAt - 5 * MIN);
    expect(screen.getByRole("timer").getAttribute("aria-label")).toBe("05:00");
    expect(headingText()).toBe("AlmostTime");
    expect(screen.getByText("Jump straight into focus · 5-min alert sent")).toBeTruthy();
  });

  it("with the timer hidden reads Prepare over Quietly, veils the digits and removes the rail", () => {
    const { container, props } = renderCountdown({ now: START + 10 * MIN, timerHidden: true });
    expect(headingText()).toBe("PrepareQuietly");
    expect(screen.queryByRole("timer")).toBeNull(); // the clock is hidden from assistive technology
    expect(screen.getByText("Out of sight")).toBeTruthy();
    const rail = container.querySelector(".progress-rail") as HTMLElement;
    expect(rail.dataset.shown).toBe("false");
    expect(rail.getAttribute("aria-hidden")).toBe("true");
    expect((container.firstChild as HTMLElement).dataset.railShown).toBe("false");

    fireEvent.click(screen.getByTitle("Click to reveal timer"));
    expect(props.onToggleTimerHidden).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "half way through 20 minutes", task: countdownTask({ scheduledStartAt: START + 20 * MIN }), now: START + 10 * MIN, scale: "scaleY(0.5)" },
    { name: "at its start", task: countdownTask(), now: START, scale: "scaleY(0)" },
    { name: "a quarter in", task: countdownTask({ scheduledStartAt: START + 20 * MIN }), now: START + 5 * MIN, scale: "scaleY(0.25)" },
  ])("the rail fill $name is $scale", ({ task, now, scale }) => {
    const { container } = renderCountdown({ task, now });
    expect(fillScale(container)).toBe(scale);
    expect((container.querySelector(".progress-rail") as HTMLElement).hasAttribute("aria-hidden")).toBe(false);
  });

  it("after a postponement labels the rail from the postponement and names the count", () => {
    const postponedAt = START + 47 * MIN;
    const task = countdownTask({ countdownStartedAt: postponedAt, scheduledStartAt: postponedAt + 20 * MIN, postponeCount: 1 });
    const { container } = renderCountdown({ task, now: postponedAt + 10 * MIN });
    const time = (t: number) => new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" }).format(new Date(t));
    expect(container.querySelector(".progress-rail-start")!.textContent).toBe(time(postponedAt));
    expect(container.querySelector(".progress-rail-end")!.textContent).toBe(time(postponedAt + 20 * MIN));
    expect(fillScale(container)).toBe("scaleY(0.5)");
    expect(screen.getByText("Jump straight into focus · Postponed 1×")).toBeTruthy();
  });

  it.each([
    { left: 1, clock: "00:01" },
    { left: 65 * MIN, clock: "01:05:00" },
  ])("shows $left ms left as $clock", ({ left, clock }) => {
    const task = countdownTask({ scheduledStartAt: START + 120 * MIN });
    renderCountdown({ task, now: task.scheduledStartAt - left });
    expect(screen.getByRole("timer", { name: clock })).toBeTruthy();
  });

  it.each([
    { name: "with a project", category: project, line: "Deep work·Write the intro" },
    { name: "without a project", category: null, line: "Write the intro" },
  ])("task line $name", ({ category, line }) => {
    const { container } = renderCountdown({ category });
    expect(container.querySelector(".task-line")!.textContent).toBe(line);
  });

  it("Start now and Cancel task call their handlers once", () => {
    const { props } = renderCountdown();
    fireEvent.click(screen.getByRole("button", { name: /Start now/ }));
    fireEvent.click(screen.getByRole("button", { name: /Cancel task/ }));
    expect(props.onStartEarlyNow).toHaveBeenCalledTimes(1);
    expect(props.onCancel).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button", { name: /Cancel task/ }).textContent).toContain("Return to ondaro");
  });
});

function renderPrompt(task: Task, category: Project | null = null) {
  const props = { task, category, onStartNow: vi.fn(), onTryFiveMin: vi.fn(), onPostpone: vi.fn(), onCancel: vi.fn() };
  return { ...render(<PromptScreen {...props} />), props };
}

describe("PromptScreen", () => {
  it.each([
    { name: "left-off note and first step", over: { resumeNote: "Section 2", firstStep: "Open doc" }, line: "Left off: Section 2", kind: "leftOff" },
    { name: "first step only", over: { firstStep: "Open doc" }, line: "First step: Open doc", kind: "firstStep" },
    { name: "neither", over: {}, line: null, kind: null },
  ])("under the title with $name: $line", ({ over, line, kind }) => {
    const { container } = renderPrompt(fixtures.prompt({ title: "Write the intro", ...over }));
    expect(screen.getByRole("heading", { level: 1, name: "Write the intro" })).toBeTruthy();
    const note = container.querySelector(".prompt-note") as HTMLElement | null;
    expect(note?.textContent ?? null).toBe(line);
    expect(note?.dataset.kind ?? null).toBe(kind);
    expect(container.textContent).not.toContain(kind === "leftOff" ? "First step" : "Left off");
  });

  it.each([
    { name: "saved work and no project", ms: 25 * MIN, category: null, text: "25m already logged" },
    { name: "saved work and a project", ms: 25 * MIN, category: project, text: "Deep work· 25m already logged" },
    { name: "a project only", ms: 0, category: project, text: "Deep work" },
  ])("context line with $name", ({ ms, category, text }) => {
    const { container } = renderPrompt(fixtures.prompt({ activeWorkMs: ms }), category);
    expect(container.querySelector(".prompt-context")!.textContent).toBe(text);
  });

  it("shows no context line without a project or saved work", () => {
    const { container } = renderPrompt(fixtures.prompt());
    expect(container.querySelector(".prompt-context")).toBeNull();
  });

  it.each([
    { count: 0, sub: "Press P" },
    { count: 1, sub: "Postponed 1×" },
  ])("the postpone card after $count postponements reads $sub", ({ count, sub }) => {
    renderPrompt(fixtures.prompt({ postponeCount: count }));
    expect(screen.getByRole("button", { name: /Postpone \+20m/ }).textContent).toBe(`Postpone +20m${sub}`);
  });

  it("each card calls its own handler", () => {
    const { props } = renderPrompt(fixtures.prompt());
    const cases = [
      [/Start working/, props.onStartNow],
      [/Try 5 min/, props.onTryFiveMin],
      [/Postpone/, props.onPostpone],
      [/Cancel task/, props.onCancel],
    ] as const;
    for (const [name, handler] of cases) {
      fireEvent.click(screen.getByRole("button", { name }));
      expect(handler).toHaveBeenCalledTimes(1);
    }
    expect(screen.getByRole("button", { name: /Start working/ }).textContent).toContain("Begin focus timer now · Enter");
    expect(screen.getByRole("button", { name: /Try 5 min/ }).textContent).toContain("Low-pressure start");
  });
});
