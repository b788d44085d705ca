// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DesktopFeatures, ShortcutChangeResult, UpdateCheckResult } from "../../bridge/types";
import type { SettingsScreenProps } from "../props";
import { trackInputsDuringTests, usingKeys, usingPointer } from "../../components/focusing.testkit";
import { SettingsScreen } from "./SettingsScreen";

afterEach(cleanup);

function renderSettings(over: Partial<SettingsScreenProps> = {}) {
  const props: SettingsScreenProps = {
    timerHidden: false,
    onToggleTimerHidden: vi.fn(),
    soundOn: true,
    onToggleSound: vi.fn(),
    alwaysOnTop: false,
    onToggleAlwaysOnTop: vi.fn(),
    autoStart: false,
    onToggleAutoStart: vi.fn(),
    checkInMinutes: 20,
    onSetCheckInMinutes: vi.fn(),
    pauseReminderMinutes: 5,
    onSetPauseReminderMinutes: vi.fn(),
    globalShortcut: "Alt+Shift+R",
    desktopFeatures: null,
    onUpdateGlobalShortcut: vi.fn(async (accelerator: string) => ({ ok: true, accelerator })),
    updateState: null,
    isCheckingUpdate: false,
    isInstallingUpdate: false,
    onCheckForUpdate: vi.fn(),
    onInstallUpdate: vi.fn(),
    canTransferData: true,
    dataJob: null,
    dataMessage: null,
    importOffer: null,
    onExport: vi.fn(),
    onExportCsv: vi.fn(),
    onImport: vi.fn(),
    onConfirmImport: vi.fn(),
    onCancelImport: vi.fn(),
    ...over,
  };
  const utils = render(<SettingsScreen {...props} />);
  return { ...utils, props };
}

const shortcutCard = () => screen.getByRole("region", { name: "Quick-open shortcut" });
const shortcutValue = () => shortcutCard().querySelector(".settings-shortcut-value")!.textContent;
const message = () => shortcutCard().querySelector(".settings-shortcut-message")?.textContent ?? null;
const startCapture = () => fireEvent.click(within(shortcutCard()).getByRole("button", { name: "Change" }));

type Mods = { ctrlKey?: boolean; altKey?: boolean; shiftKey?: boolean; metaKey?: boolean };
async function pressKey(key: string, mods: Mods = {}, target: EventTarget = window) {
  let event!: KeyboardEvent;
  await act(async () => {
    event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...mods });
    target.dispatchEvent(event);
  });
  return event;
}

describe("SettingsScreen cards", () => {
  it("shows the heading and the nine cards in order with their texts", () => {
    renderSettings();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("SettingsPreferences");
    const titles = [...document.querySelectorAll(".settings-card-title")].map((node) => node.textContent);
    expect(titles).toEqual([
      "Hide timer",
      "Sound FX",
      "Pin on top",
      "Launch at startup",
      "Pause check-in",
      "Focus check-in",
      "Quick-open shortcut",
      "Updates v0.1.0",
      "Your data",
    ]);
    const subtitles = [...document.querySelectorAll(".settings-card-subtitle")].map((node) => node.textContent);
    expect(subtitles).toEqual([
      "Keep countdown & focus clock out of sight · Press H",
      "Warm chimes & tactile ticks · Press M",
      "Keep Ondaro floating above other windows",
      "Start quietly in the system tray",
      "Gentle nudge so a quick break doesn't turn into hours",
      "Gentle nudge to catch drift while working",
      "Summon Ondaro from anywhere",
      "Checks automatically on startup",
      "Take a copy anywhere, or bring one back in",
    ]);
  });

  it.each([
    { title: "Hide timer", prop: "timerHidden", handler: "onToggleTimerHidden" },
    { title: "Sound FX", prop: "soundOn", handler: "onToggleSound" },
    { title: "Pin on top", prop: "alwaysOnTop", handler: "onToggleAlwaysOnTop" },
    { title: "Launch at startup", prop: "autoStart", handler: "onToggleAutoStart" },
  ] as const)("$title: the switch shows $prop and a click anywhere on the card calls $handler", ({ title, prop, handler }) => {
    for (const on of [true, false]) {
      const { props, unmount } = renderSettings({ [prop]: on });
      const card = screen.getByRole("switch", { name: new RegExp(`^${title}`) });
      expect(card.getAttribute("aria-checked")).toBe(String(on));
      expect(card.querySelector(".toggle-switch")!.classList.contains("toggle-switch-on")).toBe(on);
      fireEvent.click(card.querySelector(".settings-card-subtitle")!);
      expect(props[handler]).toHaveBeenCalledTimes(1);
      const others = ["onToggleTimerHidden", "onToggleSound", "onToggleAlwaysOnTop", "onToggleAutoStart"].filter((name) => name !== handler);
      for (const other of others) expect(props[other as typeof handler]).not.toHaveBeenCalled();
      unmount();
    }
  });

  it.each([
    { card: "Pause check-in", current: 5, labels: ["Off", "5m", "10m"], values: [0, 5, 10], handler: "onSetPauseReminderMinutes" },
    { card: "Focus check-in", current: 20, labels: ["Off", "20m", "30m"], values: [0, 20, 30], handler: "onSetCheckInMinutes" },
  ] as const)("$card offers $labels, marks the current one, and every choice calls the handler", ({ card, current, labels, values, handler }) => {
    const { props } = renderSettings();
    const strip = within(screen.getByRole("region", { name: card })).getByRole("group");
    const buttons = within(strip).getAllByRole("button");
    expect(buttons.map((button) => button.textContent)).toEqual(labels);
    expect(buttons.map((button) => button.getAttribute("aria-pressed"))).toEqual(values.map((value) => String(value === current)));
    // The chosen one again, then each of the others.
    buttons.forEach((button) => fireEvent.click(button));
    fireEvent.click(buttons[(values as readonly number[]).indexOf(current)]!);
    expect(vi.mocked(props[handler]).mock.calls.map((call) => call[0])).toEqual([...values, current]);
  });
});

