import { createContext, memo, useContext, useLayoutEffect, useRef } from "react";
import { useReducedMotion } from "../theme/motion";
import { useSteppedMotion } from "../theme/paintMode";
import { reelRoller } from "./reelRoll";
import { reelShift } from "./timerCells";

const DIGITS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9] as const;

/** True where the reels are out of sight: a stepped reel then changes without rolling. */
export const StillReelsContext = createContext(false);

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
  return useSteppedMotion() ? <SteppedReel digit={digit} /> : <GlidingReel digit={digit} />;
});

/** Rolled by a CSS transition. */
function GlidingReel({ digit }: DigitReelProps) {
  return (
    <span className="digit-reel" aria-hidden="true">
      <span className="digit-reel-column" style={{ transform: reelShift(digit) }}>
        <Cells />
      </span>
    </span>
  );
}

/** Rolled in a few timed steps (see reelRoll.ts); the column's shift is the roller's alone. */
function SteppedReel({ digit }: DigitReelProps) {
  const column = useRef<HTMLSpanElement>(null);
  const lessMotion = useReducedMotion();
  const unseen = useContext(StillReelsContext);
  const still = lessMotion || unseen;
  useLayoutEffect(() => {
    const node = column.current;
    if (!node) return;
    if (still) {
      reelRoller.drop(node);
      node.style.transform = reelShift(digit);
    } else reelRoller.roll(node, digit, reelShift);
  }, [digit, still]);
  useLayoutEffect(() => {
    const node = column.current;
    return () => {
      if (node) reelRoller.drop(node);
    };
  }, []);
  return (
    <span className="digit-reel" aria-hidden="true">
      <span ref={column} className="digit-reel-column digit-reel-column-stepped">
        <Cells />
      </span>
    </span>
  );
}

const Cells = memo(function Cells() {
  return DIGITS.map((d) => (
    <span key={d} className="digit-reel-cell">
      {d}
    </span>
  ));
});
