// Every text a reader needs, on every screen and every background it appears
// over, measured from screenshots against the pixels really behind it, in
// Chromium and in WebKitGTK: 4.5:1 (3:1 for large text, and for the icons
// that are a button's only mark). Asked for more contrast, the app gives
// 7:1 (4.5:1 large); asked for less motion, nothing in it moves. Chromium is
// asked through its media emulation, WebKitGTK through GTK's own settings
// (the high-contrast theme, animations switched off), as a desktop would.
// Screenshots and a table of every figure land in build/screenshots/contrast.
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { AppPage } from "./app-page/main";
import { inkMark } from "./app-page/textItems";
import { STATES } from "./app-page/states";
import { hasChromium, launchChromium, type ChromiumSession } from "./chromium";
import { measure, requiredRatio, type Measured } from "./contrast";
import { decodePng, type Pixels } from "./png";
import { serveScreensPage, type ServedPage } from "./screensPage";
import { pageSettled, waitFor } from "./waitFor";
import { hasWebKitGtk, startWebKit, type WebKitSession } from "./webkitgtk";

declare global {
  interface Window {
    appPage: AppPage;
  }
}

const SHOTS = resolve(import.meta.dirname, "../../build/screenshots/contrast");
const VIEWPORT = { width: 520, height: 640 };
const STATE_NAMES = Object.keys(STATES);

let served: ServedPage;

beforeAll(async () => {
  served = await serveScreensPage("app-page");
  mkdirSync(SHOTS, { recursive: true });
});

afterAll(() => {
  served?.close();
});

/** What the two engines are driven through. */
interface Driver {
  open(url: string): Promise<void>;
  run<T, A>(fn: (arg: A) => T, arg?: A): Promise<Awaited<T>>;
  screenshot(): Promise<Buffer>;
}

function chromiumDriver(page: Page): Driver {
  return {
    open: async (url) => void (await page.goto(url)),
    run: (fn, arg) => page.evaluate(fn as (a: unknown) => unknown, arg) as never,
    screenshot: () => page.screenshot(),
  };
}

function webkitDriver(session: WebKitSession): Driver {
  return {
    open: (url) => session.open(url),
    run: (fn, arg) => session.run(fn as (a: unknown) => unknown, arg) as never,
    screenshot: () => session.screenshot(),
  };
}

/** Opens the app page on `state` and waits until it shows that state's screen over its background. */
async function reach(driver: Driver, state: string, extra = "") {
  await driver.open(`${served.url}?state=${state}${extra}`);
  const reached = await waitFor(
    `the app page to reach ${state}`,
    () => driver.run(() => window.appPage?.reached ?? null),
    (r) => r !== null,
  );
  expect(reached).toBe(state === "calibration" ? "calibration" : `${STATES[state].screen}/${STATES[state].mode}`);
  await driver.run(pageSettled);
}

/** Switches the ink to `which` and returns the first screenshot that shows it (by its mark). */
async function shotWithInk(driver: Driver, which: "none" | number): Promise<Pixels> {
  await driver.run((w) => window.appPage.showInk(w), which);
  const mark = inkMark(which);
  return waitFor(
    `a screenshot with the ink of ${which}`,
    async () => decodePng(await driver.screenshot()),
    (p) => mark.every((v, i) => p.rgba[i] === v),
  );
}

/**
 * Screenshots the page as it is (saved as `shot`), without any ink, and with
 * the ink of each group of marks alone; measures every mark.
 */
async function measureShown(driver: Driver, shot: string): Promise<Measured[]> {
  await driver.run(() => window.appPage.holdStill(true));
  const items = await driver.run(() => window.appPage.inkItems());
  writeFileSync(join(SHOTS, `${shot}.png`), await driver.screenshot());
  const bare = await shotWithInk(driver, "none");
  const inked: Pixels[] = [];
  for (let group = 0; group <= Math.max(-1, ...items.map((i) => i.group)); group++) inked.push(await shotWithInk(driver, group));
  await driver.run((which) => window.appPage.showInk(which), "all" as const);
  await driver.run(() => window.appPage.holdStill(false));
  return items.map((item) => measure(item, inked[item.group], bare));
}

