import type { ReactNode } from "react";
import { RoundBadge } from "../../theme";

export interface MainButtonProps {
  title: string;
  hint: string;
  disabled?: boolean;
  /** "→" on the context step; the arrow glyph elsewhere. */
  badge?: ReactNode;
}

/** The step's main card button; it submits the compose form. */
export function MainButton({ title, hint, disabled = false, badge }: MainButtonProps) {
  return (
    <button type="submit" className="smoke-card smoke-card-interactive compose-main-button" disabled={disabled}>
      <span className="compose-main-text">
        <span className="compose-main-title">{title}</span>
        <span className="compose-main-hint">{hint}</span>
      </span>
      <RoundBadge>{badge}</RoundBadge>
    </button>
  );
}
