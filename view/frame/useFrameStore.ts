// React binding of the frame store.

import { useSyncExternalStore } from "react";
import type { FrameStore } from "./frameStore";
import type { FrameState } from "./frameState";

export function useFrameStore(store: FrameStore): FrameState {
  return useSyncExternalStore(store.subscribe, store.getState, store.getState);
}
