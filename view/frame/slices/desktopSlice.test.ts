// What the desktop is asked to do and what it allows, through the frame store.

import { flushMicrotasks, T0 } from "../../../engine/store.testkit";
import { fakeBridge, setup } from "../frameStore.testkit";

beforeEach(() => vi.useFakeTimers({ now: T0 }));
afterEach(() => vi.useRealTimers());

describe("frame store: the desktop", () => {
  it("pin toggle sends the flag and keeps it when the host fails", async () => {
    const bridge = fakeBridge({ setAlwaysOnTop: vi.fn(() => Promise.reject("no window")) });
    const { a, s, cues } = await setup({ bridge });
    a.toggleAlwaysOnTop();
    await flushMicrotasks();
    expect(bridge.setAlwaysOnTop).toHaveBeenCalledWith(true);
    expect([s().alwaysOnTop, cues]).toEqual([true, ["tap"]]);
  });

  it.each<[string, unknown, boolean]>([
    ["takes the host's answer", false, false],
    ["keeps the flip on a failure", new Error("denied"), true],
    ["keeps the flip on an answer that is no boolean", "yes", true],
  ])("startup toggle %s", async (_, answer, expected) => {
    const setAutoStart = vi.fn(() => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer)));
    const { a, s } = await setup({ bridge: fakeBridge({ getAutoStart: vi.fn(() => Promise.resolve(false)), setAutoStart }) });
    a.toggleAutoStart();
    expect(s().autoStart).toBe(true);
    await flushMicrotasks();
    expect(setAutoStart).toHaveBeenCalledWith(true);
    expect(s().autoStart).toBe(expected);
  });

  it("asks what the desktop allows at start, and again every 2 s only while the settings are open", async () => {
    let bound: string | undefined;
    const getDesktopFeatures = vi.fn(() =>
      Promise.resolve({ trayShown: false, keepAbove: false, bringForward: "activation", shortcut: { mechanism: "portal", boundAs: bound } }),
    );
    const { a, s, stop } = await setup({ bridge: fakeBridge({ getDesktopFeatures }) });
    expect(getDesktopFeatures).toHaveBeenCalledTimes(1);
    expect(s().desktopFeatures).toMatchObject({ keepAbove: false, shortcut: { mechanism: "portal" } });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(1);

    a.selectTab("settings");
    await flushMicrotasks();
    expect(getDesktopFeatures).toHaveBeenCalledTimes(2);
    bound = "ALT+SHIFT+r"; // the desktop bound it meanwhile
    await vi.advanceTimersByTimeAsync(2000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(3);
    expect(s().desktopFeatures?.shortcut.boundAs).toBe("ALT+SHIFT+r");

    a.selectHome();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(3);
    a.selectTab("settings");
    stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(getDesktopFeatures).toHaveBeenCalledTimes(4);
  });

  it("shortcut change: adopts an accepted accelerator, passes a refusal and a failure on", async () => {
    const setGlobalShortcut = vi.fn((accelerator: string) =>
      accelerator === "Bad" ? Promise.resolve({ ok: false, accelerator: "Alt+K", error: "Taken" }) : accelerator === "Boom" ? Promise.reject("gone") : Promise.resolve({ ok: true, accelerator }),
    );
    const { a, s, cues } = await setup({ bridge: fakeBridge({ setGlobalShortcut }) });
    await expect(a.updateGlobalShortcut("Alt+K")).resolves.toEqual({ ok: true, accelerator: "Alt+K" });
    expect([s().globalShortcut, cues]).toEqual(["Alt+K", ["tap"]]);
    await expect(a.updateGlobalShortcut("Bad")).resolves.toEqual({ ok: false, accelerator: "Alt+K", error: "Taken" });
    await expect(a.updateGlobalShortcut("Boom")).rejects.toBe("gone");
    expect([s().globalShortcut, cues]).toEqual(["Alt+K", ["tap"]]);
  });
});
