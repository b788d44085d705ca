import { useState, type FormEvent, type KeyboardEvent } from "react";
import { useKeptState } from "../../frame/keptInput";
import { FIELD_MAX_LENGTH, limitText } from "../shared/taskText";

interface FormFieldProps {
  value: string;
  placeholder: string;
  label: string;
  onChange: (text: string) => void;
  onEscape: () => void;
}

/** A single-line field that takes at most 120 characters, however they arrive. */
function FormField({ value, placeholder, label, onChange, onEscape }: FormFieldProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Escape") return;
    // The field consumes Escape so nothing behind it reacts.
    event.preventDefault();
    event.stopPropagation();
    onEscape();
  };
  return (
    <input
      className="focus-field"
      type="text"
      aria-label={label}
      autoFocus
      maxLength={FIELD_MAX_LENGTH}
      placeholder={placeholder}
      value={value}
      onChange={(event) => onChange(limitText(event.target.value))}
      onKeyDown={onKeyDown}
    />
  );
}

function submitted(handler: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    handler();
  };
}

export interface ThoughtFormProps {
  text: string;
  onChange: (text: string) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

export function ThoughtForm({ text, onChange, onSubmit, onCancel }: ThoughtFormProps) {
  return (
    <form className="smoke-card focus-form thought-form" aria-label="Park a stray thought" onSubmit={submitted(onSubmit)}>
      <p className="focus-form-header">
        Park a stray thought <span className="focus-form-header-dim">· shown in summary after</span>
      </p>
      <div className="focus-form-row">
        <FormField value={text} label="Thought" placeholder="e.g. Reply to Alex, buy coffee…" onChange={onChange} onEscape={onCancel} />
        <button type="submit" className="focus-form-submit">
          Park
        </button>
        <button type="button" className="focus-form-cancel" onClick={() => onCancel()}>
          Cancel
        </button>
      </div>
    </form>
  );
}

export interface LeaveOffFormProps {
  note: string;
  onChange: (text: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export function LeaveOffForm({ note, onChange, onSubmit, onClose }: LeaveOffFormProps) {
  return (
    <form className="smoke-card focus-form leave-off-form" aria-label="Where did you leave off?" onSubmit={submitted(onSubmit)}>
      <p className="focus-form-header">
        Where did you leave off? <span className="focus-form-header-dim">(optional)</span>
      </p>
      <div className="focus-form-row">
        <FormField
          value={note}
          label="Leave-off note"
          placeholder="e.g. Finished section 2, next up styling"
          onChange={onChange}
          onEscape={onClose}
        />
        <button type="submit" className="focus-form-submit">
          Park
        </button>
        <button type="button" className="focus-form-cancel" onClick={() => onClose()}>
          Cancel
        </button>
      </div>
    </form>
  );
}

const isBoolean = (v: unknown): v is boolean => typeof v === "boolean";
const isText = (v: unknown): v is string => typeof v === "string";

/** The form state the focus screen keeps while it is shown. */
export function useFocusForms(initialNote: string, openSignal: number) {
  const [thoughtOpen, setThoughtOpen] = useKeptState("focus.thoughtOpen", false, isBoolean);
  const [thought, setThought] = useKeptState("focus.thought", "", isText);
  const [leaveOffOpen, setLeaveOffOpen] = useKeptState("focus.leaveOffOpen", false, isBoolean);
  const [note, setNote] = useKeptState("focus.note", initialNote, isText);
  // The signal's value when the screen was built opens nothing; each new value does.
  const [seenSignal, setSeenSignal] = useState(openSignal);
  if (openSignal !== seenSignal) {
    setSeenSignal(openSignal);
    setLeaveOffOpen(false);
    setThoughtOpen(true);
  }
  return { thoughtOpen, setThoughtOpen, thought, setThought, leaveOffOpen, setLeaveOffOpen, note, setNote };
}
