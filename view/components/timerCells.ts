// Splits a time text into display cells. Each cell's key is its position
// counted from the right end, so when the text grows or shrinks at its left
// end (59:59 → 01:00:00) the cells on the right keep their identity.

export type TimerCell =
  | { key: string; kind: "digit"; digit: number }
  | { key: string; kind: "static"; char: string };

export function timerCells(value: string): TimerCell[] {
  const chars = Array.from(value);
  return chars.map((char, index) => {
    const key = `p${chars.length - index}`;
    const code = char.charCodeAt(0);
    return code >= 48 && code <= 57 && char.length === 1
      ? { key, kind: "digit", digit: code - 48 }
      : { key, kind: "static", char };
  });
}

/** Upward shift of a reel's column that brings `digit` into view. */
export function reelShift(digit: number): string {
  // -0 prints as 0, so the home position reads translateY(0%).
  return `translateY(${-digit * 10}%)`;
}
