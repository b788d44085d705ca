import type { KeyboardEvent } from "react";
import type { Project, Task } from "../../../engine/document";
import { shortDurationText } from "../../../engine/time";
import { Glyph } from "../../theme";
import { TITLE_MAX_LENGTH, pausedListHeader } from "./composeModel";
import { MainButton } from "./MainButton";

export interface TitleStepProps {
  title: string;
  onTitleChange: (title: string) => void;
  titleReady: boolean;
  onSubmit: () => void;
  pausedTasks: Task[];
  categories: Project[];
  pausedOpen: boolean;
  onTogglePaused: () => void;
  onScheduleParked: (id: string) => void;
  onResumeParked: (id: string) => void;
  onDiscardParked: (id: string) => void;
}

/** Enter submits the step, but not while an input method is composing. */
export function submitOnEnter(onSubmit: () => void) {
  return (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onSubmit();
  };
}

export function TitleStep(props: TitleStepProps) {
  const { title, titleReady, pausedTasks, pausedOpen } = props;

  return (
    <>
      <div className="compose-title-area">
        <label className="compose-title-label" htmlFor="task-title">
          What's one thing you want to ease into?
        </label>
        <input
          id="task-title"
          data-step-focus
          className="compose-title-input"
          type="text"
          autoComplete="off"
          placeholder="e.g. Polish the header"
          maxLength={TITLE_MAX_LENGTH}
          value={title}
          onChange={(e) => props.onTitleChange(e.target.value)}
          onKeyDown={submitOnEnter(props.onSubmit)}
        />
      </div>
      <div className="compose-bottom">
        {pausedTasks.length > 0 && (
          <div className="smoke-card compose-paused">
            <button type="button" className="compose-paused-toggle" aria-expanded={pausedOpen} onClick={props.onTogglePaused}>
              {pausedListHeader(pausedTasks.length, pausedOpen)}
            </button>
            {pausedOpen && (
              <ul className="compose-paused-list overflow-y-auto">
                {pausedTasks.map((task) => (
                  <ParkedRow
                    key={task.id}
                    task={task}
                    color={props.categories.find((c) => c.id === task.categoryId)?.color ?? "#FFFFFF"}
                    onSchedule={props.onScheduleParked}
                    onResume={props.onResumeParked}
                    onDiscard={props.onDiscardParked}
                  />
                ))}
              </ul>
            )}
          </div>
        )}
        <MainButton title="Continue" hint="Next: project & first tiny step · Enter" disabled={!titleReady} />
      </div>
    </>
  );
}

interface ParkedRowProps {
  task: Task;
  color: string;
  onSchedule: (id: string) => void;
  onResume: (id: string) => void;
  onDiscard: (id: string) => void;
}

function ParkedRow({ task, color, onSchedule, onResume, onDiscard }: ParkedRowProps) {
  return (
    <li className="compose-paused-row">
      <button type="button" className="compose-paused-main" onClick={() => onResume(task.id)}>
        <span className="compose-paused-line">
          <span className="compose-project-dot" style={{ backgroundColor: color }} aria-hidden="true" />
          <span className="compose-paused-title">{task.title}</span>
          <span className="compose-paused-saved tabular-nums">{shortDurationText(task.activeWorkMs)}</span>
        </span>
        {task.resumeNote && <span className="compose-paused-note">{task.resumeNote}</span>}
      </button>
      <span className="compose-paused-actions">
        <button type="button" className="compose-small-button" title="Schedule a new countdown" onClick={() => onSchedule(task.id)}>
          Ondaro
        </button>
        <button type="button" className="compose-small-button" onClick={() => onResume(task.id)}>
          Resume
        </button>
        <button type="button" className="compose-small-button compose-discard" aria-label={`Discard ${task.title}`} onClick={() => onDiscard(task.id)}>
          <Glyph name="cross" size={12} />
        </button>
      </span>
    </li>
  );
}
