import { describe, expect, it } from "vitest";
import { countdownProgress, countdownView, postponeSubtitle, promptContext, railEasing, railLabels, railShown } from "./countdownText";

const MIN = 60_000;
const START = Date.UTC(2025, 0, 6, 14, 0, 0);

function task(minutes: number, postponeCount = 0) {
  return { countdownStartedAt: START, scheduledStartAt: START + minutes * MIN, postponeCount };
}

describe("countdown heading and subtitle", () => {
  const thirty = task(30);
  const at = (leftMs: number) => thirty.scheduledStartAt - leftMs;
  it.each([
    { left: 5 * MIN + 1000, hidden: false, clock: "05:01", first: "Prepare", second: "Earlier", sub: "5-min alert scheduled" },
    { left: 5 * MIN + 1, hidden: false, clock: "05:01", first: "Prepare", second: "Earlier", sub: "5-min alert scheduled" },
    { left: 5 * MIN, hidden: false, clock: "05:00", first: "Almost", second: "Time", sub: "5-min alert sent" },
    { left: 1, hidden: false, clock: "00:01", first: "Almost", second: "Time", sub: "5-min alert sent" },
    { left: 20 * MIN, hidden: true, clock: "20:00", first: "Prepare", second: "Quietly", sub: "5-min alert scheduled" },
    // The almost window wins over the hidden timer.
    { left: 4 * MIN, hidden: true, clock: "04:00", first: "Almost", second: "Time", sub: "5-min alert sent" },
    // At zero the store turns the task into a prompt; until then it is not "almost".
    { left: 0, hidden: false, clock: "00:00", first: "Prepare", second: "Earlier", sub: "5-min alert scheduled" },
  ])("$clock left, hidden $hidden: $first over $second", ({ left, hidden, clock, first, second, sub }) => {
    const view = countdownView(thirty, at(left), hidden);
    expect(view.clock).toBe(clock);
    expect(view.heading).toEqual({ first, second });
    expect(view.subtitle).toBe(`Jump straight into focus · ${sub}`);
  });

  it.each([
    { postponeCount: 1, left: 12 * MIN, sub: "Jump straight into focus · Postponed 1×" },
    { postponeCount: 3, left: 6 * MIN, sub: "Jump straight into focus · Postponed 3×" },
    { postponeCount: 1, left: 5 * MIN, sub: "Jump straight into focus · 5-min alert sent" },
  ])("after $postponeCount postponements with $left ms left: $sub", ({ postponeCount, left, sub }) => {
    const t = task(20, postponeCount);
    expect(countdownView(t, t.scheduledStartAt - left, false).subtitle).toBe(sub);
  });

  it("a task scheduled five minutes ahead is almost from its first second", () => {
    const five = task(5);
    expect(countdownView(five, START, false).almost).toBe(true);
    expect(countdownView(five, START, false).subtitle).toBe("Jump straight into focus · 5-min alert sent");
  });

  it.each([
    { leftMs: 1, clock: "00:01" },
    { leftMs: 999, clock: "00:01" },
    { leftMs: 59_001, clock: "01:00" },
    { leftMs: 65 * MIN, clock: "01:05:00" },
    { leftMs: 65 * MIN - 1, clock: "01:05:00" },
  ])("time left is rounded up: $leftMs ms shows $clock", ({ leftMs, clock }) => {
    const t = task(120);
    expect(countdownView(t, t.scheduledStartAt - leftMs, false).clock).toBe(clock);
  });
});

