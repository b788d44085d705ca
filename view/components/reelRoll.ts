// The roll of the digit reels as a few timed steps, for pages painted
// without a GPU. There every frame of a CSS transition is a repaint on the
// CPU: the 220 ms soft landing takes about thirteen frames, most of them
// moving the column by less than a pixel. The same curve sampled at four
// moments looks the same on a digit that turns once a second, at a fraction
// of the cost. Every reel that turns in the same second steps on the same
// timer, so a step is one frame however many reels move. The first step
// waits for the next frame, as the transition's does: drawn in the change's
// own frame, beside the rail's step, the engine repainted the whole screen
// under them.

import { cubicBezier } from "../theme/easing";

/** The CSS roll this one stands in for: 220 ms, cubic-bezier(0.22, 1, 0.36, 1). */
export const ROLL_MS = 220;
/** When each step is shown, in ms after the digit changed; the last one lands. */
export const ROLL_STEP_MS = [16, 48, 96, 160] as const;

/** The soft landing's progress (0 to 1) at `x`, the share of the roll's time gone by. */
export const softLanding = cubicBezier(0.22, 1, 0.36, 1);

/** Where a reel rolling from `from` to `to` stands `elapsedMs` after the change: the last step shown by then. */
export function rollPosition(from: number, to: number, elapsedMs: number): number {
  let shown = 0;
  for (const at of ROLL_STEP_MS) if (elapsedMs >= at) shown = at;
  const last = ROLL_STEP_MS[ROLL_STEP_MS.length - 1];
  const progress = shown >= last ? 1 : softLanding(shown / ROLL_MS);
  return from + (to - from) * progress;
}

export interface RollTimers {
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realTimers: RollTimers = {
  now: () => performance.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

interface Roll {
  from: number;
  to: number;
  began: number;
  /** The position last drawn, where a roll begun mid-way starts from. */
  at: number;
}

export interface ReelRoller {
  /** Rolls `column` to `digit`, from where it stands now. `shift` draws a position. */
  roll(column: HTMLElement, digit: number, shift: (position: number) => string): void;
  /** Forgets `column` (its reel went away). */
  drop(column: HTMLElement): void;
}

/** One timer stepping every rolling reel. */
export function createReelRoller(timers: RollTimers = realTimers): ReelRoller {
  const rolls = new Map<HTMLElement, Roll & { shift: (position: number) => string }>();
  const resting = new Map<HTMLElement, number>();
  let timer: unknown = null;

  function wake(): void {
    timer = null;
    const now = timers.now();
    let next = Infinity;
    for (const [column, r] of rolls) {
      const elapsed = now - r.began;
      r.at = rollPosition(r.from, r.to, elapsed);
      column.style.transform = r.shift(r.at);
      const coming = ROLL_STEP_MS.find((at) => at > elapsed);
      if (coming === undefined) {
        rolls.delete(column);
        resting.set(column, r.to);
      } else next = Math.min(next, r.began + coming);
    }
    if (next !== Infinity) timer = timers.setTimeout(wake, Math.max(0, next - now));
  }

  return {
    roll(column, digit, shift) {
      const rolling = rolls.get(column);
      const from = rolling ? rolling.at : (resting.get(column) ?? digit);
      resting.delete(column);
      if (from === digit) {
        rolls.delete(column);
        resting.set(column, digit);
        column.style.transform = shift(digit);
        return;
      }
      rolls.set(column, { from, to: digit, began: timers.now(), at: from, shift });
      // Reels that change together share the first step's timer.
      if (timer === null) timer = timers.setTimeout(wake, ROLL_STEP_MS[0]);
    },
    drop(column) {
      rolls.delete(column);
      resting.delete(column);
      if (rolls.size === 0 && timer !== null) {
        timers.clearTimeout(timer);
        timer = null;
      }
    },
  };
}

export const reelRoller = createReelRoller();
