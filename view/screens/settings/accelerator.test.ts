import { describe, expect, it } from "vitest";
import { acceleratorFromKey, endsCapture, shortcutLabel, type KeyPress } from "./accelerator";

const press = (key: string, mods: string = ""): KeyPress => ({
  key,
  ctrlKey: mods.includes("c"),
  altKey: mods.includes("a"),
  shiftKey: mods.includes("s"),
  metaKey: mods.includes("m"),
});

describe("acceleratorFromKey", () => {
  it.each([
    // [key, modifiers held (c=Ctrl a=Alt s=Shift m=Meta), accelerator]
    ["k", "c", "Control+K"],
    ["k", "cm", "Control+K"],
    ["a", "cas", "Control+Alt+Shift+A"],
    ["R", "as", "Alt+Shift+R"],
    ["ArrowLeft", "a", "Alt+Left"],
    ["ArrowUp", "c", "Control+Up"],
    ["ArrowDown", "s", "Shift+Down"],
    ["ArrowRight", "ca", "Control+Alt+Right"],
    [" ", "c", "Control+Space"],
    ["F5", "s", "Shift+F5"],
    ["F24", "c", "Control+F24"],
    ["!", "s", "Shift+!"],
    ["7", "a", "Alt+7"],
    ["Enter", "c", "Control+Enter"],
    ["Tab", "a", "Alt+Tab"],
    ["PageUp", "c", "Control+PageUp"],
    ["Home", "s", "Shift+Home"],
    ["Delete", "ca", "Control+Alt+Delete"],
    ["é", "c", "Control+É"],
    // Names the web view reports for less common keys pass through unchanged.
    ["MediaPlayPause", "c", "Control+MediaPlayPause"],
  ])("%s with %s gives %s", (key, mods, expected) => {
    expect(acceleratorFromKey(press(key, mods))).toBe(expected);
  });

  it.each([
    ["k", "", "a key alone"],
    ["k", "m", "the Meta key is never a modifier"],
    ["F5", "", "a named key alone"],
    ["Control", "c", "Ctrl alone"],
    ["Shift", "s", "Shift alone"],
    ["Alt", "a", "Alt alone"],
    ["Meta", "cm", "Meta pressed while Ctrl is held"],
    ["OS", "c", "the OS key with Ctrl"],
    ["AltGraph", "ca", "AltGr"],
  ])("%s with '%s' gives none (%s)", (key, mods) => {
    expect(acceleratorFromKey(press(key, mods))).toBeNull();
  });
});

describe("endsCapture", () => {
  it.each([
    ["Escape", true],
    ["Esc", false],
    ["k", false],
  ])("%s → %s", (key, ends) => {
    expect(endsCapture({ key })).toBe(ends);
  });
});

describe("shortcutLabel", () => {
  it.each([
    ["", "Disabled"],
    ["Alt+Shift+R", "Alt+Shift+R"],
    ["Control+Alt+R", "Ctrl+Alt+R"],
    ["Control+Shift+K", "Ctrl+Shift+K"],
    ["Control+Control", "Ctrl+Control"],
  ])("%j reads %j", (accelerator, label) => {
    expect(shortcutLabel(accelerator)).toBe(label);
  });
});
