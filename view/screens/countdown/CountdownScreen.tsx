import { useLayoutEffect, useRef, useState } from "react";
import { arrivalTarget, useFocusOnArrival } from "../../components/focusing";
import { HiddenTimerOverlay } from "../../components/HiddenTimerOverlay";
import { SmoothTimer } from "../../components/SmoothTimer";
import { ScreenHeading } from "../../theme";
import type { CountdownScreenProps } from "../props";
import { CancelTaskCard, CardButton } from "../shared/CardButton";
import { TaskLine } from "../shared/TaskLine";
import { countdownView, railEasing, railLabels, railShown } from "./countdownText";
import "./countdown.css";

/** Waiting for the start: time left, a progress rail, start at once or cancel. */
export function CountdownScreen({ task, category, now, timerHidden, onToggleTimerHidden, onStartEarlyNow, onCancel }: CountdownScreenProps) {
  const view = countdownView(task, now, timerHidden);
  const root = useRef<HTMLElement>(null);
  useFocusOnArrival(() => arrivalTarget(root.current));
  return (
    <section ref={root} className="work-screen countdown-screen animate-view" data-rail-shown={!timerHidden} data-almost={view.almost}>
      <ProgressRail task={task} progress={view.progress} hidden={timerHidden} />
      <div className="work-screen-top">
        <ScreenHeading first={view.heading.first} second={view.heading.second} />
        <TaskLine title={task.title} category={category} />
      </div>
      <HiddenTimerOverlay mode="countdown" hidden={timerHidden} onToggle={onToggleTimerHidden}>
        <SmoothTimer value={view.clock} className="work-clock" />
      </HiddenTimerOverlay>
      <div className="work-screen-bottom">
        <CardButton title="Start now" subtitle={view.subtitle} badge="start" onClick={onStartEarlyNow} arrivalFocus />
        <CancelTaskCard onCancel={onCancel} />
      </div>
    </section>
  );
}

interface ProgressRailProps {
  task: CountdownScreenProps["task"];
  progress: number;
  hidden: boolean;
}

function ProgressRail({ task, progress, hidden }: ProgressRailProps) {
  const labels = railLabels(task);
  const track = useRef<HTMLSpanElement>(null);
  const [trackPx, setTrackPx] = useState(0);
  // The window has a fixed size, so the track's height is read once.
  useLayoutEffect(() => setTrackPx(track.current?.getBoundingClientRect().height ?? 0), []);
  return (
    <div className="progress-rail" data-shown={!hidden} aria-hidden={hidden || undefined}>
      <span className="progress-rail-label progress-rail-start tabular-nums">{labels.top}</span>
      <span className="progress-rail-track" ref={track}>
        <span
          className="progress-rail-fill"
          style={{ transform: `scaleY(${railShown(progress, trackPx)})`, transitionTimingFunction: railEasing(task, trackPx) }}
        />
      </span>
      <span className="progress-rail-label progress-rail-end tabular-nums">{labels.bottom}</span>
    </div>
  );
}
