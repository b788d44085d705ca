import { useState, type MouseEvent } from "react";
import {
  AppMark,
  BACKGROUND_MODES,
  BLACK_LADDER,
  COLORS,
  GLYPHS,
  GLYPH_NAMES,
  Glyph,
  ModeBackdrop,
  RoundBadge,
  ScreenHeading,
  TYPE_LADDER,
  WHITE_LADDER,
  black,
  isNoDragTarget,
  white,
  type BackgroundMode,
} from "../theme";

export function BackgroundsSection() {
  const [fading, setFading] = useState<BackgroundMode>("prepare");
  const next = () => setFading((m) => BACKGROUND_MODES[(BACKGROUND_MODES.indexOf(m) + 1) % BACKGROUND_MODES.length]);
  return (
    <div className="tile-grid">
      {BACKGROUND_MODES.map((m) => (
        <figure key={m} className="window-tile" data-background={m}>
          <ModeBackdrop mode={m} contained />
          <figcaption className="tile-caption">{m}</figcaption>
        </figure>
      ))}
      <figure className="window-tile" data-background="cross-fade">
        <ModeBackdrop mode={fading} contained />
        <figcaption className="tile-caption">
          700 ms cross-fade: {fading}
          <button type="button" className="pill pill-secondary" onClick={next}>
            Next mode
          </button>
        </figcaption>
      </figure>
    </div>
  );
}

export function TokensSection() {
  return (
    <div className="stack">
      <div className="swatch-row">
        {Object.entries(COLORS).map(([name, value]) => (
          <div key={name} className="swatch">
            <span className="swatch-chip" style={{ background: value }} />
            <span className="swatch-name">{name}</span>
            <span className="swatch-value">{value}</span>
          </div>
        ))}
      </div>
      <div className="swatch-row">
        {WHITE_LADDER.map((p) => (
          <div key={p} className="swatch">
            <span className="swatch-chip" style={{ background: white(p) }} />
            <span className="swatch-name" style={{ color: white(p) }}>
              {p}% white
            </span>
          </div>
        ))}
      </div>
      <div className="swatch-row">
        {BLACK_LADDER.map((p) => (
          <div key={p} className="swatch">
            <span className="swatch-chip" style={{ background: black(p) }} />
            <span className="swatch-name">{p}% black</span>
          </div>
        ))}
      </div>
    </div>
  );
}

export function TypeSection() {
  return (
    <div className="stack">
      {TYPE_LADDER.filter((px) => px <= 48).map((px) => (
        <div key={px} className="type-row" style={{ fontSize: px }}>
          <span className="type-size">{px}</span> Ease into one thing
        </div>
      ))}
      <div className="type-row">
        {[200, 300, 400, 500, 600, 800].map((w) => (
          <span key={w} style={{ fontWeight: w, fontSize: 22, marginRight: 16 }}>
            {w}
          </span>
        ))}
      </div>
      <div className="type-row tabular-nums tracking-numeral" style={{ fontSize: 68, fontWeight: 200 }}>
        11:11 · 08:48
      </div>
      <div className="loading-text">Loading</div>
    </div>
  );
}

export function CardsSection() {
  return (
    <div className="card-grid">
      <div className="smoke-card card-pad">
        <ScreenHeading first="Focus" second="Now" />
        <p className="task-line">
          <span className="project-dot" style={{ background: "#7CC4FF" }} />
          <span className="task-project">Writing</span>
          <span className="task-sep">·</span>
          <span className="task-title">Draft the intro</span>
        </p>
      </div>
      <button type="button" className="smoke-card smoke-card-interactive card-button">
        <span>Start working</span>
        <RoundBadge glyph="arrowRight" />
      </button>
      <button type="button" className="smoke-card smoke-card-interactive card-button">
        <span>Complete task</span>
        <RoundBadge glyph="check" />
      </button>
      <button type="button" className="smoke-card smoke-card-interactive card-button">
        <span>Pick a time</span>
        <RoundBadge>→</RoundBadge>
      </button>
      <div className="smoke-card card-pad" style={{ borderColor: white(25) }}>
        <span className="dim">A card with its border overridden to 25% white</span>
      </div>
      <div className="smoke-card card-pad row">
        <button type="button" className="pill pill-primary">
          Start now
        </button>
        <button type="button" className="pill pill-secondary">
          Try 5 min
        </button>
        <button type="button" className="pill pill-primary" disabled>
          Disabled
        </button>
      </div>
      <div className="blur-demo" data-testid="blur-demo">
        <span className="blur-demo-stripes" />
        <div className="smoke-card card-pad blur-demo-card">
          <span className="dim">Backdrop blur 8 px over sharp stripes</span>
        </div>
      </div>
      <div className="smoke-card card-pad stack">
        <input className="text-input" placeholder="What will you ease into?" />
        <div className="divider" />
        <span className="dim">Divider inside a card: 15% white</span>
      </div>
    </div>
  );
}

