// Every screen the app shows, on every background it can show it over, each
// reached the way a user gets there: a document the host hands over at
// start, preferences in the page's storage, then clicks and typing.

import type { OndaroDocument, Project, Task } from "../../../engine/document";
import { newTask } from "../../../engine/transitions";
import type { ShortcutChangeResult, UpdateCheckResult } from "../../../view/bridge/types";

const MIN = 60_000;

export interface AppState {
  /** The frame's screen and mode background once the state is reached. */
  screen: string;
  mode: string;
  /** The document `loadData` answers with; null: it never answers (the app stays loading). */
  document: (now: number) => OndaroDocument | null;
  timerHidden?: boolean;
  /** Timers of exactly this many milliseconds fire at once (the pause check-in's five minutes). */
  hurry?: number;
  update?: UpdateCheckResult;
  shortcutChange?: ShortcutChangeResult;
  /** Clicks and typing after the first screen is shown. */
  steps?: () => Promise<void>;
}

// ---- Documents ----

const PROJECTS: Project[] = [
  { id: "p-work", name: "Work", color: "#7D98BD", createdAt: 0 },
  { id: "p-home", name: "Home", color: "#C47E7E", createdAt: 0 },
  { id: "p-study", name: "Study", color: "#7C9A82", createdAt: 0 },
];

// A stored task as the app makes one (20 minutes, project Work), then `over`.
function task(id: string, title: string, over: Partial<Task> & Pick<Task, "status" | "createdAt">): Task {
  return { ...newTask({ id, title, delayMinutes: 20, categoryId: "p-work" }, over.createdAt), ...over };
}

function completed(now: number): Task[] {
  return Array.from({ length: 7 }, (_, i) => {
    const completedAt = now - (i * 9 + 2) * 60 * MIN;
    return task(`done-${i}`, ["Polish the header", "Call the bank", "Read chapter 3", "Tidy the desk", "Draft the newsletter", "Book the dentist", "Sketch the logo"][i], {
      status: "completed",
      categoryId: [PROJECTS[0].id, PROJECTS[1].id, PROJECTS[2].id, null][i % 4],
      createdAt: completedAt - 80 * MIN,
      acceptedAt: completedAt - 60 * MIN,
      activeWorkMs: (12 + i * 7) * MIN,
      keepGoingCount: i % 3,
      postponeCount: i === 1 ? 1 : 0,
      completedAt,
    });
  });
}

function parked(now: number): Task[] {
  return [
    task("parked-1", "Sort the receipts", { status: "paused", createdAt: now - 3 * 60 * MIN, activeWorkMs: 25 * MIN, resumeNote: "Stopped at March" }),
    task("parked-2", "Write the intro", { status: "paused", categoryId: "p-study", createdAt: now - 26 * 60 * MIN, activeWorkMs: 8 * MIN }),
  ];
}

const CURRENT = "current";

function countdown(now: number, leftMin: number): Task {
  return task(CURRENT, "Draft the project plan", {
    status: "countdown",
    createdAt: now - 10 * MIN,
    initialDelayMinutes: 10 + leftMin,
    scheduledStartAt: now + leftMin * MIN,
    firstStep: "Open the template",
  });
}

function prompt(now: number): Task {
  return task(CURRENT, "Draft the project plan", {
    status: "prompt",
    createdAt: now - 40 * MIN,
    scheduledStartAt: now - MIN,
    fiveMinWarningSent: true,
    postponeCount: 1,
    firstStep: "Open the template",
  });
}

function working(now: number, status: "active" | "paused", over: Partial<Task> = {}): Task {
  return task(CURRENT, "Draft the project plan", {
    status,
    createdAt: now - 60 * MIN,
    scheduledStartAt: now - 40 * MIN,
    acceptedAt: now - 40 * MIN,
    activeWorkMs: 23 * MIN + 14_000,
    lastResumedAt: status === "active" ? now - 4 * MIN : null,
    keepGoingCount: 2,
    firstStep: "Open the template",
    brainDump: ["Email Sam about the dates", "Look up the budget sheet"],
    ...over,
  });
}

