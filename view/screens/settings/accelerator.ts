// Turns a key press into the accelerator text the host registers, and the
// shortcut into the text the settings screen shows. No DOM here: the caller
// passes the few fields of the key event that matter.

import { isModifierKey } from "../../frame/modifierKeys";

export const DEFAULT_SHORTCUT = "Alt+Shift+R";

export const CAPTURE_HINT = "Press Alt, Ctrl, or Shift + a key.";

/** The fields of a key press the capture reads. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/** True when the press ends the capture instead of being sent. */
export function endsCapture(press: Pick<KeyPress, "key">): boolean {
  return press.key === "Escape";
}

/**
 * The accelerator for a key press: modifiers in the order Control, Alt, Shift
 * (the Meta key never counts), then the key's name. Null when no modifier is
 * held or the pressed key is itself a modifier.
 */
export function acceleratorFromKey(press: KeyPress): string | null {
  const modifiers: string[] = [];
  if (press.ctrlKey) modifiers.push("Control");
  if (press.altKey) modifiers.push("Alt");
  if (press.shiftKey) modifiers.push("Shift");
  if (modifiers.length === 0 || isModifierKey(press.key) || press.key === "") return null;
  return [...modifiers, keyName(press.key)].join("+");
}

function keyName(key: string): string {
  if (key === " ") return "Space";
  // One character, counted by code point so an astral character stays one.
  if ([...key].length === 1) return key.toUpperCase();
  if (key.startsWith("Arrow") && key.length > "Arrow".length) return key.slice("Arrow".length);
  return key;
}

/** The shortcut as the screen shows it: "Disabled" when empty, the first "Control" as "Ctrl". */
export function shortcutLabel(accelerator: string): string {
  if (accelerator === "") return "Disabled";
  return accelerator.replace("Control", "Ctrl");
}
