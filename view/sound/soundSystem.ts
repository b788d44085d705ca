// playCue and the sound preference. The audio context is created on the
// first cue played with sound on, suspended after 4 s without a cue and
// resumed by the next one; it is never closed or re-created.

import type { CueName } from "../../engine/cues";
import { buildGraph, scheduleChimeVoice, scheduleClick, type AudioGraph, type SoundContext } from "./audioGraph";
import { CUES } from "./cueTable";
import { createSoundFlag, type KeyValueStorage } from "./soundFlag";

export const IDLE_SUSPEND_MS = 4000;

export interface SoundSystemOptions {
  storage: KeyValueStorage | null | undefined;
  /** Makes the audio context; null or a throw means the view has no audio engine. */
  createContext: () => SoundContext | null;
  setTimeout?: (fn: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

export interface SoundSystem {
  playCue(name: CueName | string): void;
  isSoundEnabled(): boolean;
  setSoundEnabled(on: boolean): void;
  /** Flips the flag; plays tap when sound has just been switched on. Returns the new value. */
  toggleSound(): boolean;
}

function ignore(promise: unknown): void {
  if (promise && typeof (promise as Promise<unknown>).catch === "function") (promise as Promise<unknown>).catch(() => {});
}

export function createSoundSystem(options: SoundSystemOptions): SoundSystem {
  const flag = createSoundFlag(options.storage);
  const later = options.setTimeout ?? ((fn, ms) => globalThis.setTimeout(fn, ms));
  const cancel = options.clearTimeout ?? ((h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>));
  let graph: AudioGraph | null = null;
  let idleTimer: unknown = null;

  function ensureGraph(): AudioGraph | null {
    if (graph) return graph;
    const ctx = options.createContext();
    if (!ctx) return null;
    graph = buildGraph(ctx);
    return graph;
  }

  function wake(ctx: SoundContext): void {
    if (ctx.state !== "suspended" || typeof ctx.resume !== "function") return;
    try {
      ignore(ctx.resume());
    } catch {
      // The next cue tries again.
    }
  }

  function restartIdleTimer(ctx: SoundContext): void {
    if (idleTimer !== null) cancel(idleTimer);
    idleTimer = later(() => {
      idleTimer = null;
      if (ctx.state !== "running" || typeof ctx.suspend !== "function") return;
      try {
        ignore((ctx.suspend as () => Promise<void>)());
      } catch {
        // The next cue tries again.
      }
    }, IDLE_SUSPEND_MS);
  }

  function playCue(name: CueName | string): void {
    if (!flag.get()) return;
    if (!Object.prototype.hasOwnProperty.call(CUES, name)) return;
    const cue = CUES[name as CueName];
    try {
      const g = ensureGraph();
      if (!g) return;
      wake(g.ctx);
      restartIdleTimer(g.ctx);
      const t = g.ctx.currentTime;
      if (cue.kind === "click") scheduleClick(g, cue.click, t);
      else for (const voice of cue.voices) scheduleChimeVoice(g, voice, t);
    } catch {
      // A cue that cannot be played is simply not heard.
    }
  }

  return {
    playCue,
    isSoundEnabled: () => flag.get(),
    setSoundEnabled: (on) => flag.set(on),
    toggleSound() {
      const on = !flag.get();
      flag.set(on);
      if (on) playCue("tap");
      return on;
    },
  };
}
