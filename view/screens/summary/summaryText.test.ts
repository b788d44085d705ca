import { describe, expect, it } from "vitest";
import { summaryView } from "./summaryText";

describe("summaryView", () => {
  it.each([
    { ms: 0, total: "0s" },
    { ms: 42_000, total: "42s" },
    { ms: 25 * 60_000 + 59_000, total: "25m" },
    { ms: 90 * 60_000, total: "1h 30m" },
  ])("total focus time of $ms ms reads $total", ({ ms, total }) => {
    expect(summaryView({ activeWorkMs: ms, postponeCount: 0, keepGoingCount: 0 }).total).toBe(total);
  });

  it("counts thoughts, absent as none", () => {
    expect(summaryView({ activeWorkMs: 0, postponeCount: 2, keepGoingCount: 3 })).toEqual({
      total: "0s",
      thoughts: [],
      thoughtsHeader: "Parked thoughts (0)",
      postponeCount: 2,
      keepGoingCount: 3,
    });
    expect(summaryView({ activeWorkMs: 0, postponeCount: 0, keepGoingCount: 0, brainDump: ["x", "x"] }).thoughtsHeader).toBe(
      "Parked thoughts (2)",
    );
  });
});
