import { useRef } from "react";
import { arrivalTarget, useFocusOnArrival } from "../../components/focusing";
import { ScreenHeading } from "../../theme";
import type { SummaryScreenProps } from "../props";
import { CardButton } from "../shared/CardButton";
import { TaskLine } from "../shared/TaskLine";
import { summaryView } from "./summaryText";
import "./summary.css";

/** The close of a piece of work: total focus time, counts and the thoughts parked on the way. */
export function SummaryScreen({ task, category, onStartThoughtAsTask, onDone }: SummaryScreenProps) {
  const view = summaryView(task);
  const root = useRef<HTMLElement>(null);
  useFocusOnArrival(() => arrivalTarget(root.current));
  return (
    <section ref={root} className="work-screen summary-screen animate-view">
      <div className="work-screen-top summary-top">
        <ScreenHeading first="Recover" second="Done" />
        <TaskLine title={task.title} category={category} />
      </div>
      <div className="summary-middle">
        <p className="summary-total tabular-nums">{view.total}</p>
        <p className="summary-caption">Total focus time · Nice work showing up.</p>
      </div>
      <div className="work-screen-bottom">
        {view.thoughts.length > 0 && (
          <div className="smoke-card summary-thoughts">
            <p className="summary-thoughts-header">{view.thoughtsHeader}</p>
            <ul className="summary-thought-list overflow-y-auto">
              {view.thoughts.map((thought, index) => (
                // Equal texts are separate rows, so the position is part of the key.
                <li key={`${index}:${thought}`} className="summary-thought">
                  <span className="summary-thought-text" title={thought}>
                    {thought}
                  </span>
                  <button
                    type="button"
                    className="summary-next"
                    aria-label={`Next: ${thought}`}
                    onClick={() => onStartThoughtAsTask(thought)}
                  >
                    Next
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
        <div className="smoke-card summary-counts">
          <div className="summary-count">
            <span className="summary-count-number tabular-nums">{view.postponeCount}</span>
            <span className="summary-count-label">Postpones</span>
          </div>
          <div className="summary-count">
            <span className="summary-count-number tabular-nums">{view.keepGoingCount}</span>
            <span className="summary-count-label">Keep going</span>
          </div>
        </div>
        <CardButton className="summary-plan-next" title="Plan next task" badge="start" onClick={onDone} arrivalFocus />
      </div>
    </section>
  );
}
