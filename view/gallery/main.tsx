import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../theme/theme.css";
import "./gallery.css";
import { Gallery } from "./Gallery";

// Page errors, console errors and blocked resources are collected here so a
// driver without console access (WebKitWebDriver) can read them too.
const problems: string[] = [];
(window as unknown as { galleryProblems: string[] }).galleryProblems = problems;
addEventListener("error", (e) => problems.push(`error: ${e.message || (e.target as Element)?.outerHTML}`), true);
addEventListener("unhandledrejection", (e) => problems.push(`rejection: ${String(e.reason)}`));
document.addEventListener("securitypolicyviolation", (e) => problems.push(`blocked: ${e.violatedDirective} ${e.blockedURI}`));
const consoleError = console.error.bind(console);
console.error = (...args: unknown[]) => {
  problems.push(`console: ${args.map(String).join(" ")}`);
  consoleError(...args);
};

// ?only=<section id> shows one section, for fixed-size screenshots.
const only = new URLSearchParams(location.search).get("only");

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Gallery only={only} />
  </StrictMode>,
);
