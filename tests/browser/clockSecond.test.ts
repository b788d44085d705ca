// Each clock second on the focus and countdown screens, in Chromium, changes
// only what it must: the reels whose digit changed, the timer's label and, on
// the countdown, the rail's fill in the seconds it covers a new pixel.
// Nothing else in the DOM is touched.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hasChromium } from "./chromium";
import type { BenchScreen } from "./clock-bench/main";
import { openClockPage, type ClockPage } from "./clock-bench/openClockPage";

let clock: ClockPage;

beforeAll(async () => {
  if (hasChromium) clock = await openClockPage("clock-check");
});

afterAll(async () => {
  await clock?.close();
});

describe.skipIf(!hasChromium)("a clock second in Chromium", () => {
  it.each([
    // The timer's label and each moved reel; on the countdown the rail's fill
    // now and then (a two-hour countdown covers a pixel every few seconds).
    { which: "focus" as BenchScreen, fixedNodes: 1, rail: false },
    { which: "countdown" as BenchScreen, fixedNodes: 1, rail: true },
  ])("on the $which screen moves only the reels whose digit changed", async ({ which, fixedNodes, rail }) => {
    const costs = await clock.page.evaluate((w) => {
      window.__clockBench.mount(w);
      return window.__clockBench.seconds(130);
    }, which);
    let railSteps = 0;
    for (const [i, c] of costs.entries()) {
      expect.soft(c.reelsMoved, `second ${i}`).toBe(c.digitsChanged);
      const extra = c.nodesTouched - c.reelsMoved - fixedNodes;
      expect.soft(extra, `second ${i}`).toBe(rail && extra === 1 ? 1 : 0);
      railSteps += extra;
    }
    // The fill moves, but far from every second.
    if (rail) expect(railSteps).toBeGreaterThan(0);
    if (rail) expect(railSteps).toBeLessThan(costs.length / 2);
    // Over 130 seconds the tens of seconds and the minutes roll too.
    expect(Math.max(...costs.map((c) => c.reelsMoved))).toBeGreaterThanOrEqual(3);
  });
});