describe("SettingsScreen shortcut display", () => {
  it.each([
    ["Alt+Shift+R", "Alt+Shift+R"],
    ["Control+Alt+R", "Ctrl+Alt+R"],
    ["Control+Shift+K", "Ctrl+Shift+K"],
    ["", "Disabled"],
  ])("%j shows as %j", (accelerator, shown) => {
    renderSettings({ globalShortcut: accelerator });
    expect(shortcutValue()).toBe(shown);
  });

  it("Change starts the capture, Cancel ends it and clears the message", async () => {
    const { props } = renderSettings();
    startCapture();
    expect(shortcutValue()).toBe("Press your key combo…");
    await pressKey("k");
    expect(message()).toBe("Press Alt, Ctrl, or Shift + a key.");
    fireEvent.click(within(shortcutCard()).getByRole("button", { name: "Cancel" }));
    expect(shortcutValue()).toBe("Alt+Shift+R");
    expect(message()).toBeNull();
    expect(within(shortcutCard()).getByRole("button", { name: "Change" })).toBeTruthy();
    // The listener is gone with the capture.
    await pressKey("k", { ctrlKey: true });
    expect(props.onUpdateGlobalShortcut).not.toHaveBeenCalled();
  });

  it.each([
    ["Reset", "Alt+Shift+R"],
    ["Disable", ""],
  ])("%s ends a capture, clears the message and sends %j", async (button, sent) => {
    const { props } = renderSettings({ globalShortcut: "Control+K" });
    startCapture();
    await pressKey("Control", { ctrlKey: true });
    expect(message()).not.toBeNull();
    fireEvent.click(within(shortcutCard()).getByRole("button", { name: button }));
    expect(props.onUpdateGlobalShortcut).toHaveBeenCalledWith(sent);
    expect(message()).toBeNull();
    expect(shortcutValue()).toBe("Ctrl+K");
  });

  it("a refused or failing reset shows nothing and leaves the old shortcut", async () => {
    const refuse = vi.fn().mockResolvedValueOnce({ ok: false, accelerator: "Control+K", error: "Shortcut unavailable (x)" }).mockRejectedValueOnce(new Error("gone"));
    renderSettings({ globalShortcut: "Control+K", onUpdateGlobalShortcut: refuse });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Reset" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Reset" })));
    expect(refuse).toHaveBeenCalledTimes(2);
    expect(message()).toBeNull();
    expect(shortcutValue()).toBe("Ctrl+K");
  });
});

