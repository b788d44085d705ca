// What the delay ruler does with a pointer position, a wheel step, an arrow
// key or typed text, and how each tick looks: plain functions of numbers, so
// they are tested without a page.

import type { CueName } from "../../engine/cues";

export const RULER_MIN_MINUTES = 1;
/** The value at the ruler's right end and the slider's maximum. */
export const RULER_MAX_MINUTES = 120;
/** Snap points, labelled values and the values that sound a firmer cue. */
export const RULER_MARKS = [15, 30, 60, 90, 120] as const;
export const RULER_TICKS = 49;
export const TICK_STEP_MINUTES = 2.5;
/** Least time between two cues of one ruler, on a monotonic clock. */
export const CUE_SPACING_MS = 28;
export const SNAP_DISTANCE_MINUTES = 2;
/** Past the right end, every 10 px add 5 minutes. */
export const OVERSHOOT_PX = 10;
export const OVERSHOOT_MINUTES = 5;
/**
 * Highest delay accepted from any source: 366 days. Far beyond any delay
 * anyone schedules, yet its start instant and clock texts stay exact and its
 * digits fit the window.
 */
export const MAX_DELAY_MINUTES = 366 * 24 * 60;

/** Nearest whole number, halves rounded up. */
export function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

/** The value shown for `minutes`: rounded, at least 1 (and within the limit). */
export function shownMinutes(minutes: number): number {
  if (!Number.isFinite(minutes)) return minutes > 0 ? MAX_DELAY_MINUTES : RULER_MIN_MINUTES;
  return Math.min(MAX_DELAY_MINUTES, Math.max(RULER_MIN_MINUTES, roundHalfUp(minutes)));
}

/** The first mark within the snap distance of `v`, else `v`. */
export function snapToMark(v: number): number {
  return RULER_MARKS.find((mark) => Math.abs(v - mark) <= SNAP_DISTANCE_MINUTES) ?? v;
}

/** Minutes for a pointer at `x` over a ruler whose box starts at `left` and is `width` wide. */
export function pointerMinutes(x: number, left: number, width: number): number {
  const w = Math.max(1, width);
  const beyond = x - (left + w);
  if (beyond > 0) {
    return RULER_MAX_MINUTES + OVERSHOOT_MINUTES * Math.max(1, roundHalfUp(beyond / OVERSHOOT_PX));
  }
  const f = Math.min(1, Math.max(0, (x - left) / w));
  return snapToMark(Math.max(RULER_MIN_MINUTES, roundHalfUp(f * RULER_MAX_MINUTES)));
}

/**
 * The wheel's movement: vertical, or horizontal when there is no vertical
 * part, as engines turn a Shift+wheel into a sideways scroll. Negative is up.
 */
export function wheelDelta(deltaY: number, deltaX: number): number {
  return deltaY !== 0 ? deltaY : deltaX;
}

/** The value after one wheel step: to the next multiple of 5, or by 1 with Shift. */
export function wheelMinutes(value: number, delta: number, fine: boolean): number {
  const up = delta < 0;
  let next: number;
  if (fine) next = up ? value + 1 : value - 1;
  else next = up ? Math.floor(value / 5) * 5 + 5 : Math.ceil(value / 5) * 5 - 5;
  return Math.max(RULER_MIN_MINUTES, next);
}

const KEY_DIRECTIONS: Readonly<Record<string, number>> = { ArrowRight: 1, ArrowUp: 1, ArrowLeft: -1, ArrowDown: -1 };

/** The value after an arrow key (1 per press, 5 with Shift), or null for any other key. */
export function keyMinutes(value: number, key: string, coarse: boolean): number | null {
  const direction = KEY_DIRECTIONS[key];
  if (direction === undefined) return null;
  return Math.max(RULER_MIN_MINUTES, value + direction * (coarse ? 5 : 1));
}

/** `tap` on the marks and on whole hours past the ruler's end, else `wheelTick`. */
export function cueForMinutes(n: number): CueName {
  const marked = (RULER_MARKS as readonly number[]).includes(n) || (n > RULER_MAX_MINUTES && n % 60 === 0);
  return marked ? "tap" : "wheelTick";
}

export interface ValueChange {
  /** The value to report, or null when nothing changes. */
  report: number | null;
  /** The cue to play, or null inside the spacing. */
  cue: CueName | null;
  /** The remembered time of the last cue after this change. */
  lastCueAt: number;
}

/**
 * One value change: a candidate equal to the shown value is dropped unless
 * forced; a cue sounds only when the spacing since the last one has passed,
 * yet the value is reported either way.
 */
export function valueChange(candidate: number, shown: number, forced: boolean, now: number, lastCueAt: number): ValueChange {
  const n = shownMinutes(candidate);
  if (n === shown && !forced) return { report: null, cue: null, lastCueAt };
  if (now - lastCueAt >= CUE_SPACING_MS) return { report: n, cue: cueForMinutes(n), lastCueAt: now };
  return { report: n, cue: null, lastCueAt };
}

/** Typed text read as whole minutes (leading digits, any fraction ignored), or null when below 1 or not a number. */
export function typedMinutes(text: string): number | null {
  const n = Number.parseInt(text, 10);
  if (!Number.isFinite(n) || n < RULER_MIN_MINUTES) return null;
  return Math.min(MAX_DELAY_MINUTES, n);
}

export type ShownDelay = { unit: "min"; minutes: number } | { unit: "h"; hours: number; minutes: number };

/** Below an hour: minutes; from an hour: hours and the remaining minutes. */
export function shownDelay(value: number): ShownDelay {
  if (value < 60) return { unit: "min", minutes: value };
  return { unit: "h", hours: Math.floor(value / 60), minutes: value % 60 };
}

export interface TickLook {
  major: boolean;
  filled: boolean;
  near: boolean;
  height: number;
  /** Opacity of the tick's white. */
  alpha: number;
}

export function tickLook(i: number, value: number): TickLook {
  const t = i * TICK_STEP_MINUTES;
  const major = i === 0 || i === RULER_TICKS - 1 || t === 15 || t === 30 || t === 60 || t === 90;
  const filled = t <= value + 0.5;
  const near = Math.abs(t - value) <= TICK_STEP_MINUTES;
  if (near) return { major, filled, near, height: 32, alpha: 1 };
  if (major) return { major, filled, near, height: 24, alpha: filled ? 0.85 : 0.3 };
  return { major, filled, near, height: i % 2 === 0 ? 14 : 8, alpha: filled ? 0.5 : 0.15 };
}

/** Where the indicator sits, as a fraction of the ruler's width. */
export function indicatorFraction(value: number): number {
  return Math.min(value / RULER_MAX_MINUTES, 1);
}

/** The slider value for assistive technology: never above the ruler's end. */
export function sliderValue(value: number): number {
  return Math.min(value, RULER_MAX_MINUTES);
}

export interface MarkLabel {
  mark: number;
  text: string;
  /** Percent of the ruler's width. */
  position: number;
  active: boolean;
}

export function markLabels(value: number): MarkLabel[] {
  return [
    { mark: 15, text: "15m", position: 12.5, active: value === 15 },
    { mark: 30, text: "30m", position: 25, active: value === 30 },
    { mark: 60, text: "1h", position: 50, active: value === 60 },
    { mark: 90, text: "1.5h", position: 75, active: value === 90 },
    { mark: 120, text: value > RULER_MAX_MINUTES ? "2h+" : "2h", position: 100, active: value >= RULER_MAX_MINUTES },
  ];
}
