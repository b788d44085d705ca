// Shared lifecycle constants.

/** Five-minute warning threshold and length of a five-minute try. */
export const FIVE_MINUTES_MS = 300_000;

/** A postpone starts a new countdown of this many minutes. */
export const POSTPONE_MINUTES = 20;
export const POSTPONE_MS = POSTPONE_MINUTES * 60_000;

/** Period of the store's tick. */
export const TICK_INTERVAL_MS = 500;

/** Time in "prompt" after which the reminder is raised. */
export const PROMPT_REMINDER_MS = 120_000;
