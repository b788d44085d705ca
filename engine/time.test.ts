import { describe, expect, it } from "vitest";
import { clockText, clockTimeText, focusTimeMs, shortDurationText, timeUntilStartMs, type ClockMode } from "./time";
import type { Task } from "./document";

describe("clockText", () => {
  it.each<[number, ClockMode | undefined, string]>([
    [59_999, "elapsed", "00:59"],
    [59_999, undefined, "00:59"],
    [59_001, "countdown", "01:00"],
    [400, "countdown", "00:01"],
    [0, "elapsed", "00:00"],
    [0, "countdown", "00:00"],
    [-1, "elapsed", "00:00"],
    [-5_000, "countdown", "00:00"],
    [3_599_999, "elapsed", "59:59"],
    [3_599_001, "countdown", "01:00:00"],
    [360_000_000, "elapsed", "100:00:00"],
    [249_000, "elapsed", "04:09"],
    [36_000_000 - 1, "elapsed", "09:59:59"],
  ])("%d ms in %s mode reads %s", (ms, mode, text) => {
    expect(clockText(ms, mode)).toBe(text);
  });
});

describe("shortDurationText", () => {
  it.each([
    [0, "0s"],
    [999, "0s"],
    [-30_000, "0s"],
    [45_000, "45s"],
    [59_999, "59s"],
    [60_000, "1m"],
    [25 * 60_000 + 59_000, "25m"],
    [3_600_000, "1h"],
    [5_400_000, "1h 30m"],
    [90_061_000, "25h 1m"],
  ])("%d ms reads %s", (ms, text) => {
    expect(shortDurationText(ms)).toBe(text);
  });
});

const base: Pick<Task, "status" | "activeWorkMs" | "lastResumedAt"> = { status: "active", activeWorkMs: 60_000, lastResumedAt: 0 };
const NOW = 1_700_000_000_000;

describe("focusTimeMs", () => {
  it.each([
    ["active, resumed 90 s ago", { ...base, lastResumedAt: NOW - 90_000 }, NOW, 150_000],
    ["active, resumed after now", { ...base, lastResumedAt: NOW + 5_000 }, NOW, 60_000],
    ["active without lastResumedAt", { ...base, lastResumedAt: null }, NOW, 60_000],
    ["paused", { ...base, status: "paused" as const, lastResumedAt: NOW - 90_000 }, NOW + 10_000_000, 60_000],
    ["completed", { ...base, status: "completed" as const, lastResumedAt: null }, NOW, 60_000],
  ])("%s", (_name, task, now, expected) => {
    expect(focusTimeMs(task, now)).toBe(expected);
  });
});

describe("timeUntilStartMs", () => {
  it.each([
    [NOW + 30_000, 0],
    [NOW, 0],
    [NOW - 30_000, 30_000],
    [NOW - 1, 1],
  ])("at %d gives %d", (now, left) => {
    expect(timeUntilStartMs({ scheduledStartAt: NOW }, now)).toBe(left);
  });
});

describe("clockTimeText", () => {
  // Built from local fields so the result does not depend on the machine's time zone.
  const quarterPastThreePm = new Date(2024, 4, 6, 15, 15, 42).getTime();
  const fivePastNineAm = new Date(2024, 4, 6, 9, 5).getTime();
  const norm = (s: string) => s.replace(/\s/g, " ");

  it.each([
    ["en-US", quarterPastThreePm, "3:15 PM"],
    ["en-US", fivePastNineAm, "9:05 AM"],
    ["de-DE", quarterPastThreePm, "15:15"],
  ])("in %s reads the time of day without seconds or date", (locale, instant, text) => {
    expect(norm(clockTimeText(instant, locale))).toBe(text);
  });

  it("uses the default locale when none is given", () => {
    const defaultLocale = new Intl.DateTimeFormat().resolvedOptions().locale;
    expect(clockTimeText(quarterPastThreePm)).toBe(clockTimeText(quarterPastThreePm, defaultLocale));
    expect(clockTimeText(quarterPastThreePm)).not.toMatch(/42/);
  });
});