const fixed = (n: number) => (Number.isFinite(n) ? n.toFixed(2) : String(n));

/** One line a mark: what it says, where, its figures and what it needs. */
function line(m: Measured, more: boolean): string {
  const need = requiredRatio(m.item, more);
  const size = m.item.kind === "icon" ? "icon" : `${m.item.fontSize}px/${m.item.fontWeight}${m.item.large ? " large" : ""}`;
  return `"${m.item.label}" (${m.item.where}, ${size}): ${fixed(m.ratio)}:1 (worst ${fixed(m.worst)}, reach ${fixed(m.reach)}) needs ${need}:1`;
}

/**
 * How far past its colour a mark's pixels may go: a little for text; for an
 * icon, as far as two of its translucent strokes painted over each other.
 */
function reachAllowed(m: Measured): number {
  const alpha = m.item.colour[3];
  return m.item.kind === "icon" ? Math.max(1.2, ((1 - (1 - alpha) ** 2) / alpha) * 1.05) : 1.2;
}

/** The marks that fall short, or whose pixels the colour does not explain. */
function shortfalls(measured: Measured[], more: boolean): string[] {
  return measured.filter((m) => m.ratio < requiredRatio(m.item, more) || m.reach > reachAllowed(m)).map((m) => line(m, more));
}

/** Checks the measuring on marks of known colours: known ratios come out, a shadow behind text counts. */
async function expectCalibrated(driver: Driver) {
  await reach(driver, "calibration");
  const measured = await measureShown(driver, `${driverName(driver)}-calibration`);
  const byLabel = Object.fromEntries(measured.map((m) => [m.item.label, m]));
  const known: Record<string, number> = {
    "Grey on white": 4.54,
    "Dim white on near-black": 4.47,
    "Half-faded white on black": 5.28,
    'cross icon of "Remove"': 4.47,
  };
  for (const [label, ratio] of Object.entries(known)) {
    expect(byLabel[label], label).toBeDefined();
    expect(byLabel[label].ratio, label).toBeGreaterThan(ratio * 0.97);
    expect(byLabel[label].ratio, label).toBeLessThan(ratio * 1.03);
    expect(byLabel[label].reach, label).toBeLessThan(reachAllowed(byLabel[label]));
    expect(byLabel[label].reach, label).toBeGreaterThan(0.5);
  }
  expect(byLabel["White on amber"].ratio).toBeLessThan(2.4);
  expect(byLabel["White on amber, shadowed"].ratio).toBeGreaterThan(1.5 * byLabel["White on amber"].ratio);
}

const names = new WeakMap<Driver, string>();
const driverName = (driver: Driver) => names.get(driver) ?? "page";

/** Measures `state` and records its figures; returns the shortfalls. */
async function checkState(driver: Driver, state: string, variant: string, more: boolean, report: string[]) {
  await reach(driver, state);
  const measured = await measureShown(driver, `${driverName(driver)}-${variant}-${state}`);
  expect(measured.filter((m) => m.item.kind === "text").length).toBeGreaterThan(2);
  report.push(`## ${state}`, ...measured.map((m) => `- ${line(m, more)}`), "");
  return shortfalls(measured, more);
}

function writeReport(file: string, report: string[]) {
  writeFileSync(join(SHOTS, file), report.join("\n") + "\n");
}

/** Runs every state under one engine and one set of desktop preferences. */
function contrastSuite(variant: string, more: boolean, driver: () => Driver) {
  const report: string[] = [];
  afterAll(() => writeReport(`${driverName(driver())}-${variant}.md`, report));
  it("sees the preferences it is run under", async () => {
    await reach(driver(), "compose");
    expect(await driver().run(() => window.appPage.preferencesSeen())).toEqual({ moreContrast: more, lessMotion: false });
  });
  it.each(STATE_NAMES)(`%s: every mark reaches its contrast`, async (state) => {
    expect(await checkState(driver(), state, variant, more, report)).toEqual([]);
  });
}

