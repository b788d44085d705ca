// The delay ruler in Chromium, driven by real pointer, wheel and key input:
// a drag across and past the end, the indicator under the pointer, wheel
// steps with and without Shift, and the page not scrolling under the wheel.
import { mkdirSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";
import type { Page } from "playwright-core";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hasChromium, launchChromium, type ChromiumSession } from "./chromium";
import { pageSettled, WAIT_MS } from "./waitFor";
import { versionDefine } from "../../projectVersion";

const ROOT = resolve(import.meta.dirname, "../..");
const PAGE_DIR = join(ROOT, "tests/browser/ruler-page");
const DIST = join(ROOT, "build/ruler-page-dist");
const SHOTS = join(ROOT, "build/screenshots");
const TYPES: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

let server: Server;
let base: string;

beforeAll(async () => {
  // Built apart from the app, so none of it lands in the embedded bundle.
  await build({
    configFile: false,
    root: PAGE_DIR,
    base: "./",
    logLevel: "error",
    plugins: [react()],
    define: versionDefine(),
    build: { outDir: DIST, emptyOutDir: true, rollupOptions: { input: join(PAGE_DIR, "ruler.html") } },
  });
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(DIST, path);
    try {
      if (!file.startsWith(DIST) || !statSync(file).isFile()) throw new Error("not found");
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, "127.0.0.1", ok));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  mkdirSync(SHOTS, { recursive: true });
});

afterAll(() => {
  server?.close();
});

interface Box {
  left: number;
  width: number;
  top: number;
  height: number;
}

describe.skipIf(!hasChromium)("delay ruler in Chromium", () => {
  let browser: ChromiumSession;
  let page: Page;
  let ruler: Box;
  const problems: string[] = [];

  const record = () => page.evaluate(() => (window as any).ruler as { reports: number[]; cues: string[]; minutes: number });
  // Wheel events reach the page on their own schedule, after the input call returns.
  const minutesBecome = (minutes: number) => expect.poll(async () => (await record()).minutes, { timeout: WAIT_MS }).toBe(minutes);
  const indicatorX = () =>
    page.evaluate(() => {
      const r = document.querySelector(".delay-ruler-indicator")!.getBoundingClientRect();
      return r.left + r.width / 2;
    });
  const text = (selector: string) => page.evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);

  beforeAll(async () => {
    browser = await launchChromium("ruler", { width: 560, height: 480 });
    page = await browser.context.newPage();
    page.on("console", (m) => {
      if (m.type() === "error") problems.push(m.text());
    });
    page.on("pageerror", (e) => problems.push(e.message));
  });

  afterAll(async () => {
    await browser?.close();
  });

  async function open() {
    await page.goto(`${base}/ruler.html`);
    await page.locator('[role="slider"]').waitFor();
    ruler = (await page.locator('[role="slider"]').evaluate((el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, width: r.width, top: r.top, height: r.height };
    })) as Box;
  }

  it("a drag across the ruler and past its end reports the pointer's values and the indicator follows", async () => {
    await open();
    const y = ruler.top + ruler.height / 2;
    await page.mouse.move(ruler.left + ruler.width * 0.25, y);
    await page.mouse.down();
    expect(await text(".delay-ruler-hint")).toBe("Release to set");
    const stops: [number, number][] = [
      [ruler.left + ruler.width * 0.5, 60],
      [ruler.left + ruler.width * 0.1, 12],
      [ruler.left + ruler.width * 0.75, 90],
      [ruler.left + ruler.width + 5, 125],
      [ruler.left + ruler.width + 30, 135],
      [ruler.left - 40, 1],
    ];
    for (const [x, minutes] of stops) {
      await page.mouse.move(x, y, { steps: 4 });
      expect((await record()).minutes).toBe(minutes);
      // No glide while dragging: the indicator is already where the value is.
      const expected = ruler.left + Math.min(minutes / 120, 1) * ruler.width;
      expect(Math.abs((await indicatorX()) - expected)).toBeLessThan(1);
      if (minutes === 135) {
        expect(await text(".delay-ruler-label[data-end]")).toBe("2h+");
        await page.screenshot({ path: join(SHOTS, "ruler-chromium-mid-drag.png") });
      }
    }
    const dragged = await record();
    expect(dragged.reports[0]).toBe(30);
    expect(dragged.reports).toEqual(expect.arrayContaining([30, 60, 12, 90, 125, 135, 1]));
    // Pointer capture: the moves outside the ruler still counted.
    await page.mouse.up();
    expect(await text(".delay-ruler-hint")).toBe("Drag or scroll");
    const before = (await record()).reports.length;
    await page.mouse.move(ruler.left + ruler.width * 0.5, y);
    expect((await record()).reports.length).toBe(before);
    expect(await page.locator('[role="slider"]').getAttribute("aria-valuenow")).toBe("1");
  });

  it("the wheel steps by 5, with Shift by 1, and the page does not scroll", async () => {
    await open();
    const y = ruler.top + ruler.height / 2;
    await page.mouse.move(ruler.left + ruler.width * 0.5, y);
    await page.mouse.down();
    await page.mouse.up();
    expect((await record()).minutes).toBe(60);
    await page.mouse.wheel(0, -100);
    await minutesBecome(65);
    await page.mouse.wheel(0, 100);
    await minutesBecome(60);
    await page.keyboard.down("Shift");
    await page.mouse.wheel(0, -100);
    await minutesBecome(61);
    await page.keyboard.up("Shift");
    // Over the digits as well.
    const digits = await page.locator(".delay-ruler-digits").boundingBox();
    await page.mouse.move(digits!.x + 10, digits!.y + digits!.height / 2);
    await page.mouse.wheel(0, -100);
    await minutesBecome(65);
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
  });

  it("keys step the focused ruler and the typed entry takes exact minutes", async () => {
    await open();
    await page.locator('[role="slider"]').focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Shift+ArrowRight");
    expect((await record()).reports).toEqual([46, 51]);
    await page.locator(".delay-ruler-digits").click();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("600");
    await page.keyboard.press("Enter");
    expect((await record()).minutes).toBe(600);
    expect(await page.locator(".delay-ruler-digits").getAttribute("title")).toBe("Click to type exact minutes, or drag the ruler below");
    expect(await page.locator(".delay-ruler-digits [role=timer]").evaluateAll((t) => t.map((e) => e.getAttribute("aria-label")))).toEqual(["10"]);
    expect(await page.locator('[role="slider"]').getAttribute("aria-valuenow")).toBe("120");
    expect(await text(".delay-ruler-label[data-active]")).toBe("2h+");
    await page.evaluate(pageSettled);
    await page.screenshot({ path: join(SHOTS, "ruler-chromium-600.png") });
    expect(problems).toEqual([]);
  });
});
