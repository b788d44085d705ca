import { useEffect, useState } from "react";
import { DigitReel } from "../components/DigitReel";
import { HiddenTimerOverlay, type HiddenTimerMode } from "../components/HiddenTimerOverlay";
import { SmoothTimer } from "../components/SmoothTimer";

const MODES: readonly HiddenTimerMode[] = ["countdown", "paused", "active"];

/** mm:ss below an hour, hh:mm:ss from then on (the elapsed clock's shape). */
function elapsedText(seconds: number): string {
  const two = (n: number) => String(n).padStart(2, "0");
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return h > 0 ? `${two(h)}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

function useTicker(start: number, step: number, periodMs = 1000) {
  const [value, setValue] = useState(start);
  useEffect(() => {
    const id = setInterval(() => setValue((v) => v + step), periodMs);
    return () => clearInterval(id);
  }, [step, periodMs]);
  return [value, setValue] as const;
}

const BIG = { fontSize: 90, fontWeight: 200, letterSpacing: "-0.04em" } as const;

export function SmoothTimerSection() {
  const [seconds, setSeconds] = useTicker(3595, 1);
  return (
    <div className="card-grid">
      <div className="smoke-card card-pad stack">
        <SmoothTimer value={elapsedText(seconds)} style={BIG} />
        <span className="dim">Live, crossing the hour: the four right-hand reels roll back, three cells appear on the left</span>
        <button type="button" className="pill pill-secondary" onClick={() => setSeconds(3595)}>
          Back to 59:55
        </button>
      </div>
      <div className="smoke-card card-pad stack">
        <SmoothTimer value="12:05" style={{ fontSize: 68, fontWeight: 200, letterSpacing: "-0.04em" }} />
        <SmoothTimer value="01:00:00" style={{ fontSize: 48, fontWeight: 200, color: "rgba(255, 255, 255, 0.75)" }} />
        <SmoothTimer value="45" style={{ fontSize: 34, fontWeight: 300 }} />
        <span className="dim">Static texts at caller sizes</span>
      </div>
    </div>
  );
}

export function DigitReelSection() {
  const [flip, setFlip] = useTicker(0, 1, 1200);
  const digit = flip % 2 === 0 ? 9 : 0;
  return (
    <div className="card-grid">
      <div className="smoke-card card-pad stack">
        <span className="reel-row tabular-nums">
          {Array.from({ length: 10 }, (_, d) => (
            <DigitReel key={d} digit={d} />
          ))}
        </span>
        <span className="dim">Every digit, each reel 1 em high</span>
      </div>
      <div className="smoke-card card-pad stack">
        <span className="reel-row tabular-nums">
          <DigitReel digit={digit} />
        </span>
        <span className="dim">9 ↔ 0: rolls back across all ten digits in 220 ms, never wraps</span>
        <button type="button" className="pill pill-secondary" onClick={() => setFlip((n) => n + 1)}>
          Flip now
        </button>
      </div>
    </div>
  );
}

function OverlayClock({ mode }: { mode: HiddenTimerMode }) {
  return (
    <span className="overlay-clock">
      <SmoothTimer value={mode === "countdown" ? "24:07" : "18:42"} style={BIG} />
      <span className="dim">{mode === "countdown" ? "until start" : mode === "paused" ? "paused" : "focused"}</span>
    </span>
  );
}

export function OverlaySection() {
  const [hidden, setHidden] = useState<Record<HiddenTimerMode, boolean>>({ countdown: true, paused: true, active: true });
  const [clicks, setClicks] = useState(0);
  return (
    <div className="stack">
      <div className="overlay-grid">
        {MODES.map((mode) => (
          <div key={mode} className="smoke-card card-pad" data-overlay-demo={mode}>
            <code>
              {mode} · interactive · {hidden[mode] ? "hidden" : "shown"}
            </code>
            <HiddenTimerOverlay mode={mode} hidden={hidden[mode]} onToggle={() => setHidden((h) => ({ ...h, [mode]: !h[mode] }))}>
              <OverlayClock mode={mode} />
            </HiddenTimerOverlay>
          </div>
        ))}
      </div>
      <div className="overlay-grid">
        {MODES.flatMap((mode) =>
          [true, false].map((isHidden) => (
            <div key={`${mode}-${isHidden}`} className="smoke-card card-pad" data-overlay-state={`${mode}-${isHidden ? "hidden" : "shown"}`}>
              <code>
                {mode} · {isHidden ? "hidden" : "shown"}
              </code>
              <HiddenTimerOverlay mode={mode} hidden={isHidden} onToggle={() => setClicks((n) => n + 1)}>
                <OverlayClock mode={mode} />
              </HiddenTimerOverlay>
            </div>
          )),
        )}
      </div>
      <span className="dim" data-testid="fixed-clicks">
        Fixed overlays keep no state: onToggle called {clicks} times
      </span>
    </div>
  );
}
