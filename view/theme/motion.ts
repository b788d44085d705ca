// Whether the desktop asks for less motion (`prefers-reduced-motion`), read
// as it stands and followed as it changes. Style sheets follow the same
// setting on their own; this is for motion made by script.

import { useSyncExternalStore } from "react";

const LESS_MOTION = "(prefers-reduced-motion: reduce)";

function lessMotionQuery(): MediaQueryList | null {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" ? window.matchMedia(LESS_MOTION) : null;
}

export function prefersReducedMotion(): boolean {
  return lessMotionQuery()?.matches ?? false;
}

function follow(onChange: () => void): () => void {
  const query = lessMotionQuery();
  query?.addEventListener("change", onChange);
  return () => query?.removeEventListener("change", onChange);
}

/** True while the desktop asks for less motion; redraws the caller when that changes. */
export function useReducedMotion(): boolean {
  return useSyncExternalStore(follow, prefersReducedMotion, () => false);
}