describe("SettingsScreen shortcut capture", () => {
  it.each([
    { name: "K alone", key: "k", mods: {}, sent: null },
    { name: "Ctrl alone", key: "Control", mods: { ctrlKey: true }, sent: null },
    { name: "Shift alone", key: "Shift", mods: { shiftKey: true }, sent: null },
    { name: "Meta+K", key: "k", mods: { metaKey: true }, sent: null },
    { name: "Ctrl+Meta+K", key: "k", mods: { ctrlKey: true, metaKey: true }, sent: "Control+K" },
    { name: "Ctrl+Alt+Shift+a", key: "a", mods: { ctrlKey: true, altKey: true, shiftKey: true }, sent: "Control+Alt+Shift+A" },
    { name: "Alt+ArrowLeft", key: "ArrowLeft", mods: { altKey: true }, sent: "Alt+Left" },
    { name: "Ctrl+Space", key: " ", mods: { ctrlKey: true }, sent: "Control+Space" },
    { name: "Shift+F5", key: "F5", mods: { shiftKey: true }, sent: "Shift+F5" },
    { name: "Shift+1 on a US layout", key: "!", mods: { shiftKey: true }, sent: "Shift+!" },
  ])("$name sends $sent", async ({ key, mods, sent }) => {
    const { props } = renderSettings();
    startCapture();
    const event = await pressKey(key, mods);
    expect(event.defaultPrevented).toBe(true);
    if (sent === null) {
      expect(props.onUpdateGlobalShortcut).not.toHaveBeenCalled();
      expect(message()).toBe("Press Alt, Ctrl, or Shift + a key.");
      expect(shortcutValue()).toBe("Press your key combo…");
    } else {
      expect(props.onUpdateGlobalShortcut).toHaveBeenCalledExactlyOnceWith(sent);
      // Accepted: the capture ends.
      expect(message()).toBeNull();
      expect(shortcutValue()).toBe("Alt+Shift+R");
    }
  });

  it.each([
    { name: "Escape", mods: {} },
    { name: "Ctrl+Escape", mods: { ctrlKey: true } },
    { name: "Alt+Shift+Escape", mods: { altKey: true, shiftKey: true } },
  ])("$name ends the capture without sending and without reaching the frame", async ({ mods }) => {
    const frameKeys = vi.fn();
    window.addEventListener("keydown", frameKeys);
    try {
      const { props } = renderSettings();
      startCapture();
      await pressKey("k");
      await pressKey("Escape", mods);
      expect(props.onUpdateGlobalShortcut).not.toHaveBeenCalled();
      expect(message()).toBeNull();
      expect(shortcutValue()).toBe("Alt+Shift+R");
      expect(frameKeys).not.toHaveBeenCalled();
      // After the capture the frame hears keys again.
      await pressKey("Escape");
      expect(frameKeys).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener("keydown", frameKeys);
    }
  });

  it("during capture H, M and Escape reach neither the frame's listener nor a text field", async () => {
    const frameKeys = vi.fn();
    const fieldKeys = vi.fn();
    window.addEventListener("keydown", frameKeys);
    const field = document.createElement("input");
    field.addEventListener("keydown", fieldKeys);
    document.body.appendChild(field);
    try {
      const { props } = renderSettings();
      startCapture();
      for (const key of ["h", "m", "n", " "]) {
        const event = await pressKey(key, {}, field);
        expect(event.defaultPrevented).toBe(true);
      }
      expect(frameKeys).not.toHaveBeenCalled();
      expect(fieldKeys).not.toHaveBeenCalled();
      expect(props.onToggleTimerHidden).not.toHaveBeenCalled();
      expect(props.onToggleSound).not.toHaveBeenCalled();
      expect(shortcutValue()).toBe("Press your key combo…");
    } finally {
      window.removeEventListener("keydown", frameKeys);
      field.remove();
    }
  });

  it.each([
    { name: "with the host's text", answer: { ok: false, accelerator: "Alt+Shift+R", error: "Shortcut unavailable (held by another program)" }, shown: "Shortcut unavailable (held by another program)" },
    { name: "without a text", answer: { ok: false, accelerator: "Alt+Shift+R" }, shown: "Could not register shortcut." },
    { name: "with an empty text", answer: { ok: false, accelerator: "Alt+Shift+R", error: "" }, shown: "Could not register shortcut." },
    { name: "when the host is unreachable", answer: { ok: false, accelerator: "Alt+Shift+R", error: "Unavailable" }, shown: "Unavailable" },
    { name: "when the call fails", answer: new Error("bridge closed"), shown: "Could not register shortcut." },
  ])("a refusal $name keeps capturing and shows $shown; the next combination is accepted", async ({ answer, shown }) => {
    const update = vi.fn(async (accelerator: string): Promise<ShortcutChangeResult> => {
      if (accelerator === "Control+K") {
        if (answer instanceof Error) throw answer;
        return answer;
      }
      return { ok: true, accelerator };
    });
    renderSettings({ onUpdateGlobalShortcut: update });
    startCapture();
    await pressKey("k", { ctrlKey: true });
    expect(message()).toBe(shown);
    expect(shortcutValue()).toBe("Press your key combo…");
    await pressKey("j", { ctrlKey: true, altKey: true });
    expect(update.mock.calls.map((call) => call[0])).toEqual(["Control+K", "Control+Alt+J"]);
    expect(message()).toBeNull();
    expect(shortcutValue()).toBe("Alt+Shift+R");
  });

  it("sends a second combination before the first answer, and each answer lands as it arrives", async () => {
    const answers: Array<(result: ShortcutChangeResult) => void> = [];
    const update = vi.fn((_accelerator: string) => new Promise<ShortcutChangeResult>((resolve) => answers.push(resolve)));
    renderSettings({ onUpdateGlobalShortcut: update });
    startCapture();
    await pressKey("k", { ctrlKey: true });
    await pressKey("l", { ctrlKey: true });
    expect(update.mock.calls.map((call) => call[0])).toEqual(["Control+K", "Control+L"]);
    await act(async () => answers[0]!({ ok: false, accelerator: "Alt+Shift+R", error: "Shortcut unavailable (one)" }));
    expect(message()).toBe("Shortcut unavailable (one)");
    await act(async () => answers[1]!({ ok: true, accelerator: "Control+L" }));
    expect(message()).toBeNull();
    expect(shortcutValue()).toBe("Alt+Shift+R");
  });

  it("an answer arriving after Cancel does not reopen the capture or show a message", async () => {
    let answer!: (result: ShortcutChangeResult) => void;
    const update = vi.fn(() => new Promise<ShortcutChangeResult>((resolve) => (answer = resolve)));
    renderSettings({ onUpdateGlobalShortcut: update });
    startCapture();
    await pressKey("k", { ctrlKey: true });
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await act(async () => answer({ ok: false, accelerator: "Alt+Shift+R", error: "Shortcut unavailable (late)" }));
    expect(message()).toBeNull();
    expect(shortcutValue()).toBe("Alt+Shift+R");
  });

  it("leaving the screen removes the listener", async () => {
    const frameKeys = vi.fn();
    window.addEventListener("keydown", frameKeys);
    try {
      const { props, unmount } = renderSettings();
      startCapture();
      unmount();
      const event = await pressKey("k", { ctrlKey: true });
      expect(event.defaultPrevented).toBe(false);
      expect(frameKeys).toHaveBeenCalledTimes(1);
      expect(props.onUpdateGlobalShortcut).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener("keydown", frameKeys);
    }
  });
});

