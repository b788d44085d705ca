// Figures are read in Berlin time, a zone that changes its clocks, so the
// daylight-saving cases are real.
process.env.TZ = "Europe/Berlin";

import { describe, expect, it } from "vitest";
import type { Project, Task } from "../../../engine/document";
import { makeTask } from "../../../engine/store.testkit";
import { barPercent, computeStatsFigures, roundedPercent, windowOfHour, NO_PROJECT_KEY } from "./statsFigures";

const MIN = 60_000;
const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const NOW = local(2025, 6, 18, 15);

let seq = 0;
function completed(completedAt: number | null, over: Partial<Task> = {}): Task {
  seq++;
  return makeTask({ id: `c${seq}`, status: "completed", acceptedAt: null, activeWorkMs: 10 * MIN, completedAt, ...over });
}
function started(acceptedAt: number, over: Partial<Task> = {}): Task {
  seq++;
  return makeTask({ id: `s${seq}`, status: "paused", acceptedAt, activeWorkMs: 7 * MIN, ...over });
}
const project = (id: string, name: string, color = "#3ECF8E"): Project => ({ id, name, color, createdAt: 0 });

describe("focus time by day", () => {
  it.each([
    { name: "00:05 today", at: local(2025, 6, 18, 0, 5), now: NOW, today: true, week: true },
    { name: "23:59 yesterday", at: local(2025, 6, 17, 23, 59), now: NOW, today: false, week: true },
    { name: "23:55 six days ago", at: local(2025, 6, 12, 23, 55), now: NOW, today: false, week: true },
    { name: "00:00 six days ago", at: local(2025, 6, 12), now: NOW, today: false, week: true },
    { name: "23:59 seven days ago", at: local(2025, 6, 11, 23, 59), now: NOW, today: false, week: false },
    { name: "noon seven days ago", at: local(2025, 6, 11, 12), now: NOW, today: false, week: false },
    // The week before a Monday after the spring change began on Tuesday at 00:00 winter time.
    { name: "spring week: 23:30 the Monday before", at: local(2025, 3, 24, 23, 30), now: local(2025, 3, 31, 10), today: false, week: false },
    { name: "spring week: 00:05 its first day", at: local(2025, 3, 25, 0, 5), now: local(2025, 3, 31, 10), today: false, week: true },
    // After the autumn change the week began at 00:00 summer time.
    { name: "autumn week: 00:30 its first day", at: local(2025, 10, 21, 0, 30), now: local(2025, 10, 27, 10), today: false, week: true },
    { name: "autumn week: 23:30 the day before", at: local(2025, 10, 20, 23, 30), now: local(2025, 10, 27, 10), today: false, week: false },
    { name: "the 25-hour day: 00:10 counts as today at 23:30", at: local(2025, 10, 26, 0, 10), now: local(2025, 10, 26, 23, 30), today: true, week: true },
    { name: "the 23-hour day: 00:10 counts as today at 23:30", at: local(2025, 3, 30, 0, 10), now: local(2025, 3, 30, 23, 30), today: true, week: true },
  ])("a task finished at $name: today $today, 7 days $week", ({ at, now, today, week }) => {
    const f = computeStatsFigures([completed(at, { activeWorkMs: 25 * MIN })], [], now);
    expect(f.todayMs).toBe(today ? 25 * MIN : 0);
    expect(f.sevenDaysMs).toBe(week ? 25 * MIN : 0);
    expect(f.allTimeMs).toBe(25 * MIN);
    expect(f.completedCount).toBe(1);
  });

  it("takes the creation time of a completed task that lacks its completion time", () => {
    const f = computeStatsFigures([completed(null, { createdAt: local(2025, 6, 18, 9) }), completed(null, { createdAt: local(2025, 6, 1) })], [], NOW);
    expect(f).toMatchObject({ todayMs: 10 * MIN, sevenDaysMs: 10 * MIN, allTimeMs: 20 * MIN });
  });
});

