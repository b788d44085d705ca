// What one clock second costs on the focus and countdown screens in Chromium:
// the update's render, commit, style and layout time and the DOM nodes it
// touches. Each second should move only the reels whose digit changed.
//   npx vitest bench --run tests/browser/clockSecond.bench.ts
import { readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, bench } from "vitest";
import { hasChromium, launchChromium, type ChromiumSession } from "./chromium";
import type { BenchScreen, SecondCost } from "./clock-bench/main";

const ROOT = resolve(import.meta.dirname, "../..");
const OUT = join(ROOT, "build/clock-bench-dist");
const TYPES: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };
const SAMPLE_SECONDS = 600;
const SCREENS: BenchScreen[] = ["focus", "countdown"];

let server: Server;
let chromium: ChromiumSession;
let page: Page;

beforeAll(async () => {
  if (!hasChromium) return;
  // The test runner's NODE_ENV would give React's development build and JSX;
  // the profiling build is the production one with the profiler's timings kept.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  await build({
    root: join(ROOT, "tests/browser/clock-bench"),
    base: "./",
    logLevel: "error",
    plugins: [react()],
    mode: "production",
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    resolve: { alias: [{ find: /^react-dom\/client$/, replacement: "react-dom/profiling" }] },
    build: { outDir: OUT, emptyOutDir: true, sourcemap: false, minify: true },
  }).finally(() => (process.env.NODE_ENV = nodeEnv));
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(OUT, path === "/" ? "index.html" : path);
    try {
      if (!file.startsWith(OUT) || !statSync(file).isFile()) throw new Error("not found");
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  chromium = await launchChromium("clock-bench", { width: 520, height: 640 });
  page = await chromium.context.newPage();
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
  await page.waitForFunction(() => "__clockBench" in window);
  for (const which of SCREENS) {
    await page.evaluate((w) => window.__clockBench.mount(w), which);
    summarise(`${which} screen`, await page.evaluate((n) => window.__clockBench.seconds(n), SAMPLE_SECONDS));
  }
}, 300_000);

afterAll(async () => {
  await chromium?.close();
  server?.close();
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
