// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BACKGROUND_MODES, modeBackgroundImage } from "./backgrounds";
import { NO_DRAG_SELECTORS, isNoDragTarget } from "./dragRegions";
import { AppMark, Glyph } from "./Glyph";
import { GLYPH_NAMES } from "./glyphs";
import { ModeBackdrop } from "./ModeBackdrop";

afterEach(cleanup);

const css = (file: string) => readFileSync(resolve(__dirname, file), "utf8");
const STYLE_SHEETS = [css("theme.css"), css("../components/timers.css")];

describe("drag regions", () => {
  function fixture(html: string): HTMLElement {
    document.body.innerHTML = `<div class="titlebar-drag">${html}</div>`;
    return document.querySelector("#hit") as HTMLElement;
  }

  it.each([
    { html: `<div id="hit">empty spot</div>`, noDrag: false },
    { html: `<button><span id="hit">Start</span></button>`, noDrag: true },
    { html: `<a href="#"><b id="hit">link</b></a>`, noDrag: true },
    { html: `<input id="hit" />`, noDrag: true },
    { html: `<textarea id="hit"></textarea>`, noDrag: true },
    { html: `<select id="hit"></select>`, noDrag: true },
    { html: `<div role="slider"><i id="hit"></i></div>`, noDrag: true },
    { html: `<div role="spinbutton" id="hit"></div>`, noDrag: true },
    { html: `<ul class="overflow-y-auto"><li id="hit">row</li></ul>`, noDrag: true },
    { html: `<div class="titlebar-no-drag"><p id="hit">x</p></div>`, noDrag: true },
  ])("a press on $html is no-drag: $noDrag", ({ html, noDrag }) => {
    expect(isNoDragTarget(fixture(html))).toBe(noDrag);
  });

  it("judges a press on text by the element around it", () => {
    const span = fixture(`<button><span id="hit">Start</span></button>`);
    expect(isNoDragTarget(span.firstChild)).toBe(true);
    expect(isNoDragTarget(null)).toBe(false);
  });

  it("marks the same elements no-drag in the style sheet", () => {
    const rule = /([^{}]+)\{[^}]*app-region:\s*no-drag/.exec(css("theme.css"));
    expect(rule).not.toBeNull();
    const selectors = rule![1].replace(/\/\*.*?\*\//gs, "").split(",").map((s) => s.trim());
    expect(selectors.sort()).toEqual([...NO_DRAG_SELECTORS].sort());
  });
});

describe("animations", () => {
  const keyframes = STYLE_SHEETS.flatMap((sheet) =>
    Array.from(sheet.matchAll(/@keyframes\s+(\w+)\s*\{((?:[^{}]*\{[^}]*\})*)\s*\}/g), (m) => ({ name: m[1], body: m[2] })),
  );

  it("move only opacity and transforms", () => {
    expect(keyframes.length).toBeGreaterThanOrEqual(6);
    for (const { name, body } of keyframes) {
      const props = Array.from(body.matchAll(/([\w-]+)\s*:/g), (m) => m[1]);
      expect(props.length, name).toBeGreaterThan(0);
      for (const prop of props) expect(["opacity", "transform"], `${name} animates ${prop}`).toContain(prop);
    }
  });

  it.each([
    ["animate-view", "fadeIn 0.18s var(--ease-soft-landing) forwards"],
    ["animate-step-forward", "stepForwardIn 0.22s var(--ease-soft-landing) forwards"],
    ["animate-step-back", "stepBackIn 0.22s var(--ease-soft-landing) forwards"],
    ["animate-step-num", "stepNumIn 0.3s var(--ease-soft-landing) forwards"],
    ["animate-breathe", "calmBreathe 3.2s ease-in-out infinite"],
    ["animate-horizon-wave", "horizonWave 3.2s cubic-bezier(0.4, 0, 0.2, 1) infinite"],
  ])(".%s runs a defined keyframe set (%s)", (cls, animation) => {
    const rule = new RegExp(`\\.${cls}\\s*\\{\\s*animation:\\s*([^;]+);`).exec(css("theme.css"));
    expect(rule?.[1]).toBe(animation);
    expect(keyframes.map((k) => k.name)).toContain(animation.split(" ")[0]);
  });
});

describe("mode backgrounds", () => {
  it.each(BACKGROUND_MODES)("%s stacks glow over haze over a sky that starts at the page colour", (mode) => {
    const image = modeBackgroundImage(mode);
    const layers = Array.from(image.matchAll(/(radial|linear)-gradient/g), (m) => m[1]);
    expect(layers).toEqual(mode === "paused" ? ["radial", "linear"] : ["radial", "radial", "linear"]);
    expect(image).toMatch(/linear-gradient\(to bottom, #06060A 0%,/);
  });

  it("cross-fades by keeping one layer per mode and switching their opacity", () => {
    const { container, rerender } = render(<ModeBackdrop mode="prepare" />);
    const layers = Array.from(container.querySelectorAll<HTMLElement>(".mode-backdrop-layer"));
    const visible = () => layers.filter((l) => l.style.opacity === "1").map((l) => l.dataset.layer);
    expect(visible()).toEqual(["prepare"]);

    rerender(<ModeBackdrop mode="focus" />);
    // Same nodes, or the opacity transition would have nothing to run on.
    expect(Array.from(container.querySelectorAll(".mode-backdrop-layer"))).toEqual(layers);
    expect(visible()).toEqual(["focus"]);
    expect(layers.find((l) => l.dataset.layer === "prepare")!.style.opacity).toBe("0");
  });
});

describe("glyphs", () => {
  it.each(GLYPH_NAMES)("%s is a decorative round-capped line icon in the text colour", (name) => {
    const { container } = render(<Glyph name={name} size={20} />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("width")).toBe("20");
    expect(svg.getAttribute("fill")).toBe("none");
    expect(svg.getAttribute("stroke")).toBe("currentColor");
    expect(svg.getAttribute("stroke-linecap")).toBe("round");
    expect(svg.getAttribute("stroke-linejoin")).toBe("round");
    expect(svg.querySelectorAll("path").length).toBeGreaterThan(0);
  });

  it("the application mark is three filled shapes without stroke", () => {
    const { container } = render(<AppMark />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 100 100");
    expect(svg.getAttribute("fill")).toBe("currentColor");
    expect(svg.getAttribute("width")).toBe("18");
    expect(svg.querySelectorAll("path")).toHaveLength(3);
  });
});
