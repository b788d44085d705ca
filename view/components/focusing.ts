// Where keyboard focus goes when a step or a screen changes, and whether its
// ring shows. The ring is `:focus-visible`; a focus moved by script shows it
// only when the user's last input was a key. Focus is moved for someone using
// keys; after a click it stays where the click left it, so pointer use looks
// and behaves as before.

import { useLayoutEffect, useRef, type RefObject } from "react";

let keyboardLast = false;

/** Follows which kind of input came last; returns a function that stops it. */
export function trackInputModality(target: Window): () => void {
  const onKey = (event: KeyboardEvent) => {
    // A modifier alone (Alt+Tab away, a shortcut's Ctrl) says nothing about the next focus.
    if (event.key !== "Shift" && event.key !== "Control" && event.key !== "Alt" && event.key !== "Meta") keyboardLast = true;
  };
  const onPointer = () => {
    keyboardLast = false;
  };
  target.addEventListener("keydown", onKey, true);
  target.addEventListener("pointerdown", onPointer, true);
  return () => {
    target.removeEventListener("keydown", onKey, true);
    target.removeEventListener("pointerdown", onPointer, true);
  };
}

export function lastInputWasKeyboard(): boolean {
  return keyboardLast;
}

/** Focuses `element` without scrolling, with the ring only after a key. */
export function moveFocus(element: HTMLElement | null | undefined): void {
  if (!element || !element.isConnected) return;
  element.focus({ preventScroll: true, focusVisible: keyboardLast } as FocusOptions);
}

/** Nothing in the page holds focus: what had it went away, or nothing had it. */
export function focusIsLost(doc: Document = document): boolean {
  const active = doc.activeElement;
  return active === null || active === doc.body || active === doc.documentElement;
}

/** The control marked as the one a screen starts on, inside `root`. */
export function arrivalTarget(root: ParentNode | null): HTMLElement | null {
  return root?.querySelector<HTMLElement>("[data-arrival-focus]") ?? null;
}

/**
 * When a screen appears for someone using keys, focus goes to its first
 * sensible control, unless it still rests on something that stayed (the
 * title-bar tab that brought the screen up). After a click it stays where it
 * was, as before: an unseen focus on "Start now" would let a stray Enter start.
 */
export function useFocusOnArrival(pick: () => HTMLElement | null | undefined): void {
  useLayoutEffect(() => {
    if (keyboardLast && focusIsLost()) moveFocus(pick());
    // Only the arrival counts.
  }, []);
}

/**
 * When the focused control inside `root` goes away (a form closing, a card
 * answered) while keys are in use, focus goes to what `pick` names instead of
 * falling to the page. `pick` gets the control that went away.
 */
export function useFocusRescue(root: RefObject<HTMLElement | null>, pick: (lost: Element) => HTMLElement | null | undefined): void {
  const lastFocused = useRef<Element | null>(null);
  const latestPick = useRef(pick);
  latestPick.current = pick;

  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const onFocusIn = (event: FocusEvent) => {
      lastFocused.current = event.target as Element;
    };
    el.addEventListener("focusin", onFocusIn);
    return () => el.removeEventListener("focusin", onFocusIn);
  }, [root]);

  useLayoutEffect(() => {
    const lost = lastFocused.current;
    if (keyboardLast && lost && !lost.isConnected && focusIsLost()) moveFocus(latestPick.current(lost));
    const active = document.activeElement;
    lastFocused.current = active && root.current?.contains(active) ? active : null;
  });
}
