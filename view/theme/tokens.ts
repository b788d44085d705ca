// The colour, type and motion tokens every screen draws with. The same values
// live as custom properties in theme.css; keep the two in step.

export const COLORS = {
  background: "#06060A",
  text: "#FFFFFF",
  ink: "#08080C",
  inkSelected: "#0A0A0E",
  errorText: "#FFB4A2",
  dangerHover: "#FF6B6B",
  loadingText: "#8A8A8A",
} as const;

/** Opacities (in percent) at which white is used for text, fills, borders and rings. */
export const WHITE_LADDER = [10, 12, 15, 20, 22, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90] as const;
/** Opacities (in percent) at which black is used for wells behind inputs and choice strips. */
export const BLACK_LADDER = [20, 25, 30, 35] as const;

export type WhiteStep = (typeof WHITE_LADDER)[number];
export type BlackStep = (typeof BLACK_LADDER)[number];

/** White at N % opacity, as a CSS colour. */
export function white(percent: WhiteStep | 100): string {
  return percent === 100 ? "#FFFFFF" : `rgba(255, 255, 255, ${percent / 100})`;
}

/** Black at N % opacity, as a CSS colour. */
export function black(percent: BlackStep): string {
  return `rgba(0, 0, 0, ${percent / 100})`;
}

export const FONT_SANS =
  '-apple-system, BlinkMacSystemFont, "SF Pro Display", "Segoe UI Variable", "Segoe UI", Inter, sans-serif';

export const FONT_WEIGHTS = {
  extraLight: 200,
  light: 300,
  regular: 400,
  medium: 500,
  semibold: 600,
  heavy: 800,
} as const;

/** Text sizes in use, in pixels. */
export const TYPE_LADDER = [
  9, 10.5, 11, 11.5, 12, 12.5, 13, 13.5, 14, 14.5, 15, 18, 20, 22, 24, 26, 34, 48, 68, 74, 78, 90, 340,
] as const;

export const LETTER_SPACING = {
  numeral: "-0.04em",
  heading: "-0.03em",
} as const;

export const RADII = {
  segment: 6,
  control: 8,
  card: 12,
  full: 9999,
} as const;

export const EASING = {
  /** Curve of a transition that names no timing of its own. */
  standard: "cubic-bezier(0.4, 0, 0.2, 1)",
  easeOut: "cubic-bezier(0, 0, 0.2, 1)",
  /** Fast start, long soft landing: the screen entrances and the digit reels. */
  softLanding: "cubic-bezier(0.22, 1, 0.36, 1)",
} as const;

export const DEFAULT_TRANSITION_MS = 150;
