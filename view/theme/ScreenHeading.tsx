import type { ReactNode } from "react";
import { Glyph } from "./Glyph";
import type { GlyphName } from "./glyphs";

export interface ScreenHeadingProps {
  first: ReactNode;
  second: ReactNode;
  className?: string;
}

/** The two-line screen heading, e.g. "Focus" over "Now". */
export function ScreenHeading({ first, second, className }: ScreenHeadingProps) {
  return (
    <h1 className={className ? `screen-heading ${className}` : "screen-heading"}>
      <span className="screen-heading-first">{first}</span>
      <span className="screen-heading-second">{second}</span>
    </h1>
  );
}

export interface RoundBadgeProps {
  /** The glyph inside the badge; `children` (e.g. "→") take its place when given. */
  glyph?: GlyphName;
  children?: ReactNode;
}

/** The white round badge at the right end of a full-width card button. */
export function RoundBadge({ glyph = "arrowRight", children }: RoundBadgeProps) {
  return (
    <span className="round-badge" aria-hidden="true">
      {children ?? <Glyph name={glyph} size={16} />}
    </span>
  );
}
