// The glint that sweeps the hidden timer's horizon (the "animate-horizon-wave"
// animation: 3.2 s, from one width left of the line to 2.6 widths right,
// cubic-bezier(0.4, 0, 0.2, 1), over and over) in timed steps, for pages
// painted without a GPU (see timedSteps.ts). Twenty steps a second keep the
// soft glint gliding at a third of the frames.

import type { RefObject } from "react";
import { cubicBezier } from "../theme/easing";
import { useTimedSteps, type TimedSteps } from "../theme/timedSteps";

export const GLINT_CYCLE_MS = 3200;
export const GLINT_STEP_MS = 50;
const FROM = -100;
const TO = 260;
const sweep = cubicBezier(0.4, 0, 0.2, 1);

/** Where the glint stands `elapsedMs` after its first sweep began. */
export function glintShift(elapsedMs: number): string {
  const cycle = ((elapsedMs % GLINT_CYCLE_MS) + GLINT_CYCLE_MS) % GLINT_CYCLE_MS;
  return `translateX(${(FROM + (TO - FROM) * sweep(cycle / GLINT_CYCLE_MS)).toFixed(1)}%)`;
}

const GLINT: TimedSteps = {
  stepMs: GLINT_STEP_MS,
  draw: (node, elapsedMs) => void (node.style.transform = glintShift(elapsedMs)),
  undraw: (node) => node.style.removeProperty("transform"),
};

/** Sweeps `ref`'s glint by timer while `on`. */
export function useSteppedGlint(ref: RefObject<HTMLElement | null>, on: boolean): void {
  useTimedSteps(ref, on, GLINT);
}
