// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import type { Task } from "../../engine/document";
import { docWith, fixtures, flushMicrotasks, makeHarness, T0 } from "../../engine/store.testkit";
import { createFrameStore, type FrameStore } from "./frameStore";
import { Frame } from "./Frame";
import { SCREEN_FAILED_TEXT } from "./ScreenBoundary";

// The screens are stood in for: these tests are about the frame around them.
const { shown, lastProps } = vi.hoisted(() => {
  const lastProps: Record<string, Record<string, unknown>> = {};
  return {
    lastProps,
    shown: (name: string) => (props: Record<string, unknown>) => {
      lastProps[name] = props;
      if ((props.tasks as { title: unknown }[] | undefined)?.some((t) => t.title === "throws")) throw new Error("cannot draw");
      return <p data-testid="screen">{name}</p>;
    },
  };
});
vi.mock("../screens/compose/ComposeFlow", () => ({ ComposeFlow: shown("compose") }));
vi.mock("../screens/countdown/CountdownScreen", () => ({ CountdownScreen: shown("countdown") }));
vi.mock("../screens/countdown/PromptScreen", () => ({ PromptScreen: shown("prompt") }));
vi.mock("../screens/focus/FocusScreen", () => ({ FocusScreen: shown("focus") }));
vi.mock("../screens/summary/SummaryScreen", () => ({ SummaryScreen: shown("summary") }));
vi.mock("../screens/archive/ArchiveScreen", () => ({ ArchiveScreen: shown("archive") }));
vi.mock("../screens/stats/StatsScreen", () => ({ StatsScreen: shown("stats") }));
vi.mock("../screens/settings/SettingsScreen", () => ({ SettingsScreen: shown("settings") }));

function hostBridge(paintsDirectly = false) {
  return {
    isDesktopShell: true as const,
    paintsDirectly,
    startDragging: vi.fn(() => Promise.resolve(null)),
    minimizeWindow: vi.fn(() => Promise.resolve(null)),
    hideToTray: vi.fn(() => Promise.resolve(null)),
    updateTray: vi.fn(() => Promise.resolve(null)),
    checkForUpdate: vi.fn(() => Promise.resolve({ available: true, currentVersion: "0.1.0", version: "0.2.0" })),
  };
}

async function mount(
  options: { tasks?: Task[]; activeId?: string | null; inShell?: boolean; holdLoad?: boolean; paintsDirectly?: boolean } = {},
) {
  const harness = await makeHarness({ load: docWith(options.tasks ?? [], options.activeId ?? null), holdLoad: options.holdLoad });
  const bridge = hostBridge(options.paintsDirectly);
  const frame: FrameStore = createFrameStore({
    taskStore: harness.store,
    bridge: options.inShell === false ? null : bridge,
    storage: null,
    sound: { isEnabled: () => false, setEnabled: () => {}, playCue: () => {} },
  });
  render(<Frame taskStore={harness.store} frameStore={frame} />);
  await act(flushMicrotasks);
  return { harness, frame, bridge };
}

