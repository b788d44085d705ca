// React binding of the frame store.

import { useSyncExternalStore } from "react";
import type { FrameState, FrameStore } from "./frameStore";

export function useFrameStore(store: FrameStore): FrameState {
  return useSyncExternalStore(store.subscribe, store.getState, store.getState);
}