export function GlyphsSection() {
  return (
    <div className="glyph-grid">
      {GLYPH_NAMES.map((name) => (
        <figure key={name} className="glyph-cell" data-glyph-cell={name}>
          <span className="glyph-samples">
            <Glyph name={name} />
            <Glyph name={name} size={32} />
          </span>
          <figcaption>
            {name} · {GLYPHS[name].size} px · stroke {GLYPHS[name].strokeWidth}
          </figcaption>
        </figure>
      ))}
      <figure className="glyph-cell" data-glyph-cell="appMark">
        <span className="glyph-samples">
          <AppMark size={18} />
          <AppMark size={48} />
        </span>
        <figcaption>application mark · 18 px</figcaption>
      </figure>
      <figure className="glyph-cell danger-demo" data-glyph-cell="delete-hover">
        <span className="glyph-samples">
          <Glyph name="delete" />
        </span>
        <figcaption>delete, danger on hover</figcaption>
      </figure>
    </div>
  );
}

const ENTRANCES = ["animate-view", "animate-step-forward", "animate-step-back", "animate-step-num"] as const;

export function AnimationsSection() {
  const [run, setRun] = useState(0);
  return (
    <div className="stack">
      <button type="button" className="pill pill-secondary" onClick={() => setRun((n) => n + 1)}>
        Replay entrances
      </button>
      <div className="card-grid">
        {ENTRANCES.map((cls) => (
          <div key={`${cls}-${run}`} className={`smoke-card card-pad ${cls}`}>
            <code>.{cls}</code>
          </div>
        ))}
        <div className="smoke-card card-pad row">
          <span className="live-dot animate-breathe" />
          <code>.animate-breathe</code>
        </div>
        <div className="smoke-card card-pad stack">
          <span className="horizon-demo">
            <span className="horizon-demo-glint animate-horizon-wave" />
          </span>
          <code>.animate-horizon-wave</code>
        </div>
      </div>
      <div className="step-num-demo">
        <span key={run} className="step-num-fade animate-step-num">
          2
        </span>
        <code>.step-num-fade at 340 px, weight 800</code>
      </div>
    </div>
  );
}

export function ChromeSection() {
  const [verdict, setVerdict] = useState("Press anywhere in the box");
  const onPress = (e: MouseEvent) =>
    setVerdict(isNoDragTarget(e.target) ? "no-drag: this press stays a click" : "drag: this press would move the window");
  return (
    <div className="card-grid">
      <div className="smoke-card card-pad stack titlebar-drag" onMouseDown={onPress}>
        <code>.titlebar-drag</code>
        <div className="row">
          <button type="button" className="pill pill-secondary">
            Button
          </button>
          <input className="text-input" defaultValue="Input" />
          <a href="#chrome">Link</a>
          <span role="slider" aria-valuenow={3} tabIndex={0} className="fake-slider">
            slider
          </span>
          <span className="titlebar-no-drag fake-slider">.titlebar-no-drag</span>
        </div>
        <span className="dim" data-testid="drag-verdict">
          {verdict}
        </span>
      </div>
      <div className="smoke-card card-pad stack">
        <code>.overflow-y-auto, 4 px scrollbars</code>
        <ul className="overflow-y-auto scroll-demo">
          {Array.from({ length: 20 }, (_, i) => (
            <li key={i}>Parked thought {i + 1}</li>
          ))}
        </ul>
      </div>
      <div className="smoke-card card-pad stack">
        <code>input[type=number] without spin buttons</code>
        <input className="text-input tabular-nums" type="number" defaultValue={45} min={1} max={240} />
      </div>
    </div>
  );
}
