// The names of the sound cues. The store asks for cues by name only; the
// view's sound module synthesises them.

export const CUE_NAMES = [
  "tap",
  "wheelTick",
  "taskCreated",
  "warning5m",
  "promptReady",
  "startWork",
  "postpone",
  "pause",
  "resume",
  "keepGoing",
  "complete",
] as const;

export type CueName = (typeof CUE_NAMES)[number];

export type CuePlayer = (cue: CueName) => void;
