// A test page holding the archive or the stats screen in a column the size of
// the app's content area, driven from Playwright through window.screensPage.
import { useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import type { Project, Task } from "../../../engine/document";
import { ArchiveScreen } from "../../../view/screens/archive/ArchiveScreen";
import { StatsScreen } from "../../../view/screens/stats/StatsScreen";
import { computeStatsFigures } from "../../../view/screens/stats/statsFigures";
import "../../../view/theme/theme.css";
import "./page.css";

const MIN = 60_000;
const PROJECTS: Project[] = [
  { id: "p-work", name: "Work", color: "#7AA2F7", createdAt: 0 },
  { id: "p-home", name: "Home", color: "#F7768E", createdAt: 0 },
  { id: "p-study", name: "Study", color: "#9ECE6A", createdAt: 0 },
];

/** `count` completed tasks, newest first, one every 3 hours back from now, spread over the projects. */
export function completedTasks(count: number, now = Date.now()): Task[] {
  const tasks: Task[] = [];
  for (let i = 0; i < count; i++) {
    const completedAt = now - (i + 1) * 3 * 60 * MIN;
    const categoryId = i % 4 === 3 ? null : PROJECTS[i % 4].id;
    tasks.push({
      id: `t${i}`,
      title: `Task number ${i} ${i % 5 === 0 ? "with a much longer title that has to be cut with an ellipsis" : ""}`.trim(),
      categoryId,
      status: "completed",
      initialDelayMinutes: 15,
      createdAt: completedAt - 60 * MIN,
      countdownStartedAt: completedAt - 60 * MIN,
      scheduledStartAt: completedAt - 45 * MIN,
      fiveMinWarningSent: true,
      acceptedAt: completedAt - 45 * MIN,
      acceptedEarly: false,
      postponeCount: i % 3 === 0 ? 1 : 0,
      keepGoingCount: i % 4,
      activeWorkMs: ((i * 7) % 50) * MIN + 30_000,
      lastResumedAt: null,
      completedAt,
      events: [],
    });
  }
  return tasks;
}

let root: Root | null = null;
const made = new Map<number, Task[]>();

/** The same list for the same count, so timings leave out making and collecting test data. */
function taskList(count: number): Task[] {
  let tasks = made.get(count);
  if (!tasks) made.set(count, (tasks = completedTasks(count)));
  return tasks;
}

function ArchiveHarness({ initial }: { initial: Task[] }) {
  const [tasks, setTasks] = useState(initial);
  const log = (window as unknown as { screensLog: string[] }).screensLog;
  return (
    <ArchiveScreen
      tasks={tasks}
      categories={PROJECTS}
      onBack={() => log.push("back")}
      onReplayTask={(task) => log.push(`replay:${task.id}`)}
      onUpdateTask={(id, changes) => setTasks((list) => list.map((t) => (t.id === id ? { ...t, ...changes } : t)))}
      onDeleteTask={(id) => setTasks((list) => list.filter((t) => t.id !== id))}
      onRestoreTask={(task) =>
        setTasks((list) => (list.some((t) => t.id === task.id) ? list : [...list, task].sort((a, b) => (b.completedAt ?? 0) - (a.completedAt ?? 0))))
      }
      onClearCompleted={() => setTasks([])}
    />
  );
}

function unmount() {
  root?.unmount();
  root = null;
}

/** Draws a screen synchronously and returns the milliseconds until its layout is done. */
function timedDraw(node: React.ReactNode): number {
  unmount();
  const host = document.getElementById("root")!;
  const start = performance.now();
  root = createRoot(host);
  flushSync(() => root!.render(<div className="screens-column">{node}</div>));
  host.getBoundingClientRect();
  void document.body.offsetHeight;
  return performance.now() - start;
}

const page = {
  completedTasks,
  projects: PROJECTS,
  mountArchive(count: number): number {
    return timedDraw(<ArchiveHarness initial={taskList(count)} />);
  },
  mountStats(count: number): number {
    return timedDraw(<StatsScreen tasks={taskList(count)} categories={PROJECTS} />);
  },
  /** Clicks a filter chip by its name; returns the milliseconds until the new list is laid out. */
  chooseFilter(name: string): number {
    const chip = Array.from(document.querySelectorAll<HTMLButtonElement>(".archive-chip")).find((b) => b.textContent === name);
    if (!chip) throw new Error(`no chip ${name}`);
    const start = performance.now();
    flushSync(() => chip.click());
    void document.body.offsetHeight;
    return performance.now() - start;
  },
  /** Mean milliseconds of one computation of the stats figures over `count` tasks. */
  statsFigures(count: number, rounds: number): number {
    const tasks = taskList(count);
    const now = Date.now();
    let sink = 0;
    const start = performance.now();
    for (let i = 0; i < rounds; i++) sink += computeStatsFigures(tasks, PROJECTS, now).allTimeMs;
    const mean = (performance.now() - start) / rounds;
    if (sink < 0) throw new Error("unreachable");
    return mean;
  },
  unmount,
};

Object.assign(window, { screensPage: page, screensLog: [] as string[] });
export type ScreensPage = typeof page;
