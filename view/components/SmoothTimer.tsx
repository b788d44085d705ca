import { useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from "react";
import { DigitReel } from "./DigitReel";
import { timerCells } from "./timerCells";
import "./timers.css";

export interface SmoothTimerProps {
  /** The text to show, e.g. "12:05" or "45". */
  value: string;
  className?: string;
  /** The caller's text style: size, weight, letter spacing, colour. */
  style?: CSSProperties;
}

/**
 * Width of one digit in the timer's own font, measured on a hidden "0" and
 * measured again whenever it changes size (a late font, a new font size).
 * Reels given a fixed width lay out on their own: a rolling column then
 * repaints its own 1 em window instead of the whole screen below it.
 */
function useDigitWidth(): [RefObject<HTMLSpanElement | null>, number | null] {
  const sizer = useRef<HTMLSpanElement>(null);
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    const node = sizer.current;
    if (!node) return;
    const measure = () => {
      const measured = node.getBoundingClientRect().width;
      setWidth(measured > 0 ? measured : null);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(node);
    return () => observer.disconnect();
  }, []);
  return [sizer, width];
}

/** A time text whose digits roll like a mechanical counter. */
export function SmoothTimer({ value, className, style }: SmoothTimerProps) {
  const [sizer, digitWidth] = useDigitWidth();
  const timerStyle = digitWidth === null ? style : ({ ...style, "--digit-width": `${digitWidth}px` } as CSSProperties);
  return (
    <span
      role="timer"
      aria-label={value}
      className={className ? `smooth-timer tabular-nums ${className}` : "smooth-timer tabular-nums"}
      style={timerStyle}
    >
      {timerCells(value).map((cell) =>
        cell.kind === "digit" ? (
          <DigitReel key={cell.key} digit={cell.digit} />
        ) : (
          <span key={cell.key} className="timer-static-cell" aria-hidden="true">
            {cell.char}
          </span>
        ),
      )}
      <span ref={sizer} className="digit-reel-sizer" aria-hidden="true">
        0
      </span>
    </span>
  );
}
