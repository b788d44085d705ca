// The one persisted record of the user's work. Every writer keeps the
// invariants listed beside each type; readers tolerate missing optionals.

export type TaskStatus = "countdown" | "prompt" | "active" | "paused" | "completed" | "cancelled";

export const TASK_STATUSES: readonly TaskStatus[] = ["countdown", "prompt", "active", "paused", "completed", "cancelled"];

/** The statuses a current task may have; completed and cancelled tasks are never current. */
export const CURRENT_STATUSES: readonly TaskStatus[] = ["countdown", "prompt", "active", "paused"];

export type EventType =
  | "created"
  | "warning_5m"
  | "prompt_shown"
  | "started"
  | "postponed"
  | "paused"
  | "resumed"
  | "keep_going"
  | "completed"
  | "cancelled";

export interface TaskEvent {
  type: EventType;
  /** Instant of the action, ms since the epoch. */
  timestamp: number;
  /** Present only for the types and cases that carry one; never null. */
  meta?: Record<string, unknown>;
}

export interface Project {
  id: string;
  name: string;
  /** "#" and six hex digits. */
  color: string;
  createdAt: number;
}

export interface Task {
  id: string;
  title: string;
  categoryId: string | null;
  firstStep?: string;
  status: TaskStatus;
  initialDelayMinutes: number;
  createdAt: number;
  countdownStartedAt: number;
  scheduledStartAt: number;
  fiveMinWarningSent: boolean;
  acceptedAt: number | null;
  acceptedEarly: boolean;
  postponeCount: number;
  keepGoingCount: number;
  activeWorkMs: number;
  /** Non-null exactly while the task is "active". */
  lastResumedAt: number | null;
  /** Non-null exactly while the task is "completed". */
  completedAt: number | null;
  events: TaskEvent[];
  tryFiveMinTargetMs?: number | null;
  tryFiveMinReached?: boolean;
  resumeNote?: string;
  brainDump?: string[];
}

export interface HostSettings {
  globalShortcut?: string;
  [member: string]: unknown;
}

export interface OndaroDocument {
  version: 1;
  activeTaskId: string | null;
  categories: Project[];
  tasks: Task[];
  /** Owned by the host; the engine passes it through untouched. */
  settings?: HostSettings;
  /** Members the engine does not know are written back unchanged. */
  [member: string]: unknown;
}

export const DEFAULT_PROJECT_COLOR = "#F2F2F2";

export function emptyDocument(): OndaroDocument {
  return { version: 1, activeTaskId: null, categories: [], tasks: [] };
}
