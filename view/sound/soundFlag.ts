// The sound-enabled flag: read once from the view's storage, then the
// in-memory value is the only truth; every change goes through set().

export const SOUND_KEY = "ondaro:soundEnabled";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface SoundFlag {
  get(): boolean;
  set(on: boolean): void;
}

/** No entry or unreadable storage means on; only the text "true" means on otherwise. */
export function readSoundFlag(storage: KeyValueStorage | null | undefined): boolean {
  if (!storage) return true;
  try {
    const stored = storage.getItem(SOUND_KEY);
    return stored === null ? true : stored === "true";
  } catch {
    return true;
  }
}

export function createSoundFlag(storage: KeyValueStorage | null | undefined): SoundFlag {
  let enabled = readSoundFlag(storage);
  return {
    get: () => enabled,
    set(on) {
      enabled = on;
      try {
        storage?.setItem(SOUND_KEY, String(on));
      } catch {
        // The stored value stays as it was; the in-memory flag still changes.
      }
    },
  };
}
