process.env.TZ = "Europe/Berlin";

import { describe, expect, it } from "vitest";
import { makeTask } from "../../../engine/store.testkit";
import { ALL_PROJECTS, completionDayLabel, totalWorkMs, visibleTasks } from "./archiveList";
import { listLayout, rowsToDraw } from "./listWindow";

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();

describe("completion day label", () => {
  const now = local(2025, 6, 18, 15);
  it.each<{ name: string; at: unknown; now: number; label: string }>([
    { name: "00:10 today", at: local(2025, 6, 18, 0, 10), now, label: "Today" },
    { name: "midnight today", at: local(2025, 6, 18), now, label: "Today" },
    { name: "23:50 yesterday", at: local(2025, 6, 17, 23, 50), now, label: "Yesterday" },
    { name: "00:00 yesterday", at: local(2025, 6, 17), now, label: "Yesterday" },
    { name: "23:59 two days ago", at: local(2025, 6, 16, 23, 59), now, label: "Jun 16" },
    { name: "a day last year", at: local(2024, 3, 5, 12), now, label: "Mar 5" },
    // The day after the autumn change: yesterday had 25 hours and began at 00:00 summer time.
    { name: "00:30 on the autumn change day", at: local(2025, 10, 26, 0, 30), now: local(2025, 10, 27, 10), label: "Yesterday" },
    // The day after the spring change: yesterday had 23 hours; 23:30 the day before is two days back.
    { name: "23:30 before the spring change day", at: local(2025, 3, 29, 23, 30), now: local(2025, 3, 31, 10), label: "Mar 29" },
    { name: "00:10 on the spring change day", at: local(2025, 3, 30, 0, 10), now: local(2025, 3, 31, 10), label: "Yesterday" },
    { name: "a missing time", at: null, now, label: "" },
    { name: "0", at: 0, now, label: "" },
    { name: "a text from a hand-edited file", at: "2025-06-18", now, label: "" },
  ])("$name reads '$label'", ({ at, now: current, label }) => {
    expect(completionDayLabel(at, current, "en-US")).toBe(label);
  });

  it("writes the month and day in the given locale", () => {
    expect(completionDayLabel(local(2025, 3, 5, 12), now, "de-DE")).toBe("5. März");
  });
});

describe("visible tasks", () => {
  const tasks = [
    makeTask({ id: "a", categoryId: "p1", activeWorkMs: 60_000 }),
    makeTask({ id: "b", categoryId: null, activeWorkMs: 120_000 }),
    makeTask({ id: "c", categoryId: "p1", activeWorkMs: -5 }),
    makeTask({ id: "d", categoryId: "p2", activeWorkMs: "9" as unknown as number }),
  ];
  it.each([
    { filter: ALL_PROJECTS, ids: ["a", "b", "c", "d"], total: 180_000 },
    { filter: "p1", ids: ["a", "c"], total: 60_000 },
    { filter: "p3", ids: [], total: 0 },
  ])("filter $filter lists $ids with a total of $total ms", ({ filter, ids, total }) => {
    const shown = visibleTasks(tasks, filter);
    expect(shown.map((t) => t.id)).toEqual(ids);
    expect(totalWorkMs(shown)).toBe(total);
  });
});

describe("list window", () => {
  const plain = listLayout({ count: 10_000, rowHeight: 64, gap: 8 });

  it("places plain rows one stride apart", () => {
    expect([plain.offsetOf(0), plain.offsetOf(1), plain.offsetOf(9_999)]).toEqual([0, 72, 719_928]);
    expect(plain.totalHeight).toBe(719_992);
    expect([plain.indexAt(0), plain.indexAt(63), plain.indexAt(70), plain.indexAt(72), plain.indexAt(-5), plain.indexAt(1e9)]).toEqual([
      0, 0, 0, 1, 0, 9_999,
    ]);
  });

  it("makes room for a taller editor row", () => {
    const layout = listLayout({ count: 5, rowHeight: 64, gap: 8, tall: { index: 1, height: 100 } });
    expect([0, 1, 2, 3, 4].map(layout.offsetOf)).toEqual([0, 72, 180, 252, 324]);
    expect(layout.heightOf(1)).toBe(100);
    expect(layout.totalHeight).toBe(388);
    expect([layout.indexAt(71), layout.indexAt(72), layout.indexAt(179), layout.indexAt(180), layout.indexAt(252)]).toEqual([0, 1, 1, 2, 3]);
  });

  it.each([
    { name: "the top", scrollTop: 0, kept: [], rows: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] },
    { name: "the middle", scrollTop: 72 * 5_000, kept: [], rows: [4_996, 4_997, 4_998, 4_999, 5_000, 5_001, 5_002, 5_003, 5_004, 5_005, 5_006, 5_007, 5_008, 5_009, 5_010, 5_011, 5_012] },
    { name: "the end", scrollTop: 719_992 - 600, kept: [], rows: [9_987, 9_988, 9_989, 9_990, 9_991, 9_992, 9_993, 9_994, 9_995, 9_996, 9_997, 9_998, 9_999] },
    { name: "the top, keeping a focused row far below", scrollTop: 0, kept: [7_000, -1, 3], rows: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 7_000] },
  ])("draws the rows near $name, in list order", ({ scrollTop, kept, rows }) => {
    expect(rowsToDraw(plain, scrollTop, 600, 4, kept)).toEqual(rows);
  });

  it("draws nothing for an empty list", () => {
    expect(rowsToDraw(listLayout({ count: 0, rowHeight: 64, gap: 8 }), 0, 600, 4, [0])).toEqual([]);
  });
});
