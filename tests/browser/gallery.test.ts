// Builds the theme gallery, serves it, and checks it in Chromium and in
// WebKitGTK (the engine the app ships with, driven through WebKitWebDriver):
// glyphs draw, timers carry their labels and show the right digits, the
// overlay toggles, cards keep their look, and the page reports no errors.
// Screenshots land in build/screenshots.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve } from "node:path";
import type { Page } from "playwright-core";
import { launchChromium, type ChromiumSession } from "./chromium";
import { pageSettled, waitFor } from "./waitFor";
import { hasWebKitGtk, startWebKit, type WebKitSession } from "./webkitgtk";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const ROOT = resolve(import.meta.dirname, "../..");
const DIST = join(ROOT, "build/gallery-dist");
const SHOTS = join(ROOT, "build/screenshots");
const SECTIONS = ["backgrounds", "tokens", "type", "cards", "glyphs", "animations", "chrome", "smooth-timer", "digit-reel", "overlay"];
const TYPES: Record<string, string> = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

let server: Server;
let base: string;

beforeAll(async () => {
  execFileSync(join(ROOT, "node_modules/.bin/vite"), ["build", "-c", "vite.gallery.config.ts", "--logLevel", "error"], {
    cwd: ROOT,
    stdio: "inherit",
  });
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    const file = join(DIST, path === "/" ? "gallery.html" : path);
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

// ---- Checks that run inside the page, in either engine ----

function glyphsDrawn() {
  return Array.from(document.querySelectorAll<HTMLElement>("[data-glyph-cell]"), (cell) => {
    const svgs = Array.from(cell.querySelectorAll("svg"));
    const drawn =
      svgs.length > 0 &&
      svgs.every((svg) => {
        const box = svg.getBBox();
        return box.width > 0 && box.height > 0 && svg.getBoundingClientRect().width > 0;
      });
    return { name: cell.dataset.glyphCell, drawn };
  });
}

/** Each timer's label, and the text its reels really show through their clipping boxes. */
function timersRead() {
  return Array.from(document.querySelectorAll('[role="timer"]'), (timer) => {
    const shown = Array.from(timer.children, (cell) => {
      if (!cell.classList.contains("digit-reel")) return cell.textContent;
      const box = cell.getBoundingClientRect();
      return Array.from(cell.querySelectorAll(".digit-reel-cell"))
        .filter((d) => {
          const r = d.getBoundingClientRect();
          return Math.abs(r.top - box.top) < 1 && Math.abs(r.height - box.height) < 1;
        })
        .map((d) => d.textContent)
        .join("");
    }).join("");
    return { label: timer.getAttribute("aria-label"), shown };
  });
}

function themeLook() {
  const card = getComputedStyle(document.querySelector(".smoke-card")!);
  const fade = getComputedStyle(document.querySelector(".step-num-fade")!) as CSSStyleDeclaration & { webkitBackgroundClip?: string };
  const glints = Array.from(document.querySelectorAll<HTMLElement>("[data-overlay-state$='-hidden']"), (c) => {
    const glint = c.querySelector(".veil-glint");
    return [c.dataset.overlayState, glint ? getComputedStyle(glint).animationName : "none"];
  });
  return {
    fill: card.backgroundColor,
    border: card.borderTopColor,
    blur: card.backdropFilter || (card as unknown as Record<string, string>).webkitBackdropFilter,
    contain: card.contain,
    clip: fade.backgroundClip === "text" || fade.webkitBackgroundClip === "text",
    glints: Object.fromEntries(glints),
  };
}

type StyleCheck = readonly [selector: string, property: string, expected: string];

const H = '[data-overlay-state="countdown-hidden"]';
const S = '[data-overlay-state="countdown-shown"]';
const EASE_OUT = "cubic-bezier(0, 0, 0.2, 1)";

/** Computed values the theme and the timer displays must produce, in both engines. */
const STYLE_CHECKS: readonly StyleCheck[] = [
  [`${H} .hidden-timer`, "min-height", "120px"],
  [`${H} .hidden-timer`, "text-align", "left"],
  [`${H} .hidden-timer`, "cursor", "pointer"],
  [`${H} .hidden-timer`, "outline-style", "none"],
  [`${H} .hidden-timer-content`, "opacity", "0"],
  [`${H} .hidden-timer-content`, "transform", "matrix(1, 0, 0, 1, 0, 4)"],
  [`${H} .hidden-timer-content`, "pointer-events", "none"],
  [`${H} .hidden-timer-content`, "transition-property", "opacity, transform"],
  [`${H} .hidden-timer-content`, "transition-duration", "0.3s, 0.3s"],
  [`${H} .hidden-timer-content`, "transition-timing-function", `${EASE_OUT}, ${EASE_OUT}`],
  [`${H} .hidden-timer-veil`, "opacity", "1"],
  [`${H} .hidden-timer-veil`, "transform", "none"],
  [`${H} .hidden-timer-veil`, "flex-direction", "column"],
  [`${H} .hidden-timer-veil`, "justify-content", "center"],
  [`${H} .hidden-timer-veil`, "row-gap", "14px"],
  [`${S} .hidden-timer-content`, "opacity", "1"],
  [`${S} .hidden-timer-content`, "transform", "none"],
  [`${S} .hidden-timer-veil`, "opacity", "0"],
  [`${S} .hidden-timer-veil`, "transform", "matrix(1, 0, 0, 1, 0, -4)"],
  [`${S} .hidden-timer-veil`, "pointer-events", "none"],
  [`${S} .hidden-timer-veil`, "transition-timing-function", `${EASE_OUT}, ${EASE_OUT}`],
  [`${H} .veil-word`, "font-size", "48px"],
  [`${H} .veil-word`, "line-height", "48px"],
  [`${H} .veil-word`, "font-weight", "200"],
  [`${H} .veil-word`, "letter-spacing", "-1.68px"],
  [`${H} .veil-word`, "color", "rgba(255, 255, 255, 0.9)"],
  [`${H} .veil-horizon`, "width", "192px"],
  [`${H} .veil-horizon`, "height", "2px"],
  [`${H} .veil-horizon`, "overflow-x", "hidden"],
  [`${H} .veil-horizon`, "background-color", "rgba(255, 255, 255, 0.15)"],
  [`${H} .veil-glint`, "width", "80px"],
  [`${H} .veil-glint`, "animation-duration", "3.2s"],
  [`${H} .veil-glint`, "animation-iteration-count", "infinite"],
  [`${H} .veil-glint`, "animation-timing-function", "cubic-bezier(0.4, 0, 0.2, 1)"],
  [`${H} .veil-sub`, "font-size", "12px"],
  [`${H} .veil-sub`, "color", "rgba(255, 255, 255, 0.85)"],
  [".digit-reel", "overflow-y", "hidden"],
  [".digit-reel", "vertical-align", "top"],
  [".digit-reel-column", "transition-property", "transform"],
  [".digit-reel-column", "transition-duration", "0.22s"],
  [".digit-reel-column", "transition-timing-function", "cubic-bezier(0.22, 1, 0.36, 1)"],
  [".timer-static-cell", "opacity", "0.65"],
  // WebKitGTK answers only to the prefixed name.
  ['[role="timer"]', "-webkit-user-select", "none"],
  ['[role="timer"]', "font-variant-numeric", "tabular-nums"],
  [".smoke-card", "border-top-left-radius", "12px"],
  [".smoke-card", "transition-property", "background-color, border-color, transform"],
  [".smoke-card", "transition-duration", "0.14s, 0.14s, 0.12s"],
  [".animate-view", "animation-duration", "0.18s"],
  [".animate-view", "animation-fill-mode", "forwards"],
  [".animate-breathe", "animation-iteration-count", "infinite"],
  [".step-num-fade", "background-image", "linear-gradient(rgba(255, 255, 255, 0) 0%, rgba(255, 255, 255, 0.12) 45%, rgba(255, 255, 255, 0.24) 78%, rgba(255, 255, 255, 0.03) 100%)"],
];

function stylesRead(checks: readonly StyleCheck[]) {
  return checks.map(([selector, property]) => {
    const el = document.querySelector(selector);
    return el ? getComputedStyle(el).getPropertyValue(property) : "(missing)";
  });
}

/** Sizes in em of each timer's cells, measured against the timer's font size. */
function timerCellsInEm() {
  return Array.from(document.querySelectorAll<HTMLElement>('[role="timer"]'), (timer) => {
    const em = parseFloat(getComputedStyle(timer).fontSize);
    const round = (px: number) => Math.round((px / em) * 100) / 100;
    const reels = Array.from(timer.querySelectorAll<HTMLElement>(".digit-reel"), (r) => round(r.getBoundingClientRect().height));
    const cells = Array.from(timer.querySelectorAll<HTMLElement>(".digit-reel-cell"), (c) => round(c.getBoundingClientRect().height));
    const statics = Array.from(timer.querySelectorAll<HTMLElement>(".timer-static-cell"), (c) => {
      const cs = getComputedStyle(c);
      return [round(c.offsetHeight), round(parseFloat(cs.paddingLeft)), round(parseFloat(cs.paddingRight)), round(new DOMMatrix(cs.transform).m42)];
    });
    return { reels: [...new Set(reels)], cells: [...new Set(cells)], statics: [...new Set(statics.map(String))] };
  });
}

/**
 * Changes the cross-fade tile's mode and pauses the transitions this starts
 * before a frame can move them: on a busy machine one frame can outlast the
 * whole 700 ms. Then sets their clock half way and to the end, reading the two
 * layers' opacity and stacking at each point.
 */
async function backgroundChangeRead() {
  const tile = document.querySelector('[data-background="cross-fade"]')!;
  const activeMode = () => tile.querySelector<HTMLElement>(".mode-backdrop-layer[data-active]")!.dataset.layer!;
  const from = activeMode();
  // Observers are told at the end of the task that changed the layers, before
  // the page draws again; the transitions begin with that change.
  const changed = new Promise<void>((ok) => {
    const observer = new MutationObserver(() => {
      observer.disconnect();
      ok();
    });
    observer.observe(tile, { subtree: true, attributeFilter: ["data-active"] });
  });
  tile.querySelector("button")!.click();
  await changed;
  const transitions = tile.getAnimations({ subtree: true });
  for (const a of transitions) a.pause();
  const to = activeMode();
  const read = (m: string) => {
    const cs = getComputedStyle(tile.querySelector(`[data-layer="${m}"]`)!);
    return { opacity: Math.round(Number(cs.opacity) * 100) / 100, z: Number(cs.zIndex) };
  };
  const spans = transitions.map((a) => {
    const t = a.effect!.getTiming();
    return Number(t.duration) + Number(t.delay ?? 0);
  });
  for (const a of transitions) a.currentTime = 350;
  const half = { from: read(from), to: read(to) };
  for (const a of transitions) a.finish();
  const end = { from: read(from), to: read(to) };
  return { from, to, spans, half, end };
}

/** The incoming layer fades in on top for 700 ms while the outgoing one stays whole beneath it, then drops out. */
function expectCrossFade(change: Awaited<ReturnType<typeof backgroundChangeRead>>) {
  expect(change.to).not.toBe(change.from);
  // One transition for each of the two layers that changed.
  expect(change.spans).toEqual([700, 700]);
  expect(change.half.from.opacity).toBe(1);
  expect(change.half.to.opacity).toBeGreaterThan(0.3);
  expect(change.half.to.opacity).toBeLessThan(1);
  expect(change.half.to.z).toBeGreaterThan(change.half.from.z);
  expect(change.end).toEqual({ from: { opacity: 0, z: change.half.from.z }, to: { opacity: 1, z: change.half.to.z } });
}

function problemsReported() {
  return (window as unknown as { galleryProblems: string[] }).galleryProblems;
}

function expectSoundGallery(
  glyphs: ReturnType<typeof glyphsDrawn>,
  timers: ReturnType<typeof timersRead>,
  look: ReturnType<typeof themeLook>,
) {
  expect(glyphs.map((g) => g.name)).toEqual(
    expect.arrayContaining(["arrowRight", "arrowLeft", "cross", "check", "runAgain", "edit", "delete", "appMark"]),
  );
  expect(glyphs.filter((g) => !g.drawn)).toEqual([]);

  expect(timers.length).toBeGreaterThan(5);
  for (const t of timers) expect(t.label).toMatch(/^\d+(:\d\d)*$/);
  // Static timers have settled: what the reels show is exactly the label.
  for (const label of ["12:05", "01:00:00", "45"]) expect(timers.find((t) => t.label === label)?.shown).toBe(label);

  expect(look.fill).toMatch(/^rgba\(8, 8, 12, 0\.4[34]\d*\)$/);
  expect(look.border).toMatch(/^rgba\(255, 255, 255, 0\.12\d*\)$/);
  expect(look.blur).toBe("blur(8px)");
  expect(look.contain).toMatch(/layout.*style|style.*layout/);
  expect(look.clip).toBe(true);
  expect(look.glints).toEqual({ "countdown-hidden": "horizonWave", "paused-hidden": "none", "active-hidden": "horizonWave" });
}

/** Every reel and reel cell 1 em high; every colon 1 em high, 0.02 em padded, raised 0.06 em. */
function expectOneEmCells(timers: ReturnType<typeof timerCellsInEm>) {
  expect(new Set(timers.flatMap((t) => [...t.reels, ...t.cells]))).toEqual(new Set([1]));
  expect(new Set(timers.flatMap((t) => t.statics))).toEqual(new Set(["1,0.02,0.02,-0.06"]));
}

// ---- Chromium (Playwright) ----

describe("theme gallery in Chromium", () => {
  let browser: ChromiumSession;
  let page: Page;
  const consoleProblems: string[] = [];

  beforeAll(async () => {
    browser = await launchChromium("gallery", { width: 1200, height: 900 });
    page = await browser.context.newPage();
    page.on("console", (m) => {
      if (m.type() === "error" || m.type() === "warning") consoleProblems.push(`${m.type()}: ${m.text()}`);
    });
    page.on("pageerror", (e) => consoleProblems.push(`pageerror: ${e.message}`));
    await page.goto(`${base}/gallery.html`);
    await page.getByRole("heading", { name: "Hidden-timer overlay" }).waitFor();
    await page.evaluate(pageSettled);
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("draws glyphs, labels timers, shows the right digits and keeps the card look", async () => {
    expectSoundGallery(await page.evaluate(glyphsDrawn), await page.evaluate(timersRead), await page.evaluate(themeLook));
  });

  it("a click on an overlay reveals its clock; the fixed ones only report the click", async () => {
    const demo = page.locator('[data-overlay-demo="countdown"]');
    const overlay = demo.getByRole("button");
    expect(await overlay.getAttribute("title")).toBe("Click to reveal timer");
    expect(await demo.getByRole("timer").count()).toBe(0);
    await overlay.click();
    expect(await overlay.getAttribute("title")).toBe("Click to hide timer");
    expect(await demo.getByRole("timer", { name: "24:07" }).count()).toBe(1);

    const fixed = page.locator('[data-overlay-state="active-hidden"]').getByRole("button");
    await fixed.click();
    expect(await page.getByTestId("fixed-clicks").textContent()).toContain("called 1 times");
    expect(await fixed.getAttribute("title")).toBe("Click to reveal timer");
  });

  it("computes the looks of the overlay, the reels and the cards", async () => {
    const values = await page.evaluate(stylesRead, STYLE_CHECKS);
    expect(STYLE_CHECKS.map(([sel, prop], i) => `${sel} ${prop}: ${values[i]}`)).toEqual(
      STYLE_CHECKS.map(([sel, prop, want]) => `${sel} ${prop}: ${want}`),
    );
    expectOneEmCells(await page.evaluate(timerCellsInEm));
  });

  it("an interactive card deepens on hover, the veil brightens, and any enabled button shrinks while pressed", async () => {
    const card = page.locator("#cards .smoke-card-interactive").first();
    const look = () =>
      card.evaluate((el) => {
        for (const a of el.getAnimations()) a.finish();
        const cs = getComputedStyle(el);
        return [cs.backgroundColor, cs.borderTopColor, cs.transform];
      });
    await card.hover();
    expect(await look()).toEqual(["rgba(8, 8, 12, 0.58)", "rgba(255, 255, 255, 0.24)", "none"]);
    await page.mouse.down();
    expect((await look())[2]).toBe("matrix(0.985, 0, 0, 0.985, 0, 0)");
    await page.mouse.up();
    const overlay = page.locator(`${H} .hidden-timer`);
    await overlay.hover();
    expect(
      await overlay.evaluate((el) =>
        [".veil-word", ".veil-sub"].map((sel) => {
          const part = el.querySelector(sel)!;
          for (const a of part.getAnimations()) a.finish();
          return getComputedStyle(part).color;
        }),
      ),
    ).toEqual(["rgb(255, 255, 255)", "rgb(255, 255, 255)"]);
    const disabled = page.locator("#cards .pill-primary[disabled]");
    await disabled.hover();
    await page.mouse.down();
    expect(await disabled.evaluate((el) => getComputedStyle(el).transform)).toBe("none");
    await page.mouse.up();
  });

  it("fades a new background in over the old one for 700 ms without dipping through the page colour", async () => {
    expectCrossFade(await page.evaluate(backgroundChangeRead));
  });

  it("tells presses on controls from presses on empty spots of a drag region", async () => {
    const verdict = page.getByTestId("drag-verdict");
    await page.locator("#chrome .titlebar-drag code").click();
    expect(await verdict.textContent()).toMatch(/^drag/);
    await page.locator("#chrome .titlebar-drag").getByRole("slider").click();
    expect(await verdict.textContent()).toMatch(/^no-drag/);
  });

  it("reports no errors and saves screenshots", async () => {
    await page.screenshot({ path: join(SHOTS, "gallery-chromium.png"), fullPage: true });
    await page.setViewportSize({ width: 1024, height: 768 });
    for (const section of SECTIONS) {
      await page.goto(`${base}/gallery.html?only=${section}`);
      await page.locator(`#${section}`).waitFor();
      await page.evaluate(pageSettled);
      await page.screenshot({ path: join(SHOTS, `gallery-chromium-${section}.png`) });
      expect(await page.evaluate(problemsReported)).toEqual([]);
    }
    expect(statSync(join(SHOTS, "gallery-chromium.png")).size).toBeGreaterThan(10_000);
    expect(consoleProblems).toEqual([]);
  });
});

// ---- WebKitGTK (WebKitWebDriver driving MiniBrowser on a private X display) ----

describe.skipIf(!hasWebKitGtk)("theme gallery in WebKitGTK", () => {
  let session: WebKitSession;

  const run: WebKitSession["run"] = (fn, ...args) => session.run(fn, ...args);

  async function open(query: string) {
    await session.open(`${base}/gallery.html${query}`);
    await waitFor(`the gallery${query} to draw its sections`, () => run(() => document.querySelectorAll("section").length), (n) => n > 0);
    await run(pageSettled);
  }

  async function screenshot(name: string) {
    writeFileSync(join(SHOTS, name), await session.screenshot());
  }

  const clickOn = (selector: string) => session.click(selector);

  beforeAll(async () => {
    session = await startWebKit({ viewport: { width: 1024, height: 768 } });
    await open("");
  });

  afterAll(async () => {
    await session?.close();
  });

  it("draws glyphs, labels timers, shows the right digits and keeps the card look", async () => {
    expectSoundGallery(await run(glyphsDrawn), await run(timersRead), await run(themeLook));
  });

  it("computes the looks of the overlay, the reels and the cards", async () => {
    const values = await run(stylesRead, STYLE_CHECKS);
    expect(STYLE_CHECKS.map(([sel, prop], i) => `${sel} ${prop}: ${values[i]}`)).toEqual(
      STYLE_CHECKS.map(([sel, prop, want]) => `${sel} ${prop}: ${want}`),
    );
    expectOneEmCells(await run(timerCellsInEm));
  });

  it("fades a new background in over the old one for 700 ms without dipping through the page colour", async () => {
    expectCrossFade(await run(backgroundChangeRead));
  });

  it("has no app-region, so presses are sorted by the drag-region rule instead", async () => {
    expect(await run(() => CSS.supports("app-region", "drag") || CSS.supports("-webkit-app-region", "drag"))).toBe(false);
    await clickOn("#chrome .titlebar-drag code");
    expect(await run(() => document.querySelector("[data-testid=drag-verdict]")!.textContent)).toMatch(/^drag/);
    await clickOn("#chrome .titlebar-drag [role=slider]");
    expect(await run(() => document.querySelector("[data-testid=drag-verdict]")!.textContent)).toMatch(/^no-drag/);
  });

  it("a click on an overlay reveals its clock", async () => {
    const title = () => document.querySelector('[data-overlay-demo="countdown"] button')!.getAttribute("title");
    expect(await run(title)).toBe("Click to reveal timer");
    await clickOn('[data-overlay-demo="countdown"] button');
    expect(await run(title)).toBe("Click to hide timer");
    expect(await run(() => document.querySelector('[data-overlay-demo="countdown"] .hidden-timer-content')!.getAttribute("aria-hidden"))).toBeNull();
  });

  it("reports no errors and saves screenshots", async () => {
    expect(await run(problemsReported)).toEqual([]);
    for (const section of SECTIONS) {
      await open(`?only=${section}`);
      await screenshot(`gallery-webkitgtk-${section}.png`);
      expect(await run(problemsReported)).toEqual([]);
    }
    expect(statSync(join(SHOTS, "gallery-webkitgtk-cards.png")).size).toBeGreaterThan(10_000);
  });
});
