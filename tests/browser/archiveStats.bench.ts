// Archive and stats with 10,000 completed tasks, in Chromium on production
// React: the stats figures, the archive's first draw and a filter change.
// Run: npx vitest bench --run tests/browser/archiveStats.bench.ts
// Each bench step reports the page's own timing too (printed at the end),
// which leaves out the round trip to the browser.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, bench, describe } from "vitest";
import { launchChromium, type ChromiumSession } from "./chromium";
import type { ScreensPage } from "./screens-page/main";
import { serveScreensPage, type ServedPage } from "./screensPage";

const COUNT = 10_000;
let served: ServedPage;
let browser: ChromiumSession;
let page: Page;
const inPage: Record<string, number[]> = {};

function record(name: string, ms: number) {
  (inPage[name] ??= []).push(ms);
}

const call = <T>(fn: (p: ScreensPage, arg: number) => T, arg = COUNT) =>
  page.evaluate(([source, n]) => new Function("p", "n", `return (${source})(p, n)`)((window as never as { screensPage: ScreensPage }).screensPage, n), [fn.toString(), arg] as const) as Promise<T>;

beforeAll(async () => {
  served = await serveScreensPage();
  browser = await launchChromium("archive-bench", { width: 520, height: 640 });
  page = await browser.context.newPage();
  await page.goto(served.url);
  // Sound off: the first cue starts the audio engine, a one-time cost that is not the screen's.
  await page.evaluate(() => localStorage.setItem("ondaro:soundEnabled", "false"));
  await page.reload();
  await page.waitForFunction(() => "screensPage" in window);
}, 120_000);

afterAll(async () => {
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  for (const [name, xs] of Object.entries(inPage)) console.log(`${name}: median ${median(xs).toFixed(2)} ms in the page over ${xs.length} runs`);
  await browser?.close();
  served?.close();
});

describe(`archive and stats with ${COUNT} completed tasks (Chromium)`, () => {
  bench("stats figures", async () => {
    record("stats figures", await call((p, n) => p.statsFigures(n, 20)));
  });

  bench("archive first draw", async () => {
    record("archive first draw", await call((p, n) => p.mountArchive(n)));
  });

  bench(
    "archive filter change",
    async () => {
      record("archive filter change", await call((p) => p.chooseFilter("Home") + p.chooseFilter("All")) / 2);
    },
    { setup: async () => void (await call((p, n) => p.mountArchive(n))) },
  );

  bench("stats screen first draw", async () => {
    record("stats screen first draw", await call((p, n) => p.mountStats(n)));
  });
});
