import { installBridge } from "./installBridge";
import type { BridgeHostWindow, OndaroBridge } from "./types";

type Listener = () => void;

// A message as JSON; a save part as its header with its text read as JSON.
function readPosted(message: string): unknown {
  const line = message.indexOf("\n");
  if (!message.startsWith('{"savePart":') || line < 0) return JSON.parse(message);
  return { ...(JSON.parse(message.slice(0, line)) as object), text: JSON.parse(message.slice(line + 1)) as unknown };
}

function fakeWindow(
  options: { marker?: boolean; handler?: boolean; paint?: string; reply?: (message: unknown) => Promise<unknown> } = {},
) {
  const { marker = true, handler = true, paint, reply = async () => "null" } = options;
  const posted: unknown[] = [];
  const listeners = new Set<Listener>();
  const document = {
    visibilityState: "visible" as DocumentVisibilityState,
    addEventListener: (_: string, l: Listener) => listeners.add(l),
    removeEventListener: (_: string, l: Listener) => listeners.delete(l),
  };
  const target = {
    document,
    ...(marker ? { __ondaroShell: { platform: "linux", handler: "ondaro", ...(paint ? { paint } : {}) } } : {}),
    webkit: {
      messageHandlers: handler
        ? { ondaro: { postMessage: (message: unknown) => (posted.push(readPosted(message as string)), reply(message)) } }
        : {},
    },
  } as unknown as BridgeHostWindow;
  const setVisibility = (state: DocumentVisibilityState) => {
    document.visibilityState = state;
    listeners.forEach((l) => l());
  };
  return { target, posted, setVisibility, listenerCount: () => listeners.size };
}