describe("SettingsScreen updates card", () => {
  const latest: UpdateCheckResult = { available: false, currentVersion: "0.1.2" };
  const offered: UpdateCheckResult = { available: true, currentVersion: "0.1.2", version: "0.2.0" };
  const failed: UpdateCheckResult = { available: false, currentVersion: "0.1.0", error: "Check failed" };
  const offeredNoVersion: UpdateCheckResult = { available: true, currentVersion: "0.1.2" };
  const offeredWithError: UpdateCheckResult = { available: true, currentVersion: "0.1.2", error: "x" };
  const failedFor = (reason: string): UpdateCheckResult =>
    ({ available: false, currentVersion: "0.1.0", error: "the host's own words", reason }) as UpdateCheckResult;

  it.each([
    { name: "before any check", state: null, checking: false, installing: false, version: "v0.1.0", status: "Checks automatically on startup", label: "Check", disabled: false, action: "check" },
    { name: "checking before any state", state: null, checking: true, installing: false, version: "v0.1.0", status: "Checking for updates…", label: "Checking…", disabled: true, action: "check" },
    { name: "on the latest version", state: latest, checking: false, installing: false, version: "v0.1.2", status: "You are on the latest version", label: "Check", disabled: false, action: "check" },
    { name: "checking again", state: latest, checking: true, installing: false, version: "v0.1.2", status: "Checking for updates…", label: "Checking…", disabled: true, action: "check" },
    { name: "a call that failed", state: failed, checking: false, installing: false, version: "v0.1.0", status: "Couldn't check for updates", label: "Check", disabled: false, action: "check" },
    { name: "a build without updates", state: failedFor("notConfigured"), checking: false, installing: false, version: "v0.1.0", status: "Updates are not set up in this build", label: "Check", disabled: false, action: "check" },
    { name: "a copy from the package manager", state: failedFor("packageManaged"), checking: false, installing: false, version: "v0.1.0", status: "Updates come through your package manager", label: "Check", disabled: false, action: "check" },
    { name: "a read-only folder", state: failedFor("readOnly"), checking: false, installing: false, version: "v0.1.0", status: "Can't update: Ondaro's folder is read-only", label: "Check", disabled: false, action: "check" },
    { name: "offline", state: failedFor("offline"), checking: false, installing: false, version: "v0.1.0", status: "Can't reach the update server", label: "Check", disabled: false, action: "check" },
    { name: "an unusable answer", state: failedFor("failed"), checking: false, installing: false, version: "v0.1.0", status: "Couldn't check for updates", label: "Check", disabled: false, action: "check" },
    { name: "a reason from a newer host", state: failedFor("somethingNew"), checking: false, installing: false, version: "v0.1.0", status: "Couldn't check for updates", label: "Check", disabled: false, action: "check" },
    { name: "an inherited name is no reason", state: failedFor("toString"), checking: false, installing: false, version: "v0.1.0", status: "Couldn't check for updates", label: "Check", disabled: false, action: "check" },
    { name: "checking after a failure", state: failedFor("offline"), checking: true, installing: false, version: "v0.1.0", status: "Checking for updates…", label: "Checking…", disabled: true, action: "check" },
    { name: "an update offered", state: offered, checking: false, installing: false, version: "v0.1.2", status: "Version 0.2.0 is ready to install", label: "Install & restart", disabled: false, action: "install" },
    { name: "installing", state: offered, checking: false, installing: true, version: "v0.1.2", status: "Downloading & installing update…", label: "Installing…", disabled: true, action: "install" },
    { name: "checking while offered", state: offered, checking: true, installing: false, version: "v0.1.2", status: "Checking for updates…", label: "Install & restart", disabled: false, action: "install" },
    { name: "offered without a version", state: offeredNoVersion, checking: false, installing: false, version: "v0.1.2", status: "You are on the latest version", label: "Install & restart", disabled: false, action: "install" },
    { name: "offered without a version, with an error", state: offeredWithError, checking: false, installing: false, version: "v0.1.2", status: "Couldn't check for updates", label: "Install & restart", disabled: false, action: "install" },
  ])("$name: $status, $label", ({ state, checking, installing, version, status, label, disabled, action }) => {
    const { props } = renderSettings({ updateState: state, isCheckingUpdate: checking, isInstallingUpdate: installing });
    const card = screen.getByRole("region", { name: "Updates" });
    expect(card.querySelector(".settings-version")!.textContent).toBe(version);
    expect(card.querySelector(".settings-update-status")!.textContent).toBe(status);
    const button = within(card).getByRole("button");
    expect(button.textContent).toBe(label);
    expect((button as HTMLButtonElement).disabled).toBe(disabled);
    fireEvent.click(button);
    const clicked = action === "install" ? props.onInstallUpdate : props.onCheckForUpdate;
    const other = action === "install" ? props.onCheckForUpdate : props.onInstallUpdate;
    expect(clicked).toHaveBeenCalledTimes(disabled ? 0 : 1);
    expect(other).not.toHaveBeenCalled();
  });
});

