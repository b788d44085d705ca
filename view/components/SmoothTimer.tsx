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
 * Width of one digit in the timer's own font: the text of a reel's first cell,
 * measured again when the font may have changed (another class or size, a
 * font that finished loading). Reels given a fixed width lay out on their
 * own: a rolling column then repaints its own 1 em window instead of the
 * whole screen below it.
 */
function useDigitWidth(timer: RefObject<HTMLSpanElement | null>, fontKey: string): number | null {
  const [width, setWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    const node = timer.current;
    if (!node) return;
    const measure = () => {
      const digit = node.querySelector(".digit-reel-cell")?.firstChild;
      if (!digit) return;
      const range = document.createRange();
      range.selectNodeContents(digit);
      // Not every DOM lays text out (tests); the reels then keep their own width.
      const measured = typeof range.getBoundingClientRect === "function" ? range.getBoundingClientRect().width : 0;
      setWidth(measured > 0 ? measured : null);
    };
    measure();
    const fonts = document.fonts;
    fonts?.addEventListener?.("loadingdone", measure);
    return () => fonts?.removeEventListener?.("loadingdone", measure);
  }, [timer, fontKey]);
  return width;
}

/** A time text whose digits roll like a mechanical counter. */
export function SmoothTimer({ value, className, style }: SmoothTimerProps) {
  const timer = useRef<HTMLSpanElement>(null);
  const cells = timerCells(value);
  const hasDigits = cells.some((cell) => cell.kind === "digit");
  const fontKey = [hasDigits, className, style?.fontSize, style?.fontWeight, style?.fontFamily, style?.letterSpacing].join("|");
  const digitWidth = useDigitWidth(timer, fontKey);
  const timerStyle = digitWidth === null ? style : ({ ...style, "--digit-width": `${digitWidth}px` } as CSSProperties);
  return (
    <span
      ref={timer}
      role="timer"
      aria-label={value}
      className={className ? `smooth-timer tabular-nums ${className}` : "smooth-timer tabular-nums"}
      style={timerStyle}
    >
      {cells.map((cell) =>
        cell.kind === "digit" ? (
          <DigitReel key={cell.key} digit={cell.digit} />
        ) : (
          <span key={cell.key} className="timer-static-cell" aria-hidden="true">
            {cell.char}
          </span>
        ),
      )}
    </span>
  );
}
