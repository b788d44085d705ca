// The view's root: one task store and one frame store for the life of the page.

import { useState } from "react";
import { createBrowserTaskStore, pageVisibility } from "./store/browserStore";
import { createFrameStore } from "./frame/frameStore";
import { Frame } from "./frame/Frame";
import { keptInput } from "./frame/keptInput";
import type { PageCarry } from "./frame/pageCarry";
import { pageStorage } from "./frame/preferences";
import { isSoundEnabled, playCue, setSoundEnabled } from "./sound";

/** The stores of the page; `carry` is what the page before this one held (see PageCarry). */
export function createStores(carry: PageCarry | null = null) {
  if (carry) keptInput.seed(carry.screens);
  const taskStore = createBrowserTaskStore(window, carry?.tasks ?? null);
  const frameStore = createFrameStore({
    taskStore,
    bridge: window.ondaro ?? null,
    storage: pageStorage(),
    sound: { isEnabled: isSoundEnabled, setEnabled: setSoundEnabled, playCue },
    visibility: pageVisibility(document),
    carry,
    keptScreens: () => keptInput.gather(),
  });
  return { taskStore, frameStore };
}

export type Stores = ReturnType<typeof createStores>;

let stores: Stores | null = null;

export function App(props: { stores?: Stores }) {
  // Made once, outside React's redraws, so a second mount keeps the same stores.
  const [{ taskStore, frameStore }] = useState(() => (stores ??= props.stores ?? createStores()));
  return <Frame taskStore={taskStore} frameStore={frameStore} />;
}
