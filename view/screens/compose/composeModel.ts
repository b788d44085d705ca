// The compose flow's rules as plain functions: which heading, button text and
// hint line a state shows, and whether it can schedule.

import { clockTimeText } from "../../../engine/time";
import { DELAY_PRESETS, surpriseRange } from "../shared/constants";

export const TITLE_MAX_LENGTH = 120;
export const FIRST_STEP_MAX_LENGTH = 100;
export const PROJECT_NAME_MAX_LENGTH = 28;
export const INITIAL_MINUTES = 15;
const FIVE_MINUTES_MS = 300_000;

export type ComposeStep = 1 | 2 | 3;
export type TimingMode = "wheel" | "random";
export type StepDirection = "forward" | "back";

export function directionTo(current: ComposeStep, next: ComposeStep): StepDirection {
  return next >= current ? "forward" : "back";
}

export function isTitleReady(title: string): boolean {
  return title.trim() !== "";
}

export function canSchedule(parked: boolean, title: string, mode: TimingMode, minutes: number): boolean {
  const chosenDelay = mode === "wheel" ? minutes : 0;
  return (parked || isTitleReady(title)) && (mode === "random" || chosenDelay > 0);
}

export function hasContext(projectSelected: boolean, firstStep: string): boolean {
  return projectSelected || firstStep.trim() !== "";
}

export function heading(parked: boolean, step: ComposeStep, mode: TimingMode): [string, string] {
  if (parked) return ["Resume", "Later"];
  if (step === 1) return ["Prepare", "One thing"];
  if (step === 2) return ["Context", "Optional"];
  return ["Timing", mode === "random" ? "Surprise" : "When?"];
}

export function scheduleButtonText(parked: boolean, mode: TimingMode): string {
  if (parked) return mode === "random" ? "Start surprise ondaro" : "Schedule paused task";
  return mode === "random" ? "Start surprise" : "Start countdown";
}

export interface HintInput {
  mode: TimingMode;
  minutes: number;
  rangeId: string;
  /** The selected project's name outside parked mode, else null. */
  projectName: string | null;
  now: number;
  timeText?: (instant: number) => string;
}

/** The second line of the schedule button. */
export function hintLine({ mode, minutes, rangeId, projectName, now, timeText = clockTimeText }: HintInput): string {
  const prefix = projectName !== null ? `${projectName} · ` : "";
  if (mode === "random") return `${prefix}Surprise ${surpriseRange(rangeId).label} · Hidden timer`;
  const start = now + Math.round(minutes * 60_000);
  if (minutes > 5) return `${prefix}Starts ${timeText(start)} · 5m alert ${timeText(start - FIVE_MINUTES_MS)}`;
  return `${prefix}Starts at ${timeText(start)}`;
}

export function pausedListHeader(count: number, open: boolean): string {
  return `Continue later · ${count} ${count === 1 ? "paused task" : "paused tasks"} ${open ? "▴" : "▾"}`;
}

/** The preset whose minutes equal the value, if any. */
export function presetFor(minutes: number): number | null {
  return DELAY_PRESETS.find((p) => p.minutes === minutes)?.minutes ?? null;
}
