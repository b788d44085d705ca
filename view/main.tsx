import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { installBridge } from "./bridge";
import "./theme/theme.css";

// Inside the desktop app the bridge exists before the first draw.
installBridge();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