describe("started tasks that are not completed", () => {
  it("count in the start rate and the best window only", () => {
    const tasks = [
      completed(NOW - MIN, { acceptedAt: local(2025, 6, 18, 9), keepGoingCount: 2 }),
      makeTask({ id: "a", status: "active", acceptedAt: local(2025, 6, 18, 18), lastResumedAt: NOW - MIN, activeWorkMs: 5 * MIN, keepGoingCount: 4 }),
      started(local(2025, 6, 17, 19), { keepGoingCount: 1, postponeCount: 1 }),
      started(local(2025, 6, 16, 20), { categoryId: "p1" }),
      makeTask({ id: "x", status: "cancelled", acceptedAt: local(2025, 6, 15, 21), activeWorkMs: 3 * MIN }),
      // Waiting for its first prompt: not started, not counted anywhere.
      makeTask({ id: "w", status: "countdown", postponeCount: 3 }),
    ];
    const f = computeStatsFigures(tasks, [project("p1", "Home")], NOW);
    expect(f.completedCount).toBe(1);
    expect(f.allTimeMs).toBe(10 * MIN);
    expect(f.todayMs).toBe(10 * MIN);
    expect(f.keepGoingTotal).toBe(2);
    expect(f.firstTryRate).toBe(80); // 4 of 5 started tasks never postponed
    expect(f.bestWindow).toBe("Evening");
    expect(f.breakdown).toEqual([{ key: NO_PROJECT_KEY, name: "No project", color: "#FFFFFF", timeMs: 10 * MIN, count: 1 }]);
  });
});

describe("first-try start rate", () => {
  const withPostpones = (counts: number[]) => counts.map((n, i) => started(local(2025, 6, 10, 9) + i * MIN, { postponeCount: n }));
  it.each([
    { name: "2 of 3", tasks: withPostpones([0, 0, 1]), rate: 67 },
    { name: "1 of 8", tasks: withPostpones([0, 1, 1, 1, 1, 1, 1, 1]), rate: 13 },
    { name: "1 of 2", tasks: withPostpones([0, 2]), rate: 50 },
    { name: "all of them", tasks: withPostpones([0, 0]), rate: 100 },
    { name: "none of them", tasks: withPostpones([1, 4]), rate: 0 },
    { name: "no started task", tasks: [makeTask({ postponeCount: 0 })], rate: null },
  ])("$name gives $rate", ({ tasks, rate }) => {
    expect(computeStatsFigures(tasks, [], NOW).firstTryRate).toBe(rate);
  });

  it.each([
    [2, 3, 67],
    [1, 8, 13],
    [1, 3, 33],
    [1, 200, 1],
    [1, 400, 0],
    [3, 8, 38],
    [7, 200, 4],
    [29, 200, 15],
  ])("%d of %d rounds to %d with halves up", (part, whole, percent) => {
    expect(roundedPercent(part, whole)).toBe(percent);
  });
});

describe("best window", () => {
  it.each([
    ["04:59", 4, "Late night"],
    ["05:00", 5, "Morning"],
    ["11:59", 11, "Morning"],
    ["12:00", 12, "Afternoon"],
    ["16:59", 16, "Afternoon"],
    ["17:00", 17, "Evening"],
    ["21:59", 21, "Evening"],
    ["22:00", 22, "Late night"],
    ["00:00", 0, "Late night"],
  ] as const)("a start at %s is %s", (text, hour, window) => {
    const [h, m] = text.split(":").map(Number);
    expect(windowOfHour(hour)).toBe(window);
    expect(computeStatsFigures([started(local(2025, 6, 10, h, m))], [], NOW).bestWindow).toBe(window);
  });

  it.each([
    { name: "two evenings then two mornings", hours: [18, 19, 8, 9], best: "Evening" },
    { name: "two mornings then two evenings", hours: [8, 9, 18, 19], best: "Morning" },
    { name: "a late night, then two afternoons", hours: [23, 13, 14], best: "Afternoon" },
  ])("$name gives $best", ({ hours, best }) => {
    const tasks = hours.map((h, i) => started(local(2025, 6, 10 + i, h)));
    expect(computeStatsFigures(tasks, [], NOW).bestWindow).toBe(best);
  });

  it("skips starts at 0 and without a time, and reads a dash with none left", () => {
    const tasks = [started(0), makeTask({ id: "u", status: "paused", acceptedAt: undefined as unknown as null })];
    const f = computeStatsFigures(tasks, [], NOW);
    expect(f.bestWindow).toBe("—");
    expect(f.firstTryRate).toBe(100); // the start at 0 still counts as started
  });

  it("uses the local hour across a clock change", () => {
    // 02:30 does not exist on the spring change day; 03:30 summer time is still late night.
    expect(computeStatsFigures([started(local(2025, 3, 30, 3, 30))], [], NOW).bestWindow).toBe("Late night");
    expect(computeStatsFigures([started(Date.UTC(2025, 9, 26, 4, 0))], [], NOW).bestWindow).toBe("Morning"); // 05:00 winter time
  });
});

