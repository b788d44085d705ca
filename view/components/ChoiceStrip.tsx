import "./controls.css";

export interface ChoiceStripProps {
  /** Read out for the group, e.g. the card's title. */
  label: string;
  values: readonly number[];
  current: number;
  onChoose: (value: number) => void;
}

/** "Off" for 0, otherwise the minutes, e.g. "20m". */
export function minutesChoiceLabel(value: number): string {
  return value === 0 ? "Off" : `${value}m`;
}

/** A row of minute choices in a dark well; the current one is filled white. */
export function ChoiceStrip({ label, values, current, onChoose }: ChoiceStripProps) {
  return (
    <span className="choice-strip" role="group" aria-label={label}>
      {values.map((value) => (
        <button
          key={value}
          type="button"
          className={value === current ? "choice-strip-option choice-strip-option-on tabular-nums" : "choice-strip-option tabular-nums"}
          aria-pressed={value === current}
          // Choosing the current value again still reaches the handler.
          onClick={() => onChoose(value)}
        >
          {minutesChoiceLabel(value)}
        </button>
      ))}
    </span>
  );
}
