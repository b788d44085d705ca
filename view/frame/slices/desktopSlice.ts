// What the desktop is asked to do (keep above, launch at start-up, the
// quick-open shortcut, the window buttons) and what it allows.

import type { TimerHandle } from "../../../engine/host";
import type { DesktopActions, DesktopState } from "../frameState";
import { callQuietly, type FrameKit, type FrameSlice } from "./frameSlice";

export const DEFAULT_SHORTCUT = "Alt+Shift+R";
/** How often the settings ask again what the desktop allows: a desktop binds a shortcut (and a tray comes) in its own time. */
export const DESKTOP_FEATURES_EVERY_MS = 2000;

export function createDesktopSlice(kit: FrameKit): FrameSlice<DesktopState, DesktopActions> {
  const { set, getState, bridge, timers, tap } = kit;

  const actions: DesktopActions = {
    toggleAlwaysOnTop() {
      const flag = !getState().alwaysOnTop;
      set({ alwaysOnTop: flag });
      void callQuietly(bridge, (b) => b.setAlwaysOnTop?.(flag));
      tap();
    },

    toggleAutoStart() {
      const enabled = !getState().autoStart;
      set({ autoStart: enabled });
      tap();
      void callQuietly(bridge, (b) => b.setAutoStart?.(enabled)).then((answer) => {
        if (typeof answer === "boolean") set({ autoStart: answer });
      });
    },

    async updateGlobalShortcut(accelerator) {
      const setter = bridge?.setGlobalShortcut;
      if (typeof setter !== "function") {
        return { ok: false, accelerator: getState().globalShortcut, error: "Unavailable" };
      }
      const result = await setter.call(bridge, accelerator);
      if (result && result.ok === true) {
        set({ globalShortcut: result.accelerator });
        tap();
      }
      return result;
    },

    minimizeWindow: () => void callQuietly(bridge, (b) => b.minimizeWindow?.()),
    hideToTray: () => void callQuietly(bridge, (b) => b.hideToTray?.()),
    startDragging: () => void callQuietly(bridge, (b) => b.startDragging?.()),
  };

  function start() {
    let stopped = false;
    // Start-up requests, not awaited.
    void callQuietly(bridge, (b) => b.getGlobalShortcut?.()).then((answer) => {
      if (!stopped && typeof answer === "string") set({ globalShortcut: answer });
    });
    void callQuietly(bridge, (b) => b.getAutoStart?.()).then((answer) => {
      if (!stopped && typeof answer === "boolean") set({ autoStart: answer });
    });
    const askFeatures = () =>
      void callQuietly(bridge, (b) => b.getDesktopFeatures?.()).then((answer) => {
        if (!stopped && answer && typeof answer === "object") set({ desktopFeatures: answer });
      });
    askFeatures();
    // Asked again every few seconds while the settings are open, and only then.
    let featuresHandle: TimerHandle | null = null;
    function armFeatures(): void {
      const wanted = getState().tab === "settings" && typeof bridge?.getDesktopFeatures === "function";
      if (wanted === (featuresHandle !== null)) return;
      if (featuresHandle !== null) {
        timers.clearInterval(featuresHandle);
        featuresHandle = null;
        return;
      }
      askFeatures();
      featuresHandle = timers.setInterval(askFeatures, DESKTOP_FEATURES_EVERY_MS);
    }
    return {
      sync: armFeatures,
      stop() {
        stopped = true;
        if (featuresHandle !== null) timers.clearInterval(featuresHandle);
      },
    };
  }

  return {
    state: { globalShortcut: DEFAULT_SHORTCUT, desktopFeatures: null, alwaysOnTop: false, autoStart: false },
    actions,
    start,
  };
}
