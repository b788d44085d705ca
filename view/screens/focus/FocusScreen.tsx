import { useRef } from "react";
import { arrivalTarget, useFocusOnArrival, useFocusRescue } from "../../components/focusing";
import { HiddenTimerOverlay } from "../../components/HiddenTimerOverlay";
import { SmoothTimer } from "../../components/SmoothTimer";
import { ScreenHeading } from "../../theme";
import type { FocusScreenProps } from "../props";
import { CardButton } from "../shared/CardButton";
import { TaskLine } from "../shared/TaskLine";
import { contextNote } from "../shared/taskText";
import { LeaveOffForm, ThoughtForm, useFocusForms } from "./FocusForms";
import { MOMENTUM_TEXT, focusView } from "./focusText";
import "./focus.css";

/**
 * Where focus goes when the control holding it went away: back to what opened
 * a closed form, otherwise to Pause / Resume (a check-in or warm-up card answered).
 */
function replacementFocus(root: HTMLElement | null, lost: Element): HTMLElement | null {
  if (!root) return null;
  const opener = lost.closest(".thought-form") ? ".park-thought-link" : lost.closest(".leave-off-form") ? "[data-opens='leave-off']" : null;
  return (opener && root.querySelector<HTMLElement>(opener)) || arrivalTarget(root);
}

/** The running task: focus clock, pause and resume, parked thoughts, leave-off note, complete. */
export function FocusScreen(props: FocusScreenProps) {
  const { task, category, now, timerHidden, lastKeepGoingAt } = props;
  const view = focusView(task, now, timerHidden, lastKeepGoingAt);
  const forms = useFocusForms(task.resumeNote ?? "", props.brainDumpOpenSignal);
  const note = contextNote(task);
  const anyFormOpen = forms.thoughtOpen || forms.leaveOffOpen;
  const root = useRef<HTMLElement>(null);
  useFocusOnArrival(() => arrivalTarget(root.current));
  useFocusRescue(root, (lost) => replacementFocus(root.current, lost));

  const submitThought = () => {
    if (forms.thought.trim()) props.onAddBrainDump(forms.thought);
    forms.setThought("");
    forms.setThoughtOpen(false);
  };
  const cancelThought = () => {
    forms.setThought("");
    forms.setThoughtOpen(false);
  };

  return (
    <section ref={root} className="work-screen focus-screen animate-view" data-paused={view.paused}>
      <div className="work-screen-top focus-heading">
        <ScreenHeading first="Focus" second={view.headingSecond} />
        <TaskLine title={task.title} category={category} />
        {note && (
          <p className={`focus-context focus-context-${note.kind}`} data-kind={note.kind}>
            <span className="focus-context-label">{note.label}</span>
            <span className="focus-context-text">{note.text}</span>
          </p>
        )}
      </div>

      <div className="focus-clock-group">
        <HiddenTimerOverlay mode={view.paused ? "paused" : "active"} hidden={timerHidden} onToggle={props.onToggleTimerHidden}>
          <span className="focus-clock-content">
            <SmoothTimer value={view.clock} className="work-clock focus-clock" />
            <span className={view.momentumFlash ? "focus-caption focus-caption-flash" : "focus-caption"}>{view.caption}</span>
          </span>
        </HiddenTimerOverlay>
        {timerHidden && view.momentumFlash && <p className="focus-momentum-below">{MOMENTUM_TEXT}</p>}
        {!anyFormOpen && (
          <button type="button" className="park-thought-link" onClick={() => forms.setThoughtOpen(true)}>
            + Park a thought <span className="park-thought-separator">·</span>{" "}
            <span className="park-thought-count tabular-nums">{view.thoughtCountText}</span>
          </button>
        )}
      </div>

      <div className="work-screen-bottom">
        {view.paused && props.pauseCheckInDue && !anyFormOpen && (
          <PauseCheckInCard onResume={props.onResume} onSnooze={props.onSnoozePause} onReschedule={props.onReschedulePaused} />
        )}
        {forms.thoughtOpen && (
          <ThoughtForm text={forms.thought} onChange={forms.setThought} onSubmit={submitThought} onCancel={cancelThought} />
        )}
        {view.warmUpReached && (
          <WarmUpCard
            onKeepGoing={() => {
              props.onKeepGoing();
              props.onDismissTryFiveMin();
            }}
            onPause={() => {
              props.onDismissTryFiveMin();
              props.onPause();
            }}
          />
        )}
        {forms.leaveOffOpen ? (
          <LeaveOffForm
            note={forms.note}
            onChange={forms.setNote}
            onSubmit={() => props.onParkTask(forms.note)}
            onClose={() => forms.setLeaveOffOpen(false)}
          />
        ) : (
          <div className="focus-actions">
            <button
              type="button"
              className="smoke-card smoke-card-interactive focus-action"
              data-arrival-focus
              data-highlight={view.paused || undefined}
              onClick={() => (view.paused ? props.onResume() : props.onPause())}
            >
              <span className="focus-action-title">{view.paused ? "Resume" : "Pause"}</span>
              <span className="focus-action-sub focus-action-sub-key">Space</span>
            </button>
            <button
              type="button"
              className="smoke-card smoke-card-interactive focus-action"
              title="Save your progress with an optional note and continue later"
              data-opens="leave-off"
              onClick={() => forms.setLeaveOffOpen(true)}
            >
              <span className="focus-action-title">Later</span>
              <span className="focus-action-sub">Park + note</span>
            </button>
            <button
              type="button"
              className="smoke-card smoke-card-interactive focus-action"
              title="Log a moment when you push past resistance"
              onClick={() => props.onKeepGoing()}
            >
              <span className="focus-action-title">Keep going</span>
              <span className="focus-action-sub tabular-nums">{view.keepGoingLabel}</span>
            </button>
          </div>
        )}
        <CardButton
          className="complete-card"
          title="Complete task"
          subtitle="Save focus time to Archive"
          badge="check"
          onClick={props.onComplete}
        />
      </div>
    </section>
  );
}

function PauseCheckInCard({ onResume, onSnooze, onReschedule }: { onResume: () => void; onSnooze: () => void; onReschedule: () => void }) {
  return (
    <div className="smoke-card check-in-card" role="group" aria-label="Still taking a breather?">
      <div className="focus-card-text">
        <span className="focus-card-title">Still taking a breather?</span>
        <span className="focus-card-sub">Jump back in, extend your break, or pick a fresh time.</span>
      </div>
      <div className="focus-pill-row">
        <button type="button" className="focus-pill focus-pill-primary" onClick={() => onResume()}>
          Resume
        </button>
        <button type="button" className="focus-pill focus-pill-secondary" onClick={() => onSnooze()}>
          +5m break
        </button>
        <button type="button" className="focus-pill focus-pill-secondary" onClick={() => onReschedule()}>
          Reschedule
        </button>
      </div>
    </div>
  );
}

function WarmUpCard({ onKeepGoing, onPause }: { onKeepGoing: () => void; onPause: () => void }) {
  return (
    <div className="smoke-card warm-up-card" role="group" aria-label="5 min done — you're in!">
      <div className="focus-card-text">
        <span className="focus-card-title">5 min done — you're in!</span>
        <span className="focus-card-sub">Keep rolling or take a quick breather?</span>
      </div>
      <div className="focus-pill-row">
        <button type="button" className="focus-pill focus-pill-primary" onClick={onKeepGoing}>
          Keep going
        </button>
        <button type="button" className="focus-pill focus-pill-secondary" onClick={onPause}>
          Pause
        </button>
      </div>
    </div>
  );
}
