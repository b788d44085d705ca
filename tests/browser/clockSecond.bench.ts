// What one clock second costs on the focus and countdown screens in Chromium:
// the update's render, commit, style and layout time and the DOM nodes it
// touches. Each second should move only the reels whose digit changed.
//   npx vitest bench --run tests/browser/clockSecond.bench.ts
import type { Page } from "playwright-core";
import { afterAll, beforeAll, bench } from "vitest";
import { hasChromium } from "./chromium";
import type { BenchScreen, SecondCost } from "./clock-bench/main";
import { openClockPage, type ClockPage } from "./clock-bench/openClockPage";

const SAMPLE_SECONDS = 600;
const SCREENS: BenchScreen[] = ["focus", "countdown"];

let clock: ClockPage;
let page: Page;

beforeAll(async () => {
  if (!hasChromium) return;
  clock = await openClockPage("clock-bench");
  page = clock.page;
  for (const which of SCREENS) {
    await page.evaluate((w) => window.__clockBench.mount(w), which);
    summarise(`${which} screen`, await page.evaluate((n) => window.__clockBench.seconds(n), SAMPLE_SECONDS));
  }
}, 300_000);

afterAll(async () => {
  await clock?.close();
});

function summarise(name: string, costs: SecondCost[]) {
  const mean = (f: (c: SecondCost) => number) => costs.reduce((s, c) => s + f(c), 0) / costs.length;
  const at = (share: number) => (f: (c: SecondCost) => number) => costs.map(f).sort((a, b) => a - b)[Math.floor(costs.length * share)];
  const median = at(0.5);
  const p95 = at(0.95);
  const extraReels = costs.filter((c) => c.reelsMoved !== c.digitsChanged).length;
  console.log(
    `${name}, ${costs.length} seconds: render+commit median ${median((c) => c.reactMs).toFixed(3)} ms, mean ${mean((c) => c.reactMs).toFixed(3)}, p95 ${p95((c) => c.reactMs).toFixed(3)}; ` +
      `with style and layout median ${median((c) => c.totalMs).toFixed(3)} ms, mean ${mean((c) => c.totalMs).toFixed(3)}, p95 ${p95((c) => c.totalMs).toFixed(3)}; ` +
      `DOM nodes touched per second mean ${mean((c) => c.nodesTouched).toFixed(2)} (max ${Math.max(...costs.map((c) => c.nodesTouched))}); ` +
      `reels moved per second mean ${mean((c) => c.reelsMoved).toFixed(2)}; seconds moving a reel whose digit did not change: ${extraReels}`,
  );
}

let mounted: BenchScreen | null = null;

for (const which of SCREENS) {
  // Ten seconds per call, so the round trip to the page weighs less.
  bench.skipIf(!hasChromium)(
    `${which} screen: ten clock seconds (update, render, layout)`,
    async () => {
      if (mounted !== which) {
        await page.evaluate((w) => window.__clockBench.mount(w), which);
        mounted = which;
      }
      await page.evaluate(() => window.__clockBench.seconds(10));
    },
    { time: 2000 },
  );
}
