// Archive and stats with 10,000 completed tasks, in Chromium on production
// React: the stats figures, the archive's first draw and a filter change.
// Run: npx vitest bench --run tests/browser/archiveStats.bench.ts
// Each bench step reports the page's own timing too (printed at the end),
// which leaves out the round trip to the browser; the main thread's CPU time
// per step is printed as well, a figure a busy machine does not inflate.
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

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Median CPU time of the page's main thread for one call of `step`, in ms. */
async function cpuTime(step: () => Promise<unknown>, runs = 9): Promise<number> {
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const threadTime = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "ThreadTime")!.value * 1000;
  };
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const before = await threadTime();
    await step();
    times.push((await threadTime()) - before);
  }
  await cdp.detach();
  return median(times);
}

afterAll(async () => {
  for (const [name, xs] of Object.entries(inPage)) console.log(`${name}: median ${median(xs).toFixed(2)} ms in the page over ${xs.length} runs`);
  const cpu: Record<string, number> = {};
  cpu["stats figures"] = await cpuTime(() => call((p, n) => p.statsFigures(n, 1)));
  cpu["archive first draw"] = await cpuTime(() => call((p, n) => p.mountArchive(n)));
  // The archive stays mounted: switch between "Home" and "All".
  cpu["archive filter change"] = await cpuTime(() =>
    call((p) => p.chooseFilter(document.querySelector('.archive-chip[aria-pressed="true"]')!.textContent === "All" ? "Home" : "All")),
  );
  cpu["stats screen first draw"] = await cpuTime(() => call((p, n) => p.mountStats(n)));
  for (const [name, ms] of Object.entries(cpu)) console.log(`${name}: median ${ms.toFixed(2)} ms of main-thread CPU time`);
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
