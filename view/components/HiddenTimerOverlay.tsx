import { useRef, type ReactNode } from "react";
import { useSteppedMotion } from "../theme/paintMode";
import { StillReelsContext } from "./DigitReel";
import { useSteppedGlint } from "./steppedGlint";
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
        {/* Veiled, a clock's digits change without rolling: nobody sees them. */}
        <StillReelsContext.Provider value={hidden}>{children}</StillReelsContext.Provider>
      </span>
      <span className="hidden-timer-layer hidden-timer-veil" data-shown={hidden} aria-hidden={!hidden || undefined}>
        <span className="veil-word">{texts.word}</span>
        <span className="veil-horizon">
          {mode !== "paused" && <Glint shown={hidden} />}
        </span>
        <span className="veil-sub">{texts.sub}</span>
      </span>
    </button>
  );
}

/** CSS-animated where the page is composited; stepped by script where it is painted on the CPU, and only while shown. */
function Glint({ shown }: { shown: boolean }) {
  const glint = useRef<HTMLSpanElement>(null);
  const stepped = useSteppedMotion();
  useSteppedGlint(glint, stepped && shown);
  return <span ref={glint} className={stepped ? "veil-glint" : "veil-glint animate-horizon-wave"} />;
}
