// What the frame hands each screen: data and callbacks only. Screens never
// change tasks or call the host themselves.

import type { Project, Task } from "../../engine/document";
import type { TaskMetaChanges } from "../../engine/store";
import type { DesktopFeatures, ShortcutChangeResult, UpdateCheckResult } from "../bridge/types";
import type { DataJob, DataMessage, ImportOffer } from "../frame/dataTransfer";
import type { BackgroundMode } from "../theme/backgrounds";

/** A title, project and first step waiting to prefill the compose flow. */
export interface ComposeDraft {
  title: string;
  categoryId?: string | null;
  firstStep?: string;
}

export interface ScheduleOptions {
  /** Set for a surprise delay: the clock of this task stays out of sight. */
  hideTimer?: boolean;
}

export interface CreateOptions extends ScheduleOptions {
  categoryId?: string | null;
  firstStep?: string;
}

export interface ComposeFlowProps {
  categories: Project[];
  pausedTasks: Task[];
  initialDraft: ComposeDraft | null;
  onClearDraft: () => void;
  initialScheduleParkedId: string | null;
  onClearScheduleParkedId: () => void;
  onCreateCategory: (name: string, color?: string) => Project | null;
  onDeleteCategory: (id: string) => void;
  onResumeParkedTask: (id: string) => void;
  onScheduleParkedTask: (id: string, minutes: number, options?: ScheduleOptions) => void;
  onDeleteParkedTask: (id: string) => void;
  onCreateTask: (title: string, minutes: number, options?: CreateOptions) => void;
  /**
   * The window's mode background (and the one it fades from) while the page
   * is painted without a GPU (no backdrop blur): the bottom cards then lie on
   * a copy of it, so the step number does not show through them. Absent
   * otherwise.
   */
  cardsBackdrop?: { mode: BackgroundMode; from: BackgroundMode } | null;
}

export interface CountdownScreenProps {
  task: Task;
  category: Project | null;
  now: number;
  timerHidden: boolean;
  onToggleTimerHidden: () => void;
  onStartEarlyNow: () => void;
  onCancel: () => void;
}

export interface PromptScreenProps {
  task: Task;
  category: Project | null;
  onStartNow: () => void;
  onTryFiveMin: () => void;
  onPostpone: () => void;
  onCancel: () => void;
}

export interface FocusScreenProps {
  task: Task;
  category: Project | null;
  now: number;
  timerHidden: boolean;
  onToggleTimerHidden: () => void;
  lastKeepGoingAt: number | null;
  pauseCheckInDue: boolean;
  onSnoozePause: () => void;
  onReschedulePaused: () => void;
  onAddBrainDump: (text: string) => void;
  /** Raised by each N key press; the park-a-thought form opens on every change. */
  brainDumpOpenSignal: number;
  onPause: () => void;
  onResume: () => void;
  onParkTask: (note?: string) => string | null;
  onKeepGoing: () => void;
  onDismissTryFiveMin: () => void;
  onComplete: () => void;
}

export interface SummaryScreenProps {
  task: Task;
  category: Project | null;
  onStartThoughtAsTask: (text: string) => void;
  onDone: () => void;
}

export interface ArchiveScreenProps {
  tasks: Task[];
  categories: Project[];
  onBack: () => void;
  onReplayTask: (task: Task) => void;
  onUpdateTask: (id: string, changes: TaskMetaChanges) => void;
  onDeleteTask: (id: string) => void;
  onRestoreTask: (task: Task) => void;
  onClearCompleted: () => void;
}

export interface StatsScreenProps {
  tasks: Task[];
  categories: Project[];
}

export interface SettingsScreenProps {
  timerHidden: boolean;
  onToggleTimerHidden: () => void;
  soundOn: boolean;
  onToggleSound: () => void;
  alwaysOnTop: boolean;
  onToggleAlwaysOnTop: () => void;
  autoStart: boolean;
  onToggleAutoStart: () => void;
  checkInMinutes: number;
  onSetCheckInMinutes: (minutes: number) => void;
  pauseReminderMinutes: number;
  onSetPauseReminderMinutes: (minutes: number) => void;
  globalShortcut: string;
  /** What the desktop allows; null until the host has answered (or outside the app). */
  desktopFeatures: DesktopFeatures | null;
  /** Resolves with the host's record; rejects when the call itself failed. */
  onUpdateGlobalShortcut: (accelerator: string) => Promise<ShortcutChangeResult>;
  updateState: UpdateCheckResult | null;
  isCheckingUpdate: boolean;
  isInstallingUpdate: boolean;
  onCheckForUpdate: () => void;
  onInstallUpdate: () => void;
  /** Whether files can be chosen here (inside the desktop app). */
  canTransferData: boolean;
  dataJob: DataJob | null;
  dataMessage: DataMessage | null;
  importOffer: ImportOffer | null;
  onExport: () => void;
  onExportCsv: () => void;
  onImport: () => void;
  onConfirmImport: () => void;
  onCancelImport: () => void;
}
