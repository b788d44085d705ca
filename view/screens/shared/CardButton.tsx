import type { ReactNode } from "react";
import { Glyph, RoundBadge } from "../../theme";
import "./workScreens.css";

export interface CardButtonProps {
  title: ReactNode;
  subtitle?: ReactNode;
  /** "start": the white badge with an arrow; "check": white with a check mark; "cancel": the dim badge with a cross. */
  badge: "start" | "check" | "cancel";
  onClick: () => void;
  className?: string;
  /** The control the screen starts on (see useFocusOnArrival). */
  arrivalFocus?: boolean;
}

/** A full-width card button: title over subtitle at the left, a round badge at the right. */
export function CardButton({ title, subtitle, badge, onClick, className, arrivalFocus = false }: CardButtonProps) {
  return (
    <button
      type="button"
      data-arrival-focus={arrivalFocus || undefined}
      className={`smoke-card smoke-card-interactive work-card-button${badge === "cancel" ? " work-card-button-cancel" : ""}${className ? ` ${className}` : ""}`}
      onClick={() => onClick()}
    >
      <span className="work-card-button-text">
        <span className="work-card-button-title">{title}</span>
        {subtitle != null && <span className="work-card-button-subtitle">{subtitle}</span>}
      </span>
      {badge === "cancel" ? (
        <span className="work-badge-muted" aria-hidden="true">
          <Glyph name="cross" size={14} />
        </span>
      ) : (
        <RoundBadge glyph={badge === "check" ? "check" : "arrowRight"} />
      )}
    </button>
  );
}

/** "Cancel task" with "Return to ondaro", as on the countdown and the prompt. */
export function CancelTaskCard({ onCancel }: { onCancel: () => void }) {
  return <CardButton title="Cancel task" subtitle="Return to ondaro" badge="cancel" onClick={onCancel} />;
}
