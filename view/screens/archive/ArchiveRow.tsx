import { memo, useLayoutEffect, useRef } from "react";
import type { Project, Task } from "../../../engine/document";
import { shortDurationText } from "../../../engine/time";
import { moveFocus } from "../../components/focusing";
import { Glyph } from "../../theme";
import { countOf } from "../recordNumbers";

export interface ArchiveRowProps {
  task: Task;
  /** The task's project when it still exists. */
  project: Project | null;
  dayLabel: string;
  /** Set once: "edit" when the row's editor closed with focus inside it, "delete" when its deletion was undone. */
  takeFocus: "edit" | "delete" | null;
  onRunAgain: (task: Task) => void;
  onEdit: (task: Task) => void;
  onDelete: (task: Task) => void;
}

/** One completed task: title, meta line and its three actions. */
export const ArchiveRow = memo(function ArchiveRow({ task, project, dayLabel, takeFocus, onRunAgain, onEdit, onDelete }: ArchiveRowProps) {
  const editButton = useRef<HTMLButtonElement>(null);
  const deleteButton = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    if (takeFocus) moveFocus((takeFocus === "edit" ? editButton : deleteButton).current);
  }, [takeFocus]);

  return (
    <div className="smoke-card archive-row" data-row="plain">
      <div className="archive-row-main">
        <button type="button" className="archive-row-title" title="Double-click to edit" onDoubleClick={() => onEdit(task)}>
          {task.title}
        </button>
        <div className="archive-row-meta">
          {project && (
            <>
              <span className="archive-dot" style={{ backgroundColor: project.color }} aria-hidden="true" />
              <span className="archive-row-project">{project.name}</span>
            </>
          )}
          {project && dayLabel && <span aria-hidden="true">·</span>}
          {dayLabel && <span className="archive-row-day">{dayLabel}</span>}
          <span aria-hidden="true">·</span>
          <span className="archive-row-time tabular-nums">{shortDurationText(countOf(task.activeWorkMs))}</span>
        </div>
      </div>
      <div className="archive-row-actions">
        <button
          type="button"
          className="archive-icon-button"
          title="Run again"
          aria-label={`Run ${task.title} again`}
          onClick={() => onRunAgain(task)}
        >
          <Glyph name="runAgain" />
        </button>
        <button ref={editButton} type="button" className="archive-icon-button" title="Edit" aria-label={`Edit ${task.title}`} onClick={() => onEdit(task)}>
          <Glyph name="edit" />
        </button>
        <button
          ref={deleteButton}
          type="button"
          className="archive-icon-button archive-icon-danger"
          title="Delete"
          aria-label={`Delete ${task.title}`}
          // The second click of a double click would land on the next row,
          // which slides up under the pointer: one click deletes one task.
          onClick={(event) => {
            if (event.detail <= 1) onDelete(task);
          }}
        >
          <Glyph name="delete" />
        </button>
      </div>
    </div>
  );
});
