import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Project, Task } from "../../../engine/document";
import { shortDurationText } from "../../../engine/time";
import { lastInputWasKeyboard, moveFocus } from "../../components/focusing";
import { playCue } from "../../sound";
import { ScreenHeading } from "../../theme";
import type { ArchiveScreenProps } from "../props";
import { useToday } from "../useToday";
import { ArchiveEditor } from "./ArchiveEditor";
import { ArchiveList } from "./ArchiveList";
import { ArchiveRow } from "./ArchiveRow";
import { ALL_PROJECTS, completionDayLabel, totalWorkMs, visibleTasks, type ProjectFilter } from "./archiveList";
import "./archive.css";

export type { ArchiveScreenProps } from "../props";

/** How long a deleted task can be brought back. */
export const UNDO_MS = 5000;
/** How long "Clear all" waits for its second click. */
export const CLEAR_ARM_MS = 3500;

/** A row's button that takes focus once: after its editor closed, or after its deletion was undone. */
interface RowFocus {
  id: string;
  button: "edit" | "delete";
}

interface EditState {
  id: string;
  title: string;
  categoryId: string | null;
}

/** Completed tasks, newest first: filter, rename in place, run again, delete with undo, clear. */
export function ArchiveScreen(props: ArchiveScreenProps) {
  const { tasks, categories } = props;
  // Row callbacks stay the same across draws, so unchanged rows are not drawn again.
  const latest = useRef(props);
  latest.current = props;

  const [filter, setFilter] = useState<ProjectFilter>(ALL_PROJECTS);
  const [editing, setEditing] = useState<EditState | null>(null);
  // Every task deleted during the undo offer, newest last: each can be brought back.
  const [deleted, setDeleted] = useState<readonly Task[]>([]);
  const [armed, setArmed] = useState(false);
  const [refocus, setRefocus] = useState<RowFocus | null>(null);
  const undoTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const armTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const footerLeft = useRef<HTMLDivElement>(null);
  const moveFocusToFooter = useRef(false);
  const lastFocused = useRef<Element | null>(null);
  const today = useToday();

  useEffect(
    () => () => {
      if (undoTimer.current) clearTimeout(undoTimer.current);
      if (armTimer.current) clearTimeout(armTimer.current);
    },
    [],
  );

  const shown = useMemo(() => visibleTasks(tasks, filter), [tasks, filter]);
  const total = useMemo(() => totalWorkMs(shown), [shown]);
  const projects = useMemo(() => new Map<string, Project>(categories.map((p) => [p.id, p])), [categories]);

  const chooseFilter = (next: ProjectFilter) => {
    playCue("tap");
    setFilter(next);
  };

  const startEditing = useCallback((task: Task) => {
    setEditing({ id: task.id, title: task.title, categoryId: task.categoryId ?? null });
  }, []);

  const stopEditing = () => {
    if (editing && root.current?.querySelector('[data-row="editor"]')?.contains(document.activeElement)) setRefocus({ id: editing.id, button: "edit" });
    setEditing(null);
  };

  const saveEdit = () => {
    if (!editing) return;
    const title = editing.title.trim();
    // A blank title stores nothing, not even a changed project.
    if (title) latest.current.onUpdateTask(editing.id, { title, categoryId: editing.categoryId });
    stopEditing();
  };

  const runAgain = useCallback((task: Task) => {
    playCue("tap");
    latest.current.onReplayTask(task);
  }, []);

  const offerUndo = useCallback(() => {
    if (undoTimer.current) clearTimeout(undoTimer.current);
    undoTimer.current = setTimeout(() => {
      undoTimer.current = null;
      setDeleted([]);
    }, UNDO_MS);
  }, []);

  const deleteTask = useCallback(
    (task: Task) => {
      const focusWasInRow = (document.activeElement?.closest("[data-task-id]") as HTMLElement | null)?.dataset.taskId === task.id;
      setEditing((current) => (current && current.id === task.id ? null : current));
      latest.current.onDeleteTask(task.id);
      setDeleted((held) => [...held, task]);
      offerUndo();
      if (focusWasInRow) moveFocusToFooter.current = true;
    },
    [offerUndo],
  );

  // Brings back the newest deletion; older ones stay offered for another five seconds.
  const undo = () => {
    const task = deleted.at(-1);
    if (!task) return;
    latest.current.onRestoreTask(task);
    const rest = deleted.slice(0, -1);
    setDeleted(rest);
    if (rest.length > 0) {
      offerUndo();
      return;
    }
    if (undoTimer.current) clearTimeout(undoTimer.current);
    undoTimer.current = null;
    // With nothing more to undo the bar closes; a keyboard user's focus returns
    // to the task it brought back (after a click it goes to the footer, unseen).
    if (lastInputWasKeyboard() && footerLeft.current?.contains(document.activeElement)) setRefocus({ id: task.id, button: "delete" });
  };

  const clearAll = () => {
    if (armTimer.current) clearTimeout(armTimer.current);
    armTimer.current = null;
    if (!armed) {
      setArmed(true);
      armTimer.current = setTimeout(() => {
        armTimer.current = null;
        setArmed(false);
      }, CLEAR_ARM_MS);
      return;
    }
    setArmed(false);
    setEditing(null);
    // Clearing cannot be undone, and it ends any earlier undo offer.
    setDeleted([]);
    if (undoTimer.current) clearTimeout(undoTimer.current);
    undoTimer.current = null;
    latest.current.onClearCompleted();
  };

  // A focused control that went away (the undo bar closing, a deleted row,
  // "Clear all" after clearing) hands focus to the footer's left button.
  useLayoutEffect(() => {
    const active = document.activeElement;
    const lost = (active === null || active === document.body) && lastFocused.current !== null && !lastFocused.current.isConnected;
    if (moveFocusToFooter.current || lost) {
      lastFocused.current = null;
      moveFocus(footerLeft.current?.querySelector("button"));
    }
    moveFocusToFooter.current = false;
  });

  useLayoutEffect(() => {
    if (refocus !== null) setRefocus(null);
  }, [refocus]);

  const renderRow = (task: Task) => {
    if (editing && editing.id === task.id) {
      return (
        <ArchiveEditor
          title={editing.title}
          categoryId={editing.categoryId}
          categories={categories}
          onTitleChange={(title) => setEditing({ ...editing, title })}
          onProjectChange={(categoryId) => setEditing({ ...editing, categoryId })}
          onSave={saveEdit}
          onCancel={stopEditing}
        />
      );
    }
    const project = task.categoryId != null ? (projects.get(task.categoryId) ?? null) : null;
    return (
      <ArchiveRow
        task={task}
        project={project}
        dayLabel={completionDayLabel(task.completedAt, today)}
        takeFocus={refocus !== null && refocus.id === task.id ? refocus.button : null}
        onRunAgain={runAgain}
        onEdit={startEditing}
        onDelete={deleteTask}
      />
    );
  };

  const hasTasks = tasks.length > 0;

  return (
    <div
      ref={root}
      className="archive-screen animate-view"
      onFocus={(event) => {
        lastFocused.current = event.target;
      }}
    >
      <header className="archive-header">
        <div className="archive-header-row">
          <ScreenHeading first="Archive" second="Completed" />
          {hasTasks && <span className="archive-total tabular-nums">Total {shortDurationText(total)}</span>}
        </div>
        {hasTasks && categories.length > 0 && (
          <div className="archive-filters" role="group" aria-label="Filter by project">
            <button type="button" className="archive-chip archive-chip-all" aria-pressed={filter === ALL_PROJECTS} onClick={() => chooseFilter(ALL_PROJECTS)}>
              All
            </button>
            {categories.map((project) => (
              <button
                key={project.id}
                type="button"
                className="archive-chip"
                aria-pressed={filter === project.id}
                onClick={() => chooseFilter(project.id)}
              >
                <span className="archive-dot" style={{ backgroundColor: project.color }} aria-hidden="true" />
                {project.name}
              </button>
            ))}
          </div>
        )}
      </header>

      {shown.length === 0 ? (
        <p className="archive-empty">{hasTasks ? "No tasks in this project" : "No completed tasks yet"}</p>
      ) : (
        <ArchiveList tasks={shown} editingId={editing?.id ?? null} resetKey={filter} renderRow={renderRow} />
      )}

      <footer className="archive-footer">
        <div ref={footerLeft} className="archive-footer-left">
          {deleted.length > 0 ? (
            <span className="archive-undo" role="status">
              <span className="archive-undo-text">Task deleted</span>
              <button type="button" className="archive-undo-button" onClick={undo}>
                Undo
              </button>
            </span>
          ) : (
            <button type="button" className="archive-back" onClick={() => latest.current.onBack()}>
              ← Back to Ondaro
            </button>
          )}
        </div>
        {hasTasks && (
          <button type="button" className="archive-clear" data-armed={armed || undefined} onClick={clearAll}>
            {armed ? "Click again to clear all" : "Clear all"}
          </button>
        )}
      </footer>
    </div>
  );
}
