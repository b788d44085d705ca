// Turns a save into bridge messages. A document with many tasks is written a
// slice at a time, giving the page back between slices, and sent as parts of
// a bounded size one after another, so that a save of years of history never
// holds up a frame on either side (one message of many megabytes would, both
// while the page posts it and while the host reads it); small documents are
// written and sent at once. While a large save is being written or sent, a
// newer save makes it moot: only the newest goes on (the last change wins
// either way) and the older one settles as the newer one does.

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

/** Creates the save function: each call sends `document` through `send`. */
export function createSaver(send: Send, now: () => number = () => performance.now()) {
  let newest = 0;
  let newestSave: Promise<unknown> = Promise.resolve(null);

  // The document's text in parts of about PART_CHARS, written a slice of
  // tasks at a time; undefined when a newer save came meanwhile.
  async function writeParts(document: { tasks: unknown[] }, generation: number): Promise<string[] | undefined> {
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
        if (generation !== newest) return undefined;
        sliceStart = now();
      }
    }
    const restText = JSON.stringify(rest);
    pieces.push(restText === "{}" ? "]}" : `],${restText.slice(1)}`);
    parts.push(pieces.join(""));
    return parts;
  }

  async function sendInParts(document: { tasks: unknown[] }, generation: number): Promise<unknown> {
    const parts = await writeParts(document, generation);
    if (!parts) return newestSave;
    for (let index = 0; ; index += 1) {
      const text = parts[index];
      const answer = await send(() => JSON.stringify({ savePart: { save: generation, index, count: parts.length }, text }));
      // The last part's answer is the save's outcome.
      if (index === parts.length - 1) return answer;
      if (generation !== newest) return newestSave;
    }
  }

  return function save(document: unknown): Promise<unknown> {
    newest += 1;
    const generation = newest;
    let saving: Promise<unknown>;
    if (hasManyTasks(document)) {
      saving = sendInParts(document, generation);
    } else {
      // Written at once; JSON.stringify(undefined) gives no text, and the
      // host then answers that the document is missing.
      saving = send(() => JSON.stringify({ command: "save_data", args: { data: document } }));
    }
    newestSave = saving;
    return saving;
  };
}
