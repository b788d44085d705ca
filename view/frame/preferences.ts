// The view preferences kept in the web view's persistent key/value storage.
// Read once at start; written as text at every change. Unreadable storage
// gives the defaults and a failed write is ignored.

export const TIMER_HIDDEN_KEY = "ondaro:timerHidden";
export const CHECK_IN_KEY = "ondaro:checkInMinutes";
export const PAUSE_REMINDER_KEY = "ondaro:pauseReminderMinutes";

export const CHECK_IN_CHOICES = [0, 20, 30] as const;
export const PAUSE_REMINDER_CHOICES = [0, 5, 10] as const;
export const DEFAULT_CHECK_IN_MINUTES = 20;
export const DEFAULT_PAUSE_REMINDER_MINUTES = 5;

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface StoredPreferences {
  timerHidden: boolean;
  checkInMinutes: number;
  pauseReminderMinutes: number;
}

function readText(storage: KeyValueStorage | null, key: string): string | null {
  if (!storage) return null;
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** Only the exact text of one of the listed numbers counts; anything else is the default. */
function readMinutes(text: string | null, choices: readonly number[], fallback: number): number {
  const found = choices.find((n) => String(n) === text);
  return found ?? fallback;
}

export function readPreferences(storage: KeyValueStorage | null): StoredPreferences {
  return {
    timerHidden: readText(storage, TIMER_HIDDEN_KEY) === "true",
    checkInMinutes: readMinutes(readText(storage, CHECK_IN_KEY), CHECK_IN_CHOICES, DEFAULT_CHECK_IN_MINUTES),
    pauseReminderMinutes: readMinutes(
      readText(storage, PAUSE_REMINDER_KEY),
      PAUSE_REMINDER_CHOICES,
      DEFAULT_PAUSE_REMINDER_MINUTES,
    ),
  };
}

export function writePreference(storage: KeyValueStorage | null, key: string, text: string): void {
  try {
    storage?.setItem(key, text);
  } catch {
    // The in-memory value has changed already; the stored one stays behind.
  }
}

/** The page's localStorage, or null where reaching it throws. */
export function pageStorage(): KeyValueStorage | null {
  try {
    return (globalThis as { localStorage?: KeyValueStorage }).localStorage ?? null;
  } catch {
    return null;
  }
}
