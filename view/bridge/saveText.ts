// Turns a save into bridge messages. The host keeps its own copy of the
// document, numbered; once the page knows which number matches its own
// document (from the load, or from the answer to a save), a save sends only
// what changed: the tasks that are new objects, the runs of tasks kept from
// the last document sent (by position there), and the top-level members. The
// engine never changes a task record in place, it makes a new one; the
// records sent are frozen all the same, so that a change in place fails
// loudly instead of being missed. The whole document is sent when there is
// no such number (before the first load, after a failed save, or when the
// host answers that its copy is another): written a slice of tasks at a time,
// giving the page back between slices, and sent as parts of a bounded size,
// as they are, one after another. One save travels at a time and always
// completes: saves made meanwhile wait, and only the newest of them follows
// (the last change wins either way; the ones it replaced settle as it does).
// So under a steady stream of changes the disk is never more than one save
// behind.

import { promiseOf } from "../../engine/promises";

/** Documents with more tasks than this are written in slices. */
export const SLICED_FROM_TASKS = 500;
/** Longest stretch of writing before the page gets its thread back. */
const SLICE_MS = 3;
/** Characters of document text per part message. */
export const PART_CHARS = 256 * 1024;

// Sends the text `text()` gives and settles with the host's answer read as
// JSON; a throw while writing the text becomes a rejection.
type Send = (text: () => string) => Promise<unknown>;

type Document = { tasks: unknown[] } & Record<string, unknown>;

/** The host's copy: the tasks of the document it matches, and its number. */
type Base = { tasks: readonly unknown[]; number: number };

function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function isDocument(document: unknown): document is Document {
  if (!document || typeof document !== "object" || Array.isArray(document)) return false;
  return Array.isArray((document as { tasks?: unknown }).tasks) && !("toJSON" in document);
}

/** The number in a host's answer {"base": n}, if it is one. */
function baseNumber(answer: unknown): number | null {
  if (!answer || typeof answer !== "object") return null;
  const base = (answer as { base?: unknown }).base;
  return typeof base === "number" && Number.isSafeInteger(base) && base >= 0 ? base : null;
}

function asksForWhole(answer: unknown): boolean {
  return !!answer && typeof answer === "object" && (answer as { whole?: unknown }).whole === true;
}

// What JSON.stringify writes for an array member it cannot write.
function asArrayMember(value: unknown): unknown {
  return value === undefined || typeof value === "function" || typeof value === "symbol" ? null : value;
}

export type ChangeItem = { from: number; count: number } | { task: unknown };

/**
 * The new task list as runs of the base's tasks (by position) and records
 * that are not in it. Known records are those ever sent; a record that is
 * neither at the next position nor later in the base is looked up by a map,
 * built only when needed (tasks moved backwards).
 */
export function taskChanges(
  base: readonly unknown[],
  tasks: readonly unknown[],
  known: WeakSet<object>,
  mostRecords = Infinity,
): ChangeItem[] | null {
  const items: ChangeItem[] = [];
  let run: { from: number; count: number } | null = null;
  let next = 0;
  let positions: Map<unknown, number> | null = null;
  let records = 0;
  const keep = (at: number) => {
    if (run && run.from + run.count === at) {
      run.count += 1;
    } else {
      run = { from: at, count: 1 };
      items.push(run);
    }
    next = at + 1;
  };
  for (const task of tasks) {
    if (next < base.length && base[next] === task) {
      keep(next);
      continue;
    }
    const isKnown = typeof task === "object" && task !== null && known.has(task);
    if (isKnown) {
      const later = base.indexOf(task, next + 1);
      if (later >= 0) {
        keep(later);
        continue;
      }
      if (!positions) positions = new Map(base.map((t, i) => [t, i] as [unknown, number]).reverse());
      const at = positions.get(task);
      if (at !== undefined) {
        keep(at);
        continue;
      }
    }
    run = null;
    items.push({ task: asArrayMember(task) });
    // Past `mostRecords` new records the caller sends the whole document.
    if ((records += 1) > mostRecords) return null;
  }
  return items;
}

export type Saver = {
  /** Sends `document`; settles with null once the host has written it, or rejects with its failure. */
  (document: unknown): Promise<unknown>;
  /** Settles once every save begun so far has been answered; never rejects. */
  flush(): Promise<void>;
  /** The host's copy numbered `number` is `document` (just loaded). Ignored while saves travel. */
  setBase(document: unknown, number: number): void;
};