/** States with every kind of motion: screen entrances, reels, the ruler, the glint, the live dot (CSS and stepped). */
const MOVING: readonly (readonly [state: string, extra: string])[] = [
  ["countdown", ""],
  ["countdown", "&paint=direct"],
  ["countdown-hidden", ""],
  ["compose-timing", ""],
  ["focus", "&paint=direct"],
];

/** What still moves in each of the moving states, once each has been reached. */
async function motionIn(driver: Driver): Promise<string[]> {
  const left: string[] = [];
  for (const [state, extra] of MOVING) {
    await reach(driver, state, extra);
    left.push(...(await driver.run(() => window.appPage.motionLeft())).map((m) => `${state}${extra}: ${m}`));
  }
  return left;
}

/** Asked for less motion, nothing moves; as set up, the same states do move (so the check can tell). */
function motionSuite(less: boolean, driver: () => Driver) {
  it(less ? "asked for less motion, holds everything still" : "as set up, moves (the breath, the glint, the transitions)", async () => {
    await reach(driver(), "compose");
    expect((await driver().run(() => window.appPage.preferencesSeen())).lessMotion).toBe(less);
    const left = await motionIn(driver());
    if (less) expect(left).toEqual([]);
    else {
      for (const kind of ["running calmBreathe", "running horizonWave", "stepped breathing", "transition of"]) {
        expect(left.some((m) => m.includes(kind)), kind).toBe(true);
      }
    }
  });
}

// ---- Chromium (Playwright) ----

describe.skipIf(!hasChromium)("contrast and motion in Chromium", () => {
  let browser: ChromiumSession;
  let page: Page;
  let driver: Driver;

  beforeAll(async () => {
    browser = await launchChromium("contrast", VIEWPORT);
    page = await browser.context.newPage();
    driver = chromiumDriver(page);
    names.set(driver, "chromium");
  });

  afterAll(async () => {
    await browser?.close();
  });

  it("measures marks of known colours as their colours give", async () => {
    await expectCalibrated(driver);
  });

  describe("as set up", () => {
    contrastSuite("default", false, () => driver);
    motionSuite(false, () => driver);
  });

  describe("asked for more contrast", () => {
    beforeAll(() => page.emulateMedia({ contrast: "more" }));
    afterAll(() => page.emulateMedia({ contrast: null }));
    contrastSuite("more-contrast", true, () => driver);
  });

  describe("asked for less motion", () => {
    beforeAll(() => page.emulateMedia({ reducedMotion: "reduce" }));
    afterAll(() => page.emulateMedia({ reducedMotion: null }));
    motionSuite(true, () => driver);
  });
});

// ---- WebKitGTK (WebKitWebDriver driving MiniBrowser) ----

/** A WebKitGTK session under the given GTK settings, for the tests of one describe block. */
function webkitUnder(gtkSettings: string[]): () => Driver {
  let session: WebKitSession | undefined;
  let driver: Driver | undefined;
  beforeAll(async () => {
    session = await startWebKit({ viewport: VIEWPORT, gtkSettings });
    driver = webkitDriver(session);
    names.set(driver, "webkitgtk");
  });
  afterAll(async () => {
    await session?.close();
  });
  return () => driver!;
}

describe.skipIf(!hasWebKitGtk)("contrast and motion in WebKitGTK", () => {
  describe("as set up", () => {
    const driver = webkitUnder([]);
    it("measures marks of known colours as their colours give", async () => {
      await expectCalibrated(driver());
    });
    contrastSuite("default", false, driver);
    motionSuite(false, driver);
  });

  describe("under the desktop's high-contrast theme", () => {
    const driver = webkitUnder(["gtk-theme-name=HighContrast"]);
    contrastSuite("more-contrast", true, driver);
  });

  describe("with the desktop's animations switched off", () => {
    motionSuite(true, webkitUnder(["gtk-enable-animations=false"]));
  });
});
