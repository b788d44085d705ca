// The window's one key table: which key press does what, and when.

import type { Tab } from "./tabs";

export type KeyAction =
  | "selectHome"
  | "toggleTimerHidden"
  | "toggleSound"
  | "pauseWork"
  | "resumeWork"
  | "openBrainDump"
  | "startNow"
  | "postpone";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  target: EventTarget | null;
}

export interface KeyContext {
  tab: Tab;
  /** The current task's status, or null without one. */
  status: unknown;
}

/** Typing into a field is never a shortcut. */
export function isTypingTarget(target: EventTarget | null): boolean {
  const element = target as (Element & { isContentEditable?: boolean }) | null;
  if (!element || typeof element.tagName !== "string") return false;
  const tag = element.tagName.toUpperCase();
  return tag === "INPUT" || tag === "TEXTAREA" || element.isContentEditable === true;
}

/** A control that does what it says on Enter itself (a button, a link). */
export function hasOwnEnter(target: EventTarget | null): boolean {
  const element = target as Element | null;
  if (!element || typeof element.tagName !== "string") return false;
  const tag = element.tagName.toUpperCase();
  return tag === "BUTTON" || tag === "A" || tag === "SUMMARY";
}

/** The action of a key press, or null when the press is left alone. */
export function keyAction(press: KeyPress, { tab, status }: KeyContext): KeyAction | null {
  if (press.ctrlKey || press.altKey || press.metaKey || isTypingTarget(press.target)) return null;
  const home = tab === "ondaro";
  const working = home && (status === "active" || status === "paused");
  const prompt = home && status === "prompt";
  switch (press.key) {
    case "Escape":
      return home ? null : "selectHome";
    case "h":
    case "H":
      return "toggleTimerHidden";
    case "m":
    case "M":
      return "toggleSound";
    case " ":
    case "Spacebar":
      if (!working) return null;
      return status === "active" ? "pauseWork" : "resumeWork";
    case "n":
    case "N":
      return working ? "openBrainDump" : null;
    case "Enter":
      // On a focused control Enter is that control's: Tab to "Cancel task", Enter cancels.
      return prompt && !hasOwnEnter(press.target) ? "startNow" : null;
    case "p":
    case "P":
      return prompt ? "postpone" : null;
    default:
      return null;
  }
}
