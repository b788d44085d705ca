import { useEffect, useRef, type KeyboardEvent } from "react";
import type { Project } from "../../../engine/document";
import { Glyph } from "../../theme";
import { PALETTE_COLOUR_NAMES, PROJECT_PALETTE } from "../shared/constants";
import { FIRST_STEP_MAX_LENGTH, PROJECT_NAME_MAX_LENGTH, hasContext } from "./composeModel";
import { MainButton } from "./MainButton";
import { submitOnEnter } from "./TitleStep";

export interface ContextStepProps {
  title: string;
  categories: Project[];
  projectId: string | null;
  onSelectProject: (id: string | null) => void;
  onDeleteProject: (id: string) => void;
  formOpen: boolean;
  onOpenForm: () => void;
  onCancelForm: () => void;
  newName: string;
  onNewNameChange: (name: string) => void;
  newColor: string;
  onNewColorChange: (color: string) => void;
  onAddProject: () => void;
  firstStep: string;
  onFirstStepChange: (text: string) => void;
  onSubmit: () => void;
}

const INK = "#08080C";

/** On a selected (white) chip a near-white project dot is drawn dark so it stays visible. */
export function chipDotColor(color: string, selected: boolean): string {
  return selected && color.toUpperCase() === "#F2F2F2" ? INK : color;
}

export function ContextStep(props: ContextStepProps) {
  const { categories, projectId } = props;
  return (
    <>
      <div className="compose-context-top">
        <p className="compose-quoted-title">{`\u201C${props.title}\u201D`}</p>
        <section className="smoke-card compose-card" aria-label="Project">
          <div className="compose-card-head">
            <span className="compose-card-title">Project</span>
            <span className="compose-card-aside">Optional</span>
          </div>
          <div className="compose-chips">
            <button
              type="button"
              className="compose-chip"
              aria-pressed={projectId === null}
              data-selected={projectId === null || undefined}
              onClick={() => props.onSelectProject(null)}
            >
              None
            </button>
            {categories.map((project) => {
              const selected = project.id === projectId;
              return (
                <span key={project.id} className="compose-chip compose-project-chip" data-selected={selected || undefined}>
                  <button type="button" className="compose-chip-select" aria-pressed={selected} onClick={() => props.onSelectProject(project.id)}>
                    <span className="compose-project-dot" style={{ backgroundColor: chipDotColor(project.color, selected) }} aria-hidden="true" />
                    {project.name}
                  </button>
                  <button
                    type="button"
                    className="compose-chip-delete"
                    title={`Delete ${project.name}`}
                    aria-label={`Delete ${project.name}`}
                    onClick={() => props.onDeleteProject(project.id)}
                  >
                    <Glyph name="cross" size={10} />
                  </button>
                </span>
              );
            })}
            {!props.formOpen && (
              <button type="button" className="compose-chip compose-chip-new" onClick={props.onOpenForm}>
                + New
              </button>
            )}
          </div>
          {props.formOpen && <NewProjectForm {...props} />}
        </section>
        <section className="smoke-card compose-card" aria-label="First tiny step">
          <div className="compose-card-head">
            <label className="compose-card-title" htmlFor="first-step">
              First tiny step
            </label>
            <span className="compose-card-aside">10-second start</span>
          </div>
          <input
            id="first-step"
            data-step-focus
            className="compose-text-input"
            type="text"
            autoComplete="off"
            placeholder="e.g. Just open the file"
            maxLength={FIRST_STEP_MAX_LENGTH}
            value={props.firstStep}
            onChange={(e) => props.onFirstStepChange(e.target.value)}
            onKeyDown={submitOnEnter(props.onSubmit)}
          />
        </section>
      </div>
      <div className="compose-bottom">
        <MainButton
          title={hasContext(projectId !== null, props.firstStep) ? "Continue to timing" : "Skip to timing"}
          hint="Pick a delay or surprise mode · Enter"
          badge="→"
        />
      </div>
    </>
  );
}

function NewProjectForm(props: ContextStepProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Enter") {
      // Taken here: Enter adds the project instead of submitting the step.
      event.preventDefault();
      event.stopPropagation();
      props.onAddProject();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      props.onCancelForm();
    }
  };

  return (
    <div className="compose-new-project" role="group" aria-label="New project">
      <input
        ref={input}
        className="compose-text-input"
        type="text"
        autoComplete="off"
        aria-label="Project name"
        placeholder="Project name"
        maxLength={PROJECT_NAME_MAX_LENGTH}
        value={props.newName}
        onChange={(e) => props.onNewNameChange(e.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="compose-swatches" role="radiogroup" aria-label="Colour">
        {PROJECT_PALETTE.map((color) => (
          <button
            key={color}
            type="button"
            role="radio"
            className="compose-swatch"
            aria-checked={color === props.newColor}
            aria-label={PALETTE_COLOUR_NAMES[color]}
            data-chosen={color === props.newColor || undefined}
            style={{ backgroundColor: color }}
            onClick={() => props.onNewColorChange(color)}
          />
        ))}
      </div>
      <div className="compose-form-buttons">
        <button type="button" className="compose-small-button compose-add" onClick={props.onAddProject}>
          Add
        </button>
        <button type="button" className="compose-small-button" onClick={props.onCancelForm}>
          Cancel
        </button>
      </div>
    </div>
  );
}
