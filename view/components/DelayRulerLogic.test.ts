import { describe, expect, it } from "vitest";
import {
  MAX_DELAY_MINUTES,
  cueForMinutes,
  indicatorFraction,
  keyMinutes,
  markLabels,
  pointerMinutes,
  shownDelay,
  shownMinutes,
  sliderValue,
  snapToMark,
  tickLook,
  typedMinutes,
  valueChange,
  wheelDelta,
  wheelMinutes,
} from "./DelayRulerLogic";

describe("pointer position to minutes", () => {
  // A ruler 400 px wide starting at x = 100.
  it.each([
    ["the exact middle", 300, 60],
    ["10 % of the width, outside the snap distance of 15", 140, 12],
    ["11 % of the width, snapped to 15", 144, 15],
    ["the left edge", 100, 1],
    ["left of the ruler", 20, 1],
    ["the right edge", 500, 120],
    ["just inside the right end, snapped", 493, 120],
    ["5 px past the end", 505, 125],
    ["14 px past the end", 514, 125],
    ["15 px past the end", 515, 130],
    ["24 px past the end", 524, 130],
    ["30 px past the end", 530, 135],
    ["200 px past the end", 700, 220],
  ])("%s gives %i", (_, x, minutes) => {
    expect(pointerMinutes(x, 100, 400)).toBe(minutes);
  });

  it("takes a zero-width box as 1 px wide", () => {
    expect(pointerMinutes(10, 10, 0)).toBe(1);
    expect(pointerMinutes(11, 10, 0)).toBe(120);
  });

  it.each([
    [12, 12],
    [13, 15],
    [17, 15],
    [18, 18],
    [27, 27],
    [28, 30],
    [32, 30],
    [57, 57],
    [58, 60],
    [62, 60],
    [88, 90],
    [92, 90],
    [93, 93],
    [117, 117],
    [118, 120],
  ])("snaps %i to %i", (v, snapped) => {
    expect(snapToMark(v)).toBe(snapped);
  });
});

describe("wheel and arrow keys", () => {
  it.each([
    { at: 17, deltaY: -100, fine: false, to: 20 },
    { at: 17, deltaY: 100, fine: false, to: 15 },
    { at: 20, deltaY: -100, fine: false, to: 25 },
    { at: 15, deltaY: 100, fine: false, to: 10 },
    { at: 17, deltaY: -3, fine: true, to: 18 },
    { at: 17, deltaY: 3, fine: true, to: 16 },
    { at: 1, deltaY: 100, fine: false, to: 1 },
    { at: 1, deltaY: 100, fine: true, to: 1 },
    { at: 4, deltaY: 100, fine: false, to: 1 },
    { at: 120, deltaY: -100, fine: false, to: 125 },
    { at: 175, deltaY: -100, fine: false, to: 180 },
  ])("wheel at $at by $deltaY (fine $fine) goes to $to", ({ at, deltaY, fine, to }) => {
    expect(wheelMinutes(at, deltaY, fine)).toBe(to);
  });

  it.each([
    [-100, 0, -100],
    [100, -40, 100],
    [0, -120, -120],
    [0, 120, 120],
    [0, 0, 0],
  ])("wheel movement %d down, %d right counts as %d", (deltaY, deltaX, delta) => {
    expect(wheelDelta(deltaY, deltaX)).toBe(delta);
  });

  it.each([
    ["ArrowRight", false, 18],
    ["ArrowUp", false, 18],
    ["ArrowLeft", false, 16],
    ["ArrowDown", false, 16],
    ["ArrowRight", true, 22],
    ["ArrowUp", true, 22],
    ["ArrowLeft", true, 12],
    ["ArrowDown", true, 12],
  ] as const)("%s (Shift %s) at 17 goes to %i", (key, shift, to) => {
    expect(keyMinutes(17, key, shift)).toBe(to);
  });

  it("never goes below 1 and ignores other keys", () => {
    expect(keyMinutes(1, "ArrowDown", false)).toBe(1);
    expect(keyMinutes(3, "ArrowLeft", true)).toBe(1);
    for (const key of ["Enter", "PageUp", "Home", "a", " "]) expect(keyMinutes(17, key, false)).toBeNull();
  });
});

