import type { KeyboardEvent } from "react";
import type { Project } from "../../../engine/document";

export const TITLE_MAX_LENGTH = 120;

export interface ArchiveEditorProps {
  title: string;
  categoryId: string | null;
  categories: readonly Project[];
  onTitleChange: (title: string) => void;
  onProjectChange: (categoryId: string | null) => void;
  onSave: () => void;
  onCancel: () => void;
}

/** A row turned into an editor for its title and project. Nothing is stored before Save. */
export function ArchiveEditor({ title, categoryId, categories, onTitleChange, onProjectChange, onSave, onCancel }: ArchiveEditorProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      onSave();
    } else if (event.key === "Escape") {
      // The field consumes Escape: it cancels the edit and does not leave the screen.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      onCancel();
    }
  };

  return (
    <div className="smoke-card archive-row archive-editor" data-row="editor">
      <div className="archive-editor-line">
        <input
          className="archive-editor-input"
          aria-label="Task title"
          value={title}
          maxLength={TITLE_MAX_LENGTH}
          autoFocus
          onChange={(event) => onTitleChange(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" className="archive-editor-save" onClick={onSave}>
          Save
        </button>
        <button type="button" className="archive-editor-cancel" onClick={onCancel}>
          Cancel
        </button>
      </div>
      {categories.length > 0 && (
        <div className="archive-editor-chips" role="group" aria-label="Project">
          <button
            type="button"
            className="archive-editor-chip archive-editor-chip-none"
            aria-pressed={categoryId === null}
            onClick={() => onProjectChange(null)}
          >
            None
          </button>
          {categories.map((project) => (
            <button
              key={project.id}
              type="button"
              className="archive-editor-chip"
              aria-pressed={categoryId === project.id}
              onClick={() => onProjectChange(project.id)}
            >
              <span className="archive-dot" style={{ backgroundColor: project.color }} aria-hidden="true" />
              {project.name}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
