// The mode background behind the whole window, chosen on every redraw.

import { FIVE_MINUTES_MS } from "../../engine/constants";
import type { Task } from "../../engine/document";
import { timeUntilStartMs } from "../../engine/time";
import type { BackgroundMode } from "../theme/backgrounds";
import type { Tab } from "./tabs";

export interface BackgroundInput {
  tab: Tab;
  activeTask: Pick<Task, "status" | "scheduledStartAt"> | null;
  lastCompletedTask: unknown;
  now: number;
}

export function chooseBackground({ tab, activeTask, lastCompletedTask, now }: BackgroundInput): BackgroundMode {
  if (tab === "archive") return "calm";
  if (tab === "stats") return "stats";
  if (tab === "settings") return "settings";
  switch (activeTask?.status) {
    case "prompt":
      return "run";
    case "countdown": {
      const left = timeUntilStartMs(activeTask, now);
      return left > 0 && left <= FIVE_MINUTES_MS ? "run" : "prepare";
    }
    case "active":
      return "focus";
    case "paused":
      return "paused";
  }
  if (!activeTask && lastCompletedTask) return "calm";
  return "prepare";
}
