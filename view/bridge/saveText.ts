// Turns a save into bridge messages. A document with many tasks is written a
// slice at a time, giving the page back between slices, and sent as parts of
// a bounded size one after another, so that a save of years of history never
// holds up a frame on either side (one message of many megabytes would, both
// while the page posts it and while the host reads it); small documents are
// written and sent at once. One save travels at a time and always completes:
// saves made meanwhile wait, and only the newest of them follows (the last
// change wins either way; the ones it replaced settle as it does). So under a
// steady stream of changes the disk is never more than one save behind.

/** Documents with more tasks than this are written in slices. */
export const SLICED_FROM_TASKS = 500;
/** Longest stretch of writing before the page gets its thread back. */
const SLICE_MS = 3;
/** Characters of document text per part message. */
export const PART_CHARS = 128 * 1024;

// Sends the text `text()` gives; a throw while writing it becomes a rejection.
type Send = (text: () => string) => Promise<unknown>;

function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function hasManyTasks(document: unknown): document is { tasks: unknown[] } {
  if (!document || typeof document !== "object" || Array.isArray(document)) return false;
  const tasks = (document as { tasks?: unknown }).tasks;
  return Array.isArray(tasks) && tasks.length > SLICED_FROM_TASKS && !("toJSON" in document);
}

export type Saver = {
  /** Sends `document`; settles with the host's answer to the save that carried it. */
  (document: unknown): Promise<unknown>;
  /** Settles once every save begun so far has been answered; never rejects. */
  flush(): Promise<void>;
};

/** Creates the save function: each call sends `document` through `send`. */
export function createSaver(send: Send, now: () => number = () => performance.now()): Saver {
  let numbered = 0;
  let inFlight: Promise<unknown> | null = null;
  let waiting: { document: unknown; settled: Promise<unknown>; resolve: (v: unknown) => void; reject: (e: unknown) => void } | null =
    null;

  // The document's text in parts of about PART_CHARS, written a slice of
  // tasks at a time.
  async function writeParts(document: { tasks: unknown[] }): Promise<string[]> {
    const { tasks, ...rest } = document;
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
      // As JSON.stringify writes array members it cannot write.
      add((i > 0 ? "," : "") + (JSON.stringify(tasks[i]) ?? "null"));
      if (now() - sliceStart >= SLICE_MS) {
        await yieldToPage();
        sliceStart = now();
      }
    }
    const restText = JSON.stringify(rest);
    pieces.push(restText === "{}" ? "]}" : `],${restText.slice(1)}`);
    parts.push(pieces.join(""));
    return parts;
  }

  async function sendInParts(document: { tasks: unknown[] }, save: number): Promise<unknown> {
    const parts = await writeParts(document);
    for (let index = 0; ; index += 1) {
      const text = parts[index];
      const answer = await send(() => JSON.stringify({ savePart: { save, index, count: parts.length }, text }));
      // The last part's answer is the save's outcome.
      if (index === parts.length - 1) return answer;
    }
  }

  function start(document: unknown): Promise<unknown> {
    numbered += 1;
    let saving: Promise<unknown>;
    try {
      // Written at once when small; JSON.stringify(undefined) gives no text,
      // and the host then answers that the document is missing.
      saving = hasManyTasks(document)
        ? sendInParts(document, numbered)
        : send(() => JSON.stringify({ command: "save_data", args: { data: document } }));
    } catch (error) {
      saving = Promise.reject(error);
    }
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

  return Object.assign(save, { flush });
}
