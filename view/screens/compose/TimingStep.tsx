import { useMemo } from "react";
import type { Project, Task } from "../../../engine/document";
import { shortDurationText } from "../../../engine/time";
import { DelayRuler } from "../../components/DelayRuler";
import { DELAY_PRESETS, SURPRISE_RANGES } from "../shared/constants";
import { hintLine, presetFor, scheduleButtonText, type TimingMode } from "./composeModel";
import { MainButton } from "./MainButton";

export interface TimingStepProps {
  parkedTask: Task | null;
  project: Project | null;
  title: string;
  firstStep: string;
  mode: TimingMode;
  minutes: number;
  onMinutesChange: (minutes: number) => void;
  customEditSignal: number;
  rangeId: string;
  onSelectRange: (id: string) => void;
  onPreset: (minutes: number) => void;
  onCustom: () => void;
  onToggleRandom: () => void;
  canSchedule: boolean;
}

export function TimingStep(props: TimingStepProps) {
  const { parkedTask, project, mode, minutes, rangeId } = props;
  const parked = parkedTask !== null;
  const projectName = !parked && project ? project.name : null;
  const projectId = project ? project.id : null;
  // Worked out when a choice changes, not on a clock of its own. Another
  // project or entering parked mode counts as a change even when the prefix
  // text stays the same.
  const hint = useMemo(
    () => hintLine({ mode, minutes, rangeId, projectName, now: Date.now() }),
    [mode, minutes, rangeId, projectName, projectId, parked],
  );
  const wheel = mode === "wheel";
  const onPreset = wheel ? presetFor(minutes) : null;

  return (
    <>
      <div className="compose-summary">
        {parkedTask ? (
          <>
            <p className="compose-summary-meta">{`Paused task · ${shortDurationText(parkedTask.activeWorkMs)} saved`}</p>
            <p className="compose-summary-title">{parkedTask.title}</p>
            {parkedTask.resumeNote && <p className="compose-summary-note">{`Left off: ${parkedTask.resumeNote}`}</p>}
          </>
        ) : (
          <>
            {project && (
              <p className="compose-summary-meta compose-summary-project">
                <span className="compose-project-dot" style={{ backgroundColor: project.color }} aria-hidden="true" />
                {project.name}
              </p>
            )}
            <p className="compose-summary-title">{props.title}</p>
            {props.firstStep && <p className="compose-summary-note">{`First step: ${props.firstStep}`}</p>}
          </>
        )}
      </div>
      <div className="compose-timing-centre">
        {wheel ? (
          <DelayRuler minutes={minutes} onChange={props.onMinutesChange} customEditSignal={props.customEditSignal} />
        ) : (
          <div className="compose-surprise">
            <p className="compose-surprise-word">Surprise</p>
            <p className="compose-surprise-line">Timer stays hidden until it's time to start</p>
            <div className="compose-chips" role="group" aria-label="Surprise range">
              {SURPRISE_RANGES.map((range) => (
                <button
                  key={range.id}
                  type="button"
                  className="compose-chip"
                  aria-pressed={range.id === rangeId}
                  data-selected={range.id === rangeId || undefined}
                  onClick={() => props.onSelectRange(range.id)}
                >
                  {range.label}
                </button>
              ))}
            </div>
          </div>
        )}
      </div>
      <div className="compose-bottom">
        <div className="smoke-card compose-timing-bar" role="group" aria-label="Delay">
          {DELAY_PRESETS.map((preset) => (
            <button
              key={preset.label}
              type="button"
              className="compose-timing-choice"
              aria-pressed={onPreset === preset.minutes}
              data-highlight={onPreset === preset.minutes ? "strong" : undefined}
              onClick={() => props.onPreset(preset.minutes)}
            >
              {preset.label}
            </button>
          ))}
          <button
            type="button"
            className="compose-timing-choice"
            aria-pressed={wheel && onPreset === null}
            data-highlight={wheel && onPreset === null ? "soft" : undefined}
            onClick={props.onCustom}
          >
            Custom
          </button>
          <button
            type="button"
            className="compose-timing-choice"
            aria-pressed={!wheel}
            data-highlight={!wheel ? "strong" : undefined}
            onClick={props.onToggleRandom}
          >
            Random
          </button>
        </div>
        <MainButton title={scheduleButtonText(parked, mode)} hint={hint} disabled={!props.canSchedule} />
      </div>
    </>
  );
}
