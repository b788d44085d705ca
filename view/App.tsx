// The view's root: one task store and one frame store for the life of the page.

import { useState } from "react";
import { createBrowserTaskStore } from "./store/browserStore";
import { createFrameStore } from "./frame/frameStore";
import { Frame } from "./frame/Frame";
import { pageStorage } from "./frame/preferences";
import { isSoundEnabled, playCue, setSoundEnabled } from "./sound";

function createStores() {
  const taskStore = createBrowserTaskStore(window);
  const frameStore = createFrameStore({
    taskStore,
    bridge: window.ondaro ?? null,
    storage: pageStorage(),
    sound: { isEnabled: isSoundEnabled, setEnabled: setSoundEnabled, playCue },
  });
  return { taskStore, frameStore };
}

let stores: ReturnType<typeof createStores> | null = null;

export function App() {
  // Made once, outside React's redraws, so a second mount keeps the same stores.
  const [{ taskStore, frameStore }] = useState(() => (stores ??= createStores()));
  return <Frame taskStore={taskStore} frameStore={frameStore} />;
}