function documentWith(tasks: Task[], activeTaskId: string | null = null): OndaroDocument {
  return { version: 1, activeTaskId, categories: PROJECTS, tasks };
}

const withCurrent = (current: Task, now: number) => documentWith([current, ...completed(now), ...parked(now)], CURRENT);

// ---- Steps, done in the page as a user would ----

const WAIT_MS = 30_000;

/** Waits for `read` to give something truthy, looking again on every frame. */
export async function until<T>(what: string, read: () => T): Promise<NonNullable<T>> {
  const deadline = performance.now() + WAIT_MS;
  for (;;) {
    const value = read();
    if (value) return value as NonNullable<T>;
    if (performance.now() > deadline) throw new Error(`waited for ${what}`);
    await new Promise((ok) => requestAnimationFrame(ok));
  }
}

function find(selector: string, text?: string): HTMLElement | null {
  const all = Array.from(document.querySelectorAll<HTMLElement>(selector));
  return all.find((el) => text === undefined || el.textContent?.trim() === text) ?? null;
}

async function click(selector: string, text?: string) {
  (await until(`${selector} ${text ?? ""}`, () => find(selector, text))).click();
}

/** Types into a field the way the engines' own input does, so React sees the change. */
async function type(selector: string, value: string) {
  const field = await until(selector, () => find(selector) as HTMLInputElement | null);
  const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value")!.set!;
  setter.call(field, value);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

function key(name: string, modifiers: KeyboardEventInit = {}) {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, ...modifiers }));
}

const tab = (name: string) => click(`[data-tab='${name}']`);

async function toContext() {
  await type("#task-title", "Draft the project plan");
  await click(".compose-main-button");
  await until("the context step", () => find(".compose-body[data-step='2']"));
  await click(".compose-chip-select", "Work");
  await type("[data-step-focus]", "Open the template");
}

async function toTiming() {
  await toContext();
  await click(".compose-main-button");
  await until("the timing step", () => find(".delay-ruler"));
}

// ---- The states ----

const AVAILABLE: UpdateCheckResult = { available: true, currentVersion: "0.1.0", version: "0.2.0", notes: "Calmer colours" };

