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

  it.each([
    ["fadeIn", /from\s*\{\s*opacity:\s*0;\s*transform:\s*translateY\(5px\);/],
    ["stepForwardIn", /from\s*\{\s*opacity:\s*0;\s*transform:\s*translateX\(14px\);/],
    ["stepBackIn", /from\s*\{\s*opacity:\s*0;\s*transform:\s*translateX\(-14px\);/],
    ["stepNumIn", /from\s*\{\s*opacity:\s*0;\s*transform:\s*translateY\(14px\);/],
    ["calmBreathe", /0%,\s*100%\s*\{\s*opacity:\s*1;\s*\}\s*50%\s*\{\s*opacity:\s*0\.35;/],
    ["horizonWave", /from\s*\{\s*transform:\s*translateX\(-100%\);\s*\}\s*to\s*\{\s*transform:\s*translateX\(260%\);/],
  ])("%s starts from the right place", (name, frames) => {
    expect(keyframes.find((k) => k.name === name)?.body).toMatch(frames);
  });
});

describe("mode backgrounds", () => {
  it.each(BACKGROUND_MODES)("%s stacks glow over haze over a sky that starts at the page colour", (mode) => {
    const image = modeBackgroundImage(mode);
    const layers = Array.from(image.matchAll(/(radial|linear)-gradient/g), (m) => m[1]);
    expect(layers).toEqual(mode === "paused" ? ["radial", "linear"] : ["radial", "radial", "linear"]);
    expect(image).toMatch(/linear-gradient\(to bottom, #06060A 0%,/);
  });

  it("writes the layers as CSS gradients: ellipse size, centre, then the stops", () => {
    expect(modeBackgroundImage("paused")).toBe(
      "radial-gradient(110% 70% at 50% 80%, rgba(110, 126, 168, 0.45) 0%, transparent 72%), " +
        "linear-gradient(to bottom, #06060A 0%, #0B0D14 35%, #1A2030 78%, #252D40 100%)",
    );
  });

  it("keeps one layer per mode and marks only the current one active", () => {
    const { container, rerender } = render(<ModeBackdrop mode="prepare" />);
    const layers = Array.from(container.querySelectorAll<HTMLElement>(".mode-backdrop-layer"));
    const active = () => layers.filter((l) => l.hasAttribute("data-active")).map((l) => l.dataset.layer);
    expect(active()).toEqual(["prepare"]);

    rerender(<ModeBackdrop mode="focus" />);
    // Same nodes, or the opacity transition would have nothing to run on.
    expect(Array.from(container.querySelectorAll(".mode-backdrop-layer"))).toEqual(layers);
    expect(active()).toEqual(["focus"]);
  });
});

describe("glyphs", () => {
  it("covers every glyph of the icon set", () => {
    expect([...GLYPH_NAMES].sort()).toEqual(["arrowLeft", "arrowRight", "check", "cross", "delete", "edit", "runAgain"]);
  });

  it.each([
    { name: "arrowRight", size: 16, stroke: 2.8, paths: 2 },
    { name: "arrowLeft", size: 14, stroke: 2.8, paths: 2 },
    { name: "cross", size: 14, stroke: 2.8, paths: 2 },
    { name: "check", size: 16, stroke: 2.8, paths: 1 },
    { name: "runAgain", size: 14, stroke: 1.7, paths: 2 },
    { name: "edit", size: 14, stroke: 1.7, paths: 2 },
    { name: "delete", size: 14, stroke: 1.7, paths: 3 },
  ] as const)("$name is a decorative round-capped line icon, $size px, stroke $stroke", ({ name, size, stroke, paths }) => {
    const { container } = render(<Glyph name={name} />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("width")).toBe(String(size));
    expect(svg.getAttribute("height")).toBe(String(size));
    expect(svg.getAttribute("stroke-width")).toBe(String(stroke));
    expect(svg.getAttribute("fill")).toBe("none");
    expect(svg.getAttribute("stroke")).toBe("currentColor");
    expect(svg.getAttribute("stroke-linecap")).toBe("round");
    expect(svg.getAttribute("stroke-linejoin")).toBe("round");
    expect(svg.querySelectorAll("path")).toHaveLength(paths);
  });

  it("draws at a size the caller asks for", () => {
    const { container } = render(<Glyph name="cross" size={10} />);
    expect(container.querySelector("svg")!.getAttribute("width")).toBe("10");
  });

  it("the application mark is three filled shapes without stroke", () => {
    const { container } = render(<AppMark />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 100 100");
    expect(svg.getAttribute("fill")).toBe("currentColor");
    expect(svg.getAttribute("stroke")).toBe("none");
    expect(svg.getAttribute("width")).toBe("18");
    expect(svg.querySelectorAll("path")).toHaveLength(3);
  });
});
