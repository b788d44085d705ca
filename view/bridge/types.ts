// Records that cross the command bridge between the view and the host.

/** A button the desktop may show on a notification. */
export interface NotificationAction {
  /** Any text but "default", which names a click on the notification itself. */
  id: string;
  label: string;
}

export interface NotificationPayload {
  title: string;
  body: string;
  /** The host ignores it; notifications get the desktop's default behaviour. */
  silent?: boolean;
  urgent?: boolean;
  /**
   * Present: a click on the notification brings the window forward, and up
   * to three buttons are offered where the desktop shows them. Without it
   * the notification is a plain notice.
   */
  actions?: NotificationAction[];
}

export interface TrayStatusPayload {
  tooltip: string;
  statusLabel: string;
}

/** The tray texts from `at` (ms since the epoch) on, until the next change. */
export interface TrayChange extends TrayStatusPayload {
  at: number;
}

/**
 * What a hidden page hands the host so that the page may be let go: the next
 * instant it must run at (the host loads it again a little before), the tray
 * texts until then with the times they change, and what the page holds in
 * memory only, handed back to the page loaded next (takePageCarry).
 */
export interface PageTimetable {
  wakeAt: number | null;
  tray: TrayChange[];
  carry: Record<string, unknown>;
}

export interface ShortcutChangeResult {
  ok: boolean;
  accelerator: string;
  error?: string;
}

/** What this desktop lets the app do, so the settings never claim more. */
export interface DesktopFeatures {
  /** A tray shows the icon; without one, hiding minimises instead. */
  trayShown: boolean;
  /** The desktop lets a window keep itself above the others. */
  keepAbove: boolean;
  /** "focus", "activation" (the desktop decides) or "attention" (only the urgent hint). */
  bringForward: string;
  shortcut: {
    /** "x11" (key grab), "kglobalaccel" (Plasma's shortcut service), "portal" (the desktop binds it) or "none". */
    mechanism: string;
    /** The trigger the desktop bound, as it names it. */
    boundAs?: string;
    note?: string;
  };
}

/**
 * Why a check has no release to offer, given with `error`: the build has no
 * update server, the package manager updates this copy, this user cannot
 * write the program's folder, the server could not be reached, or anything
 * else (an error status, an unusable manifest).
 */
export type UpdateProblem = "notConfigured" | "packageManaged" | "readOnly" | "offline" | "failed";

export interface UpdateCheckResult {
  available: boolean;
  currentVersion: string;
  version?: string;
  notes?: string;
  error?: string;
  /** Absent from older hosts and from a call that failed outright. */
  reason?: UpdateProblem;
}

/** What a file dialog is for. */
export type FilePurpose = "export" | "exportCsv" | "import";

/** A file the user chose: a token that names it to the host once, and its name to show. */
export interface ChosenFile {
  file: string;
  name: string;
}

/** A file read to import: its document, or why it cannot be imported. */
export type ImportFileReading = { document: unknown } | { refused: string };

/**
 * A task handed over from the command line ("ondaro --new"), as the host
 * checked it: `delayMinutes` (whole minutes) or `startAt` (an instant), or
 * neither (open the compose flow).
 */
export interface QuickCaptureRequest {
  title: string;
  delayMinutes?: number;
  startAt?: number;
  project?: string;
  firstStep?: string;
}

/**
 * `window.ondaro`, present only inside the desktop app. Every member but
 * `onSystemResume` returns a promise that rejects with the host's failure
 * text (a string).
 */
export interface OndaroBridge {
  /** Marks that the view runs inside the desktop app. */
  readonly isDesktopShell: true;
  /**
   * The page is painted straight into the window, without a GPU: every
   * animation frame is a repaint on the CPU, so endless animations step.
   */
  readonly paintsDirectly: boolean;
  loadData(): Promise<unknown>;
  saveData(document: unknown): Promise<null>;
  getDataPath(): Promise<string>;
  showNotification(payload: NotificationPayload): Promise<null>;
  focusWindow(): Promise<null>;
  updateTray(payload: TrayStatusPayload): Promise<null>;
  setAlwaysOnTop(flag: boolean): Promise<null>;
  /** Runs `callback` whenever the view becomes visible again; returns its remover. */
  onSystemResume(callback: () => void): () => void;
  /**
   * Runs `callback` with the id of each action chosen on a notification that
   * carried `actions`: "default" for a click on it, else a button's id.
   * Returns its remover.
   */
  onNotificationAction(callback: (id: string) => void): () => void;
  getGlobalShortcut(): Promise<string>;
  setGlobalShortcut(accelerator: string): Promise<ShortcutChangeResult>;
  getAutoStart(): Promise<boolean>;
  setAutoStart(enabled: boolean): Promise<boolean>;
  minimizeWindow(): Promise<null>;
  hideToTray(): Promise<null>;
  getDesktopFeatures(): Promise<DesktopFeatures>;
  /** Moves the window with the pointer while the primary button stays down. */
  startDragging(): Promise<null>;
  checkForUpdate(): Promise<UpdateCheckResult>;
  installUpdate(): Promise<null>;
  /** While the window is hidden: the page may be let go after this (see PageTimetable). */
  handOverTimetable(timetable: PageTimetable): Promise<null>;
  /** The carry of the page this one replaces, or null on a fresh start. */
  takePageCarry(): Promise<Record<string, unknown> | null>;
  /** The first screen with the stored document is drawn: a window held back for it may show. */
  pageReady(): Promise<null>;
  /** Settles once every save begun is answered. */
  flushSaves(): Promise<void>;
  /** The tasks handed over from the command line since the last call. */
  takeQuickCaptures(): Promise<QuickCaptureRequest[]>;
  /** The desktop's file dialog; null when the user cancelled it. */
  chooseFile(purpose: FilePurpose): Promise<ChosenFile | null>;
  /** Writes the saved data (as JSON or as CSV of the completed tasks) to a file chosen for it. */
  exportData(file: string, kind: "json" | "csv"): Promise<{ name: string }>;
  readImportFile(file: string): Promise<ImportFileReading>;
  /** Copies the saved file aside before an import; its path, or null when nothing is saved yet. */
  setAsideBeforeImport(): Promise<string | null>;
}

/** What the host injects before the page loads. */
export interface ShellMarker {
  platform: string;
  /** Name of the script message handler that carries the bridge. */
  handler: string;
  /** "direct" when the page is painted straight into the window (no GPU). */
  paint?: string;
}

export interface ScriptMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

/** The parts of `window` the bridge uses. */
export interface BridgeHostWindow {
  ondaro?: OndaroBridge;
  __ondaroShell?: ShellMarker;
  /** The host calls this before the program ends: settles once every save begun is answered. */
  __ondaroFlushSaves?: () => Promise<void>;
  /** The host calls this with the id of the action chosen on a notification. */
  __ondaroNotificationAction?: (id: unknown) => void;
  webkit?: { messageHandlers?: Record<string, ScriptMessageHandler | undefined> };
  document: Pick<Document, "visibilityState" | "addEventListener" | "removeEventListener">;
  /** Reads the loaded document from the address the host gives. */
  fetch?: (url: string) => Promise<{ ok: boolean; status: number; json(): Promise<unknown> }>;
}

declare global {
  interface Window {
    ondaro?: OndaroBridge;
  }
}
