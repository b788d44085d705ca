import { memo } from "react";
import { reelShift } from "./timerCells";

const DIGITS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9] as const;

export interface DigitReelProps {
  /** Integer 0 to 9. */
  digit: number;
}

/**
 * One rolling digit: a 1 em window onto a column of 0-9. The shift is
 * absolute, so 9 → 0 rolls back across every digit rather than wrapping.
 * Memoised so a tick redraws only the reels whose digit changed.
 */
export const DigitReel = memo(function DigitReel({ digit }: DigitReelProps) {
  return (
    <span className="digit-reel" aria-hidden="true">
      <span className="digit-reel-column" style={{ transform: reelShift(digit) }}>
        {DIGITS.map((d) => (
          <span key={d} className="digit-reel-cell">
            {d}
          </span>
        ))}
      </span>
    </span>
  );
});
