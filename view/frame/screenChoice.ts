// Which one screen fills the content column.

import type { Tab } from "./tabs";

export type ScreenKind =
  | "loading"
  | "archive"
  | "stats"
  | "settings"
  | "countdown"
  | "prompt"
  | "focus"
  | "summary"
  | "compose";

export interface ScreenChoiceInput {
  isLoaded: boolean;
  tab: Tab;
  activeTask: { status: unknown } | null;
  lastCompletedTask: unknown;
}

/** First match wins; a current task with a status no screen knows falls through to the summary or compose. */
export function chooseScreen({ isLoaded, tab, activeTask, lastCompletedTask }: ScreenChoiceInput): ScreenKind {
  if (!isLoaded) return "loading";
  if (tab === "archive" || tab === "stats" || tab === "settings") return tab;
  const status = activeTask?.status;
  if (status === "countdown") return "countdown";
  if (status === "prompt") return "prompt";
  if (status === "active" || status === "paused") return "focus";
  if (!activeTask && lastCompletedTask) return "summary";
  return "compose";
}
