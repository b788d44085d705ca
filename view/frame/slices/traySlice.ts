// The tray texts while the page runs: sent once the document has loaded,
// then only when the pair changes.

import { projectOf, timerHiddenOf } from "../frameState";
import { createTraySender, trayTexts } from "../trayTexts";
import { callQuietly, type FrameKit, type FrameSlice } from "./frameSlice";

export function createTraySlice(kit: FrameKit): FrameSlice<object, object> {
  const { bridge, getState } = kit;
  return {
    state: {},
    actions: {},
    start() {
      const sendTray = createTraySender((texts) => void callQuietly(bridge, (b) => b.updateTray?.(texts)));
      return {
        sync(tasksState) {
          if (!tasksState.isLoaded || typeof bridge?.updateTray !== "function") return;
          const task = tasksState.activeTask;
          sendTray(trayTexts(task, projectOf(task, tasksState.categories), tasksState.now, timerHiddenOf(getState())));
        },
      };
    },
  };
}
