import { APP_MARK_PATHS, GLYPHS, type GlyphName } from "./glyphs";

export interface GlyphProps {
  name: GlyphName;
  /** Pixel size; defaults to the size the glyph is usually drawn at. */
  size?: number;
  className?: string;
}

/** A line icon stroked in the current text colour; decorative only. */
export function Glyph({ name, size, className }: GlyphProps) {
  const glyph = GLYPHS[name];
  const px = size ?? glyph.size;
  return (
    <svg
      className={className}
      data-glyph={name}
      width={px}
      height={px}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={glyph.strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {glyph.paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}

export interface AppMarkProps {
  size?: number;
  className?: string;
}

/** The application mark: three filled shapes in the current text colour. */
export function AppMark({ size = 18, className }: AppMarkProps) {
  return (
    <svg
      className={className}
      data-glyph="appMark"
      width={size}
      height={size}
      viewBox="0 0 100 100"
      fill="currentColor"
      stroke="none"
      aria-hidden="true"
      focusable="false"
    >
      {APP_MARK_PATHS.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}
