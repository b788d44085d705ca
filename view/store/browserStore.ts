// Wires the task store to the page: the host bridge on window.ondaro, the
// page visibility signal, the sound cues and the wall clock.

import type { PageVisibility, StoreBridge, VisibilitySignal } from "../../engine/host";
import { createTaskStore, type TaskStore, type TaskStoreCarry } from "../../engine/store";
import { isSoundEnabled, playCue } from "../sound";

type HostObject = Record<string, unknown>;

/** The store's view of the host bridge; null outside the desktop shell. Members are looked up at call time. */
export function storeBridgeFrom(host: unknown): StoreBridge | null {
  if (!host || typeof host !== "object") return null;
  const h = host as HostObject;
  const call =
    (name: string) =>
    (...args: unknown[]): Promise<unknown> => {
      const member = h[name];
      if (typeof member !== "function") return Promise.reject(new Error(`the bridge has no ${name}`));
      return member.apply(h, args) as Promise<unknown>;
    };
  // A registration whose member is missing registers nothing.
  const listen =
    <A extends unknown[]>(name: string) =>
    (callback: (...args: A) => void): (() => void) => {
      const member = h[name];
      if (typeof member !== "function") return () => {};
      const off: unknown = member.call(h, callback);
      return typeof off === "function" ? (off as () => void) : () => {};
    };
  return {
    loadData: call("loadData"),
    saveData: call("saveData"),
    showNotification: call("showNotification"),
    focusWindow: call("focusWindow"),
    onSystemResume: listen("onSystemResume"),
    onNotificationAction: listen("onNotificationAction"),
  };
}

export function pageVisibility(doc: Document): PageVisibility {
  return {
    isVisible: () => doc.visibilityState !== "hidden",
    onChange(callback) {
      doc.addEventListener("visibilitychange", callback);
      return () => doc.removeEventListener("visibilitychange", callback);
    },
  };
}

export function documentVisibility(doc: Document): VisibilitySignal {
  const page = pageVisibility(doc);
  return {
    isVisible: page.isVisible,
    onBecameVisible: (callback) =>
      page.onChange(() => {
        if (page.isVisible()) callback();
      }),
  };
}

/** The one task store of the view. */
export function createBrowserTaskStore(win: Window = window, carry: TaskStoreCarry | null = null): TaskStore {
  return createTaskStore({
    carry,
    bridge: storeBridgeFrom((win as unknown as { ondaro?: unknown }).ondaro),
    visibility: documentVisibility(win.document),
    playCue,
    isSoundEnabled,
  });
}
