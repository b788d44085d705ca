// The view's sound cues. One sound system for the life of the view, made on
// first use with the page's storage and audio engine.

import type { CueName } from "../../engine/cues";
import type { SoundContext } from "./audioGraph";
import type { KeyValueStorage } from "./soundFlag";
import { createSoundSystem, type SoundSystem } from "./soundSystem";

export { createSoundSystem, IDLE_SUSPEND_MS, type SoundSystem, type SoundSystemOptions } from "./soundSystem";
export { SOUND_KEY, type KeyValueStorage } from "./soundFlag";
export { CUES } from "./cueTable";
export { CUE_NAMES, type CueName } from "../../engine/cues";

function pageStorage(): KeyValueStorage | null {
  try {
    return (globalThis as { localStorage?: KeyValueStorage }).localStorage ?? null;
  } catch {
    return null; // storage that cannot be read means sound on
  }
}

function pageAudioContext(): SoundContext | null {
  const g = globalThis as { AudioContext?: new () => AudioContext; webkitAudioContext?: new () => AudioContext };
  const Ctor = g.AudioContext ?? g.webkitAudioContext;
  return Ctor ? new Ctor() : null;
}

let shared: SoundSystem | null = null;

function system(): SoundSystem {
  shared ??= createSoundSystem({ storage: pageStorage(), createContext: pageAudioContext });
  return shared;
}

export function playCue(name: CueName): void {
  system().playCue(name);
}

export function isSoundEnabled(): boolean {
  return system().isSoundEnabled();
}

export function setSoundEnabled(on: boolean): void {
  system().setSoundEnabled(on);
}

export function toggleSound(): boolean {
  return system().toggleSound();
}
