// Bringing another copy of the data in (an export, a backup, a file from
// another machine) without losing anything on either side: tasks and
// projects are matched by id; one already here stays as it is unless the
// imported copy is the same task further along (more events); the current
// task is never replaced. Pure: the store applies the result to its latest
// document.

import { CURRENT_STATUSES, TASK_STATUSES, type OndaroDocument, type Project, type Task } from "./document";

export interface ImportCounts {
  newTasks: number;
  newProjects: number;
  /** Tasks and projects whose id is here already. */
  alreadyHere: number;
  /** Of those, tasks taken from the file because they are further along there. */
  updated: number;
  /** Entries that are not a task or a project record at all: left out. */
  unreadable: number;
}

export interface ImportPlan {
  counts: ImportCounts;
  /** The document after the merge; the present one itself when nothing changes. */
  merged: OndaroDocument;
}

type Loose = Record<string, unknown>;

const isObject = (v: unknown): v is Loose => typeof v === "object" && v !== null && !Array.isArray(v);
const isTime = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The least a record needs for every screen to show it: an id, a title, a status, a creation time. */
function readTask(value: unknown): Task | null {
  if (!isObject(value)) return null;
  if (typeof value.id !== "string" || value.id === "" || typeof value.title !== "string") return null;
  if (!(TASK_STATUSES as readonly unknown[]).includes(value.status) || !isTime(value.createdAt)) return null;
  if (value.events !== undefined && !Array.isArray(value.events)) return null;
  return value as unknown as Task;
}

function readProject(value: unknown): Project | null {
  if (!isObject(value)) return null;
  if (typeof value.id !== "string" || value.id === "" || typeof value.name !== "string") return null;
  return value as unknown as Project;
}

const eventCount = (task: Task) => (Array.isArray(task.events) ? task.events.length : 0);

/**
 * A task that was current in the other file and does not become current
 * here is parked, as "Later" parks a task: it waits in the list of paused
 * tasks, to be resumed or given a new countdown.
 */
function parked(task: Task, t: number): Task {
  if (!(CURRENT_STATUSES as readonly string[]).includes(task.status) || task.status === "paused") {
    return task.status === "paused" && task.lastResumedAt != null ? { ...task, lastResumedAt: null } : task;
  }
  return {
    ...task,
    status: "paused",
    lastResumedAt: null,
    tryFiveMinTargetMs: null,
    tryFiveMinReached: false,
    events: [...(Array.isArray(task.events) ? task.events : []), { type: "paused", timestamp: t, meta: { parked: true } }],
  };
}

/**
 * What importing `incoming` into `present` adds and changes, at instant t.
 * `incoming` has passed the host's check (an object with version 1 and a
 * tasks array); its entries are read with care all the same.
 */
export function planImport(present: OndaroDocument, incoming: unknown, t: number): ImportPlan {
  const counts: ImportCounts = { newTasks: 0, newProjects: 0, alreadyHere: 0, updated: 0, unreadable: 0 };
  const source = isObject(incoming) ? incoming : {};
  const incomingTasks = Array.isArray(source.tasks) ? source.tasks : [];
  const incomingProjects = Array.isArray(source.categories) ? source.categories : [];

  const categories: Project[] = [...present.categories];
  const projectIds = new Set(present.categories.filter(isObject).map((p) => p.id));
  for (const entry of incomingProjects) {
    const project = readProject(entry);
    if (!project) {
      counts.unreadable += 1;
    } else if (projectIds.has(project.id)) {
      counts.alreadyHere += 1;
    } else {
      projectIds.add(project.id);
      categories.push(project);
      counts.newProjects += 1;
    }
  }

  const tasks: Task[] = [...present.tasks];
  const indexById = new Map<string, number>();
  present.tasks.forEach((task, index) => {
    if (isObject(task) && typeof task.id === "string" && !indexById.has(task.id)) indexById.set(task.id, index);
  });
  const seen = new Set<string>();
  let activeTaskId = present.activeTaskId;
  // The file's current task may become current here, but only when nothing is.
  const mayTakeCurrent = present.activeTaskId == null || !tasks.some((task) => task?.id === present.activeTaskId);
  for (const entry of incomingTasks) {
    const task = readTask(entry);
    if (!task) {
      counts.unreadable += 1;
      continue;
    }
    if (seen.has(task.id)) continue; // the first of a repeated id counts
    seen.add(task.id);
    const index = indexById.get(task.id);
    if (index === undefined) {
      const becomesCurrent =
        mayTakeCurrent &&
        activeTaskId == null &&
        source.activeTaskId === task.id &&
        (CURRENT_STATUSES as readonly string[]).includes(task.status);
      if (becomesCurrent) activeTaskId = task.id;
      tasks.push(becomesCurrent ? task : parked(task, t));
      counts.newTasks += 1;
      continue;
    }
    counts.alreadyHere += 1;
    const here = tasks[index];
    if (here.id === present.activeTaskId) continue; // the current task stays as it is
    if (eventCount(task) > eventCount(here)) {
      tasks[index] = parked(task, t);
      counts.updated += 1;
    }
  }

  const changed = counts.newTasks > 0 || counts.newProjects > 0 || counts.updated > 0;
  const merged = changed ? { ...present, activeTaskId: activeTaskId ?? null, categories, tasks } : present;
  return { counts, merged };
}

function count(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** "12 tasks and 2 projects are new; 3 are already here", and what else the user should know. */
export function importSummary(counts: ImportCounts): string {
  const parts: string[] = [];
  if (counts.newTasks > 0) parts.push(count(counts.newTasks, "task", "tasks"));
  if (counts.newProjects > 0) parts.push(count(counts.newProjects, "project", "projects"));
  const newCount = counts.newTasks + counts.newProjects;
  let text =
    parts.length === 0
      ? "Nothing in it is new"
      : `${parts.join(" and ")} ${newCount === 1 ? "is" : "are"} new`;
  if (counts.alreadyHere > 0) {
    text += `; ${counts.alreadyHere} ${counts.alreadyHere === 1 ? "is" : "are"} already here`;
    if (counts.updated > 0) text += ` (${counts.updated} further along in the file, so updated)`;
  }
  text += ".";
  if (counts.unreadable > 0) text += ` ${count(counts.unreadable, "entry", "entries")} could not be read and will be left out.`;
  return text;
}

/** Whether importing would change anything. */
export function importChanges(counts: ImportCounts): boolean {
  return counts.newTasks > 0 || counts.newProjects > 0 || counts.updated > 0;
}
