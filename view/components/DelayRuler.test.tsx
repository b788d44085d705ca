// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CueName } from "../../engine/cues";
import { DelayRuler } from "./DelayRuler";

afterEach(cleanup);

const LEFT = 100;
const WIDTH = 400;

/** Holds the value like the compose flow does and records reports and cues. */
function setup(start: number, signal = 0) {
  const reports: number[] = [];
  const cues: CueName[] = [];
  let now = 1000;
  const clock = () => now;
  let setSignal: (n: number) => void = () => {};
  function Harness() {
    const [minutes, setMinutes] = useState(start);
    const [customEditSignal, set] = useState(signal);
    setSignal = set;
    return (
      <DelayRuler
        minutes={minutes}
        customEditSignal={customEditSignal}
        clock={clock}
        playCue={(cue) => cues.push(cue)}
        onChange={(n) => {
          reports.push(n);
          setMinutes(n);
        }}
      />
    );
  }
  const view = render(<Harness />);
  const slider = screen.getByRole("slider", { name: "Start delay in minutes" });
  slider.getBoundingClientRect = () => ({ left: LEFT, width: WIDTH, top: 0, height: 48, right: LEFT + WIDTH, bottom: 48, x: LEFT, y: 0, toJSON: () => ({}) });
  return {
    ...view,
    slider,
    reports,
    cues,
    advance(ms: number) {
      now += ms;
    },
    signal: (n: number) => act(() => setSignal(n)),
    /** What the digits read: each rolling number by its label, then its unit. */
    shown: () => {
      const digits = view.container.querySelector(".delay-ruler-digits");
      if (!digits) return null;
      return Array.from(digits.children, (c) => (c.getAttribute("role") === "timer" ? c.getAttribute("aria-label") : c.textContent)).join("");
    },
    labels: () => Array.from(view.container.querySelectorAll(".delay-ruler-label"), (b) => b.textContent),
    activeLabels: () => Array.from(view.container.querySelectorAll(".delay-ruler-label[data-active]"), (b) => b.textContent),
    indicatorLeft: () => (view.container.querySelector(".delay-ruler-indicator") as HTMLElement).style.left,
    hint: () => view.container.querySelector(".delay-ruler-hint")!.textContent,
    entry: () => view.container.querySelector<HTMLInputElement>(".delay-ruler-input"),
  };
}

describe("DelayRuler pointer", () => {
  it.each([
    ["its exact middle", 0.5, 60, "tap"],
    ["10 % of its width", 0.1, 12, "wheelTick"],
    ["11 % of its width", 0.11, 15, "tap"],
    ["its right end", 1, 120, "tap"],
  ] as const)("a press at %s reports %i and sounds %s", (_, f, minutes, cue) => {
    const r = setup(45);
    fireEvent.pointerDown(r.slider, { button: 0, pointerId: 1, clientX: LEFT + f * WIDTH });
    expect(r.reports).toEqual([minutes]);
    expect(r.cues).toEqual([cue]);
    expect(r.slider.getAttribute("aria-valuenow")).toBe(String(minutes));
  });

  it("a press on the value already shown still reports and sounds", () => {
    const r = setup(60);
    fireEvent.pointerDown(r.slider, { button: 0, pointerId: 1, clientX: LEFT + WIDTH / 2 });
    expect(r.reports).toEqual([60]);
    expect(r.cues).toEqual(["tap"]);
  });

  it("ignores presses of other buttons and moves without a press", () => {
    const r = setup(45);
    fireEvent.pointerDown(r.slider, { button: 2, pointerId: 1, clientX: LEFT + WIDTH / 2 });
    fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: LEFT + WIDTH / 4 });
    expect(r.reports).toEqual([]);
    expect(r.hint()).toBe("Drag or scroll");
  });

  it("drags past the right end into the overshoot and left of the ruler down to 1", () => {
    const r = setup(45);
    fireEvent.pointerDown(r.slider, { button: 0, pointerId: 1, clientX: LEFT + WIDTH * 0.75 });
    expect(r.hint()).toBe("Release to set");
    const steps: [number, number, string, string][] = [
      [LEFT + WIDTH + 5, 125, "2h+", "100%"],
      [LEFT + WIDTH + 30, 135, "2h+", "100%"],
      [LEFT + WIDTH, 120, "2h", "100%"],
      [LEFT - 50, 1, "2h", "0.8333333333333334%"],
    ];
    for (const [x, minutes, last, left] of steps) {
      r.advance(50);
      fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: x });
      expect(r.reports.at(-1)).toBe(minutes);
      expect(r.labels().at(-1)).toBe(last);
      expect(r.indicatorLeft()).toBe(left);
    }
    expect(r.reports).toEqual([90, 125, 135, 120, 1]);
    // The same position again reports nothing.
    fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: LEFT - 80 });
    expect(r.reports).toHaveLength(5);
    fireEvent.pointerUp(r.slider, { pointerId: 1, clientX: LEFT - 80 });
    expect(r.hint()).toBe("Drag or scroll");
    fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: LEFT + WIDTH / 2 });
    expect(r.reports).toHaveLength(5);
  });

  it.each(["pointerCancel", "window blur"])("%s ends the drag", (how) => {
    const r = setup(45);
    fireEvent.pointerDown(r.slider, { button: 0, pointerId: 1, clientX: LEFT });
    if (how === "pointerCancel") fireEvent.pointerCancel(r.slider, { pointerId: 1 });
    else fireEvent.blur(window);
    expect(r.hint()).toBe("Drag or scroll");
    fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: LEFT + WIDTH / 2 });
    expect(r.reports).toEqual([1]);
  });

  it("reports two changes 10 ms apart but sounds only the first", () => {
    const r = setup(45);
    fireEvent.pointerDown(r.slider, { button: 0, pointerId: 1, clientX: LEFT + WIDTH * 0.25 });
    r.advance(10);
    fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: LEFT + WIDTH * 0.5 });
    expect(r.reports).toEqual([30, 60]);
    expect(r.cues).toEqual(["tap"]);
    r.advance(28);
    fireEvent.pointerMove(r.slider, { pointerId: 1, clientX: LEFT + WIDTH * 0.4 });
    expect(r.reports).toEqual([30, 60, 48]);
    expect(r.cues).toEqual(["tap", "wheelTick"]);
  });
});

