// Creates window.ondaro when the page runs inside the desktop app. Calls
// travel as JSON text through the host's script message handler; the host
// answers with JSON text or rejects with its failure text.
import { createSaver } from "./saveText";
import type { BridgeHostWindow, OndaroBridge, ScriptMessageHandler } from "./types";

function failureText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return (reason as { message: string }).message;
  }
  return String(reason);
}

function createBridge(handler: ScriptMessageHandler, target: BridgeHostWindow): OndaroBridge {
  // Every failure, also a document that cannot be written as JSON or a reply
  // that cannot be read, reaches the caller as a text.
  const sendText = async (text: () => string): Promise<unknown> => {
    try {
      const reply = await handler.postMessage(text());
      return typeof reply === "string" ? JSON.parse(reply) : reply;
    } catch (reason) {
      throw failureText(reason);
    }
  };
  const send = (message: object) => sendText(() => JSON.stringify(message));
  const invoke = <T>(command: string, args: Record<string, unknown> = {}) => send({ command, args }) as Promise<T>;
  // Saves of a large document are written in slices (see saveText).
  const saver = createSaver(sendText);
  // Before it ends, the host waits for the saves still travelling.
  Object.defineProperty(target, "__ondaroFlushSaves", { value: () => saver.flush(), configurable: false, writable: false });
  // The host reports the action chosen on a notification; each listener
  // picks the ids it knows. One listener's failure does not stop the others.
  const actionListeners = new Set<(id: string) => void>();
  const takeNotificationAction = (id: unknown) => {
    if (typeof id !== "string") return;
    for (const listener of [...actionListeners]) {
      try {
        listener(id);
      } catch (error) {
        console.error("[Ondaro] A notification action failed:", error);
      }
    }
  };
  Object.defineProperty(target, "__ondaroNotificationAction", {
    value: takeNotificationAction,
    configurable: false,
    writable: false,
  });
  const save = (document: unknown) =>
    saver(document).catch((reason: unknown) => {
      throw failureText(reason);
    });

  return {
    isDesktopShell: true,
    paintsDirectly: target.__ondaroShell?.paint === "direct",
    // The document comes with the number of the host's copy it matches, so
    // that the next saves send only what changed.
    // A large document comes as bytes from an address of the page's own,
    // read once, rather than as one long string through the bridge.
    loadData: async () => {
      const loaded = await invoke<{ base?: unknown; url?: unknown; document?: unknown }>("load_document");
      let document = loaded?.document;
      if (typeof loaded?.url === "string") {
        const read = target.fetch ?? ((url: string) => fetch(url));
        const response = await read(loaded.url).catch((reason: unknown) => {
          throw `the document could not be read: ${failureText(reason)}`;
        });
        if (!response.ok) throw `the document could not be read (${response.status})`;
        document = await response.json();
      }
      if (typeof loaded?.base === "number") saver.setBase(document, loaded.base);
      return document;
    },
    saveData: (document) => save(document) as Promise<null>,
    getDataPath: () => invoke("get_data_path"),
    showNotification: (payload) => invoke("show_notification", { payload }),
    focusWindow: () => invoke("focus_window"),
    updateTray: (payload) => invoke("update_tray", { payload }),
    setAlwaysOnTop: (flag) => invoke("set_always_on_top", { flag }),
    onSystemResume: (callback) => {
      const listener = () => {
        if (target.document.visibilityState === "visible") callback();
      };
      target.document.addEventListener("visibilitychange", listener);
      return () => target.document.removeEventListener("visibilitychange", listener);
    },
    onNotificationAction: (callback) => {
      const listener = (id: string) => callback(id);
      actionListeners.add(listener);
      return () => {
        actionListeners.delete(listener);
      };
    },
    getGlobalShortcut: () => invoke("get_global_shortcut"),
    setGlobalShortcut: (accelerator) => invoke("set_global_shortcut", { accelerator }),
    getAutoStart: () => invoke("get_auto_start"),
    setAutoStart: (enabled) => invoke("set_auto_start", { enabled }),
    minimizeWindow: () => invoke("minimize_window"),
    getDesktopFeatures: () => invoke("get_desktop_features"),
    hideToTray: () => invoke("hide_window_to_tray"),
    startDragging: () => send({ windowOperation: "startDragging" }) as Promise<null>,
    checkForUpdate: () => invoke("check_for_update"),
    installUpdate: () => invoke("install_update"),
    handOverTimetable: (timetable) => invoke("hand_over_timetable", { timetable }),
    takePageCarry: () => invoke("take_page_carry"),
    pageReady: () => invoke("page_ready"),
    flushSaves: () => saver.flush(),
    takeQuickCaptures: () => invoke("take_quick_captures"),
    chooseFile: (purpose) => invoke("choose_file", { purpose }),
    exportData: (file, kind) => invoke("export_data", { file, kind }),
    readImportFile: (file) => invoke("read_import_file", { file }),
    setAsideBeforeImport: () => invoke("set_aside_before_import"),
  };
}

/**
 * Installs `window.ondaro` when the host's marker and message handler are
 * present and no bridge exists yet. Returns the bridge in force, or
 * undefined outside the desktop app.
 */
export function installBridge(target: BridgeHostWindow = window as unknown as BridgeHostWindow): OndaroBridge | undefined {
  if (target.ondaro) return target.ondaro;
  const shell = target.__ondaroShell;
  const handler = shell ? target.webkit?.messageHandlers?.[shell.handler] : undefined;
  if (!handler) return undefined;
  const bridge = Object.freeze(createBridge(handler, target));
  Object.defineProperty(target, "ondaro", { value: bridge, enumerable: true, configurable: false, writable: false });
  return bridge;
}
