// Updates: a check soon after start, a check on demand, and the install.

import { promiseOf } from "../../../engine/promises";
import type { TimerHandle } from "../../../engine/host";
import type { UpdateCheckResult } from "../../bridge/types";
import { OWN_VERSION } from "../../version";
import type { UpdatesActions, UpdatesState } from "../frameState";
import { callQuietly, type FrameKit, type FrameSlice } from "./frameSlice";

export const STARTUP_UPDATE_CHECK_MS = 2000;
export const FAILED_UPDATE_STATE: UpdateCheckResult = { available: false, currentVersion: OWN_VERSION, error: "Check failed" };

export function createUpdatesSlice(kit: FrameKit): FrameSlice<UpdatesState, UpdatesActions> {
  const { set, bridge, timers } = kit;

  const actions: UpdatesActions = {
    checkForUpdate() {
      const check = bridge?.checkForUpdate;
      if (typeof check !== "function") return;
      set({ isCheckingUpdate: true });
      promiseOf(() => check.call(bridge)).then(
        (answer) => set({ updateState: answer ?? null, isCheckingUpdate: false }),
        () => set({ updateState: FAILED_UPDATE_STATE, isCheckingUpdate: false }),
      );
    },

    installUpdate() {
      const install = bridge?.installUpdate;
      if (typeof install !== "function") return;
      set({ isInstallingUpdate: true });
      const asking = promiseOf(() => install.call(bridge));
      // On success the host replaces and restarts the program; the flag stays.
      asking.catch(() => set({ isInstallingUpdate: false }));
    },
  };

  function start() {
    let stopped = false;
    // A page loaded again after being let go keeps the answer of the page before.
    let updateHandle: TimerHandle | null = kit.carry
      ? null
      : timers.setTimeout(() => {
          updateHandle = null;
          void callQuietly(bridge, (b) => b.checkForUpdate?.()).then((answer) => {
            if (!stopped && answer) set({ updateState: answer });
          });
        }, STARTUP_UPDATE_CHECK_MS);
    return {
      stop() {
        stopped = true;
        if (updateHandle !== null) timers.clearTimeout(updateHandle);
      },
    };
  }

  return {
    state: { updateState: null, isCheckingUpdate: false, isInstallingUpdate: false },
    actions,
    start,
  };
}
