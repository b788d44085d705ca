// How the browser tests wait: for a state, never for a length of time, with
// one deadline generous enough for a busy machine, where starting a browser or
// drawing a frame can take many times longer than on a quiet one.

/** Longest wait for one state (a page drawn, a driver answering) before a test fails. */
export const WAIT_MS = 60_000;

/** How often a state read from outside the page is read again. */
const POLL_MS = 100;

/**
 * Reads `read` until `ok` accepts what it returns and returns that; a read
 * that throws counts as not yet. Fails after `WAIT_MS` with the last reading.
 */
export async function waitFor<T>(what: string, read: () => T | Promise<T>, ok: (value: T) => boolean = Boolean): Promise<T> {
  const deadline = performance.now() + WAIT_MS;
  let last: string;
  for (;;) {
    try {
      const value = await read();
      if (ok(value)) return value;
      last = JSON.stringify(value);
    } catch (error) {
      last = String(error);
    }
    if (performance.now() > deadline) throw new Error(`waited ${WAIT_MS} ms for ${what}; last read: ${last}`);
    await new Promise((r) => setTimeout(r, POLL_MS));
  }
}

/**
 * Runs in the page: resolves once the fonts are in and every animation that
 * has an end has reached it, so what is read or shot next is the page at rest.
 * Endless animations (the glint, the breathing dot) are left running.
 */
export async function pageSettled(): Promise<void> {
  await document.fonts.ready;
  const ending = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
  // A cancelled animation (its element gone, a newer transition) rejects: it has stopped all the same.
  await Promise.all(ending.map((a) => a.finished.catch(() => undefined)));
}
