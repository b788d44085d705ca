// The calm breathing of a live marker (the "animate-breathe" animation: 3.2 s,
// opacity 1 → 0.35 → 1, each half eased in and out), as a function of time,
// for pages painted without a GPU. There every animation frame is a repaint
// on the CPU, and a CSS animation keeps the page drawing sixty frames a second
// even when it steps; a few timed steps a second look the same on a small
// marker at a fraction of the cost. A beat (the clock's second) sets the
// steps' phase so that none of them falls among the frames that roll the
// clock's digits: a frame that draws both repaints the whole box around
// them, many times the two small areas.

import type { RefObject } from "react";
import { cubicBezier } from "./easing";
import { useTimedSteps, type TimedSteps } from "./timedSteps";

export const BREATH_CYCLE_MS = 3200;
export const BREATH_LOW_OPACITY = 0.35;
/** Four steps a second. */
export const BREATH_STEP_MS = 250;
/** After a beat, the first step waits until the digits have rolled. */
export const BREATH_AFTER_BEAT_MS = 200;

/** The eased progress at `x` (0 to 1) along CSS `ease-in-out`. */
export const easeInOut = cubicBezier(0.42, 0, 0.58, 1);

/** Opacity of the breathing marker `elapsedMs` after its cycle began. */
export function breathOpacity(elapsedMs: number): number {
  const cycle = ((elapsedMs % BREATH_CYCLE_MS) + BREATH_CYCLE_MS) % BREATH_CYCLE_MS;
  const half = BREATH_CYCLE_MS / 2;
  const fall = cycle < half ? easeInOut(cycle / half) : 1 - easeInOut((cycle - half) / half);
  return 1 - (1 - BREATH_LOW_OPACITY) * fall;
}

const BREATHING: TimedSteps = {
  stepMs: BREATH_STEP_MS,
  draw: (node, elapsedMs) => void (node.style.opacity = breathOpacity(elapsedMs).toFixed(3)),
  undraw: (node) => node.style.removeProperty("opacity"),
};

/**
 * Steps the breathing of `ref`'s element by timer while `on` (see
 * timedSteps.ts). Each change of `beat` starts the steps afresh
 * BREATH_AFTER_BEAT_MS after it; the breath itself runs on undisturbed.
 */
export function useSteppedBreathing(ref: RefObject<HTMLElement | null>, on: boolean, beat?: number): void {
  useTimedSteps(ref, on, BREATHING, beat, BREATH_AFTER_BEAT_MS);
}
