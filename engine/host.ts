// What the task store needs from its surroundings. Everything is injected so
// the store runs without a DOM, a host or real timers.

/** A button the desktop may show on a notification. */
export interface NotificationAction {
  id: string;
  label: string;
}

export interface NotificationPayload {
  title: string;
  body: string;
  silent: boolean;
  /** Present (true) only for notifications that must get attention. */
  urgent?: true;
  /**
   * Present: a click on the notification brings the window forward, and
   * these are offered as buttons where the desktop shows them. The page
   * hears the chosen id through `onNotificationAction`.
   */
  actions?: NotificationAction[];
}

/** The id the page hears when the notification itself is clicked. */
export const NOTIFICATION_CLICK = "default";

/** The part of the host bridge the store uses. Every call may fail. */
export interface StoreBridge {
  loadData(): Promise<unknown>;
  saveData(doc: unknown): Promise<unknown>;
  showNotification(payload: NotificationPayload): Promise<unknown>;
  focusWindow(): Promise<unknown>;
  /** Runs the callback whenever the view becomes visible again; returns its removal. */
  onSystemResume?(callback: () => void): () => void;
  /** Runs the callback with the id of each notification action chosen; returns its removal. */
  onNotificationAction?(callback: (id: string) => void): () => void;
}

/** Whether the window shows the page, and every change of that. */
export interface PageVisibility {
  isVisible(): boolean;
  onChange(callback: () => void): () => void;
}

/** The view's own visibility signal. */
export interface VisibilitySignal {
  isVisible(): boolean;
  /** Runs the callback whenever the view becomes visible again; returns its removal. */
  onBecameVisible(callback: () => void): () => void;
}

export type TimerHandle = unknown;

export interface Timers {
  setTimeout(fn: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
  setInterval(fn: () => void, ms: number): TimerHandle;
  clearInterval(handle: TimerHandle): void;
}

/** Looks the global timer functions up at call time, so test fakes installed later still apply. */
export const globalTimers: Timers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (h) => globalThis.clearInterval(h as ReturnType<typeof setInterval>),
};

/** Visibility for surroundings that have none: always visible. */
export const alwaysVisible: VisibilitySignal = {
  isVisible: () => true,
  onBecameVisible: () => () => {},
};
