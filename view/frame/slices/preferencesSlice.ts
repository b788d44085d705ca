// The view preferences kept in the page's storage, and the sound switch.

import type { PreferencesActions, PreferencesState } from "../frameState";
import {
  CHECK_IN_KEY,
  PAUSE_REMINDER_KEY,
  readPreferences,
  TIMER_HIDDEN_KEY,
  writePreference,
} from "../preferences";
import type { FrameKit, FrameSlice } from "./frameSlice";

export function createPreferencesSlice(kit: FrameKit): FrameSlice<PreferencesState, PreferencesActions> {
  const { set, getState, storage, sound, tap } = kit;
  const stored = readPreferences(storage);

  const actions: PreferencesActions = {
    toggleTimerHidden() {
      const state = getState();
      if (state.perTaskHiddenTimer && !state.timerHiddenPreference) {
        // Peek at a surprise countdown without changing the lasting wish.
        set({ perTaskHiddenTimer: false });
      } else {
        const hidden = !state.timerHiddenPreference;
        set({ perTaskHiddenTimer: false, timerHiddenPreference: hidden });
        writePreference(storage, TIMER_HIDDEN_KEY, String(hidden));
      }
      tap();
    },

    toggleSound() {
      const on = !sound.isEnabled();
      sound.setEnabled(on);
      set({ soundOn: on });
      if (on) tap();
    },

    setCheckInMinutes(minutes) {
      set({ checkInMinutes: minutes });
      writePreference(storage, CHECK_IN_KEY, String(minutes));
      tap();
    },

    setPauseReminderMinutes(minutes) {
      set({ pauseReminderMinutes: minutes, pauseCheckInDue: false });
      writePreference(storage, PAUSE_REMINDER_KEY, String(minutes));
      tap();
    },
  };

  return {
    state: {
      soundOn: sound.isEnabled(),
      timerHiddenPreference: stored.timerHidden,
      perTaskHiddenTimer: false,
      checkInMinutes: stored.checkInMinutes,
      pauseReminderMinutes: stored.pauseReminderMinutes,
    },
    actions,
  };
}
