// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Project, Task } from "../../../engine/document";
import { fixtures } from "../../../engine/store.testkit";
import { SummaryScreen } from "./SummaryScreen";

afterEach(cleanup);

const project: Project = { id: "p1", name: "Deep work", color: "#7C5CFF", createdAt: 0 };

function renderSummary(over: Partial<Task> = {}, category: Project | null = null) {
  const props = {
    task: fixtures.completed({ title: "Write the intro", activeWorkMs: 0, ...over }),
    category,
    onStartThoughtAsTask: vi.fn(),
    onDone: vi.fn(),
  };
  return { ...render(<SummaryScreen {...props} />), props };
}

const thoughtsCard = () => document.querySelector(".summary-thoughts");

describe("SummaryScreen", () => {
  it.each([
    { name: "completed at once", ms: 0, total: "0s" },
    { name: "within its first minute", ms: 59_999, total: "59s" },
    { name: "after 25 minutes", ms: 25 * 60_000 + 30_000, total: "25m" },
    { name: "after an hour and a half", ms: 90 * 60_000, total: "1h 30m" },
  ])("$name shows $total of focus time", ({ ms, total }) => {
    const { container } = renderSummary({ activeWorkMs: ms });
    expect(container.querySelector(".summary-total")!.textContent).toBe(total);
    expect(screen.getByText("Total focus time · Nice work showing up.")).toBeTruthy();
  });

  it("without thoughts has no thoughts card; the counts follow the total", () => {
    const { container } = renderSummary({ postponeCount: 2, keepGoingCount: 5 });
    expect(thoughtsCard()).toBeNull();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("RecoverDone");
    const counts = container.querySelector(".summary-counts")!;
    expect(Array.from(counts.children, (c) => c.textContent)).toEqual(["2Postpones", "5Keep going"]);
  });

  it("seven thoughts sit in one scrolling list, each with its own Next", () => {
    const thoughts = ["one", "two", "three", "four", "five", "six", "seven"];
    const { props } = renderSummary({ brainDump: thoughts });
    const card = thoughtsCard() as HTMLElement;
    expect(within(card).getByText("Parked thoughts (7)")).toBeTruthy();
    const list = within(card).getByRole("list");
    expect(list.classList.contains("overflow-y-auto")).toBe(true);
    const rows = within(list).getAllByRole("listitem");
    expect(rows.map((row) => row.firstChild!.textContent)).toEqual(thoughts);
    fireEvent.click(within(rows[6]).getByRole("button", { name: "Next: seven" }));
    expect(props.onStartThoughtAsTask).toHaveBeenCalledWith("seven");
    expect(props.onDone).not.toHaveBeenCalled();
  });

  it("equal thoughts are separate rows, each starting its own text", () => {
    const { props } = renderSummary({ brainDump: ["call mum", "call mum"] });
    const nexts = screen.getAllByRole("button", { name: "Next: call mum" });
    expect(nexts).toHaveLength(2);
    fireEvent.click(nexts[1]);
    expect(props.onStartThoughtAsTask).toHaveBeenCalledTimes(1);
    expect(props.onStartThoughtAsTask).toHaveBeenCalledWith("call mum");
  });

  it.each([
    { name: "with a project", category: project, line: "Deep work·Write the intro" },
    { name: "without a project, no separator", category: null, line: "Write the intro" },
  ])("task line $name", ({ category, line }) => {
    const { container } = renderSummary({}, category);
    expect(container.querySelector(".task-line")!.textContent).toBe(line);
  });

  it("Plan next task calls onDone", () => {
    const { props } = renderSummary();
    fireEvent.click(screen.getByRole("button", { name: /Plan next task/ }));
    expect(props.onDone).toHaveBeenCalledTimes(1);
  });
});
