// What the summary shows of the completed task.

import type { Task } from "../../../engine/document";
import { shortDurationText } from "../../../engine/time";
import { parkedThoughts } from "../shared/taskText";

export interface SummaryView {
  total: string;
  thoughts: string[];
  thoughtsHeader: string;
  postponeCount: number;
  keepGoingCount: number;
}

export function summaryView(task: Pick<Task, "activeWorkMs" | "brainDump" | "postponeCount" | "keepGoingCount">): SummaryView {
  const thoughts = parkedThoughts(task);
  return {
    total: shortDurationText(task.activeWorkMs),
    thoughts,
    thoughtsHeader: `Parked thoughts (${thoughts.length})`,
    postponeCount: task.postponeCount,
    keepGoingCount: task.keepGoingCount,
  };
}