describe("SettingsScreen layout and focus", () => {
  trackInputsDuringTests();
  /** Lays out the column as the window does: 454 px shown of 601, 24 px more with the message. */
  function laidOut() {
    const column = document.querySelector(".settings-cards") as HTMLElement;
    const card = shortcutCard();
    const extra = () => (message() === null ? 0 : 24);
    Object.defineProperty(column, "clientHeight", { configurable: true, get: () => 454 });
    Object.defineProperty(column, "scrollHeight", { configurable: true, get: () => 601 + extra() });
    Object.defineProperty(card, "offsetHeight", { configurable: true, get: () => 110 + extra() });
    return column;
  }

  it.each([
    { name: "scrolled to its end follows the grown card", from: 147, to: 171 },
    { name: "scrolled a little past its end's slack still follows", from: 146, to: 171 },
    { name: "scrolled to the middle stays", from: 60, to: 60 },
    { name: "at the top stays", from: 0, to: 0 },
  ])("the column $name when the capture message appears", async ({ from, to }) => {
    renderSettings();
    const column = laidOut();
    column.scrollTop = from;
    startCapture();
    await pressKey("k");
    expect(message()).toBe("Press Alt, Ctrl, or Shift + a key.");
    expect(column.scrollTop).toBe(to);
  });

  it("the update button pressed by key takes focus back when the check that disabled it ends", () => {
    const { props, rerender } = renderSettings();
    const check = screen.getByRole("button", { name: "Check" });
    check.focus();
    usingKeys();
    fireEvent.click(check);
    expect(props.onCheckForUpdate).toHaveBeenCalledTimes(1);
    rerender(<SettingsScreen {...props} isCheckingUpdate />);
    // A disabled button loses focus in the web view; jsdom keeps it, so drop it as the view does.
    (document.activeElement as HTMLElement).blur();
    rerender(<SettingsScreen {...props} isCheckingUpdate={false} />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Check" }));
  });

  it("a check started by a click does not pull focus back to the button", () => {
    const { props, rerender } = renderSettings();
    const check = screen.getByRole("button", { name: "Check" });
    check.focus();
    usingPointer();
    fireEvent.click(check);
    (document.activeElement as HTMLElement).blur();
    rerender(<SettingsScreen {...props} isCheckingUpdate />);
    rerender(<SettingsScreen {...props} isCheckingUpdate={false} />);
    expect(document.activeElement).toBe(document.body);
  });
});

describe("SettingsScreen on desktops that allow less", () => {
  const features = (over: Partial<DesktopFeatures> = {}, shortcut: DesktopFeatures["shortcut"] = { mechanism: "x11" }): DesktopFeatures => ({
    trayShown: true,
    keepAbove: true,
    bringForward: "focus",
    shortcut,
    ...over,
  });
  const note = () => shortcutCard().querySelector(".settings-shortcut-note")?.textContent ?? null;
  const buttons = () => within(shortcutCard()).queryAllByRole("button").map((b) => b.textContent);

  it.each([
    { name: "before the host answers", given: null, value: "Alt+Shift+R", shown: null, controls: ["Change", "Reset", "Disable"] },
    { name: "with X11 grabs", given: features(), value: "Alt+Shift+R", shown: null, controls: ["Change", "Reset", "Disable"] },
    {
      name: "through the portal, bound",
      given: features({}, { mechanism: "portal", boundAs: "ALT+SHIFT+r" }),
      value: "Alt+Shift+R",
      shown: "Your desktop bound it as ALT+SHIFT+r",
      controls: ["Change", "Reset", "Disable"],
    },
    {
      name: "through the portal, waiting",
      given: features({}, { mechanism: "portal", note: "Waiting for the desktop to bind it" }),
      value: "Alt+Shift+R",
      shown: "Waiting for the desktop to bind it",
      controls: ["Change", "Reset", "Disable"],
    },
    {
      name: "through Plasma's shortcut service, with the key the user gave it there",
      given: features({}, { mechanism: "kglobalaccel", boundAs: "Ctrl+Alt+O" }),
      value: "Alt+Shift+R",
      shown: "Your desktop bound it as Ctrl+Alt+O",
      controls: ["Change", "Reset", "Disable"],
    },
    {
      name: "through Plasma's shortcut service, holding no key for it",
      given: features({}, { mechanism: "kglobalaccel", note: "Not set: the desktop holds no key for it (another shortcut has the combination, or the key was taken off in the desktop's Shortcuts settings)." }),
      value: "Alt+Shift+R",
      shown: "Not set: the desktop holds no key for it (another shortcut has the combination, or the key was taken off in the desktop's Shortcuts settings).",
      controls: ["Change", "Reset", "Disable"],
    },
    {
      name: "through the portal, which bound nothing",
      given: features({}, { mechanism: "none", boundAs: "ALT+SHIFT+r", note: "The desktop bound nothing. Bind a key to \u201condaro --toggle\u201d in the desktop's keyboard settings." }),
      value: "Not available",
      shown: "The desktop bound nothing. Bind a key to \u201condaro --toggle\u201d in the desktop's keyboard settings.",
      controls: [],
    },
    {
      name: "with no mechanism at all",
      given: features({}, { mechanism: "none", note: "Bind a key to \u201condaro --toggle\u201d." }),
      value: "Not available",
      shown: "Bind a key to \u201condaro --toggle\u201d.",
      controls: [],
    },
  ])("the shortcut card $name", ({ given, value, shown, controls }) => {
    renderSettings({ desktopFeatures: given });
    expect(shortcutValue()).toBe(value);
    expect(note()).toBe(shown);
    expect(buttons()).toEqual(controls);
  });

  it.each([
    { trayShown: true, subtitle: "Start quietly in the system tray" },
    { trayShown: false, subtitle: "Start quietly, minimized (no system tray here)" },
  ])("launch at startup says where a quiet start goes (tray shown: $trayShown)", ({ trayShown, subtitle }) => {
    renderSettings({ desktopFeatures: features({ trayShown }) });
    expect(screen.getByRole("switch", { name: /Launch at startup/ }).textContent).toContain(subtitle);
  });

  it("says plainly that keeping the window on top is the desktop's, and offers no switch", () => {
    const { props } = renderSettings({ desktopFeatures: features({ keepAbove: false }) });
    const card = screen.getByRole("region", { name: "Pin on top" });
    expect(card.textContent).toContain("your desktop decides which window stays on top");
    expect(screen.queryByRole("switch", { name: /Pin on top/ })).toBeNull();
    fireEvent.click(card);
    expect(props.onToggleAlwaysOnTop).not.toHaveBeenCalled();
  });
});

describe("SettingsScreen: your data", () => {
  const dataCard = () => screen.getByRole("region", { name: "Your data" });
  const offer = {
    fileName: "ondaro-export-2024-05-01.json",
    summary: "12 tasks and 2 projects are new; 3 are already here.",
    changes: true,
    document: {},
  };

  it.each([
    { label: "Export\u2026", handler: "onExport" },
    { label: "Export completed as CSV\u2026", handler: "onExportCsv" },
    { label: "Import\u2026", handler: "onImport" },
  ] as const)("$label calls $handler", ({ label, handler }) => {
    const { props } = renderSettings();
    fireEvent.click(within(dataCard()).getByRole("button", { name: label }));
    expect(props[handler]).toHaveBeenCalledTimes(1);
  });

  it("holds the three actions while one is under way, and outside the desktop app", () => {
    for (const over of [{ dataJob: "exportCsv" as const }, { canTransferData: false }]) {
      renderSettings(over);
      const buttons = within(dataCard()).getAllByRole("button");
      expect(buttons.map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true, true]);
      cleanup();
    }
  });

  it("shows the import summary with Import and Cancel, each calling its handler", () => {
    const { props } = renderSettings({ importOffer: offer });
    const summary = within(dataCard()).getByRole("group", { name: "Import summary" });
    expect(summary.textContent).toContain("ondaro-export-2024-05-01.json");
    expect(summary.textContent).toContain("12 tasks and 2 projects are new; 3 are already here.");
    fireEvent.click(within(summary).getByRole("button", { name: "Import" }));
    fireEvent.click(within(summary).getByRole("button", { name: "Cancel" }));
    expect(props.onConfirmImport).toHaveBeenCalledTimes(1);
    expect(props.onCancelImport).toHaveBeenCalledTimes(1);
  });

  it("offers only Close when the file adds nothing", () => {
    renderSettings({ importOffer: { ...offer, summary: "Nothing in it is new; 15 are already here.", changes: false } });
    const summary = within(dataCard()).getByRole("group", { name: "Import summary" });
    expect(within(summary).getAllByRole("button").map((b) => b.textContent)).toEqual(["Close"]);
  });

  it("tells a refusal as an alert and a success as a status", () => {
    renderSettings({ dataMessage: { tone: "error", text: "x.json was not imported. This file is not JSON. Nothing changed." } });
    expect(within(dataCard()).getByRole("alert").textContent).toContain("This file is not JSON");
    cleanup();
    renderSettings({ dataMessage: { tone: "done", text: "Saved your completed tasks as done.csv." } });
    expect(within(dataCard()).getByRole("status").textContent).toBe("Saved your completed tasks as done.csv.");
  });
});
