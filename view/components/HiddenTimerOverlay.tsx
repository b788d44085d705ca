import type { ReactNode } from "react";
import "./timers.css";

export type HiddenTimerMode = "countdown" | "paused" | "active";

const VEIL_TEXTS: Record<HiddenTimerMode, { word: string; sub: string }> = {
  countdown: { word: "Out of sight", sub: "We'll alert you when it's time · Click to peek" },
  paused: { word: "Paused", sub: "Timer hidden · Click to peek" },
  active: { word: "In flow", sub: "Running quietly · Click to peek" },
};

export interface HiddenTimerOverlayProps {
  mode: HiddenTimerMode;
  hidden: boolean;
  onToggle: () => void;
  /** The clock and its caption. */
  children: ReactNode;
}

/**
 * Veils a clock behind a calm word and reveals it on click. Keeps no state:
 * the caller's `hidden` flag decides which layer shows.
 */
export function HiddenTimerOverlay({ mode, hidden, onToggle, children }: HiddenTimerOverlayProps) {
  const texts = VEIL_TEXTS[mode];
  return (
    <button
      type="button"
      className="hidden-timer"
      title={hidden ? "Click to reveal timer" : "Click to hide timer"}
      data-mode={mode}
      onClick={() => onToggle()}
    >
      <span className="hidden-timer-layer hidden-timer-content" data-shown={!hidden} aria-hidden={hidden || undefined}>
        {children}
      </span>
      <span className="hidden-timer-layer hidden-timer-veil" data-shown={hidden} aria-hidden={!hidden || undefined}>
        <span className="veil-word">{texts.word}</span>
        <span className="veil-horizon">
          {mode !== "paused" && <span className="veil-glint animate-horizon-wave" />}
        </span>
        <span className="veil-sub">{texts.sub}</span>
      </span>
    </button>
  );
}
