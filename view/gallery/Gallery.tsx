// Theme gallery: every mode background, card, glyph, animation and timer
// display in each state, for screenshots and for reference while building
// screens. Not part of the shipped view.
//   dev server:  npx vite -c vite.gallery.config.ts
//   build:       npx vite build -c vite.gallery.config.ts   (→ build/gallery-dist)
//   one section: gallery.html?only=<section id>, e.g. ?only=overlay
import { useState, type ReactNode } from "react";
import { AppMark, ModeBackdrop, BACKGROUND_MODES, type BackgroundMode } from "../theme";
import {
  AnimationsSection,
  BackgroundsSection,
  CardsSection,
  ChromeSection,
  GlyphsSection,
  TokensSection,
  TypeSection,
} from "./ThemeSections";
import { DigitReelSection, OverlaySection, SmoothTimerSection } from "./TimerSections";

const SECTIONS: ReadonlyArray<{ id: string; title: string; render: () => ReactNode }> = [
  { id: "backgrounds", title: "Mode backgrounds", render: () => <BackgroundsSection /> },
  { id: "tokens", title: "Colour tokens", render: () => <TokensSection /> },
  { id: "type", title: "Type", render: () => <TypeSection /> },
  { id: "cards", title: "Cards and recurring elements", render: () => <CardsSection /> },
  { id: "glyphs", title: "Glyphs", render: () => <GlyphsSection /> },
  { id: "animations", title: "Animations", render: () => <AnimationsSection /> },
  { id: "chrome", title: "Drag regions, scrollbars, inputs", render: () => <ChromeSection /> },
  { id: "smooth-timer", title: "SmoothTimer", render: () => <SmoothTimerSection /> },
  { id: "digit-reel", title: "DigitReel", render: () => <DigitReelSection /> },
  { id: "overlay", title: "Hidden-timer overlay", render: () => <OverlaySection /> },
];

export function Gallery({ only }: { only: string | null }) {
  const [mode, setMode] = useState<BackgroundMode>("focus");
  const shown = only ? SECTIONS.filter((s) => s.id === only) : SECTIONS;
  return (
    <>
      <ModeBackdrop mode={mode} />
      <div className="gallery">
        <header className="gallery-header titlebar-drag">
          <AppMark size={18} />
          <span className="gallery-name">Ondaro</span>
          <span className="gallery-subtitle">theme gallery</span>
          <span className="gallery-spacer" />
          <label className="gallery-mode">
            page background
            <select value={mode} onChange={(e) => setMode(e.target.value as BackgroundMode)}>
              {BACKGROUND_MODES.map((m) => (
                <option key={m} value={m}>
                  {m}
                </option>
              ))}
            </select>
          </label>
        </header>
        {shown.map((s) => (
          <section key={s.id} id={s.id} className="gallery-section" aria-labelledby={`${s.id}-title`}>
            <h2 id={`${s.id}-title`} className="gallery-section-title">
              {s.title}
            </h2>
            {s.render()}
          </section>
        ))}
      </div>
    </>
  );
}
