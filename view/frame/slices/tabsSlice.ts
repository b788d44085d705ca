// The selected tab, the keys, and what the screens ask to open or start.

import { NOTIFICATION_CLICK } from "../../../engine/host";
import type { TabsActions, TabsState } from "../frameState";
import { keyAction, type KeyAction } from "../keyTable";
import { HOME_TAB } from "../tabs";
import { taskTitle, type FrameKit, type FrameSlice } from "./frameSlice";

export function createTabsSlice(kit: FrameKit): FrameSlice<TabsState, TabsActions> {
  const { set, getState, taskStore, tap } = kit;
  const tasks = () => taskStore.actions;

  const actions: TabsActions = {
    selectTab: (tab) => set({ tab }),
    selectHome: () => set({ tab: HOME_TAB }),

    openBrainDump: () => set({ brainDumpOpenSignal: getState().brainDumpOpenSignal + 1 }),

    replayTask(task) {
      set({
        composeDraft: {
          title: taskTitle(task),
          categoryId: task.categoryId ?? null,
          firstStep: typeof task.firstStep === "string" ? task.firstStep : undefined,
        },
        tab: HOME_TAB,
      });
    },

    startThoughtAsTask(text) {
      tasks().dismissSummary();
      set({ composeDraft: { title: text }, tab: HOME_TAB });
      tap();
    },

    clearDraft: () => set({ composeDraft: null }),
    clearScheduleParkedId: () => set({ scheduleParkedId: null }),

    createTask(title, minutes, opts) {
      set({ perTaskHiddenTimer: opts?.hideTimer ?? false });
      tasks().createTask(title, minutes, { categoryId: opts?.categoryId ?? null, firstStep: opts?.firstStep });
    },

    scheduleParkedTask(id, minutes, opts) {
      set({ perTaskHiddenTimer: opts?.hideTimer ?? false });
      tasks().scheduleParkedTask(id, minutes);
    },

    startNow: () => tasks().startNow(),
    startTryFiveMin: () => tasks().startNow({ tryFiveMin: true }),

    handleKey(press) {
      const status = taskStore.getState().activeTask?.status ?? null;
      const action = keyAction(press, { tab: getState().tab, status });
      if (!action) return false;
      runKey(action);
      return true;
    },
  };

  function runKey(action: KeyAction): void {
    const all = kit.actions();
    switch (action) {
      case "selectHome":
        return all.selectHome();
      case "toggleTimerHidden":
        return all.toggleTimerHidden();
      case "toggleSound":
        return all.toggleSound();
      case "pauseWork":
        return tasks().pauseWork();
      case "resumeWork":
        return tasks().resumeWork();
      case "openBrainDump":
        return all.openBrainDump();
      case "startNow":
        return tasks().startNow();
      case "postpone":
        return tasks().postpone();
    }
  }

  return {
    state: { tab: HOME_TAB, brainDumpOpenSignal: 0, composeDraft: null, scheduleParkedId: null },
    actions,
    start: () => ({
      // A click on any of the view's notifications shows the home tab, where
      // the current task is (every notification of the view is about it).
      answer(id) {
        if (id !== NOTIFICATION_CLICK) return false;
        set({ tab: HOME_TAB });
        return true;
      },
    }),
  };
}
