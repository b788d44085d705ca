// The calm breathing of a live marker (the "animate-breathe" animation: 3.2 s,
// opacity 1 → 0.35 → 1, each half eased in and out), as a function of time,
// for pages painted without a GPU. There every animation frame is a repaint
// on the CPU, and a CSS animation keeps the page drawing sixty frames a second
// even when it steps; a few timed steps a second look the same on a small
// marker at a fraction of the cost. A beat (the clock's second) sets the
// steps' phase so that none of them falls among the frames that roll the
// clock's digits: a frame that draws both repaints the whole box around
// them, many times the two small areas.

import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { useReducedMotion } from "./motion";

export const BREATH_CYCLE_MS = 3200;
export const BREATH_LOW_OPACITY = 0.35;
/** Four steps a second. */
export const BREATH_STEP_MS = 250;
/** After a beat, the first step waits until the digits have rolled. */
export const BREATH_AFTER_BEAT_MS = 200;

// CSS `ease-in-out`: cubic-bezier(0.42, 0, 0.58, 1).
const X1 = 0.42;
const X2 = 0.58;

function bezier(a: number, b: number, t: number): number {
  const u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

/** The eased progress at `x` (0 to 1) along CSS `ease-in-out`. */
export function easeInOut(x: number): number {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // The x curve rises monotonically, so halving the interval finds t.
  let low = 0;
  let high = 1;
  for (let i = 0; i < 30; i += 1) {
    const mid = (low + high) / 2;
    if (bezier(X1, X2, mid) < x) low = mid;
    else high = mid;
  }
  return bezier(0, 1, (low + high) / 2);
}

/** Opacity of the breathing marker `elapsedMs` after its cycle began. */
export function breathOpacity(elapsedMs: number): number {
  const cycle = ((elapsedMs % BREATH_CYCLE_MS) + BREATH_CYCLE_MS) % BREATH_CYCLE_MS;
  const half = BREATH_CYCLE_MS / 2;
  const fall = cycle < half ? easeInOut(cycle / half) : 1 - easeInOut((cycle - half) / half);
  return 1 - (1 - BREATH_LOW_OPACITY) * fall;
}

/**
 * Steps the breathing of `ref`'s element by timer while `on`; stops while the
 * page is hidden, where nobody sees it and the page's timers keep running,
 * and while the desktop asks for less motion, where the marker stays still.
 * Each change of `beat` starts the steps afresh BREATH_AFTER_BEAT_MS after
 * it; the breath itself runs on undisturbed.
 */
export function useSteppedBreathing(ref: RefObject<HTMLElement | null>, on: boolean, beat?: number): void {
  const still = useReducedMotion();
  const restart = useRef<((delay: number) => void) | null>(null);
  useEffect(() => {
    const node = ref.current;
    if (!on || still || !node) return;
    const began = performance.now();
    let timer: ReturnType<typeof setInterval> | undefined;
    let wait: ReturnType<typeof setTimeout> | undefined;
    const step = () => {
      node.style.opacity = breathOpacity(performance.now() - began).toFixed(3);
    };
    const stop = () => {
      if (timer !== undefined) clearInterval(timer);
      if (wait !== undefined) clearTimeout(wait);
      timer = wait = undefined;
    };
    const run = () => {
      wait = undefined;
      step();
      timer = setInterval(step, BREATH_STEP_MS);
    };
    const follow = (delay = 0) => {
      stop();
      if (document.visibilityState === "hidden") return;
      if (delay > 0) wait = setTimeout(run, delay);
      else run();
    };
    const onVisibility = () => follow();
    restart.current = follow;
    follow();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      stop();
      restart.current = null;
      document.removeEventListener("visibilitychange", onVisibility);
      node.style.removeProperty("opacity");
    };
  }, [ref, on, still]);
  useLayoutEffect(() => {
    if (beat !== undefined) restart.current?.(BREATH_AFTER_BEAT_MS);
  }, [beat]);
}
