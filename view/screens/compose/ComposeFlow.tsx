import { useLayoutEffect, useRef, type FormEvent, type KeyboardEvent } from "react";
import { useKeptState } from "../../frame/keptInput";
import type { Task } from "../../../engine/document";
import { lastInputWasKeyboard, moveFocus, useFocusRescue } from "../../components/focusing";
import { playCue } from "../../sound";
import { Glyph, ScreenHeading } from "../../theme";
import type { ComposeDraft, ComposeFlowProps } from "../props";
import { DEFAULT_SURPRISE_RANGE_ID, NEW_PROJECT_START_COLOR, drawSurpriseMinutes, nextPaletteColor, surpriseRange } from "../shared/constants";
import { limitText } from "../shared/taskText";
import { CardsBackdrop } from "./CardsBackdrop";
import { ContextStep } from "./ContextStep";
import {
  FIRST_STEP_MAX_LENGTH,
  INITIAL_MINUTES,
  PROJECT_NAME_MAX_LENGTH,
  TITLE_MAX_LENGTH,
  canSchedule,
  directionTo,
  heading,
  isTitleReady,
  type ComposeStep,
  type StepDirection,
  type TimingMode,
} from "./composeModel";
import { StepDots } from "./StepDots";
import { TimingStep } from "./TimingStep";
import { TitleStep } from "./TitleStep";
import "./compose.css";

export type { ComposeFlowProps } from "../props";

interface ComposeState {
  step: ComposeStep;
  direction: StepDirection;
  /** Counts step changes, so the step body and the watermark re-enter on each. */
  stepChanges: number;
  pausedOpen: boolean;
  title: string;
  firstStep: string;
  projectId: string | null;
  parkedId: string | null;
  formOpen: boolean;
  newName: string;
  newColor: string;
  mode: TimingMode;
  minutes: number;
  customEditSignal: number;
  rangeId: string;
}

const FRESH: ComposeState = {
  step: 1,
  direction: "forward",
  stepChanges: 0,
  pausedOpen: false,
  title: "",
  firstStep: "",
  projectId: null,
  parkedId: null,
  formOpen: false,
  newName: "",
  newColor: NEW_PROJECT_START_COLOR,
  mode: "wheel",
  minutes: INITIAL_MINUTES,
  customEditSignal: 0,
  rangeId: DEFAULT_SURPRISE_RANGE_ID,
};

/** A parked task first, then a draft, so a draft handed over with it wins. */
function withHandOvers(state: ComposeState, draft: ComposeDraft | null, parkedId: string | null): ComposeState {
  let next = state;
  if (parkedId) next = { ...next, parkedId, direction: "forward", step: 3 };
  if (draft) {
    next = {
      ...next,
      parkedId: null,
      title: limitText(draft.title ?? "", TITLE_MAX_LENGTH),
      firstStep: limitText(draft.firstStep ?? "", FIRST_STEP_MAX_LENGTH),
      projectId: draft.categoryId ?? null,
      direction: "forward",
      step: 3,
    };
  }
  return next;
}

/**
 * The control a step starts on: the title, the first tiny step, or on the
 * timing step the ruler (or the chosen surprise range), where Enter goes on.
 */
export function stepFocusTarget(root: ParentNode | null): HTMLElement | null {
  return root?.querySelector<HTMLElement>("[data-step-focus], .compose-timing-centre [role='slider'], .compose-surprise [aria-pressed='true']") ?? null;
}

/** Where focus goes when the control holding it went away within a step. */
function replacementFocus(form: HTMLFormElement | null, lost: Element): HTMLElement | null {
  if (!form) return null;
  // A project added, deleted or the form closed: the project now chosen.
  if (lost.closest(".compose-new-project, .compose-project-chip")) {
    return form.querySelector<HTMLElement>("[aria-label='Project'] [aria-pressed='true']");
  }
  if (lost.closest(".compose-paused-row")) return form.querySelector<HTMLElement>(".compose-paused-toggle") ?? stepFocusTarget(form);
  return stepFocusTarget(form);
}

