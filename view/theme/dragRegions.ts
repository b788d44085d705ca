// Elements that must stay clickable inside a window drag region. The style
// sheet marks them no-drag for engines that honour app-region; the frame's
// press-to-drag handler skips them with the same selector.

export const NO_DRAG_SELECTORS = [
  ".titlebar-no-drag",
  "button",
  "input",
  "textarea",
  "select",
  "a",
  '[role="slider"]',
  '[role="spinbutton"]',
  ".overflow-y-auto",
] as const;

export const NO_DRAG_SELECTOR = NO_DRAG_SELECTORS.join(", ");

/** Whether a press on `target` must not start moving the window. */
export function isNoDragTarget(target: EventTarget | null): boolean {
  // Presses on text land on a Text node; judge by its element.
  const node = target as Node | null;
  const element = node && node.nodeType === 3 ? node.parentElement : (target as Element | null);
  if (!element || typeof element.closest !== "function") return false;
  return element.closest(NO_DRAG_SELECTOR) !== null;
}