export const STATES: Record<string, AppState> = {
  loading: { screen: "loading", mode: "prepare", document: () => null },
  compose: { screen: "compose", mode: "prepare", document: (now) => documentWith([...completed(now), ...parked(now)]) },
  "compose-parked": {
    screen: "compose",
    mode: "prepare",
    document: (now) => documentWith([...completed(now), ...parked(now)]),
    steps: async () => {
      await type("#task-title", "Draft the project plan");
      await click(".compose-paused-toggle");
      await until("the parked list", () => find(".compose-paused-list"));
    },
  },
  "compose-context": { screen: "compose", mode: "prepare", document: () => documentWith([]), steps: toContext },
  "compose-new-project": {
    screen: "compose",
    mode: "prepare",
    document: () => documentWith([]),
    steps: async () => {
      await toContext();
      await click(".compose-chip-new");
      await type(".compose-new-project input", "Garden");
    },
  },
  "compose-timing": { screen: "compose", mode: "prepare", document: () => documentWith([]), steps: toTiming },
  "compose-surprise": {
    screen: "compose",
    mode: "prepare",
    document: () => documentWith([]),
    steps: async () => {
      await toTiming();
      await click(".compose-timing-choice", "Random");
      await until("the surprise ranges", () => find(".compose-surprise"));
    },
  },
  countdown: { screen: "countdown", mode: "prepare", document: (now) => withCurrent(countdown(now, 20), now) },
  "countdown-hidden": { screen: "countdown", mode: "prepare", timerHidden: true, document: (now) => withCurrent(countdown(now, 20), now) },
  "countdown-soon": { screen: "countdown", mode: "run", document: (now) => withCurrent(countdown(now, 3), now) },
  "countdown-soon-hidden": { screen: "countdown", mode: "run", timerHidden: true, document: (now) => withCurrent(countdown(now, 3), now) },
  prompt: { screen: "prompt", mode: "run", document: (now) => withCurrent(prompt(now), now) },
  focus: { screen: "focus", mode: "focus", document: (now) => withCurrent(working(now, "active"), now) },
  "focus-hidden": { screen: "focus", mode: "focus", timerHidden: true, document: (now) => withCurrent(working(now, "active"), now) },
  "focus-thought": {
    screen: "focus",
    mode: "focus",
    document: (now) => withCurrent(working(now, "active"), now),
    steps: async () => {
      await until("the focus screen", () => find(".focus-screen"));
      key("n");
      await type(".thought-form input", "Water the plants");
    },
  },
  "focus-later": {
    screen: "focus",
    mode: "focus",
    document: (now) => withCurrent(working(now, "active"), now),
    steps: () => click("[data-opens='leave-off']"),
  },
  "focus-warm-up": {
    screen: "focus",
    mode: "focus",
    document: (now) => withCurrent(working(now, "active", { tryFiveMinTargetMs: 5 * MIN, tryFiveMinReached: true }), now),
  },
  paused: { screen: "focus", mode: "paused", document: (now) => withCurrent(working(now, "paused"), now) },
  "paused-hidden": { screen: "focus", mode: "paused", timerHidden: true, document: (now) => withCurrent(working(now, "paused"), now) },
  "paused-check-in": {
    screen: "focus",
    mode: "paused",
    hurry: 5 * MIN,
    document: (now) => withCurrent(working(now, "paused"), now),
    steps: async () => {
      await until("the pause check-in", () => find(".check-in-card"));
    },
  },
  summary: {
    screen: "summary",
    mode: "calm",
    document: (now) => withCurrent(working(now, "active"), now),
    steps: () => click(".complete-card"),
  },
  archive: { screen: "archive", mode: "calm", document: (now) => withCurrent(countdown(now, 20), now), steps: () => tab("archive") },
  "archive-editing": {
    screen: "archive",
    mode: "calm",
    document: (now) => withCurrent(countdown(now, 20), now),
    steps: async () => {
      await tab("archive");
      await click(".archive-icon-button[title='Edit']");
      await until("the editor", () => find(".archive-editor"));
    },
  },
  "archive-undo": {
    screen: "archive",
    mode: "calm",
    document: (now) => documentWith(completed(now)),
    steps: async () => {
      await tab("archive");
      await click(".archive-icon-danger");
      await until("the undo bar", () => find(".archive-undo-button"));
    },
  },
  "archive-empty": { screen: "archive", mode: "calm", document: () => documentWith([]), steps: () => tab("archive") },
  stats: { screen: "stats", mode: "stats", document: (now) => withCurrent(working(now, "active"), now), steps: () => tab("stats") },
  "stats-empty": { screen: "stats", mode: "stats", document: () => documentWith([]), steps: () => tab("stats") },
  settings: {
    screen: "settings",
    mode: "settings",
    update: AVAILABLE,
    document: (now) => withCurrent(working(now, "paused"), now),
    steps: async () => {
      await tab("settings");
      await until("the update check", () => find("[data-testid='update-dot']"));
    },
  },
  "settings-end": {
    screen: "settings",
    mode: "settings",
    update: AVAILABLE,
    shortcutChange: { ok: false, accelerator: "Alt+Shift+R", error: "Shortcut already in use" },
    document: () => documentWith([]),
    steps: async () => {
      await tab("settings");
      await until("the update check", () => find("[data-testid='update-dot']"));
      await click(".settings-pill", "Change");
      key("k", { code: "KeyK", ctrlKey: true, altKey: true });
      await until("the shortcut message", () => find(".settings-shortcut-message"));
      const column = find(".settings-cards")!;
      column.scrollTop = column.scrollHeight;
    },
  },
};