describe("installBridge", () => {
  it.each([
    ["no marker", { marker: false }],
    ["no message handler", { handler: false }],
  ])("installs nothing outside the app (%s)", (_, options) => {
    const { target } = fakeWindow(options);
    expect(installBridge(target)).toBeUndefined();
    expect(target.ondaro).toBeUndefined();
  });

  it("keeps an existing bridge and cannot be replaced", () => {
    const { target } = fakeWindow();
    const first = installBridge(target)!;
    expect(first.isDesktopShell).toBe(true);
    expect(installBridge(target)).toBe(first);
    expect(() => {
      (target as { ondaro?: unknown }).ondaro = {};
    }).toThrow();
  });

  it.each([
    ["direct", true],
    ["composited", false],
    [undefined, false],
  ])("the marker's paint %s makes paintsDirectly %s", (paint, direct) => {
    expect(installBridge(fakeWindow({ paint }).target)!.paintsDirectly).toBe(direct);
  });

  const doc = { version: 1, tasks: [] };
  it.each<[string, (b: OndaroBridge) => Promise<unknown>, object]>([
    ["loadData", (b) => b.loadData(), { command: "load_document", args: {} }],
    ["saveData", (b) => b.saveData(doc), { savePart: { save: 1, index: 0, count: 1 }, text: doc }],
    ["getDataPath", (b) => b.getDataPath(), { command: "get_data_path", args: {} }],
    [
      "showNotification",
      (b) => b.showNotification({ title: "Time to start", body: "Tea", silent: true, urgent: true }),
      { command: "show_notification", args: { payload: { title: "Time to start", body: "Tea", silent: true, urgent: true } } },
    ],
    ["focusWindow", (b) => b.focusWindow(), { command: "focus_window", args: {} }],
    [
      "updateTray",
      (b) => b.updateTray({ tooltip: "Ondaro — Idle", statusLabel: "Idle" }),
      { command: "update_tray", args: { payload: { tooltip: "Ondaro — Idle", statusLabel: "Idle" } } },
    ],
    ["setAlwaysOnTop", (b) => b.setAlwaysOnTop(true), { command: "set_always_on_top", args: { flag: true } }],
    ["getGlobalShortcut", (b) => b.getGlobalShortcut(), { command: "get_global_shortcut", args: {} }],
    ["setGlobalShortcut", (b) => b.setGlobalShortcut("Alt+K"), { command: "set_global_shortcut", args: { accelerator: "Alt+K" } }],
    ["getAutoStart", (b) => b.getAutoStart(), { command: "get_auto_start", args: {} }],
    ["setAutoStart", (b) => b.setAutoStart(false), { command: "set_auto_start", args: { enabled: false } }],
    ["minimizeWindow", (b) => b.minimizeWindow(), { command: "minimize_window", args: {} }],
    ["hideToTray", (b) => b.hideToTray(), { command: "hide_window_to_tray", args: {} }],
    ["getDesktopFeatures", (b) => b.getDesktopFeatures(), { command: "get_desktop_features", args: {} }],
    ["checkForUpdate", (b) => b.checkForUpdate(), { command: "check_for_update", args: {} }],
    ["installUpdate", (b) => b.installUpdate(), { command: "install_update", args: {} }],
    ["startDragging", (b) => b.startDragging(), { windowOperation: "startDragging" }],
  ])("%s posts its command with its arguments", async (_, call, expected) => {
    const { target, posted } = fakeWindow();
    await call(installBridge(target)!);
    expect(posted).toEqual([expected]);
  });

  it("hands back the loaded document, and later saves send only what changed since", async () => {
    const loaded = { version: 1, tasks: [{ id: "a" }] };
    const { target, posted } = fakeWindow({
      reply: async (message) =>
        JSON.stringify(String(message).includes("load_document") ? { base: 3, document: loaded } : { base: 4 }),
    });
    const bridge = installBridge(target)!;
    const document = (await bridge.loadData()) as typeof loaded;
    expect(document).toEqual(loaded);
    await expect(bridge.saveData({ ...document, activeTaskId: "a" })).resolves.toBeNull();
    expect(posted[1]).toEqual({
      command: "save_changes",
      args: { base: 3, count: 1, tasks: [{ from: 0, count: 1 }], members: { version: 1, activeTaskId: "a" } },
    });
  });

  it("reads the loaded document from the address the host gives, and says so when it cannot", async () => {
    const loaded = { version: 1, tasks: [{ id: "a" }] };
    const { target } = fakeWindow({ reply: async () => JSON.stringify({ base: 5, url: "ondaro://app/loaded-document/x.json" }) });
    const fetched: string[] = [];
    let status = 200;
    (target as { fetch?: unknown }).fetch = async (url: string) => {
      fetched.push(url);
      return { ok: status === 200, status, json: async () => loaded };
    };
    const bridge = installBridge(target)!;
    await expect(bridge.loadData()).resolves.toEqual(loaded);
    expect(fetched).toEqual(["ondaro://app/loaded-document/x.json"]);
    status = 404;
    await expect(bridge.loadData()).rejects.toBe("the document could not be read (404)");
  });

  it.each([
    ["an Error", new Error('save_data: missing argument "data"')],
    ["a plain text", 'save_data: missing argument "data"'],
  ])("rejects with the host's failure text when the host rejects with %s", async (_, reason) => {
    const { target } = fakeWindow({ reply: () => Promise.reject(reason) });
    await expect(installBridge(target)!.saveData(undefined)).rejects.toBe('save_data: missing argument "data"');
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    ["the document cannot be written as JSON", async () => "null", { version: 1, tasks: [], big: 1n }],
    ["the host's reply is not JSON", async () => "{not json", { version: 1, tasks: [] }],
  ])("rejects with a text when %s", async (_, reply, document) => {
    const { target } = fakeWindow({ reply });
    const failure = await installBridge(target)!.saveData(document).catch((reason: unknown) => reason);
    expect(typeof failure).toBe("string");
    expect(failure).not.toBe("");
  });

  it("hands the host's notification actions to every listener until removed", () => {
    const { target } = fakeWindow();
    const bridge = installBridge(target)!;
    const store = vi.fn();
    const frame = vi.fn(() => {
      throw new Error("frame broke");
    });
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const offStore = bridge.onNotificationAction(store);
    bridge.onNotificationAction(frame);

    target.__ondaroNotificationAction!("startNow:t1");
    target.__ondaroNotificationAction!(42); // not an id: nobody hears it
    expect(store.mock.calls).toEqual([["startNow:t1"]]);
    expect(frame.mock.calls).toEqual([["startNow:t1"]]);
    expect(quiet).toHaveBeenCalledWith("[Ondaro] A notification action failed:", expect.any(Error));

    offStore();
    target.__ondaroNotificationAction!("default");
    expect(store).toHaveBeenCalledTimes(1);
    expect(frame).toHaveBeenCalledTimes(2);
    expect(() => {
      (target as { __ondaroNotificationAction?: unknown }).__ondaroNotificationAction = () => {};
    }).toThrow();
    quiet.mockRestore();
  });

  it("passes a notification's actions to the host unchanged", async () => {
    const { target, posted } = fakeWindow();
    const actions = [{ id: "startNow:t1", label: "Start working" }];
    await installBridge(target)!.showNotification({ title: "Time to start", body: "Tea", actions });
    expect(posted).toEqual([{ command: "show_notification", args: { payload: { title: "Time to start", body: "Tea", actions } } }]);
  });

  it("runs resume callbacks only when the view becomes visible, until removed", () => {
    const { target, setVisibility, listenerCount } = fakeWindow();
    const bridge = installBridge(target)!;
    const resumed = vi.fn();
    const remove = bridge.onSystemResume(resumed);
    setVisibility("hidden");
    expect(resumed).not.toHaveBeenCalled();
    setVisibility("visible");
    expect(resumed).toHaveBeenCalledTimes(1);
    remove();
    expect(listenerCount()).toBe(0);
    setVisibility("visible");
    expect(resumed).toHaveBeenCalledTimes(1);
  });
});
