// @vitest-environment jsdom
process.env.TZ = "Europe/Berlin";

import { act, cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, Task } from "../../../engine/document";
import { makeTask } from "../../../engine/store.testkit";
import { StatsScreen } from "./StatsScreen";

const MIN = 60_000;
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const NOW = local(2025, 6, 18, 15);
const WORK: Project = { id: "p-work", name: "Work", color: "#7AA2F7", createdAt: 0 };
const HOME: Project = { id: "p-home", name: "Home", color: "#F7768E", createdAt: 0 };

const done = (id: string, completedAt: number, over: Partial<Task> = {}) =>
  makeTask({ id, status: "completed", acceptedAt: completedAt - 30 * MIN, activeWorkMs: 20 * MIN, completedAt, ...over });

/** Each figure's value keyed by its label, as the cards show them. */
function figures(): Record<string, string> {
  return Object.fromEntries(
    Array.from(document.querySelectorAll(".stats-figure"), (f) => [f.querySelector(".stats-figure-label")!.textContent, f.firstElementChild!.textContent]),
  );
}

function projectRows() {
  return Array.from(document.querySelectorAll<HTMLElement>(".stats-project"), (row) => ({
    name: row.querySelector(".stats-project-title")!.textContent,
    dot: (row.querySelector(".stats-dot") as HTMLElement).style.backgroundColor,
    figures: row.querySelector(".stats-project-figures")!.textContent,
    bar: (row.querySelector(".stats-bar") as HTMLElement).style.width,
  }));
}

beforeEach(() => vi.useFakeTimers({ now: NOW }));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("stats screen", () => {
  it("shows the three cards with today, seven days, all time, habits and projects", () => {
    const tasks = [
      done("a", local(2025, 6, 18, 0, 5), { categoryId: WORK.id, activeWorkMs: 45 * MIN, keepGoingCount: 2, acceptedAt: local(2025, 6, 17, 23, 50) }),
      done("b", local(2025, 6, 12, 23, 55), { categoryId: "p-gone", activeWorkMs: 30 * MIN, keepGoingCount: 1, acceptedAt: local(2025, 6, 12, 19) }),
      done("c", local(2025, 6, 11, 12), { categoryId: null, activeWorkMs: 75 * MIN, postponeCount: 1, acceptedAt: local(2025, 6, 11, 18) }),
      makeTask({ id: "d", status: "paused", acceptedAt: local(2025, 6, 18, 9), activeWorkMs: 600 * MIN, keepGoingCount: 9 }),
      makeTask({ id: "e", status: "countdown" }),
    ];
    render(<StatsScreen tasks={tasks} categories={[WORK, HOME]} />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("StatsOverview");
    expect(figures()).toEqual({
      Today: "45m",
      "7 days": "1h 15m",
      "All time": "2h 30m",
      "1st-try start": "75%",
      "Keep going": "3",
      "Best window": "Evening",
    });
    const projects = screen.getByRole("region", { name: "By project" });
    expect(within(projects).getAllByRole("listitem")).toHaveLength(2);
    expect(projectRows()).toEqual([
      { name: "No project", dot: "rgb(255, 255, 255)", figures: "1h 45m · 2", bar: "100%" },
      { name: "Work", dot: "rgb(122, 162, 247)", figures: "45m · 1", bar: "43%" },
    ]);
  });

  it("reads a dash for the rate when no task was started, and bars at 5 % with no focus time", () => {
    const tasks = [done("a", NOW - MIN, { acceptedAt: null, activeWorkMs: 0, categoryId: HOME.id }), done("b", NOW - MIN, { acceptedAt: null, activeWorkMs: 0 })];
    render(<StatsScreen tasks={tasks} categories={[HOME]} />);
    expect(figures()).toMatchObject({ Today: "0s", "1st-try start": "—", "Best window": "—", "Keep going": "0" });
    expect(projectRows().map((r) => r.bar)).toEqual(["5%", "5%"]);
  });

  it("shows only its empty text while nothing is completed", () => {
    render(<StatsScreen tasks={[makeTask({ status: "active", acceptedAt: NOW - MIN, lastResumedAt: NOW - MIN })]} categories={[WORK]} />);
    expect(screen.getByText("Complete a task to see your stats")).toBeTruthy();
    expect(document.querySelectorAll(".smoke-card")).toHaveLength(0);
  });

  it("moves today's figure on after midnight while it stays open", () => {
    vi.setSystemTime(local(2025, 6, 18, 23, 59));
    render(<StatsScreen tasks={[done("a", local(2025, 6, 18, 10))]} categories={[]} />);
    expect(figures().Today).toBe("20m");
    act(() => vi.advanceTimersByTime(2 * MIN));
    expect(figures()).toMatchObject({ Today: "0s", "7 days": "20m" });
  });

  it("recomputes when the task list changes", () => {
    const first = [done("a", NOW - MIN)];
    const view = render(<StatsScreen tasks={first} categories={[]} />);
    view.rerender(<StatsScreen tasks={[...first, done("b", NOW - MIN, { activeWorkMs: 5 * MIN })]} categories={[]} />);
    expect(figures()["All time"]).toBe("25m");
  });
});
