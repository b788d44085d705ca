// Motion drawn by script in timed steps, for pages painted without a GPU:
// there a CSS animation keeps the page drawing sixty frames a second even
// when it steps, each frame a repaint on the CPU, while a few timed steps a
// second look the same on a small mark at a fraction of the cost. The steps
// stop while the page is hidden, where nobody sees them and the page's
// timers keep running, and while the desktop asks for less motion.

import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { useReducedMotion } from "./motion";

export interface TimedSteps {
  /** Time between steps. */
  stepMs: number;
  /** Draws `node` as it stands `elapsedMs` after the motion began. */
  draw(node: HTMLElement, elapsedMs: number): void;
  /** Takes away what `draw` set, when the steps stop for good. */
  undraw(node: HTMLElement): void;
}

/**
 * Steps `ref`'s element while `on`. Each change of `beat` starts the steps'
 * timer afresh `afterBeatMs` later, the motion itself running on undisturbed.
 */
export function useTimedSteps(
  ref: RefObject<HTMLElement | null>,
  on: boolean,
  steps: TimedSteps,
  beat?: number,
  afterBeatMs = 0,
): void {
  const still = useReducedMotion();
  const restart = useRef<((delay: number) => void) | null>(null);
  const { stepMs, draw, undraw } = steps;
  useEffect(() => {
    const node = ref.current;
    if (!on || still || !node) return;
    const began = performance.now();
    let timer: ReturnType<typeof setInterval> | undefined;
    let wait: ReturnType<typeof setTimeout> | undefined;
    const step = () => draw(node, performance.now() - began);
    const stop = () => {
      if (timer !== undefined) clearInterval(timer);
      if (wait !== undefined) clearTimeout(wait);
      timer = wait = undefined;
    };
    const run = () => {
      wait = undefined;
      step();
      timer = setInterval(step, stepMs);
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
      undraw(node);
    };
  }, [ref, on, still, stepMs, draw, undraw]);
  useLayoutEffect(() => {
    if (beat !== undefined) restart.current?.(afterBeatMs);
  }, [beat, afterBeatMs]);
}
