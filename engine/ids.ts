// One generator for task and project ids.

export interface IdSources {
  randomUUID?: () => string;
  now: () => number;
  random: () => number;
}

function defaultSources(): IdSources {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  return {
    randomUUID: typeof c?.randomUUID === "function" ? () => c.randomUUID() : undefined,
    now: () => Date.now(),
    random: () => Math.random(),
  };
}

/** A canonical lower-case v4 UUID where the platform has one, else "task_{ms}_{random}". */
export function createId(sources: IdSources = defaultSources()): string {
  if (sources.randomUUID) return sources.randomUUID().toLowerCase();
  // First seven base-36 digits of a random fraction (fewer when the fraction is short).
  const digits = sources.random().toString(36).slice(2, 9);
  return `task_${sources.now()}_${digits}`;
}
