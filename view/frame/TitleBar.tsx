// The row at the top: four tabs on the left, the window buttons on the right.

import { memo, useEffect, useRef, useState, type ReactNode } from "react";
import { AppMark, Glyph } from "../theme";
import { useSteppedBreathing } from "../theme/breathing";
import type { Tab } from "./tabs";

export interface TitleBarProps {
  activeTab: Tab;
  onSelectTab: (tab: Tab) => void;
  status: string | null;
  liveBadge: string | null;
  completedCount: number;
  updateAvailable: boolean;
  /** Inside the desktop app only; without them no window buttons are drawn. */
  onMinimize?: () => void;
  onHideToTray?: () => void;
  /** The live dot breathes in timed steps instead of a CSS animation. */
  steppedBreathing?: boolean;
  /** The clock's second, which the stepped breathing keeps in phase with. */
  beat?: number;
}

const BREATHING = new Set(["countdown", "active", "prompt"]);

function LiveDot({ stepped, beat }: { stepped: boolean; beat?: number }) {
  const dot = useRef<HTMLSpanElement>(null);
  useSteppedBreathing(dot, stepped, beat);
  return <span ref={dot} className={stepped ? "title-live-dot" : "title-live-dot animate-breathe"} aria-hidden="true" />;
}

interface WindowButtonProps {
  label: string;
  tip: string;
  onClick: () => void;
  children: ReactNode;
}

/**
 * A button that takes the window away. Its hover look is kept by pointer
 * events rather than :hover: the engine keeps :hover on it while the window is
 * away, and shown again with the pointer elsewhere it would still look
 * hovered until the pointer came back.
 */
function WindowButton({ label, tip, onClick, children }: WindowButtonProps) {
  const [hover, setHover] = useState(false);
  // Going away and coming back both drop it; a pointer that is really on the
  // button when the window comes back moves and sets it again.
  useEffect(() => {
    const drop = () => setHover(false);
    document.addEventListener("visibilitychange", drop);
    return () => document.removeEventListener("visibilitychange", drop);
  }, []);
  return (
    <button
      type="button"
      className="titlebar-no-drag window-button"
      aria-label={label}
      title={tip}
      data-hover={hover || undefined}
      onPointerEnter={() => setHover(true)}
      onPointerMove={() => setHover(true)}
      onPointerLeave={() => setHover(false)}
      onClick={() => {
        setHover(false);
        onClick();
      }}
    >
      {children}
    </button>
  );
}

export const TitleBar = memo(function TitleBar({
  activeTab,
  onSelectTab,
  status,
  liveBadge,
  completedCount,
  updateAvailable,
  onMinimize,
  onHideToTray,
  steppedBreathing = false,
  beat,
}: TitleBarProps) {
  const tabButton = (tab: Tab, className: string, children: ReactNode) => (
    <button
      type="button"
      className={`titlebar-no-drag title-tab ${className}`}
      data-tab={tab}
      data-selected={activeTab === tab || undefined}
      aria-pressed={activeTab === tab}
      onClick={() => onSelectTab(tab)}
    >
      {children}
    </button>
  );
  return (
    <header className="title-bar titlebar-drag" data-testid="title-bar">
      <nav className="title-tabs" aria-label="Tabs">
        {tabButton(
          "ondaro",
          "title-tab-home",
          <>
            <AppMark size={18} />
            <span>Ondaro</span>
            {status !== null && BREATHING.has(status) && <LiveDot stepped={steppedBreathing} beat={beat} />}
            {activeTab !== "ondaro" && liveBadge ? (
              <span className="title-live-badge tabular-nums" data-testid="live-badge">
                {liveBadge}
              </span>
            ) : null}
          </>,
        )}
        {tabButton("archive", "title-tab-plain", completedCount > 0 ? `Archive (${completedCount})` : "Archive")}
        {tabButton("stats", "title-tab-plain", "Stats")}
        {tabButton(
          "settings",
          "title-tab-plain",
          <>
            <span>Settings</span>
            {updateAvailable && <span className="title-update-dot" title="Update available" data-testid="update-dot" />}
          </>,
        )}
      </nav>
      {onMinimize && onHideToTray && (
        <div className="window-buttons">
          <WindowButton label="Minimize" tip="Minimize" onClick={onMinimize}>
            <span className="window-button-bar" aria-hidden="true" />
          </WindowButton>
          <WindowButton label="Hide to tray" tip="Close to system tray" onClick={onHideToTray}>
            <Glyph name="cross" size={14} />
          </WindowButton>
        </div>
      )}
    </header>
  );
});
