// Delay choices and project colours shared by the compose flow and the screens
// that show or edit tasks and projects.

export interface DelayPreset {
  label: string;
  minutes: number;
}

export const DELAY_PRESETS: readonly DelayPreset[] = [
  { label: "15m", minutes: 15 },
  { label: "30m", minutes: 30 },
  { label: "1h", minutes: 60 },
  { label: "2h", minutes: 120 },
];

export type SurpriseRangeId = "short" | "medium" | "long";

export interface SurpriseRange {
  id: SurpriseRangeId;
  label: string;
  /** Whole minutes, both ends included. */
  min: number;
  max: number;
}

export const SURPRISE_RANGES: readonly SurpriseRange[] = [
  { id: "short", label: "10\u201325m", min: 10, max: 25 },
  { id: "medium", label: "10\u201345m", min: 10, max: 45 },
  { id: "long", label: "25\u201375m", min: 25, max: 75 },
];

export const DEFAULT_SURPRISE_RANGE_ID: SurpriseRangeId = "medium";

/** The range with this id; an unknown id gives the middle range. */
export function surpriseRange(id: string): SurpriseRange {
  return SURPRISE_RANGES.find((r) => r.id === id) ?? SURPRISE_RANGES[1];
}

/** A whole number of minutes drawn uniformly from min to max, both included; `random` gives [0, 1). */
export function drawSurpriseMinutes(range: SurpriseRange, random: () => number = Math.random): number {
  return Math.floor(random() * (range.max - range.min + 1)) + range.min;
}

/** Six project colours, in the order a run of new projects takes them. */
export const PROJECT_PALETTE: readonly string[] = ["#F2F2F2", "#7C9A82", "#D4A56A", "#7D98BD", "#C47E7E", "#A38EB8"];

/** Names read out for the palette's swatches. */
export const PALETTE_COLOUR_NAMES: Readonly<Record<string, string>> = {
  "#F2F2F2": "Near white",
  "#7C9A82": "Sage green",
  "#D4A56A": "Ochre",
  "#7D98BD": "Slate blue",
  "#C47E7E": "Dusty rose",
  "#A38EB8": "Lavender",
};

/** The colour a new-project form starts on. */
export const NEW_PROJECT_START_COLOR = PROJECT_PALETTE[1];

/** The palette colour after `color`; after the last comes the first again. */
export function nextPaletteColor(color: string): string {
  const at = PROJECT_PALETTE.findIndex((c) => c.toLowerCase() === color.toLowerCase());
  return PROJECT_PALETTE[(at + 1) % PROJECT_PALETTE.length];
}
