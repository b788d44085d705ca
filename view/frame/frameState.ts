// The frame store's state and actions, part by part: each part belongs to one
// slice (see slices/). Types and two small readings of the state only, so the
// slices, the carry between pages and the components can all lean on it
// while it leans on none of them.

import type { Project, Task } from "../../engine/document";
import type { DesktopFeatures, ShortcutChangeResult, UpdateCheckResult } from "../bridge/types";
import type { ComposeDraft, CreateOptions, ScheduleOptions } from "../screens/props";
import type { DataJob, DataMessage, ImportOffer } from "./dataTransfer";
import type { KeyPress } from "./keyTable";
import type { Tab } from "./tabs";

/** The selected tab and what the screens were asked to open. */
export interface TabsState {
  tab: Tab;
  brainDumpOpenSignal: number;
  composeDraft: ComposeDraft | null;
  scheduleParkedId: string | null;
}

/** The view preferences and the sound switch. */
export interface PreferencesState {
  soundOn: boolean;
  timerHiddenPreference: boolean;
  perTaskHiddenTimer: boolean;
  checkInMinutes: number;
  pauseReminderMinutes: number;
}

export interface CheckInsState {
  pauseCheckInDue: boolean;
  pauseSnoozeCount: number;
}

/** What the desktop is asked to do and what it allows. */
export interface DesktopState {
  globalShortcut: string;
  desktopFeatures: DesktopFeatures | null;
  alwaysOnTop: boolean;
  autoStart: boolean;
}

export interface UpdatesState {
  updateState: UpdateCheckResult | null;
  isCheckingUpdate: boolean;
  isInstallingUpdate: boolean;
}

export interface DataState {
  /** The export or import under way in the "Your data" card. */
  dataJob: DataJob | null;
  dataMessage: DataMessage | null;
  /** An import read and summed up, waiting for the user's yes. */
  importOffer: ImportOffer | null;
}

export type FrameState = TabsState & PreferencesState & CheckInsState & DesktopState & UpdatesState & DataState;

export interface TabsActions {
  selectTab(tab: Tab): void;
  selectHome(): void;
  openBrainDump(): void;
  replayTask(task: Task): void;
  startThoughtAsTask(text: string): void;
  clearDraft(): void;
  clearScheduleParkedId(): void;
  createTask(title: string, minutes: number, options?: CreateOptions): void;
  scheduleParkedTask(id: string, minutes: number, options?: ScheduleOptions): void;
  /** The prompt's two ways to start: plain, and trying five minutes. */
  startNow(): void;
  startTryFiveMin(): void;
  /** Runs the key table; true when the press was handled (its default action is to be suppressed). */
  handleKey(press: KeyPress): boolean;
}

export interface PreferencesActions {
  toggleTimerHidden(): void;
  toggleSound(): void;
  setCheckInMinutes(minutes: number): void;
  setPauseReminderMinutes(minutes: number): void;
}

export interface CheckInsActions {
  snoozePause(): void;
  reschedulePaused(): void;
}

export interface DesktopActions {
  toggleAlwaysOnTop(): void;
  toggleAutoStart(): void;
  updateGlobalShortcut(accelerator: string): Promise<ShortcutChangeResult>;
  minimizeWindow(): void;
  hideToTray(): void;
  startDragging(): void;
}

export interface UpdatesActions {
  checkForUpdate(): void;
  installUpdate(): void;
}

export interface DataActions {
  /** "Export…" and "Export completed as CSV…": the file dialog, then the saved data written there. */
  exportData(job: "export" | "exportCsv"): Promise<void>;
  /** "Import…": the file dialog, then what the file would add, offered (importOffer). */
  chooseImport(): Promise<void>;
  /** Imports the offered file: the saved file copied aside first, then merged and saved. */
  confirmImport(): Promise<void>;
  cancelImport(): void;
}

export type FrameActions = TabsActions & PreferencesActions & CheckInsActions & DesktopActions & UpdatesActions & DataActions;

/** Timer hidden as the screens, the live badge and the tray see it. */
export function timerHiddenOf(state: Pick<FrameState, "timerHiddenPreference" | "perTaskHiddenTimer">): boolean {
  return state.timerHiddenPreference || state.perTaskHiddenTimer;
}

/** The task's project, or null without a categoryId or such a project. */
export function projectOf(task: Pick<Task, "categoryId"> | null, categories: Project[]): Project | null {
  if (!task || task.categoryId == null) return null;
  return categories.find((c) => c && c.id === task.categoryId) ?? null;
}