describe("value change and cue spacing", () => {
  it.each([
    [15, "tap"],
    [30, "tap"],
    [60, "tap"],
    [90, "tap"],
    [120, "tap"],
    [180, "tap"],
    [240, "tap"],
    [1, "wheelTick"],
    [45, "wheelTick"],
    [125, "wheelTick"],
    [150, "wheelTick"],
  ] as const)("%i sounds %s", (n, cue) => {
    expect(cueForMinutes(n)).toBe(cue);
  });

  it("drops an unchanged value unless forced", () => {
    expect(valueChange(60, 60, false, 1000, 0)).toEqual({ report: null, cue: null, lastCueAt: 0 });
    expect(valueChange(60, 60, true, 1000, 0)).toEqual({ report: 60, cue: "tap", lastCueAt: 1000 });
    expect(valueChange(60.4, 60, false, 1000, 0).report).toBeNull();
  });

  it("rounds and raises the candidate to at least 1", () => {
    expect(valueChange(0, 5, false, 1000, 0).report).toBe(1);
    expect(valueChange(-20, 5, false, 1000, 0).report).toBe(1);
    expect(valueChange(20.5, 5, false, 1000, 0).report).toBe(21);
  });

  it("reports every change but sounds only once within 28 ms", () => {
    const first = valueChange(20, 17, false, 1000, 0);
    expect(first).toEqual({ report: 20, cue: "wheelTick", lastCueAt: 1000 });
    const second = valueChange(25, 20, false, 1010, first.lastCueAt);
    expect(second).toEqual({ report: 25, cue: null, lastCueAt: 1000 });
    const third = valueChange(30, 25, false, 1027, second.lastCueAt);
    expect(third.cue).toBeNull();
    const fourth = valueChange(35, 30, false, 1028, third.lastCueAt);
    expect(fourth).toEqual({ report: 35, cue: "wheelTick", lastCueAt: 1028 });
  });
});

describe("typed minutes", () => {
  it.each([
    ["90.7", 90],
    ["600", 600],
    ["1", 1],
    ["007", 7],
    ["0", null],
    ["", null],
    ["-5", null],
    ["abc", null],
    ["0.9", null],
    [String(MAX_DELAY_MINUTES), MAX_DELAY_MINUTES],
    ["99999999999999999999999", MAX_DELAY_MINUTES],
  ] as const)("%j gives %s", (text, minutes) => {
    expect(typedMinutes(text)).toBe(minutes);
  });

  it("caps at 366 days, whose start instant and texts stay exact", () => {
    expect(MAX_DELAY_MINUTES).toBe(527_040);
    expect(MAX_DELAY_MINUTES).toBeGreaterThanOrEqual(366 * 24 * 60);
    const start = Date.UTC(2030, 0, 1) + MAX_DELAY_MINUTES * 60_000;
    expect(Number.isSafeInteger(start)).toBe(true);
    expect(new Date(start).toISOString()).toBe("2031-01-02T00:00:00.000Z");
    expect(shownDelay(MAX_DELAY_MINUTES)).toEqual({ unit: "h", hours: 8784, minutes: 0 });
  });
});

describe("display", () => {
  it.each([
    [1, { unit: "min", minutes: 1 }],
    [59, { unit: "min", minutes: 59 }],
    [60, { unit: "h", hours: 1, minutes: 0 }],
    [65, { unit: "h", hours: 1, minutes: 5 }],
    [500, { unit: "h", hours: 8, minutes: 20 }],
    [600, { unit: "h", hours: 10, minutes: 0 }],
  ])("%i minutes show as %j", (value, shown) => {
    expect(shownDelay(value)).toEqual(shown);
  });

  it.each([
    [14.5, 15],
    [14.4, 14],
    [0, 1],
    [-3, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, MAX_DELAY_MINUTES],
    [1e12, MAX_DELAY_MINUTES],
  ])("minutes %d are shown as %i", (minutes, shown) => {
    expect(shownMinutes(minutes)).toBe(shown);
  });

  it("keeps the indicator and the slider value at the ruler's end past 120", () => {
    expect([indicatorFraction(60), indicatorFraction(120), indicatorFraction(600)]).toEqual([0.5, 1, 1]);
    expect([sliderValue(1), sliderValue(120), sliderValue(125), sliderValue(600)]).toEqual([1, 120, 120, 120]);
  });

  it.each([
    // i, value, height, alpha
    [0, 1, 32, 1], // near and major
    [0, 60, 24, 0.85], // major, filled
    [48, 60, 24, 0.3], // major, not filled
    [24, 60, 32, 1], // near: t = 60
    [23, 60, 32, 1], // near: t = 57.5
    [22, 60, 14, 0.5], // even, filled
    [21, 60, 8, 0.5], // odd, filled
    [30, 60, 14, 0.15], // even, not filled
    [31, 60, 8, 0.15], // odd, not filled
    [6, 60, 24, 0.85], // t = 15, major
    [36, 60, 24, 0.3], // t = 90, major
    [48, 600, 24, 0.85], // the end, filled past 120
  ])("tick %i at %d minutes is %i px at %d", (i, value, height, alpha) => {
    const look = tickLook(i, value);
    expect([look.height, look.alpha]).toEqual([height, alpha]);
  });

  it("fills a tick up to half a minute past the value", () => {
    expect(tickLook(12, 29.5).filled).toBe(true); // t = 30
    expect(tickLook(12, 29.4).filled).toBe(false);
  });

  it.each([
    [15, ["15m"]],
    [30, ["30m"]],
    [60, ["1h"]],
    [90, ["1.5h"]],
    [120, ["2h"]],
    [125, ["2h+"]],
    [45, []],
  ])("at %i the active labels are %j", (value, active) => {
    const labels = markLabels(value);
    expect(labels.filter((l) => l.active).map((l) => l.text)).toEqual(active);
    expect(labels.map((l) => l.position)).toEqual([12.5, 25, 50, 75, 100]);
    expect(labels.at(-1)!.text).toBe(value > 120 ? "2h+" : "2h");
  });
});
