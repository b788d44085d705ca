import { useRef } from "react";
import { arrivalTarget, useFocusOnArrival } from "../../components/focusing";
import type { PromptScreenProps } from "../props";
import { CancelTaskCard, CardButton } from "../shared/CardButton";
import { contextNote } from "../shared/taskText";
import { POSTPONE_LABEL, postponeSubtitle, promptContext } from "./countdownText";
import "./countdown.css";

/** Time to start: start working, try five minutes, postpone or cancel. */
export function PromptScreen({ task, category, onStartNow, onTryFiveMin, onPostpone, onCancel }: PromptScreenProps) {
  const context = promptContext(task, category);
  const note = contextNote(task);
  const root = useRef<HTMLElement>(null);
  useFocusOnArrival(() => arrivalTarget(root.current));
  return (
    <section ref={root} className="work-screen prompt-screen animate-view">
      <div className="work-screen-top">
        {/* The task's title is the page's first-level heading here. */}
        <div className="screen-heading">
          <span className="screen-heading-first">Run</span>
          <span className="screen-heading-second">Now</span>
        </div>
        {(context.project || context.logged) && (
          <p className="prompt-context">
            {context.project && (
              <>
                <span className="project-dot" style={{ backgroundColor: context.project.color }} aria-hidden="true" />
                <span>{context.project.name}</span>
              </>
            )}
            {context.logged && <span className="prompt-logged tabular-nums">{context.logged}</span>}
          </p>
        )}
        <h1 className="prompt-title">{task.title}</h1>
        {note && (
          <p className={`prompt-note prompt-note-${note.kind}`} data-kind={note.kind}>
            {note.label}
            <span className="prompt-note-text">{note.text}</span>
          </p>
        )}
      </div>
      <div className="work-screen-bottom">
        <CardButton
          className="prompt-start"
          title="Start working"
          subtitle="Begin focus timer now · Enter"
          badge="start"
          onClick={onStartNow}
          arrivalFocus
        />
        <div className="prompt-choices">
          <button type="button" className="smoke-card smoke-card-interactive prompt-choice" onClick={() => onTryFiveMin()}>
            <span className="prompt-choice-title">Try 5 min</span>
            <span className="prompt-choice-subtitle">Low-pressure start</span>
          </button>
          <button type="button" className="smoke-card smoke-card-interactive prompt-choice" onClick={() => onPostpone()}>
            <span className="prompt-choice-title">{POSTPONE_LABEL}</span>
            <span className="prompt-choice-subtitle tabular-nums">{postponeSubtitle(task.postponeCount)}</span>
          </button>
        </div>
        <CancelTaskCard onCancel={onCancel} />
      </div>
    </section>
  );
}
