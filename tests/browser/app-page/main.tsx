// The whole app in a page of its own, over a host that answers from memory:
// `?state=name` picks the document it hands over and the steps that follow
// (states.ts). The test reads `window.appPage.reached` and measures through
// the functions of textItems.ts.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import type { OndaroBridge } from "../../../view/bridge/types";
import "../../../view/theme/theme.css";
import { STATES, until, type AppState } from "./states";
import { motionLeft, preferencesSeen } from "./motion";
import { holdStill, inkItems, showInk } from "./textItems";

const query = new URLSearchParams(location.search);
const name = query.get("state") ?? "compose";
const page = {
  /** "screen/mode" once the state is reached, or "failed: …". */
  reached: null as string | null,
  inkItems,
  holdStill,
  showInk,
  motionLeft,
  preferencesSeen,
};
Object.assign(window, { appPage: page });

function fakeHost(state: AppState): OndaroBridge {
  const answer = <T,>(value: T) => Promise.resolve(value);
  const document = state.document(Date.now());
  return {
    isDesktopShell: true,
    // `&paint=direct`: the page is painted without a GPU, and live markers breathe by script.
    paintsDirectly: query.get("paint") === "direct",
    loadData: () => (document ? answer(document) : new Promise(() => {})),
    saveData: () => answer(null),
    getDataPath: () => answer("/tmp/ondaro-data.json"),
    showNotification: () => answer(null),
    focusWindow: () => answer(null),
    updateTray: () => answer(null),
    setAlwaysOnTop: () => answer(null),
    onSystemResume: () => () => {},
    getGlobalShortcut: () => answer("Alt+Shift+R"),
    setGlobalShortcut: (accelerator) => answer(state.shortcutChange ?? { ok: true, accelerator }),
    getAutoStart: () => answer(false),
    setAutoStart: (enabled) => answer(enabled),
    minimizeWindow: () => answer(null),
    hideToTray: () => answer(null),
    getDesktopFeatures: () => answer({ trayShown: true, keepAbove: true, bringForward: "focus", shortcut: { mechanism: "x11" } }),
    onNotificationAction: () => () => {},
    startDragging: () => answer(null),
    handOverTimetable: () => answer(null),
    takePageCarry: () => answer(null),
    pageReady: () => answer(null),
    checkForUpdate: () => (state.update ? answer(state.update) : new Promise(() => {})),
    installUpdate: () => new Promise(() => {}),
    flushSaves: () => Promise.resolve(),
    takeQuickCaptures: () => answer([]),
    chooseFile: () => answer(null),
    exportData: () => answer({ name: "ondaro-export.json" }),
    readImportFile: () => answer({ refused: "This page imports nothing." }),
    setAsideBeforeImport: () => answer(null),
  };
}

async function start() {
  const state = STATES[name];
  if (!state) throw new Error(`no state ${name}`);
  localStorage.clear();
  localStorage.setItem("ondaro:soundEnabled", "false");
  if (state.timerHidden) localStorage.setItem("ondaro:timerHidden", "true");
  if (state.hurry) {
    // Only that one length: a driver's own script timeout runs on the page's timers too.
    const later = window.setTimeout;
    window.setTimeout = ((fn: TimerHandler, ms?: number, ...rest: unknown[]) => later(fn, ms === state.hurry ? 0 : ms, ...rest)) as typeof setTimeout;
  }
  Object.defineProperty(window, "ondaro", { value: Object.freeze(fakeHost(state)), configurable: false, writable: false });
  // The app reads the host and the stored preferences when it is first imported.
  const { App } = await import("../../../view/App");
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
  const frame = await until("the frame", () => document.querySelector<HTMLElement>("[data-testid=frame]"));
  if (state.screen !== "loading") await until("the document", () => frame.dataset.screen !== "loading");
  await state.steps?.();
  await until(`${state.screen} over ${state.mode}`, () => frame.dataset.screen === state.screen && frame.dataset.mode === state.mode);
  return `${frame.dataset.screen}/${frame.dataset.mode}`;
}

/** Marks of known colours over known backgrounds, for checking the measuring itself. */
function Calibration() {
  const box = (background: string, children: React.ReactNode) => (
    <div style={{ background, padding: "12px 16px", fontSize: 14, fontWeight: 500 }}>{children}</div>
  );
  return (
    <main style={{ fontFamily: "sans-serif" }}>
      {box("#ffffff", <span style={{ color: "#767676" }}>Grey on white</span>)}
      {box("#06060a", <span style={{ color: "rgba(255, 255, 255, 0.45)" }}>Dim white on near-black</span>)}
      {box("#000000", <span style={{ opacity: 0.5 }}><span style={{ color: "#ffffff" }}>Half-faded white on black</span></span>)}
      {box("#e8a040", <span style={{ color: "#ffffff" }}>White on amber</span>)}
      {box("#e8a040", <span style={{ color: "#ffffff", textShadow: "0 0 2px #000, 0 0 2px #000, 0 0 6px #000" }}>White on amber, shadowed</span>)}
      {box(
        "#06060a",
        <button type="button" aria-label="Remove" style={{ background: "none", border: 0, color: "rgba(255, 255, 255, 0.45)" }}>
          <svg data-glyph="cross" width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2.8" strokeLinecap="round">
            <path d="M7 7l10 10" />
            <path d="M17 7L7 17" />
          </svg>
        </button>,
      )}
    </main>
  );
}

(name === "calibration"
  ? Promise.resolve().then(() => {
      createRoot(document.getElementById("root")!).render(<Calibration />);
      return until("the calibration marks", () => document.querySelector("main") && "calibration");
    })
  : start()
).then(
  (reached) => (page.reached = reached),
  (error: unknown) => (page.reached = `failed: ${String(error)}`),
);

export type AppPage = typeof page;
