// For component tests: the kind of input that came last, as the frame tracks it.
import { afterAll, beforeAll } from "vitest";
import { trackInputModality } from "./focusing";

/** Tracks key and pointer input on the test window for the whole file. */
export function trackInputsDuringTests(): void {
  let stop = () => undefined as void;
  beforeAll(() => {
    stop = trackInputModality(window);
  });
  afterAll(() => stop());
}

/** The last input was a key (Tab, Enter on the control before). */
export function usingKeys(): void {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "Tab" }));
}

/** The last input was a pointer press. */
export function usingPointer(): void {
  window.dispatchEvent(new Event("pointerdown"));
}
