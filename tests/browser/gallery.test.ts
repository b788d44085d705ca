// Builds the theme gallery, serves it and checks it in Chromium: glyphs draw,
// timers carry their labels and show the right digits, the overlay toggles,
// cards keep their look, and the page logs no errors (CSP included).
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const ROOT = resolve(import.meta.dirname, "../..");
const DIST = join(ROOT, "build/gallery-dist");
const SHOTS = join(ROOT, "build/screenshots");
const SECTIONS = ["backgrounds", "tokens", "type", "cards", "glyphs", "animations", "chrome", "smooth-timer", "digit-reel", "overlay"];

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
};

let server: Server;
let context: BrowserContext;
let page: Page;
let profile: string;
let base: string;
const problems: string[] = [];

function serve(dir: string): Promise<Server> {
  const s = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(dir, path === "/" ? "gallery.html" : path);
    try {
      if (!file.startsWith(dir) || !statSync(file).isFile()) throw new Error("not found");
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((ok) => s.listen(0, "127.0.0.1", () => ok(s)));
}

beforeAll(async () => {
  execFileSync(join(ROOT, "node_modules/.bin/vite"), ["build", "-c", "vite.gallery.config.ts", "--logLevel", "error"], {
    cwd: ROOT,
    stdio: "inherit",
  });
  server = await serve(DIST);
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  profile = mkdtempSync(join(tmpdir(), "ondaro-gallery-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1200, height: 900 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  page = await context.newPage();
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`pageerror: ${e.message}`));
  await page.goto(`${base}/gallery.html`);
  await page.getByRole("heading", { name: "Hidden-timer overlay" }).waitFor();
}, 120_000);

afterAll(async () => {
  await context?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

describe("theme gallery in Chromium", () => {
  it("draws every glyph and the application mark", async () => {
    const cells = await page.locator("[data-glyph-cell]").evaluateAll((nodes) =>
      nodes.map((cell) => {
        const svgs = Array.from(cell.querySelectorAll("svg"));
        return {
          name: (cell as HTMLElement).dataset.glyphCell,
          drawn: svgs.length > 0 && svgs.every((svg) => {
            const box = svg.getBBox();
            const rect = svg.getBoundingClientRect();
            return box.width > 0 && box.height > 0 && rect.width > 0 && svg.querySelectorAll("path").length > 0;
          }),
        };
      }),
    );
    expect(cells.map((c) => c.name)).toEqual(
      expect.arrayContaining(["arrowRight", "arrowLeft", "cross", "check", "runAgain", "edit", "delete", "appMark"]),
    );
    expect(cells.filter((c) => !c.drawn)).toEqual([]);
  });

  it("labels every timer with its whole text and shows exactly the wanted digits", async () => {
    const labels = await page.getByRole("timer").evaluateAll((ts) => ts.map((t) => t.getAttribute("aria-label")));
    expect(labels.length).toBeGreaterThan(0);
    for (const label of labels) expect(label).toMatch(/^\d+(:\d\d)*$/);

    // Read back what each reel's clipping box really shows once the rolls settle.
    const timer = page.getByRole("timer", { name: "12:05" });
    await page.waitForTimeout(400);
    const seen = await timer.evaluate((t) =>
      Array.from(t.children, (cell) => {
        if (!cell.classList.contains("digit-reel")) return cell.textContent;
        const box = cell.getBoundingClientRect();
        const inside = Array.from(cell.querySelectorAll(".digit-reel-cell")).filter((d) => {
          const r = d.getBoundingClientRect();
          return Math.abs(r.top - box.top) < 1 && Math.abs(r.height - box.height) < 1;
        });
        return inside.map((d) => d.textContent).join("");
      }).join(""),
    );
    expect(seen).toBe("12:05");
  });

  it("a click on an overlay reveals its clock; the fixed ones only report the click", async () => {
    const demo = page.locator('[data-overlay-demo="countdown"]');
    const overlay = demo.getByRole("button");
    await expect.poll(() => overlay.getAttribute("title")).toBe("Click to reveal timer");
    expect(await demo.getByRole("timer").count()).toBe(0);
    await overlay.click();
    expect(await overlay.getAttribute("title")).toBe("Click to hide timer");
    expect(await demo.getByRole("timer", { name: "24:07" }).count()).toBe(1);

    const fixed = page.locator('[data-overlay-state="active-hidden"]').getByRole("button");
    await fixed.click();
    expect(await page.getByTestId("fixed-clicks").textContent()).toContain("called 1 times");
    expect(await fixed.getAttribute("title")).toBe("Click to reveal timer");
  });

  it("runs the glint except in mode paused", async () => {
    const glints = await page.locator("[data-overlay-state$='-hidden']").evaluateAll((cards) =>
      cards.map((c) => {
        const glint = c.querySelector(".veil-glint");
        return [(c as HTMLElement).dataset.overlayState, glint ? getComputedStyle(glint).animationName : "none"];
      }),
    );
    expect(Object.fromEntries(glints)).toEqual({
      "countdown-hidden": "horizonWave",
      "paused-hidden": "none",
      "active-hidden": "horizonWave",
    });
  });

  it("gives cards their fill, border, blur and containment", async () => {
    const look = await page.locator(".smoke-card").first().evaluate((card) => {
      const s = getComputedStyle(card);
      return { fill: s.backgroundColor, border: s.borderTopColor, blur: s.backdropFilter, contain: s.contain, radius: s.borderRadius };
    });
    expect(look.fill).toMatch(/^rgba\(8, 8, 12, 0\.4[34]\d*\)$/);
    expect(look.border).toMatch(/^rgba\(255, 255, 255, 0\.12\d*\)$/);
    expect(look.blur).toBe("blur(8px)");
    expect(look.contain).toContain("layout");
    expect(look.contain).toContain("style");
    expect(look.radius).toBe("12px");
  });

  it("logs no errors or warnings and saves screenshots", async () => {
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: join(SHOTS, "gallery-chromium.png"), fullPage: true });
    // One section per shot at the size the WebKitGTK shots are taken, for side-by-side comparison.
    await page.setViewportSize({ width: 1024, height: 768 });
    for (const section of SECTIONS) {
      await page.goto(`${base}/gallery.html?only=${section}`);
      await page.locator(`#${section}`).waitFor();
      await page.waitForTimeout(500);
      await page.screenshot({ path: join(SHOTS, `gallery-chromium-${section}.png`) });
    }
    expect(statSync(join(SHOTS, "gallery-chromium.png")).size).toBeGreaterThan(10_000);
    expect(problems).toEqual([]);
  });
});
