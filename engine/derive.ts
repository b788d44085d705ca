// Views derived from the document; recomputed only when the document changes.

import type { OndaroDocument, Project, Task } from "./document";

export interface DerivedViews {
  activeTask: Task | null;
  pausedTasks: Task[];
  recentCompletedTasks: Task[];
  categories: Project[];
  allTasks: Task[];
}

function lastEventAt(task: Task): number {
  const events = task.events;
  return events && events.length > 0 ? events[events.length - 1].timestamp : task.createdAt;
}

/** Newest first by key; equal keys keep document order (Array.prototype.sort is stable). */
function newestFirst(tasks: Task[], key: (t: Task) => number): Task[] {
  const keyed = tasks.map((task) => ({ task, k: key(task) }));
  keyed.sort((a, b) => b.k - a.k);
  return keyed.map((e) => e.task);
}

export function deriveViews(doc: OndaroDocument): DerivedViews {
  const tasks: Task[] = doc.tasks;
  const activeId = doc.activeTaskId;
  let activeTask: Task | null = null;
  const parked: Task[] = [];
  const completed: Task[] = [];
  for (const task of tasks) {
    if (activeId != null && task.id === activeId && activeTask === null) activeTask = task;
    else if (task.status === "paused" && task.id !== activeId) parked.push(task);
    if (task.status === "completed") completed.push(task);
  }
  return {
    activeTask,
    pausedTasks: newestFirst(parked, lastEventAt),
    recentCompletedTasks: newestFirst(completed, (t) => t.completedAt ?? 0),
    // Tolerate a stored document without a project list.
    categories: Array.isArray(doc.categories) ? doc.categories : [],
    allTasks: tasks,
  };
}