describe("countdown rail", () => {
  it.each([
    { name: "half way through 20 minutes", t: task(20), now: START + 10 * MIN, progress: 0.5 },
    { name: "at its start", t: task(20), now: START, progress: 0 },
    { name: "before its start", t: task(20), now: START - 5000, progress: 0 },
    { name: "past the start", t: task(20), now: START + 25 * MIN, progress: 1 },
    { name: "a zero-length countdown a moment on", t: task(0), now: START + 1, progress: 1 },
    { name: "a zero-length countdown seen early", t: task(0), now: START - 1, progress: 0 },
  ])("$name fills $progress", ({ t, now, progress }) => {
    expect(countdownProgress(t, now)).toBe(progress);
  });

  // A fill that moves less than a pixel a second steps once a second; a
  // quick one steps once per pixel, at most sixty times.
  it.each([
    { name: "two hours on a 560 px track", t: task(120), px: 560, easing: "steps(1, jump-start)" },
    { name: "one minute on a 560 px track", t: task(1), px: 560, easing: "steps(10, jump-start)" },
    { name: "ten seconds on a 560 px track", t: { countdownStartedAt: START, scheduledStartAt: START + 10_000 }, px: 560, easing: "steps(56, jump-start)" },
    { name: "a zero-length countdown", t: task(0), px: 560, easing: "steps(60, jump-start)" },
    { name: "a track not laid out yet", t: task(1), px: 0, easing: "steps(1, jump-start)" },
  ])("$name eases in $easing", ({ t, px, easing }) => {
    expect(railEasing(t, px)).toBe(easing);
  });

  // Two hours on a 560 px track cover a pixel about every 13 s; the shown
  // share changes only then, and never strays half a pixel from the true one.
  it.each([
    { name: "between pixels", progress: 100.4 / 560, px: 560, shown: 100 / 560 },
    { name: "past half a pixel", progress: 100.6 / 560, px: 560, shown: 101 / 560 },
    { name: "the start", progress: 0, px: 560, shown: 0 },
    { name: "the end", progress: 1, px: 560, shown: 1 },
    { name: "a track not laid out yet", progress: 0.37, px: 0, shown: 0.37 },
  ])("the fill shown $name", ({ progress, px, shown }) => {
    expect(railShown(progress, px)).toBeCloseTo(shown, 12);
  });

  it("the fill shown stays the same over seconds of a long countdown, and moves with each pixel", () => {
    const t = task(120);
    const px = 560;
    const shownAt = (seconds: number) => railShown(countdownProgress(t, START + seconds * 1000), px);
    expect(shownAt(1)).toBe(shownAt(5));
    const changes = new Set(Array.from({ length: 130 }, (_, s) => shownAt(s))).size;
    expect(changes).toBeGreaterThanOrEqual(9);
    expect(changes).toBeLessThanOrEqual(12);
  });

  it("labels when the countdown began and when it ends, also after a postponement", () => {
    const postponedAt = START + 47 * MIN;
    const postponed = { countdownStartedAt: postponedAt, scheduledStartAt: postponedAt + 20 * MIN, postponeCount: 1 };
    const offset = new Date(START).getTimezoneOffset(); // labels are local time
    const local = (instant: number) => {
      const d = new Date(instant);
      const h = d.getHours();
      return `${h % 12 || 12}:${String(d.getMinutes()).padStart(2, "0")} ${h < 12 ? "AM" : "PM"}`;
    };
    expect(offset).toBe(new Date(postponedAt).getTimezoneOffset());
    expect(railLabels(postponed, "en-US")).toEqual({ top: local(postponedAt), bottom: local(postponedAt + 20 * MIN) });
    expect(countdownProgress(postponed, postponedAt + 10 * MIN)).toBe(0.5);
  });
});

describe("prompt texts", () => {
  it.each([
    { count: 0, text: "Press P" },
    { count: 1, text: "Postponed 1×" },
    { count: 12, text: "Postponed 12×" },
  ])("postpone subtitle after $count postponements: $text", ({ count, text }) => {
    expect(postponeSubtitle(count)).toBe(text);
  });

  const deep = { name: "Deep work", color: "#7C5CFF" };
  it.each([
    { name: "project and saved work", ms: 25 * MIN, category: deep, project: deep, logged: "· 25m already logged" },
    { name: "saved work, no project", ms: 90 * MIN, category: null, project: null, logged: "1h 30m already logged" },
    { name: "seconds of saved work", ms: 42_500, category: null, project: null, logged: "42s already logged" },
    { name: "project, nothing saved", ms: 0, category: deep, project: deep, logged: null },
    { name: "neither", ms: 0, category: null, project: null, logged: null },
  ])("context line with $name", ({ ms, category, project, logged }) => {
    expect(promptContext({ activeWorkMs: ms }, category)).toEqual({ project, logged });
  });
});
