import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type ReactNode } from "react";
import type { Task } from "../../../engine/document";
import { listLayout, rowsToDraw } from "./listWindow";

export const ROW_GAP = 8;
/** First guesses until a drawn row has been measured. */
const ROW_HEIGHT_GUESS = 64;
const EDITOR_HEIGHT_GUESS = 96;
/** Used before the list has been laid out (or where nothing is laid out). */
const VIEWPORT_GUESS = 640;
/** Rows drawn beyond each edge, so Tab always finds the next row in place. */
const OVERSCAN = 4;

export interface ArchiveListProps {
  tasks: readonly Task[];
  /** The id of the task shown as an editor, if any. */
  editingId: string | null;
  /** Changes when the list should return to its top (a new filter). */
  resetKey: string;
  renderRow: (task: Task, index: number) => ReactNode;
}

/**
 * The scrolling list of the archive. Only the rows near the visible part are
 * drawn, placed at their offsets, so thousands of tasks stay quick; the row
 * holding keyboard focus and the editor are kept drawn wherever they are.
 */
export function ArchiveList({ tasks, editingId, resetKey, renderRow }: ArchiveListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewportHeight, setViewportHeight] = useState(0);
  const [rowHeight, setRowHeight] = useState(ROW_HEIGHT_GUESS);
  const [editorHeight, setEditorHeight] = useState(EDITOR_HEIGHT_GUESS);
  const [focusedId, setFocusedId] = useState<string | null>(null);

  const editingIndex = useMemo(() => (editingId === null ? -1 : tasks.findIndex((t) => t.id === editingId)), [tasks, editingId]);
  const focusedIndex = useMemo(() => (focusedId === null ? -1 : tasks.findIndex((t) => t.id === focusedId)), [tasks, focusedId]);
  const layout = useMemo(
    () =>
      listLayout({
        count: tasks.length,
        rowHeight,
        gap: ROW_GAP,
        tall: editingIndex >= 0 ? { index: editingIndex, height: editorHeight } : null,
      }),
    [tasks.length, rowHeight, editingIndex, editorHeight],
  );
  const drawn = rowsToDraw(layout, scrollTop, viewportHeight || VIEWPORT_GUESS, OVERSCAN, [focusedIndex, editingIndex]);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    setViewportHeight(el.clientHeight);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setViewportHeight(el.clientHeight));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const firstReset = useRef(true);
  useLayoutEffect(() => {
    if (firstReset.current) {
      firstReset.current = false;
      return;
    }
    const el = scroller.current;
    if (el) el.scrollTop = 0;
    setScrollTop(0);
  }, [resetKey]);

  // Rows share the height of a drawn plain row; the editor's own height is measured too.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const plain = el.querySelector<HTMLElement>('[data-row="plain"]');
    if (plain && plain.offsetHeight > 0 && plain.offsetHeight !== rowHeight) setRowHeight(plain.offsetHeight);
    const editor = el.querySelector<HTMLElement>('[data-row="editor"]');
    if (editor && editor.offsetHeight > 0 && editor.offsetHeight !== editorHeight) setEditorHeight(editor.offsetHeight);
  });

  // The scroll position can change without a scroll event reaching us yet
  // (content shrinking under it); read it back after each draw.
  useEffect(() => {
    const el = scroller.current;
    if (el && el.scrollTop !== scrollTop) setScrollTop(el.scrollTop);
  });

  const onScroll = useCallback(() => {
    const el = scroller.current;
    if (el) setScrollTop(el.scrollTop);
  }, []);

  const onFocus = useCallback((event: FocusEvent<HTMLElement>) => {
    const id = event.currentTarget.dataset.taskId;
    if (id) setFocusedId(id);
  }, []);
  const onBlur = useCallback((event: FocusEvent<HTMLElement>) => {
    const next = event.relatedTarget as Node | null;
    const left = event.currentTarget.dataset.taskId;
    if (!next || !event.currentTarget.contains(next)) setFocusedId((id) => (id === left ? null : id));
  }, []);

  return (
    <div ref={scroller} className="archive-list overflow-y-auto" onScroll={onScroll}>
      <ul className="archive-list-track" style={{ height: layout.totalHeight }}>
        {drawn.map((index) => {
          const task = tasks[index];
          return (
            <li
              key={task.id}
              className="archive-list-item"
              data-task-id={task.id}
              aria-posinset={index + 1}
              aria-setsize={tasks.length}
              style={{ top: layout.offsetOf(index) }}
              onFocus={onFocus}
              onBlur={onBlur}
            >
              {renderRow(task, index)}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
