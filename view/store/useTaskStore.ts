// React binding of the task store: components read its state through
// useSyncExternalStore and re-render only when the state object changes.

import { useSyncExternalStore } from "react";
import type { TaskStore, TaskStoreState } from "../../engine/store";

export function useTaskStore(store: TaskStore): TaskStoreState {
  return useSyncExternalStore(store.subscribe, store.getState, store.getState);
}