describe("DelayRuler wheel and keys", () => {
  it.each([
    { at: 17, deltaY: -100, shiftKey: false, report: 20, cue: "wheelTick" },
    { at: 17, deltaY: 100, shiftKey: false, report: 15, cue: "tap" },
    { at: 17, deltaY: -100, shiftKey: true, report: 18, cue: "wheelTick" },
    { at: 17, deltaY: 100, shiftKey: true, report: 16, cue: "wheelTick" },
    { at: 1, deltaY: 100, shiftKey: false, report: null, cue: null },
    { at: 120, deltaY: -100, shiftKey: false, report: 125, cue: "wheelTick" },
    { at: 175, deltaY: -100, shiftKey: false, report: 180, cue: "tap" },
  ])("a wheel step by $deltaY at $at (Shift $shiftKey) reports $report", ({ at, deltaY, shiftKey, report, cue }) => {
    const r = setup(at);
    const event = new WheelEvent("wheel", { deltaY, shiftKey, bubbles: true, cancelable: true });
    // Over the digits too: the whole picker takes the wheel.
    r.container.querySelector(".delay-ruler-digits")!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(r.reports).toEqual(report === null ? [] : [report]);
    expect(r.cues).toEqual(cue === null ? [] : [cue]);
  });

  it.each([
    { deltaX: -100, report: [18] },
    { deltaX: 100, report: [16] },
    { deltaX: 0, report: [] },
  ])("a Shift+wheel turned sideways by $deltaX steps by 1 from 17", ({ deltaX, report }) => {
    const r = setup(17);
    r.slider.dispatchEvent(new WheelEvent("wheel", { deltaX, deltaY: 0, shiftKey: true, bubbles: true, cancelable: true }));
    expect(r.reports).toEqual(report);
  });

  it("builds quick wheel steps on each other", () => {
    const r = setup(17);
    for (let i = 0; i < 3; i++) r.slider.dispatchEvent(new WheelEvent("wheel", { deltaY: -1, bubbles: true, cancelable: true }));
    expect(r.reports).toEqual([20, 25, 30]);
    expect(r.cues).toEqual(["wheelTick"]);
  });

  it.each([
    { key: "ArrowRight", shiftKey: false, at: 17, report: 18 },
    { key: "ArrowUp", shiftKey: false, at: 17, report: 18 },
    { key: "ArrowLeft", shiftKey: false, at: 17, report: 16 },
    { key: "ArrowDown", shiftKey: false, at: 17, report: 16 },
    { key: "ArrowRight", shiftKey: true, at: 17, report: 22 },
    { key: "ArrowLeft", shiftKey: true, at: 17, report: 12 },
    { key: "ArrowDown", shiftKey: false, at: 1, report: null },
    { key: "ArrowLeft", shiftKey: false, at: 1, report: null },
    { key: "PageUp", shiftKey: false, at: 17, report: null },
  ])("$key (Shift $shiftKey) at $at reports $report", ({ key, shiftKey, at, report }) => {
    const r = setup(at);
    const notPrevented = fireEvent.keyDown(r.slider, { key, shiftKey });
    expect(r.reports).toEqual(report === null ? [] : [report]);
    expect(notPrevented).toBe(key === "PageUp");
  });
});

