// Numbers read from a stored task. The file may have been edited by hand, so a
// missing, negative or non-numeric count or duration reads as 0 and never
// turns a sum into NaN.

/** A count or duration: a finite number above 0, else 0. */
export function countOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

/** An instant: a finite number above 0, else null (missing). */
export function instantOf(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : null;
}
