// What each cue sounds like. Frequencies are used exactly as written
// (equal temperament, A4 = 440 Hz).

import type { CueName } from "../../engine/cues";

export interface ChimeVoice {
  /** Fundamental in Hz. */
  freq: number;
  /** Seconds after the cue is played. */
  startOffset?: number;
  /** Seconds to reach the peak. */
  attack?: number;
  /** Seconds from the voice's start to its end. */
  duration: number;
  /** Peak level of the fundamental. */
  gain: number;
  /** Weight of the upper partials and brightness of the filter. */
  warmth?: number;
  /** Level sent to the echo. */
  reverb?: number;
}

export const VOICE_DEFAULTS = { startOffset: 0, attack: 0.009, warmth: 0.45, reverb: 0.35 } as const;

export interface ClickSpec {
  wave: OscillatorType;
  fromHz: number;
  toHz: number;
  glideEnd: number;
  bandHz: number;
  q: number;
  peak: number;
  peakAt: number;
  endAt: number;
  stopAt: number;
}

export type CueSpec = { kind: "chime"; voices: ChimeVoice[] } | { kind: "click"; click: ClickSpec };

const v = (freq: number, startOffset: number, duration: number, gain: number, warmth: number, reverb: number, attack?: number): ChimeVoice =>
  attack === undefined ? { freq, startOffset, duration, gain, warmth, reverb } : { freq, startOffset, duration, gain, warmth, reverb, attack };

export const CUES: Record<CueName, CueSpec> = {
  // A short, dull click for ordinary controls.
  tap: {
    kind: "click",
    click: { wave: "triangle", fromHz: 760, toHz: 190, glideEnd: 0.028, bandHz: 980, q: 1.4, peak: 0.09, peakAt: 0.002, endAt: 0.032, stopAt: 0.04 },
  },
  // A fainter, higher tick for the delay ruler.
  wheelTick: {
    kind: "click",
    click: { wave: "sine", fromHz: 1180, toHz: 420, glideEnd: 0.012, bandHz: 1100, q: 1.8, peak: 0.045, peakAt: 0.0015, endAt: 0.015, stopAt: 0.02 },
  },
  taskCreated: { kind: "chime", voices: [v(587.33, 0, 0.28, 0.12, 0.55, 0.3), v(880, 0.07, 0.42, 0.11, 0.6, 0.45)] },
  warning5m: {
    kind: "chime",
    voices: [v(369.99, 0, 0.85, 0.14, 0.65, 0.55), v(554.37, 0.13, 0.95, 0.14, 0.7, 0.6), v(440, 0.32, 1.15, 0.13, 0.55, 0.65)],
  },
  promptReady: {
    kind: "chime",
    voices: [
      v(293.66, 0, 1.2, 0.11, 0.4, 0.5),
      v(587.33, 0, 0.7, 0.15, 0.75, 0.55),
      v(739.99, 0.12, 0.8, 0.15, 0.75, 0.6),
      v(880, 0.24, 1.05, 0.16, 0.8, 0.65),
      v(1174.66, 0.38, 1.25, 0.12, 0.7, 0.7),
    ],
  },
  startWork: {
    kind: "chime",
    voices: [v(293.66, 0, 0.75, 0.13, 0.5, 0.45, 0.018), v(440, 0.035, 0.75, 0.12, 0.55, 0.5, 0.018), v(659.25, 0.07, 0.85, 0.11, 0.6, 0.55, 0.02)],
  },
  postpone: { kind: "chime", voices: [v(440, 0, 0.34, 0.11, 0.4, 0.4), v(329.63, 0.12, 0.52, 0.1, 0.35, 0.45)] },
  pause: { kind: "chime", voices: [v(659.25, 0, 0.14, 0.09, 0.4, 0.15), v(493.88, 0.06, 0.22, 0.085, 0.35, 0.2)] },
  resume: { kind: "chime", voices: [v(493.88, 0, 0.14, 0.09, 0.4, 0.15), v(659.25, 0.06, 0.24, 0.095, 0.45, 0.25)] },
  keepGoing: { kind: "chime", voices: [v(880, 0, 0.24, 0.11, 0.65, 0.4), v(1108.73, 0.075, 0.38, 0.105, 0.7, 0.5)] },
  complete: {
    kind: "chime",
    voices: [
      v(293.66, 0, 1.35, 0.11, 0.45, 0.6, 0.02),
      v(587.33, 0.02, 0.85, 0.12, 0.65, 0.55),
      v(739.99, 0.1, 0.95, 0.12, 0.65, 0.6),
      v(880, 0.18, 1.05, 0.12, 0.7, 0.65),
      v(1108.73, 0.26, 1.2, 0.1, 0.65, 0.7),
      v(1318.51, 0.35, 1.45, 0.09, 0.6, 0.75),
    ],
  },
};