describe("DelayRuler labels and display", () => {
  it.each([
    ["15m", 15, 45],
    ["1h", 60, 60],
    ["2h", 120, 125],
  ])("clicking %s reports %i and sounds tap, also when already there", (text, mark, at) => {
    const r = setup(at);
    const label = Array.from(r.container.querySelectorAll(".delay-ruler-label")).find((b) => b.textContent?.startsWith(text))!;
    fireEvent.click(label);
    expect(r.reports).toEqual([mark]);
    expect(r.cues).toEqual(["tap"]);
  });

  it.each([
    [45, "45min", "45", ["15m", "30m", "1h", "1.5h", "2h"], []],
    [60, "1h", "60", ["15m", "30m", "1h", "1.5h", "2h"], ["1h"]],
    [65, "1h05m", "65", ["15m", "30m", "1h", "1.5h", "2h"], []],
    [500, "8h20m", "120", ["15m", "30m", "1h", "1.5h", "2h+"], ["2h+"]],
  ])("at %i minutes shows %s, slider value %s", (at, digits, valueNow, labels, active) => {
    const r = setup(at);
    expect(r.shown()).toBe(digits);
    expect(r.slider.getAttribute("aria-valuenow")).toBe(valueNow);
    expect(r.slider.getAttribute("aria-valuemin")).toBe("1");
    expect(r.slider.getAttribute("aria-valuemax")).toBe("120");
    expect(r.labels()).toEqual(labels);
    expect(r.activeLabels()).toEqual(active);
  });

  it("draws 49 ticks with the near ones tall around the value", () => {
    const r = setup(60);
    const ticks = Array.from(r.container.querySelectorAll<HTMLElement>(".delay-ruler-tick"));
    expect(ticks).toHaveLength(49);
    expect(ticks.filter((t) => t.dataset.near).map((t) => t.style.left)).toEqual(["47.91666666666667%", "50%", "52.083333333333336%"]);
    expect([ticks[0].style.height, ticks[48].style.height]).toEqual(["24px", "24px"]);
  });
});

describe("DelayRuler typed entry", () => {
  function openAndType(r: ReturnType<typeof setup>, text: string) {
    fireEvent.click(screen.getByTitle("Click to type exact minutes, or drag the ruler below"));
    const entry = r.entry()!;
    expect(document.activeElement).toBe(entry);
    fireEvent.change(entry, { target: { value: text } });
    return entry;
  }

  it("opens with the current value", () => {
    const r = setup(45);
    openAndType(r, "45");
    expect(r.entry()!.value).toBe("45");
    expect(r.shown()).toBeNull();
  });

  it.each([
    { text: "90.7", report: 90, digits: "1h30m" },
    { text: "600", report: 600, digits: "10h" },
    { text: "0", report: null, digits: "45min" },
    { text: "", report: null, digits: "45min" },
    { text: "999999999", report: 527_040, digits: "8784h" },
  ])("Enter on $text reports $report", ({ text, report, digits }) => {
    const r = setup(45);
    const entry = openAndType(r, text);
    const notPrevented = fireEvent.keyDown(entry, { key: "Enter" });
    expect(notPrevented).toBe(false);
    expect(r.reports).toEqual(report === null ? [] : [report]);
    expect(r.cues).toEqual(report === null ? [] : ["tap"]);
    expect(r.entry()).toBeNull();
    expect(r.shown()).toBe(digits);
  });

  it("600 puts the indicator at the end and makes 2h+ active", () => {
    const r = setup(45);
    fireEvent.keyDown(openAndType(r, "600"), { key: "Enter" });
    expect(r.indicatorLeft()).toBe("100%");
    expect(r.activeLabels()).toEqual(["2h+"]);
  });

  it("commits when the field loses focus", () => {
    const r = setup(45);
    fireEvent.blur(openAndType(r, "75"));
    expect(r.reports).toEqual([75]);
  });

  it("Escape restores the digits and reports nothing, also not on the blur that follows", () => {
    const r = setup(45);
    const entry = openAndType(r, "75");
    fireEvent.keyDown(entry, { key: "Escape" });
    fireEvent.blur(entry);
    expect(r.reports).toEqual([]);
    expect(r.cues).toEqual([]);
    expect(r.shown()).toBe("45min");
  });

  it("typed minutes sound tap without the 28 ms spacing", () => {
    const r = setup(45);
    fireEvent.keyDown(r.slider, { key: "ArrowRight" });
    fireEvent.keyDown(openAndType(r, "50"), { key: "Enter" });
    expect(r.reports).toEqual([46, 50]);
    expect(r.cues).toEqual(["wheelTick", "tap"]);
  });

  it("opens on a new custom edit signal but not on the one it starts with", () => {
    const r = setup(45, 3);
    expect(r.entry()).toBeNull();
    r.signal(4);
    expect(r.entry()!.value).toBe("45");
    expect(document.activeElement).toBe(r.entry());
  });
});
