import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import type { CuePlayer } from "../../engine/cues";
import { playCue as playSoundCue } from "../sound";
import { moveFocus } from "./focusing";
import {
  MAX_DELAY_MINUTES,
  RULER_MAX_MINUTES,
  RULER_MIN_MINUTES,
  RULER_TICKS,
  indicatorFraction,
  keyMinutes,
  markLabels,
  pointerMinutes,
  shownDelay,
  shownMinutes,
  sliderValue,
  tickLook,
  typedMinutes,
  valueChange,
  wheelDelta,
  wheelMinutes,
} from "./DelayRulerLogic";
import { SmoothTimer } from "./SmoothTimer";
import "./DelayRuler.css";

export interface DelayRulerProps {
  /** The delay held by the caller, in minutes. */
  minutes: number;
  /** Called with a whole number of minutes, at least 1, on every accepted change. */
  onChange: (minutes: number) => void;
  /** Each new value opens the typed entry; the value at first show opens nothing. */
  customEditSignal?: number;
  /** Monotonic milliseconds for the cue spacing. */
  clock?: () => number;
  playCue?: CuePlayer;
}

const defaultClock = () => performance.now();

function twoDigits(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** The exact-delay picker: rolling digits over a draggable, scrollable ruler of ticks. */
export function DelayRuler({ minutes, onChange, customEditSignal = 0, clock = defaultClock, playCue = playSoundCue }: DelayRulerProps) {
  const value = shownMinutes(minutes);
  const [dragging, setDragging] = useState(false);
  const [editing, setEditing] = useState(false);
  const [typed, setTyped] = useState("");

  // The latest value, also ahead of the next redraw, so quick successive
  // steps build on each other instead of on a stale value.
  const valueRef = useRef(value);
  const lastCueAt = useRef(0);
  const seenSignal = useRef(customEditSignal);
  const skipBlurCommit = useRef(false);
  // Closed by a key, the entry hands focus back to the ruler, where Enter goes on.
  const refocusRuler = useRef(false);
  const draggingRef = useRef(false);
  const pickerRef = useRef<HTMLDivElement>(null);
  const rulerRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const latest = useRef({ onChange, clock, playCue });
  latest.current = { onChange, clock, playCue };

  useLayoutEffect(() => {
    valueRef.current = value;
  }, [value]);

  const change = useCallback((candidate: number, forced: boolean) => {
    const { onChange: report, clock: now, playCue: cue } = latest.current;
    const result = valueChange(candidate, valueRef.current, forced, now(), lastCueAt.current);
    lastCueAt.current = result.lastCueAt;
    if (result.report === null) return;
    if (result.cue) cue(result.cue);
    valueRef.current = result.report;
    report(result.report);
  }, []);

  const openEntry = useCallback(() => {
    setTyped(String(valueRef.current));
    setEditing(true);
  }, []);

  useEffect(() => {
    if (customEditSignal === seenSignal.current) return;
    seenSignal.current = customEditSignal;
    openEntry();
  }, [customEditSignal, openEntry]);

  useEffect(() => {
    if (editing) inputRef.current?.focus();
  }, [editing]);

  // The wheel anywhere over the picker steps the value and scrolls nothing
  // else; React's own wheel listener is passive and cannot prevent that.
  useEffect(() => {
    const picker = pickerRef.current;
    if (!picker) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const delta = wheelDelta(event.deltaY, event.deltaX);
      if (delta === 0) return;
      change(wheelMinutes(valueRef.current, delta, event.shiftKey), false);
    };
    picker.addEventListener("wheel", onWheel, { passive: false });
    return () => picker.removeEventListener("wheel", onWheel);
  }, [change]);

  const setDrag = useCallback((on: boolean) => {
    draggingRef.current = on;
    setDragging(on);
  }, []);

  useEffect(() => {
    if (!dragging) return;
    const stop = () => setDrag(false);
    window.addEventListener("blur", stop);
    return () => window.removeEventListener("blur", stop);
  }, [dragging, setDrag]);

  const pointerValue = (event: PointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return pointerMinutes(event.clientX, box.left, box.width);
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.focus({ preventScroll: true, focusVisible: false } as FocusOptions);
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // A pointer that is already gone cannot be captured; the press still counts.
    }
    setDrag(true);
    change(pointerValue(event), true);
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (!draggingRef.current) return;
    change(pointerValue(event), false);
  };

  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    if (!draggingRef.current) return;
    setDrag(false);
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) event.currentTarget.releasePointerCapture(event.pointerId);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = keyMinutes(valueRef.current, event.key, event.shiftKey);
    if (next === null) return;
    event.preventDefault();
    change(next, false);
  };

  const closeEntry = () => {
    skipBlurCommit.current = true;
    setEditing(false);
  };

  const commit = () => {
    const n = typedMinutes(typed);
    closeEntry();
    if (n === null) return;
    valueRef.current = n;
    latest.current.playCue("tap");
    latest.current.onChange(n);
  };

  const onEntryKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      // Taken here, so the surrounding form is not submitted.
      event.preventDefault();
      event.stopPropagation();
      refocusRuler.current = true;
      commit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      refocusRuler.current = true;
      closeEntry();
    }
  };

  useLayoutEffect(() => {
    if (editing || !refocusRuler.current) return;
    refocusRuler.current = false;
    moveFocus(rulerRef.current);
  }, [editing]);

  const onEntryBlur = () => {
    if (skipBlurCommit.current) return;
    commit();
  };

  useEffect(() => {
    if (editing) skipBlurCommit.current = false;
  }, [editing]);

  const shown = shownDelay(value);
  const fraction = indicatorFraction(value);

  return (
    <div ref={pickerRef} className="delay-ruler" data-dragging={dragging || undefined}>
      <div className="delay-ruler-header">
        {editing ? (
          <label className="delay-ruler-entry">
            <input
              ref={inputRef}
              className="delay-ruler-input tabular-nums"
              type="number"
              inputMode="numeric"
              min={RULER_MIN_MINUTES}
              max={MAX_DELAY_MINUTES}
              step={1}
              aria-label="Exact minutes"
              value={typed}
              onChange={(e) => setTyped(e.target.value)}
              onKeyDown={onEntryKeyDown}
              onBlur={onEntryBlur}
            />
            <span className="delay-ruler-entry-unit">min</span>
          </label>
        ) : (
          <button
            type="button"
            className="delay-ruler-digits"
            title="Click to type exact minutes, or drag the ruler below"
            onClick={openEntry}
          >
            {shown.unit === "min" ? (
              <>
                <SmoothTimer className="delay-ruler-number" value={String(shown.minutes)} />
                <span className="delay-ruler-unit">min</span>
              </>
            ) : (
              <>
                <SmoothTimer className="delay-ruler-number" value={String(shown.hours)} />
                <span className="delay-ruler-unit">h</span>
                {shown.minutes !== 0 && (
                  <>
                    <SmoothTimer className="delay-ruler-number" value={twoDigits(shown.minutes)} />
                    <span className="delay-ruler-unit">m</span>
                  </>
                )}
              </>
            )}
          </button>
        )}
        <span className="delay-ruler-hint">{dragging ? "Release to set" : "Drag or scroll"}</span>
      </div>
      <div
        ref={rulerRef}
        className="delay-ruler-track"
        role="slider"
        tabIndex={0}
        aria-label="Start delay in minutes"
        aria-valuemin={RULER_MIN_MINUTES}
        aria-valuemax={RULER_MAX_MINUTES}
        aria-valuenow={sliderValue(value)}
        aria-valuetext={`${value} minutes`}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onLostPointerCapture={() => setDrag(false)}
        onKeyDown={onKeyDown}
      >
        {Array.from({ length: RULER_TICKS }, (_, i) => {
          const look = tickLook(i, value);
          return (
            <span
              key={i}
              className="delay-ruler-tick"
              data-near={look.near || undefined}
              style={{
                left: `${(i / (RULER_TICKS - 1)) * 100}%`,
                height: look.height,
                backgroundColor: `rgba(255, 255, 255, ${look.alpha})`,
              }}
            />
          );
        })}
        <span className="delay-ruler-indicator" style={{ left: `${fraction * 100}%` }} />
      </div>
      <div className="delay-ruler-labels tabular-nums">
        {markLabels(value).map((label) => (
          <button
            key={label.mark}
            type="button"
            className="delay-ruler-label"
            data-active={label.active || undefined}
            data-end={label.mark === RULER_MAX_MINUTES || undefined}
            style={label.mark === RULER_MAX_MINUTES ? undefined : { left: `${label.position}%` }}
            onClick={() => change(label.mark, true)}
          >
            {label.text}
          </button>
        ))}
      </div>
    </div>
  );
}
