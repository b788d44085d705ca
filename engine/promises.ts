// Calls into the host may throw at once or reject later; callers handle both
// the same way.

/** What `run` returns, as a promise; a throw becomes a rejection. */
export function promiseOf<T>(run: () => T | PromiseLike<T>): Promise<T> {
  try {
    return Promise.resolve(run());
  } catch (error) {
    return Promise.reject(error);
  }
}
