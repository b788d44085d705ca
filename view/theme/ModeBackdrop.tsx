import { memo } from "react";
import { BACKGROUND_MODES, modeBackgroundImage, type BackgroundMode } from "./backgrounds";

// Gradients do not interpolate as a CSS background transition (the engines
// switch them at once), so every mode keeps its own layer and a change of mode
// fades the new one in over the old during the 700 ms background transition.
const IMAGES = Object.fromEntries(BACKGROUND_MODES.map((m) => [m, modeBackgroundImage(m)])) as Record<BackgroundMode, string>;

export interface ModeBackdropProps {
  mode: BackgroundMode;
  /** Fill the nearest positioned ancestor instead of the whole window. */
  contained?: boolean;
}

/**
 * Paints the mode background behind the window. Place it first; content that
 * follows it must be positioned (e.g. `position: relative`) to draw on top.
 */
export const ModeBackdrop = memo(function ModeBackdrop({ mode, contained = false }: ModeBackdropProps) {
  return (
    <div className={contained ? "mode-backdrop mode-backdrop-contained" : "mode-backdrop"} aria-hidden="true" data-mode={mode}>
      {BACKGROUND_MODES.map((m) => (
        <div
          key={m}
          className="mode-backdrop-layer"
          data-layer={m}
          data-active={m === mode || undefined}
          style={{ backgroundImage: IMAGES[m] }}
        />
      ))}
    </div>
  );
});