describe("project breakdown", () => {
  const work = project("p-work", "Work", "#7AA2F7");
  const home = project("p-home", "Home", "#F7768E");
  const spare = project("p-spare", "Spare", "#9ECE6A");

  it("sums deleted projects and tasks without one into one No project row, sorted by time", () => {
    const tasks = [
      completed(NOW, { categoryId: "p-home", activeWorkMs: 5 * MIN }),
      completed(NOW, { categoryId: null, activeWorkMs: 4 * MIN }),
      completed(NOW, { categoryId: "p-gone", activeWorkMs: 6 * MIN }),
      completed(NOW, { categoryId: "p-work", activeWorkMs: 30 * MIN }),
      started(NOW - MIN, { categoryId: "p-spare", activeWorkMs: 90 * MIN }),
    ];
    const f = computeStatsFigures(tasks, [work, home, spare], NOW);
    expect(f.breakdown).toEqual([
      { key: "p-work", name: "Work", color: "#7AA2F7", timeMs: 30 * MIN, count: 1 },
      { key: NO_PROJECT_KEY, name: "No project", color: "#FFFFFF", timeMs: 10 * MIN, count: 2 },
      { key: "p-home", name: "Home", color: "#F7768E", timeMs: 5 * MIN, count: 1 },
    ]);
    expect(f.largestProjectMs).toBe(30 * MIN);
    expect(f.breakdown.map((e) => barPercent(e.timeMs, f.largestProjectMs))).toEqual([100, 33, 17]);
  });

  it("keeps the order of creation for equal times", () => {
    const tasks = [completed(NOW, { categoryId: "p-home" }), completed(NOW, { categoryId: "p-work" }), completed(NOW, { categoryId: null })];
    expect(computeStatsFigures(tasks, [work, home], NOW).breakdown.map((e) => e.key)).toEqual(["p-home", "p-work", NO_PROJECT_KEY]);
  });

  it("draws every bar at 5 % when all focus time is 0", () => {
    const tasks = [completed(NOW, { categoryId: "p-home", activeWorkMs: 0 }), completed(NOW, { activeWorkMs: 0 })];
    const f = computeStatsFigures(tasks, [home], NOW);
    expect(f.largestProjectMs).toBe(1);
    expect(f.breakdown.map((e) => barPercent(e.timeMs, f.largestProjectMs))).toEqual([5, 5]);
  });

  it.each([
    [1, 100, 5],
    [4, 100, 5],
    [6, 100, 6],
    [50, 100, 50],
    [995, 1000, 100],
    [100, 100, 100],
  ])("a bar of %d against %d is %d %%", (time, largest, percent) => {
    expect(barPercent(time, largest)).toBe(percent);
  });

  it("has no entries and a largest time of 1 without completed tasks", () => {
    const f = computeStatsFigures([started(NOW - MIN)], [work], NOW);
    expect(f).toMatchObject({ completedCount: 0, breakdown: [], largestProjectMs: 1, allTimeMs: 0, bestWindow: "Afternoon" });
  });
});

describe("numbers edited by hand", () => {
  it("count missing, negative and non-numeric values as 0 and never read NaN", () => {
    const odd = (value: unknown) => value as number;
    const tasks = [
      completed(NOW, { activeWorkMs: odd(undefined), keepGoingCount: odd("3"), postponeCount: odd(null), acceptedAt: NOW - 2 * MIN }),
      completed(NOW, { activeWorkMs: odd(-50_000), keepGoingCount: odd(-2), postponeCount: odd("x"), acceptedAt: NOW - 3 * MIN }),
      completed(NOW, { activeWorkMs: odd("1000"), keepGoingCount: odd(Number.NaN), postponeCount: odd(-1), acceptedAt: NOW - 4 * MIN }),
      completed(odd("yesterday"), { activeWorkMs: 2 * MIN, keepGoingCount: 1, createdAt: odd(undefined) }),
      completed(NOW, { activeWorkMs: 3 * MIN, keepGoingCount: 2, postponeCount: 1, acceptedAt: NOW - 5 * MIN }),
    ];
    const f = computeStatsFigures(tasks, [], NOW);
    expect(f).toMatchObject({ todayMs: 3 * MIN, sevenDaysMs: 3 * MIN, allTimeMs: 5 * MIN, keepGoingTotal: 3, firstTryRate: 75 });
    expect(f.breakdown[0]).toMatchObject({ timeMs: 5 * MIN, count: 5 });
    for (const value of [f.todayMs, f.sevenDaysMs, f.allTimeMs, f.keepGoingTotal, f.firstTryRate, f.largestProjectMs]) {
      expect(Number.isFinite(value)).toBe(true);
    }
  });
});
