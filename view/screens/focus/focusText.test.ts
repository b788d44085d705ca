import { describe, expect, it } from "vitest";
import type { Task } from "../../../engine/document";
import { focusView, momentumFlashOn } from "./focusText";

const T = Date.UTC(2025, 0, 6, 9, 0, 0);
const MIN = 60_000;

function task(over: Partial<Task> = {}) {
  return {
    status: "active" as Task["status"],
    activeWorkMs: 0,
    lastResumedAt: T,
    keepGoingCount: 0,
    ...over,
  };
}

describe("focus clock", () => {
  it.each([
    { name: "59 min 59 s", t: task(), now: T + 59 * MIN + 59_999, clock: "59:59" },
    { name: "one second later", t: task(), now: T + 60 * MIN, clock: "01:00:00" },
    { name: "stored work plus the running stretch", t: task({ activeWorkMs: 4 * MIN, lastResumedAt: T }), now: T + 90_000, clock: "05:30" },
    { name: "a paused task stays frozen", t: task({ status: "paused", activeWorkMs: 4 * MIN, lastResumedAt: null }), now: T + 90 * MIN, clock: "04:00" },
    { name: "a clock gone backwards", t: task({ activeWorkMs: MIN }), now: T - 30_000, clock: "01:00" },
  ])("$name shows $clock", ({ t, now, clock }) => {
    expect(focusView(t, now, false, null).clock).toBe(clock);
  });
});

describe("focus heading and caption", () => {
  const warm = { tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: false };
  it.each([
    { name: "running", t: task(), hidden: false, second: "Now", caption: 'Tap "Keep going" whenever you push forward' },
    { name: "paused", t: task({ status: "paused", lastResumedAt: null }), hidden: false, second: "Paused", caption: "Paused · Resume now or park for later" },
    { name: "paused and hidden", t: task({ status: "paused", lastResumedAt: null }), hidden: true, second: "Paused", caption: "Paused · Resume now or park for later" },
    { name: "hidden", t: task(), hidden: true, second: "Quietly", caption: 'Tap "Keep going" whenever you push forward' },
    { name: "warm-up pending", t: task(warm), hidden: false, second: "5m Warm-up", caption: "Just 5 minutes — no pressure" },
    { name: "warm-up pending, hidden", t: task(warm), hidden: true, second: "Quietly", caption: "Just 5 minutes — no pressure" },
    { name: "warm-up reached", t: task({ tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }), hidden: false, second: "Now", caption: 'Tap "Keep going" whenever you push forward' },
    { name: "no warm-up target", t: task({ tryFiveMinTargetMs: null, tryFiveMinReached: false }), hidden: false, second: "Now", caption: 'Tap "Keep going" whenever you push forward' },
  ])("$name: Focus over $second", ({ t, hidden, second, caption }) => {
    const view = focusView(t, T + 1000, hidden, null);
    expect(view.headingSecond).toBe(second);
    expect(view.caption).toBe(caption);
  });

  it("the momentum flash takes the caption over, also on a paused task", () => {
    const paused = task({ status: "paused", lastResumedAt: null });
    expect(focusView(paused, T + 1000, false, T).caption).toBe("Momentum logged — nice push.");
    expect(focusView(task(), T + 1000, false, T).momentumFlash).toBe(true);
  });

  it.each([
    { last: null, now: T, on: false },
    { last: T, now: T, on: true },
    { last: T, now: T + 2499, on: true },
    { last: T, now: T + 2500, on: false },
    { last: T, now: T + 3000, on: false },
  ])("momentum flash at $now with keep going at $last: $on", ({ last, now, on }) => {
    expect(momentumFlashOn(last, now)).toBe(on);
  });
});

describe("focus labels", () => {
  it.each([
    { count: 0, label: "Momentum" },
    { count: 1, label: "Logged 1×" },
    { count: 14, label: "Logged 14×" },
  ])("keep going card after $count: $label", ({ count, label }) => {
    expect(focusView(task({ keepGoingCount: count }), T, false, null).keepGoingLabel).toBe(label);
  });

  it.each([
    { dump: undefined, text: "Press N" },
    { dump: [], text: "Press N" },
    { dump: ["a", "b", "c"], text: "3 saved" },
  ])("thought link with $dump", ({ dump, text }) => {
    expect(focusView(task({ brainDump: dump }), T, false, null).thoughtCountText).toBe(text);
  });

  it("warm-up flags", () => {
    expect(focusView(task({ tryFiveMinTargetMs: 5 * MIN }), T, false, null)).toMatchObject({ warmUpPending: true, warmUpReached: false });
    expect(focusView(task({ tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }), T, false, null)).toMatchObject({
      warmUpPending: false,
      warmUpReached: true,
    });
  });
});