/** A kept compose state: every member of a fresh one, of the same kind. */
function isComposeState(value: unknown): value is ComposeState {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  return (Object.keys(FRESH) as (keyof ComposeState)[]).every((key) =>
    FRESH[key] === null ? v[key] === null || typeof v[key] === "string" : typeof v[key] === typeof FRESH[key],
  );
}

/** Names one thing, adds optional context and picks when to start. */
export function ComposeFlow(props: ComposeFlowProps) {
  const { categories, pausedTasks, initialDraft, initialScheduleParkedId } = props;
  const [state, setState] = useKeptState<ComposeState>(
    "compose",
    () => withHandOvers(FRESH, initialDraft, initialScheduleParkedId),
    isComposeState,
  );
  const update = (patch: Partial<ComposeState>) => setState((s) => ({ ...s, ...patch }));

  // Hand-overs arrive with the first show and at any time after; each is
  // taken once and then cleared at the frame.
  useLayoutEffect(() => {
    if (!initialDraft && !initialScheduleParkedId) return;
    setState((s) => withHandOvers(s, initialDraft, initialScheduleParkedId));
    if (initialScheduleParkedId) props.onClearScheduleParkedId();
    if (initialDraft) props.onClearDraft();
    // The callbacks may be new on every redraw; only new hand-overs count.
  }, [initialDraft, initialScheduleParkedId]);

  const parkedTask: Task | null = (state.parkedId && pausedTasks.find((t) => t.id === state.parkedId)) || null;
  const parked = parkedTask !== null;
  const project = (state.projectId && categories.find((c) => c.id === state.projectId)) || null;
  const titleReady = isTitleReady(state.title);
  const step: ComposeStep = parked ? 3 : state.step;

  const goTo = (next: ComposeStep, patch: Partial<ComposeState> = {}) => {
    setState((s) => ({ ...s, ...patch, direction: directionTo(s.step, next), step: next, stepChanges: s.stepChanges + 1 }));
    playCue("tap");
  };

  const back = () => {
    if (parked) goTo(1, { parkedId: null });
    else if (step === 3) goTo(2);
    else if (step === 2) goTo(1);
  };

  const schedule = () => {
    if (!canSchedule(parked, state.title, state.mode, state.minutes)) return;
    const random = state.mode === "random";
    const minutes = random ? drawSurpriseMinutes(surpriseRange(state.rangeId)) : state.minutes;
    if (parkedTask) {
      props.onScheduleParkedTask(parkedTask.id, minutes, { hideTimer: random });
      update({ parkedId: null });
      return;
    }
    const firstStep = state.firstStep.trim();
    props.onCreateTask(state.title, minutes, {
      hideTimer: random,
      categoryId: project ? project.id : null,
      ...(firstStep ? { firstStep } : {}),
    });
  };

  const submit = () => {
    if (step === 1) {
      if (titleReady) goTo(2);
    } else if (step === 2) {
      goTo(3);
    } else {
      schedule();
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    submit();
  };

  const addProject = () => {
    const created = props.onCreateCategory(state.newName, state.newColor);
    setState((s) => ({
      ...s,
      ...(created ? { projectId: created.id, newColor: nextPaletteColor(s.newColor) } : {}),
      newName: "",
      formOpen: false,
    }));
  };

  const deleteProject = (id: string) => {
    if (state.projectId === id) update({ projectId: null });
    props.onDeleteCategory(id);
  };

  // Each step starts on its own control, so Enter goes on and typing lands in
  // the field: the title always, the later steps' controls for someone using keys.
  const form = useRef<HTMLFormElement>(null);
  useLayoutEffect(() => {
    if (step === 1 || lastInputWasKeyboard()) moveFocus(stepFocusTarget(form.current));
  }, [step, state.stepChanges]);
  useFocusRescue(form, (lost) => replacementFocus(form.current, lost));

  // Enter on the ruler (or anywhere that is not a control of its own) goes on
  // as the step's button says; buttons and fields keep their own Enter.
  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key !== "Enter" || event.defaultPrevented || event.nativeEvent.isComposing) return;
    if ((event.target as Element).closest("button, input, textarea, select, a[href]")) return;
    event.preventDefault();
    submit();
  };

  const [first, second] = heading(parked, step, state.mode);
  const bodyClass = `compose-body ${state.direction === "forward" ? "animate-step-forward" : "animate-step-back"}`;

  let body;
  if (step === 1) {
    body = (
      <TitleStep
        title={state.title}
        onTitleChange={(title) => update({ title: limitText(title, TITLE_MAX_LENGTH) })}
        titleReady={titleReady}
        onSubmit={submit}
        pausedTasks={pausedTasks}
        categories={categories}
        pausedOpen={state.pausedOpen}
        onTogglePaused={() => {
          playCue("tap");
          update({ pausedOpen: !state.pausedOpen });
        }}
        onScheduleParked={(id) => goTo(3, { parkedId: id })}
        onResumeParked={props.onResumeParkedTask}
        onDiscardParked={props.onDeleteParkedTask}
      />
    );
  } else if (step === 2) {
    body = (
      <ContextStep
        title={state.title.trim()}
        categories={categories}
        projectId={project ? project.id : null}
        onSelectProject={(id) => {
          playCue("tap");
          update({ projectId: id });
        }}
        onDeleteProject={deleteProject}
        formOpen={state.formOpen}
        onOpenForm={() => {
          playCue("tap");
          update({ formOpen: true, newName: "" });
        }}
        onCancelForm={() => update({ formOpen: false, newName: "" })}
        newName={state.newName}
        onNewNameChange={(name) => update({ newName: limitText(name, PROJECT_NAME_MAX_LENGTH) })}
        newColor={state.newColor}
        onNewColorChange={(color) => update({ newColor: color })}
        onAddProject={addProject}
        firstStep={state.firstStep}
        onFirstStepChange={(text) => update({ firstStep: limitText(text, FIRST_STEP_MAX_LENGTH) })}
        onSubmit={submit}
      />
    );
  } else {
    body = (
      <TimingStep
        parkedTask={parkedTask}
        project={project}
        title={state.title.trim()}
        firstStep={state.firstStep.trim()}
        mode={state.mode}
        minutes={state.minutes}
        onMinutesChange={(minutes) => update({ minutes })}
        customEditSignal={state.customEditSignal}
        rangeId={state.rangeId}
        onSelectRange={(rangeId) => {
          playCue("tap");
          update({ rangeId });
        }}
        onPreset={(minutes) => {
          playCue("tap");
          update({ mode: "wheel", minutes });
        }}
        onCustom={() => {
          playCue("tap");
          setState((s) => ({ ...s, mode: "wheel", customEditSignal: s.customEditSignal + 1 }));
        }}
        onToggleRandom={() => {
          playCue("tap");
          setState((s) => ({ ...s, mode: s.mode === "random" ? "wheel" : "random" }));
        }}
        canSchedule={canSchedule(parked, state.title, state.mode, state.minutes)}
      />
    );
  }

  return (
    <form ref={form} className="compose animate-view" onSubmit={onSubmit} onKeyDown={onKeyDown} noValidate>
      <div className="compose-watermark-box" aria-hidden="true">
        <span key={`${step}-${state.stepChanges}`} className="compose-watermark step-num-fade animate-step-num">
          {step}
        </span>
      </div>
      {props.cardsBackdrop && <CardsBackdrop {...props.cardsBackdrop} />}
      <div className="compose-header">
        <ScreenHeading key={`${first}|${second}`} className="animate-view" first={first} second={second} />
        <div className="compose-nav">
          {!parked && <StepDots step={step} titleReady={titleReady} onGoTo={(n) => n !== step && goTo(n)} />}
          {(parked || step > 1) && (
            <button type="button" className="compose-back" onClick={back}>
              <Glyph name="arrowLeft" size={14} />
              Back
            </button>
          )}
        </div>
      </div>
      <div key={`${step}-${state.stepChanges}`} className={bodyClass} data-step={step}>
        {body}
      </div>
    </form>
  );
}
