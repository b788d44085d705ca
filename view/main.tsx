import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { promiseOf } from "../engine/promises";
import { App, createStores } from "./App";
import { installBridge } from "./bridge";
import { readPageCarry } from "./frame/pageCarry";
import "./theme/theme.css";

// Inside the desktop app the bridge exists before the first draw.
const bridge = installBridge();

function show(carry: unknown): void {
  const stores = createStores(readPageCarry(carry));
  // The host asks this before it lets the page go while hidden, and calls
  // the other at the timetable's moment.
  Object.defineProperty(window, "__ondaroReleaseTimetable", {
    value: () => stores.frameStore.releaseTimetable(),
    configurable: false,
    writable: false,
  });
  Object.defineProperty(window, "__ondaroRunDue", {
    value: () => {
      stores.taskStore.runDue();
      stores.frameStore.runDue();
    },
    configurable: false,
    writable: false,
  });
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <App stores={stores} />
    </StrictMode>,
  );
}

// A page loaded again after being let go takes up what the one before held.
// (A host without the call has nothing to hand back.)
function takeCarry(): Promise<unknown> {
  return promiseOf(() => (typeof bridge?.takePageCarry === "function" ? bridge.takePageCarry() : null));
}
takeCarry().then(show, () => show(null));
