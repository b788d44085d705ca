// The archive and stats screens in Chromium with a real layout: the long list
// draws only what can be seen, scrolls to its end, keeps the row look and
// lets the keyboard walk the rows; the stats cards settle at the bottom.
// Screenshots land in build/screenshots.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hasChromium, launchChromium, type ChromiumSession } from "./chromium";
import type { ScreensPage } from "./screens-page/main";
import { serveScreensPage, type ServedPage } from "./screensPage";
import { pageSettled } from "./waitFor";

const SHOTS = resolve(import.meta.dirname, "../../build/screenshots");
let served: ServedPage;
let browser: ChromiumSession;
let page: Page;

declare global {
  interface Window {
    screensPage: ScreensPage;
  }
}

beforeAll(async () => {
  served = await serveScreensPage();
  browser = await launchChromium("archive-screens", { width: 520, height: 640 });
  page = await browser.context.newPage();
  await page.goto(served.url);
  await page.evaluate(() => localStorage.setItem("ondaro:soundEnabled", "false"));
  await page.reload();
  await page.waitForFunction(() => "screensPage" in window);
  mkdirSync(SHOTS, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  served?.close();
});

/**
 * Draws a screen and waits until it has slid in: boxes read while it still
 * moves carry the slide's fractions of a pixel.
 */
async function mount(screen: "archive" | "stats", count: number) {
  await page.evaluate(([which, n]) => (which === "archive" ? window.screensPage.mountArchive(n) : window.screensPage.mountStats(n)), [screen, count] as const);
  await page.evaluate(pageSettled);
}

function listState() {
  const list = document.querySelector<HTMLElement>(".archive-list")!;
  const box = list.getBoundingClientRect();
  const items = Array.from(list.querySelectorAll<HTMLElement>(".archive-list-item"));
  return {
    scrollHeight: list.scrollHeight,
    clientHeight: list.clientHeight,
    drawn: items.length,
    titles: items.map((li) => li.querySelector(".archive-row-title")!.textContent),
    visible: items.filter((li) => {
      const r = li.getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    }).length,
  };
}

describe.skipIf(!hasChromium)("archive screen in Chromium", () => {
  it("draws only the rows in sight of 10,000 and reaches the last by scrolling", async () => {
    await mount("archive", 10_000);
    const top = await page.evaluate(listState);
    expect(top.visible).toBeGreaterThan(4);
    expect(top.drawn).toBeLessThan(top.visible + 12);
    expect(top.scrollHeight).toBe(10_000 * 72 - 8);
    await page.evaluate(() => {
      const list = document.querySelector<HTMLElement>(".archive-list")!;
      list.scrollTop = list.scrollHeight;
    });
    await page.waitForFunction(() => document.body.textContent!.includes("Task number 9999"));
    const end = await page.evaluate(listState);
    expect(end.titles.at(-1)).toBe("Task number 9999");
    expect(end.drawn).toBeLessThan(end.visible + 12);
    await page.screenshot({ path: join(SHOTS, "archive-long-list-end.png") });
  });

  it("keeps the row look: 64 px rows 8 px apart, card padding, cut titles and dimmed actions", async () => {
    await mount("archive", 10_000);
    const look = await page.evaluate(() => {
      const rows = Array.from(document.querySelectorAll<HTMLElement>(".archive-row")).slice(0, 2);
      const [a, b] = rows.map((r) => r.getBoundingClientRect());
      const title = rows[0].querySelector<HTMLElement>(".archive-row-title")!;
      const style = getComputedStyle(rows[0]);
      return {
        height: a.height,
        gap: b.top - a.bottom,
        padding: style.padding,
        radius: style.borderRadius,
        ellipsis: getComputedStyle(title).textOverflow,
        cut: title.scrollWidth > title.clientWidth,
        actions: getComputedStyle(rows[0].querySelector(".archive-row-actions")!).opacity,
        button: rows[0].querySelector(".archive-icon-button")!.getBoundingClientRect().width,
      };
    });
    expect(look).toEqual({ height: 64, gap: 8, padding: "12px 16px", radius: "12px", ellipsis: "ellipsis", cut: true, actions: "0.75", button: 28 });
    await page.hover(".archive-row >> nth=1");
    await page.waitForFunction(() => getComputedStyle(document.querySelectorAll(".archive-row-actions")[1]).opacity === "1");
    expect(await page.evaluate(() => getComputedStyle(document.querySelectorAll(".archive-row-actions")[0]).opacity)).toBe("0.75");
    await page.screenshot({ path: join(SHOTS, "archive-screen-page.png") });
  });

  it("walks the rows with Tab far beyond the first drawn ones, each coming into sight", async () => {
    await mount("archive", 10_000);
    await page.focus('[aria-label="Run Task number 0 with a much longer title that has to be cut with an ellipsis again"]');
    // Four stops a row: the title, run again, edit and delete.
    for (let i = 0; i < 4 * 30; i++) await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => {
      const el = document.activeElement as HTMLElement;
      const list = document.querySelector(".archive-list")!.getBoundingClientRect();
      const r = el.getBoundingClientRect();
      return { label: el.getAttribute("aria-label"), inSight: r.top >= list.top - 1 && r.bottom <= list.bottom + 1 };
    });
    expect(focused).toEqual({ label: "Run Task number 30 with a much longer title that has to be cut with an ellipsis again", inSight: true });
    // The focused row's actions fade up to full opacity.
    await page.waitForFunction(() => getComputedStyle(document.activeElement!.parentElement!).opacity === "1");
    for (let i = 0; i < 4 * 10; i++) await page.keyboard.press("Shift+Tab");
    expect(await page.evaluate(() => document.activeElement!.getAttribute("aria-label"))).toBe("Run Task number 20 with a much longer title that has to be cut with an ellipsis again");
    // Back past row 20's title to row 19's delete: Enter removes that row and hands focus to Undo.
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Shift+Tab");
    expect(await page.evaluate(() => document.activeElement!.getAttribute("aria-label"))).toBe("Delete Task number 19");
    await page.keyboard.press("Enter");
    expect(await page.evaluate(() => document.activeElement!.textContent)).toBe("Undo");
    expect(await page.evaluate(() => document.body.textContent!.includes("Task number 19"))).toBe(false);
    await page.keyboard.press("Enter");
    expect(await page.evaluate(() => document.body.textContent!.includes("Task number 19"))).toBe(true);
  });

  it("filters the long list from the top and edits a row in place", async () => {
    await mount("archive", 10_000);
    await page.evaluate(() => (document.querySelector<HTMLElement>(".archive-list")!.scrollTop = 50_000));
    await page.click(".archive-chip >> text=Home");
    const state = await page.evaluate(listState);
    expect(state.titles[0]).toBe("Task number 1");
    expect(state.scrollHeight).toBe(2_500 * 72 - 8);
    await page.dblclick(".archive-row-title >> nth=1");
    await page.fill(".archive-editor-input", "Renamed in place");
    await page.screenshot({ path: join(SHOTS, "archive-editor-page.png") });
    const rows = await page.evaluate(() => Array.from(document.querySelectorAll<HTMLElement>(".archive-list-item"), (li) => [li.offsetTop, li.offsetHeight]).slice(0, 4));
    // The rows after the taller editor move down by its extra height, 8 px apart.
    expect(rows[2][0]).toBe(rows[1][0] + rows[1][1] + 8);
    await page.keyboard.press("Enter");
    expect(await page.evaluate(() => document.querySelectorAll(".archive-row-title")[1].textContent)).toBe("Renamed in place");
  });
});

describe.skipIf(!hasChromium)("stats screen in Chromium", () => {
  it("settles its three cards at the bottom of the column", async () => {
    await mount("stats", 400);
    const look = await page.evaluate(() => {
      const screen = document.querySelector(".stats-screen")!.getBoundingClientRect();
      const cards = Array.from(document.querySelectorAll(".stats-screen .smoke-card"), (c) => c.getBoundingClientRect());
      const bars = Array.from(document.querySelectorAll<HTMLElement>(".stats-bar"), (b) => Math.round((b.getBoundingClientRect().width / b.parentElement!.getBoundingClientRect().width) * 100));
      return { cards: cards.length, bottomGap: Math.round(screen.bottom - cards[2].bottom), between: Math.round(cards[1].top - cards[0].bottom), bars };
    });
    expect(look.cards).toBe(3);
    expect(look.bottomGap).toBe(8);
    expect(look.between).toBe(10);
    expect(look.bars[0]).toBe(100);
    await page.screenshot({ path: join(SHOTS, "stats-screen-page.png") });
  });
});
