// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BREATH_AFTER_BEAT_MS, BREATH_STEP_MS, breathOpacity, easeInOut, useSteppedBreathing } from "./breathing";

describe("breathOpacity", () => {
  it.each([
    [0, 1],
    [800, 0.675], // half way down, where ease-in-out crosses its middle
    [1600, 0.35],
    [2400, 0.675],
    [3200, 1],
    [3200 * 5 + 1600, 0.35], // later cycles repeat
    [-1600, 0.35], // a clock step back stays inside the range
  ])("at %i ms the marker's opacity is %f", (ms, opacity) => {
    expect(breathOpacity(ms)).toBeCloseTo(opacity, 3);
  });

  it("eases: slow at the ends of each half, fast in the middle, never outside 0.35 to 1", () => {
    // CSS ease-in-out at a quarter of its time has covered about 13 % of the change.
    expect(easeInOut(0.25)).toBeCloseTo(0.1291, 3);
    expect(easeInOut(0.75)).toBeCloseTo(0.8709, 3);
    const steps = Array.from({ length: 161 }, (_, i) => breathOpacity(i * 20));
    expect(Math.min(...steps)).toBeGreaterThanOrEqual(0.35);
    expect(Math.max(...steps)).toBeLessThanOrEqual(1);
    expect(Math.abs(steps[1] - steps[0])).toBeLessThan(Math.abs(steps[40] - steps[39]));
  });
});

function Dot({ on, beat }: { on: boolean; beat?: number }) {
  const ref = useRef<HTMLSpanElement>(null);
  useSteppedBreathing(ref, on, beat);
  return <span ref={ref} data-testid="dot" />;
}

describe("useSteppedBreathing", () => {
  let visibility: DocumentVisibilityState = "visible";
  beforeEach(() => {
    vi.useFakeTimers();
    visibility = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  const opacity = (el: HTMLElement) => (el.style.opacity === "" ? null : Number(el.style.opacity));
  const setVisibility = (state: DocumentVisibilityState) =>
    act(() => {
      visibility = state;
      document.dispatchEvent(new Event("visibilitychange"));
    });

  it("steps the opacity along the breath four times a second", () => {
    const { getByTestId } = render(<Dot on />);
    const dot = getByTestId("dot");
    expect(opacity(dot)).toBe(1);
    act(() => vi.advanceTimersByTime(1500));
    expect(opacity(dot)).toBe(Number(breathOpacity(1500).toFixed(3)));
    act(() => vi.advanceTimersByTime(BREATH_STEP_MS - 1));
    expect(opacity(dot)).toBe(Number(breathOpacity(1500).toFixed(3))); // no change between steps
    act(() => vi.advanceTimersByTime(1));
    expect(opacity(dot)).toBe(Number(breathOpacity(1750).toFixed(3)));
  });

  it("after each beat, keeps still while the digits roll, then steps every step's time, the breath running on", () => {
    const { getByTestId, rerender } = render(<Dot on beat={1} />);
    const dot = getByTestId("dot");
    act(() => vi.advanceTimersByTime(1100));
    const before = opacity(dot);
    rerender(<Dot on beat={2} />);
    act(() => vi.advanceTimersByTime(BREATH_AFTER_BEAT_MS - 1));
    expect(opacity(dot)).toBe(before); // no step while the digits roll
    act(() => vi.advanceTimersByTime(1));
    const first = 1100 + BREATH_AFTER_BEAT_MS;
    expect(opacity(dot)).toBe(Number(breathOpacity(first).toFixed(3))); // not from the start of a breath
    act(() => vi.advanceTimersByTime(BREATH_STEP_MS));
    expect(opacity(dot)).toBe(Number(breathOpacity(first + BREATH_STEP_MS).toFixed(3)));
    expect(vi.getTimerCount()).toBe(1);
  });

  it("waits while the page is hidden and goes on when it shows", () => {
    const { getByTestId } = render(<Dot on />);
    const dot = getByTestId("dot");
    setVisibility("hidden");
    expect(vi.getTimerCount()).toBe(0);
    act(() => vi.advanceTimersByTime(5000));
    setVisibility("visible");
    expect(vi.getTimerCount()).toBe(1);
    expect(opacity(dot)).not.toBeNull();
  });

  it("does nothing when off, and leaves no timer or opacity behind when switched off", () => {
    const { getByTestId, rerender } = render(<Dot on={false} />);
    expect(opacity(getByTestId("dot"))).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    rerender(<Dot on />);
    expect(vi.getTimerCount()).toBe(1);
    rerender(<Dot on={false} />);
    expect(vi.getTimerCount()).toBe(0);
    expect(opacity(getByTestId("dot"))).toBeNull();
  });

  it("holds still while the desktop asks for less motion, and breathes again when it stops asking", () => {
    const listeners = new Set<() => void>();
    let less = true;
    vi.stubGlobal("matchMedia", (query: string) => ({
      media: query,
      get matches() {
        return query === "(prefers-reduced-motion: reduce)" && less;
      },
      addEventListener: (_: string, fn: () => void) => listeners.add(fn),
      removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
    }));
    const { getByTestId } = render(<Dot on />);
    const dot = getByTestId("dot");
    act(() => vi.advanceTimersByTime(1600));
    expect(opacity(dot)).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    act(() => {
      less = false;
      for (const fn of listeners) fn();
    });
    expect(vi.getTimerCount()).toBe(1);
    act(() => vi.advanceTimersByTime(1500));
    expect(opacity(dot)).toBe(Number(breathOpacity(1500).toFixed(3)));
    act(() => {
      less = true;
      for (const fn of listeners) fn();
    });
    expect(vi.getTimerCount()).toBe(0);
    expect(opacity(dot)).toBeNull();
  });
});
