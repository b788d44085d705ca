import { describe, expect, it } from "vitest";
import { DELAY_PRESETS, PROJECT_PALETTE, SURPRISE_RANGES, drawSurpriseMinutes, nextPaletteColor, surpriseRange } from "./constants";

describe("shared delay and colour constants", () => {
  it("lists the presets, ranges and colours in order", () => {
    expect(DELAY_PRESETS.map((p) => [p.label, p.minutes])).toEqual([
      ["15m", 15],
      ["30m", 30],
      ["1h", 60],
      ["2h", 120],
    ]);
    expect(SURPRISE_RANGES.map((r) => [r.id, r.label, r.min, r.max])).toEqual([
      ["short", "10\u201325m", 10, 25],
      ["medium", "10\u201345m", 10, 45],
      ["long", "25\u201375m", 25, 75],
    ]);
    expect(PROJECT_PALETTE).toEqual(["#F2F2F2", "#7C9A82", "#D4A56A", "#7D98BD", "#C47E7E", "#A38EB8"]);
  });

  it.each([
    ["short", "short"],
    ["long", "long"],
    ["medium", "medium"],
    ["nonsense", "medium"],
    ["", "medium"],
  ])("range id %j gives %s", (id, want) => {
    expect(surpriseRange(id).id).toBe(want);
  });

  it.each([
    ["#F2F2F2", "#7C9A82"],
    ["#c47e7e", "#A38EB8"],
    ["#A38EB8", "#F2F2F2"],
  ])("after %s comes %s", (color, next) => {
    expect(nextPaletteColor(color)).toBe(next);
  });
});

describe("surprise draw", () => {
  it.each(SURPRISE_RANGES.map((r) => [r.id, r] as const))("%s reaches both ends and nothing beyond", (_, range) => {
    expect(drawSurpriseMinutes(range, () => 0)).toBe(range.min);
    expect(drawSurpriseMinutes(range, () => 0.9999999999)).toBe(range.max);
    const width = range.max - range.min + 1;
    // Each whole minute owns an equal slice of [0, 1).
    for (let k = 0; k < width; k++) {
      expect(drawSurpriseMinutes(range, () => (k + 0.001) / width)).toBe(range.min + k);
      expect(drawSurpriseMinutes(range, () => (k + 0.999) / width)).toBe(range.min + k);
    }
  });

  it("spreads evenly over the whole minutes of the range", () => {
    const range = surpriseRange("short");
    const counts = new Map<number, number>();
    const draws = 32_000;
    for (let i = 0; i < draws; i++) {
      const m = drawSurpriseMinutes(range);
      expect(Number.isInteger(m)).toBe(true);
      counts.set(m, (counts.get(m) ?? 0) + 1);
    }
    expect([...counts.keys()].sort((a, b) => a - b)).toEqual(Array.from({ length: 16 }, (_, i) => 10 + i));
    // 2,000 expected per minute; a fair source stays well within ±15 %.
    for (const n of counts.values()) {
      expect(n).toBeGreaterThan(1700);
      expect(n).toBeLessThan(2300);
    }
  });
});
