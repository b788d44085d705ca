// Builds the clock page, serves it on a local port and opens it in Chromium.
import { readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "playwright-core";
import { build } from "vite";
import { launchChromium } from "../chromium";
import { versionDefine } from "../../../projectVersion";

const ROOT = resolve(import.meta.dirname, "../../..");
const TYPES: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

export interface ClockPage {
  page: Page;
  close(): Promise<void>;
}

export async function openClockPage(name: string): Promise<ClockPage> {
  const out = join(ROOT, `build/${name}-dist`);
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
    define: { ...versionDefine(), "process.env.NODE_ENV": JSON.stringify("production") },
    resolve: { alias: [{ find: /^react-dom\/client$/, replacement: "react-dom/profiling" }] },
    build: { outDir: out, emptyOutDir: true, sourcemap: false, minify: true },
  }).finally(() => (process.env.NODE_ENV = nodeEnv));

  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(out, path === "/" ? "index.html" : path);
    try {
      if (!file.startsWith(out) || !statSync(file).isFile()) throw new Error("not found");
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  const chromium = await launchChromium(name, { width: 520, height: 640 });
  const page = await chromium.context.newPage();
  await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
  await page.waitForFunction(() => "__clockBench" in window);
  return {
    page,
    async close() {
      await chromium.close();
      server.close();
    },
  };
}
