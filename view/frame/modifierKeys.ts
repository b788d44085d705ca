// Bare modifier presses are marked handled by the page.
//
// WebKit hands a key press the page leaves alone back to GTK and lets the
// next press through unseen until that hand-back arrives. When the window has
// hidden in between, GTK drops the hand-back and the page never sees the
// next key. The quick-open shortcut does exactly that: its Alt and Shift reach
// the page, its last key hides the window, and the first key after the next
// show was lost. A modifier alone does nothing on the page, so it is safe to
// keep it.

/** Keys that are modifiers themselves. */
const MODIFIER_KEYS = new Set(["Control", "Shift", "Alt", "Meta", "OS", "AltGraph"]);

export function isModifierKey(key: string): boolean {
  return MODIFIER_KEYS.has(key);
}

type KeyTarget = Pick<Window, "addEventListener" | "removeEventListener">;

/** Marks every bare modifier press and release as handled; returns the undo. */
export function holdModifierKeys(target: KeyTarget): () => void {
  const hold = (event: Event) => {
    if (isModifierKey((event as KeyboardEvent).key)) event.preventDefault();
  };
  // Capture phase: a field that stops a key's travel must not undo this.
  target.addEventListener("keydown", hold, true);
  target.addEventListener("keyup", hold, true);
  return () => {
    target.removeEventListener("keydown", hold, true);
    target.removeEventListener("keyup", hold, true);
  };
}
