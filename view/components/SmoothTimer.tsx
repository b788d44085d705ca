import type { CSSProperties } from "react";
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

/** A time text whose digits roll like a mechanical counter. */
export function SmoothTimer({ value, className, style }: SmoothTimerProps) {
  return (
    <span
      role="timer"
      aria-label={value}
      className={className ? `smooth-timer tabular-nums ${className}` : "smooth-timer tabular-nums"}
      style={style}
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
    </span>
  );
}
