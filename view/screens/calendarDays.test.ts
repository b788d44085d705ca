// Day boundaries in a zone with daylight saving: Berlin moves its clocks on
// the last Sunday of March (02:00 → 03:00) and of October (03:00 → 02:00).
process.env.TZ = "Europe/Berlin";

import { describe, expect, it } from "vitest";
import { startOfLocalDay, startOfLocalDaysBefore, startOfNextLocalDay } from "./calendarDays";
import { countOf, instantOf } from "./recordNumbers";

const local = (y: number, m: number, d: number, h = 0, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const HOUR = 3_600_000;

describe("calendar days", () => {
  it("runs in a zone that changes its clocks", () => {
    expect(new Date(local(2025, 1, 15)).getTimezoneOffset()).toBe(-60);
    expect(new Date(local(2025, 7, 15)).getTimezoneOffset()).toBe(-120);
  });

  it.each([
    { name: "an ordinary day", now: local(2025, 6, 18, 15), start: local(2025, 6, 18), hours: 24 },
    { name: "the spring change (23 hours)", now: local(2025, 3, 30, 23, 30), start: local(2025, 3, 30), hours: 23 },
    { name: "the autumn change (25 hours)", now: local(2025, 10, 26, 23, 30), start: local(2025, 10, 26), hours: 25 },
  ])("$name starts at its local midnight and lasts $hours hours", ({ now, start, hours }) => {
    expect(startOfLocalDay(now)).toBe(start);
    expect(new Date(startOfLocalDay(now)).getHours()).toBe(0);
    expect(startOfNextLocalDay(now) - start).toBe(hours * HOUR);
  });

  it.each([
    { name: "the day after the spring change", now: local(2025, 3, 31, 10), days: 1, expected: local(2025, 3, 30), stepped: local(2025, 3, 29, 23) },
    { name: "the day after the autumn change", now: local(2025, 10, 27, 10), days: 1, expected: local(2025, 10, 26), stepped: local(2025, 10, 26, 1) },
    { name: "a week spanning the spring change", now: local(2025, 3, 31, 10), days: 6, expected: local(2025, 3, 25), stepped: local(2025, 3, 24, 23) },
    { name: "a week spanning the autumn change", now: local(2025, 10, 27, 10), days: 6, expected: local(2025, 10, 21), stepped: local(2025, 10, 21, 1) },
  ])("$name: $days days back is a local midnight, not a step of 24-hour days", ({ now, days, expected, stepped }) => {
    const begin = startOfLocalDaysBefore(now, days);
    expect(begin).toBe(expected);
    // What subtracting whole 24-hour days from today's midnight would give: an hour off.
    expect(startOfLocalDay(now) - days * 24 * HOUR).toBe(stepped);
    expect(begin).not.toBe(stepped);
  });

  it("crosses month and year ends", () => {
    expect(startOfLocalDaysBefore(local(2025, 1, 2, 8), 6)).toBe(local(2024, 12, 27));
    expect(startOfNextLocalDay(local(2024, 12, 31, 18))).toBe(local(2025, 1, 1));
  });
});

describe("numbers from a stored task", () => {
  it.each<[unknown, number, number | null]>([
    [1500, 1500, 1500],
    [0, 0, null],
    [-20, 0, null],
    ["300", 0, null],
    [null, 0, null],
    [undefined, 0, null],
    [Number.NaN, 0, null],
    [Number.POSITIVE_INFINITY, 0, null],
    [{}, 0, null],
  ])("%j counts as %d and as the instant %j", (value, count, instant) => {
    expect(countOf(value)).toBe(count);
    expect(instantOf(value)).toBe(instant);
  });
});
