// Each clock second on the focus and countdown screens, in Chromium, changes
// only what it must: the reels whose digit changed, the timer's label and, on
// the countdown, the rail's fill. Nothing else in the DOM is touched.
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
    // The timer's label and each moved reel; the countdown adds its rail fill.
    { which: "focus" as BenchScreen, fixedNodes: 1 },
    { which: "countdown" as BenchScreen, fixedNodes: 2 },
  ])("on the $which screen moves only the reels whose digit changed", async ({ which, fixedNodes }) => {
    const costs = await clock.page.evaluate((w) => {
      window.__clockBench.mount(w);
      return window.__clockBench.seconds(130);
    }, which);
    for (const [i, c] of costs.entries()) {
      expect.soft(c.reelsMoved, `second ${i}`).toBe(c.digitsChanged);
      expect.soft(c.nodesTouched, `second ${i}`).toBe(c.reelsMoved + fixedNodes);
    }
    // Over 130 seconds the tens of seconds and the minutes roll too.
    expect(Math.max(...costs.map((c) => c.reelsMoved))).toBeGreaterThanOrEqual(3);
  });
});
