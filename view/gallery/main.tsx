import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../theme/theme.css";
import "./gallery.css";
import { Gallery } from "./Gallery";

// ?only=<section id> shows one section, for fixed-size screenshots.
const only = new URLSearchParams(location.search).get("only");

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Gallery only={only} />
  </StrictMode>,
);