const tab = (name: string) => document.querySelector(`[data-tab="${name}"]`) as HTMLElement;
const currentScreen = () => screen.queryByTestId("screen")?.textContent ?? null;

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("Frame", () => {
  it('shows "Loading" under the title bar until the document has arrived', async () => {
    const { harness } = await mount({ holdLoad: true });
    expect(screen.getByText("Loading").className).toContain("loading-text");
    expect(tab("ondaro").textContent).toBe("Ondaro");
    expect(document.querySelector("[data-testid=frame]")?.getAttribute("data-mode")).toBe("prepare");
    await act(() => harness.resolveLoad(docWith([fixtures.active({ id: "a" })], "a")));
    expect(currentScreen()).toBe("focus");
    expect(document.querySelector("[data-testid=frame]")?.getAttribute("data-mode")).toBe("focus");
  });

  it("tabs pick their screens and the title bar shows count, badge, dots", async () => {
    const tasks = [fixtures.completed({ id: "c1" }), fixtures.completed({ id: "c2" }), fixtures.countdown({ id: "n", scheduledStartAt: T0 + 4 * 60_000 + 9_000 })];
    const { frame } = await mount({ tasks, activeId: "n" });
    expect(currentScreen()).toBe("countdown");
    expect(tab("archive").textContent).toBe("Archive (2)");
    expect(document.querySelector(".title-live-dot")).not.toBeNull();
    expect(screen.queryByTestId("live-badge")).toBeNull(); // not on the home tab
    fireEvent.click(tab("stats"));
    expect(currentScreen()).toBe("stats");
    expect(screen.getByTestId("live-badge").textContent).toBe("04:09");
    expect(tab("stats").getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByTestId("update-dot")).toBeNull();
    act(() => frame.actions.checkForUpdate());
    await act(flushMicrotasks);
    expect(screen.getByTestId("update-dot").getAttribute("title")).toBe("Update available");
  });

  it.each([
    [false, "animate-breathe", false],
    [true, "", true],
  ])("painted directly %s: the live dot's animation class is %j and it steps by timer %s", async (direct, animation, stepped) => {
    await mount({ tasks: [fixtures.countdown({ id: "n" })], activeId: "n", paintsDirectly: direct });
    const dot = document.querySelector(".title-live-dot") as HTMLElement;
    expect(dot.classList.contains("animate-breathe")).toBe(animation !== "");
    act(() => vi.advanceTimersByTime(1600));
    const opacity = dot.style.opacity === "" ? null : Number(dot.style.opacity);
    if (stepped) expect(opacity).toBeGreaterThanOrEqual(0.35);
    if (stepped) expect(opacity).toBeLessThan(0.45); // near the bottom of the breath, half a cycle in
    else expect(opacity).toBeNull();
  });

  it.each([
    [false, null],
    [true, { mode: "prepare", from: "prepare" }],
  ])("painted directly %s: the compose flow's bottom cards get the window's background %j", async (direct, expected) => {
    await mount({ paintsDirectly: direct });
    expect(currentScreen()).toBe("compose");
    expect(lastProps.compose.cardsBackdrop).toEqual(expected);
  });

  it("the compose flow arriving with a change of mode hears the mode the window fades from", async () => {
    const { frame } = await mount({ paintsDirectly: true });
    act(() => frame.actions.selectTab("stats"));
    expect(currentScreen()).toBe("stats");
    act(() => frame.actions.selectHome());
    expect(lastProps.compose.cardsBackdrop).toEqual({ mode: "prepare", from: "stats" });
  });

  it("a paused task shows no breathing dot; the window buttons exist only inside the app", async () => {
    const { bridge } = await mount({ tasks: [fixtures.paused({ id: "p" })], activeId: "p" });
    expect(document.querySelector(".title-live-dot")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Minimize" }));
    fireEvent.click(screen.getByRole("button", { name: "Hide to tray" }));
    expect(screen.getByRole("button", { name: "Hide to tray" }).getAttribute("title")).toBe("Close to system tray");
    expect([bridge.minimizeWindow.mock.calls.length, bridge.hideToTray.mock.calls.length]).toEqual([1, 1]);
  });

  it("outside the app: no window buttons, no dragging", async () => {
    await mount({ inShell: false });
    expect(screen.queryByRole("button", { name: "Minimize" })).toBeNull();
    expect(currentScreen()).toBe("compose");
  });

  it("a press on an empty spot moves the window; a press on a control or with another button does not", async () => {
    const { bridge } = await mount();
    fireEvent.mouseDown(document.querySelector(".frame-content")!, { button: 0 });
    fireEvent.mouseDown(tab("stats"), { button: 0 });
    fireEvent.mouseDown(document.querySelector(".frame-content")!, { button: 2 });
    expect(bridge.startDragging).toHaveBeenCalledTimes(1);
  });

  it("keys: typing in a field and held modifiers are left alone; Escape returns home", async () => {
    const { frame } = await mount({ tasks: [fixtures.active({ id: "a" })], activeId: "a" });
    const input = document.createElement("input");
    document.body.appendChild(input);
    fireEvent.keyDown(input, { key: "h" });
    fireEvent.keyDown(window, { key: "h", ctrlKey: true });
    expect(frame.getState().timerHiddenPreference).toBe(false);
    const handled = fireEvent.keyDown(window, { key: "h" });
    expect(handled).toBe(false); // default action suppressed
    expect(frame.getState().timerHiddenPreference).toBe(true);
    expect(fireEvent.keyDown(window, { key: "q" })).toBe(true);
    fireEvent.click(tab("stats"));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(currentScreen()).toBe("focus");
    input.remove();
  });

  it("a modifier alone is marked handled, pressed or let go, even in a field that stops its keys", async () => {
    await mount({ tasks: [fixtures.active({ id: "a" })], activeId: "a" });
    const input = document.createElement("input");
    input.addEventListener("keydown", (event) => event.stopPropagation());
    document.body.appendChild(input);
    // fireEvent returns false when the default was prevented.
    const cases: [Window | HTMLElement, "keyDown" | "keyUp", string, boolean][] = [
      [window, "keyDown", "Shift", false],
      [window, "keyUp", "Alt", false],
      [input, "keyDown", "Control", false],
      [input, "keyDown", "a", true],
      [window, "keyDown", "q", true],
      [window, "keyUp", "Escape", true],
    ];
    for (const [target, type, key, notPrevented] of cases) {
      expect([type, key, fireEvent[type](target, { key, altKey: key === "Alt" })]).toEqual([type, key, notPrevented]);
    }
    input.remove();
  });

  it("a screen that throws leaves the title bar and a way home; nothing is saved", async () => {
    const spy = vi.spyOn(console, "error").mockImplementation(() => {});
    const { harness } = await mount({ tasks: [fixtures.completed({ id: "x", title: "throws" })] });
    fireEvent.click(tab("stats"));
    expect(screen.getByRole("alert").textContent).toContain(SCREEN_FAILED_TEXT);
    expect(tab("archive").textContent).toBe("Archive (1)");
    fireEvent.click(screen.getByRole("button", { name: "Back to Ondaro" }));
    expect(currentScreen()).toBe("compose");
    fireEvent.click(tab("archive"));
    expect(screen.getByRole("alert")).toBeTruthy();
    expect(harness.bridge.saveData).not.toHaveBeenCalled();
    spy.mockRestore();
  });
});