/** Creates the save function: each call sends `document` through `send`. */
export function createSaver(send: Send, now: () => number = () => performance.now()): Saver {
  let numbered = 0;
  let base: Base | null = null;
  const known = new WeakSet<object>();
  let inFlight: Promise<unknown> | null = null;
  let waiting: { document: unknown; settled: Promise<unknown>; resolve: (v: unknown) => void; reject: (e: unknown) => void } | null =
    null;

  function rememberTask(task: unknown): void {
    if (typeof task !== "object" || task === null || known.has(task)) return;
    known.add(task);
    Object.freeze(task);
    const events = (task as { events?: unknown }).events;
    if (Array.isArray(events)) Object.freeze(events);
  }

  function remember(tasks: readonly unknown[], number: number): void {
    for (const task of tasks) rememberTask(task);
    base = { tasks: tasks.slice(), number };
  }

  // As remember, a slice at a time: after a whole save of many tasks.
  async function rememberInSlices(tasks: readonly unknown[], number: number): Promise<void> {
    let sliceStart = now();
    for (const task of tasks) {
      rememberTask(task);
      if (now() - sliceStart >= SLICE_MS) {
        await yieldToPage();
        sliceStart = now();
      }
    }
    base = { tasks, number };
  }

  // The document's text in parts of about PART_CHARS, written a slice of
  // tasks at a time when there are many.
  async function writeParts(document: Document): Promise<string[]> {
    const { tasks, ...rest } = document;
    const sliced = tasks.length > SLICED_FROM_TASKS;
    const parts: string[] = [];
    let pieces: string[] = ['{"tasks":['];
    let length = 0;
    const add = (piece: string) => {
      pieces.push(piece);
      length += piece.length;
      if (length >= PART_CHARS) {
        parts.push(pieces.join(""));
        pieces = [];
        length = 0;
      }
    };
    let sliceStart = now();
    for (let i = 0; i < tasks.length; i += 1) {
      add((i > 0 ? "," : "") + (JSON.stringify(asArrayMember(tasks[i])) ?? "null"));
      if (sliced && now() - sliceStart >= SLICE_MS) {
        await yieldToPage();
        sliceStart = now();
      }
    }
    const restText = JSON.stringify(rest);
    pieces.push(restText === "{}" ? "]}" : `],${restText.slice(1)}`);
    parts.push(pieces.join(""));
    return parts;
  }

  async function sendWhole(document: unknown, save: number): Promise<unknown> {
    if (!isDocument(document)) {
      // Not a document the host would keep: it answers why (or writes it as
      // it is, as it does any value sent this way).
      return send(() => JSON.stringify({ command: "save_data", args: { data: document } }));
    }
    const tasks = document.tasks.slice(); // as sent, whatever happens to the array meanwhile
    const parts = tasks.length > SLICED_FROM_TASKS ? await writeParts({ ...document, tasks }) : [JSON.stringify({ ...document, tasks })];
    let answer: unknown = null;
    for (let index = 0; index < parts.length; index += 1) {
      const header = JSON.stringify({ savePart: { save, index, count: parts.length } });
      answer = await send(() => `${header}\n${parts[index]}`);
    }
    // The last part's answer is the save's outcome.
    const number = baseNumber(answer);
    if (number !== null) await rememberInSlices(tasks, number);
    return null;
  }

  async function sendChanges(document: Document, from: Base, save: number): Promise<unknown> {
    const tasks = document.tasks.slice();
    const { tasks: _tasks, ...members } = document;
    // So many new records would make one long message: the whole document
    // goes instead, written in slices and sent in parts.
    const items = taskChanges(from.tasks, tasks, known, SLICED_FROM_TASKS);
    if (!items) return sendWhole(document, save);
    const message = JSON.stringify({
      command: "save_changes",
      args: { base: from.number, count: tasks.length, tasks: items, members },
    });
    const answer = await send(() => message);
    if (asksForWhole(answer)) return sendWhole(document, save);
    const number = baseNumber(answer);
    if (number === null) throw new Error("the host's answer to a save has no number");
    remember(tasks, number);
    return null;
  }

  function start(document: unknown): Promise<unknown> {
    numbered += 1;
    const save = numbered;
    const from = base;
    let saving = promiseOf<unknown>(() =>
      from && isDocument(document) ? sendChanges(document, from, save) : sendWhole(document, save),
    );
    // A failed save leaves the host's copy unknown: the next one is whole.
    saving = saving.catch((error: unknown) => {
      base = null;
      throw error;
    });
    inFlight = saving;
    const next = () => {
      inFlight = null;
      if (!waiting) return;
      const { document: newest, resolve, reject } = waiting;
      waiting = null;
      start(newest).then(resolve, reject);
    };
    saving.then(next, next);
    return saving;
  }

  const save = (document: unknown): Promise<unknown> => {
    if (!inFlight) return start(document);
    if (waiting) {
      waiting.document = document;
      return waiting.settled;
    }
    let resolve: (v: unknown) => void = () => {};
    let reject: (e: unknown) => void = () => {};
    const settled = new Promise<unknown>((ok, fail) => {
      resolve = ok;
      reject = fail;
    });
    waiting = { document, settled, resolve, reject };
    return settled;
  };

  const flush = async (): Promise<void> => {
    while (inFlight) await inFlight.catch(() => undefined);
  };

  const setBase = (document: unknown, number: number): void => {
    if (inFlight || waiting || !isDocument(document) || !Number.isSafeInteger(number)) return;
    remember(document.tasks, number);
  };

  return Object.assign(save, { flush, setBase });
}
