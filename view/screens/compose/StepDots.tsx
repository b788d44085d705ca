import type { ComposeStep } from "./composeModel";

export interface StepDotsProps {
  step: ComposeStep;
  titleReady: boolean;
  onGoTo: (step: ComposeStep) => void;
}

const STEPS: readonly ComposeStep[] = [1, 2, 3];

/** Three dots: the current step wide and white, earlier ones brighter than later ones. */
export function StepDots({ step, titleReady, onGoTo }: StepDotsProps) {
  return (
    <div className="compose-dots" role="group" aria-label={`Step ${step} of 3`}>
      {STEPS.map((n) => (
        <button
          key={n}
          type="button"
          className="compose-dot"
          title={`Step ${n}`}
          aria-current={n === step ? "step" : undefined}
          data-place={n === step ? "current" : n < step ? "earlier" : "later"}
          disabled={n !== 1 && !titleReady}
          onClick={() => onGoTo(n)}
        />
      ))}
    </div>
  );
}
