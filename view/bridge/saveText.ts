// Turns a save into the bridge message's text. A document with many tasks is
// written a slice at a time, giving the page back between slices, so that a
// save of years of history never holds up a frame; small documents are
// written at once. While a large save is being written, a newer save makes
// it moot: only the newest is sent (the last change wins either way) and the
// older one settles as the newer one does.

/** Documents with more tasks than this are written in slices. */
export const SLICED_FROM_TASKS = 500;
/** Longest stretch of writing before the page gets its thread back. */
const SLICE_MS = 6;

// Sends the text `text()` gives; a throw while writing it becomes a rejection.
type Send = (text: () => string) => Promise<unknown>;

export function saveMessageText(documentText: string): string {
  return `{"command":"save_data","args":{"data":${documentText}}}`;
}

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

  async function writeInSlices(document: { tasks: unknown[] }, generation: number): Promise<unknown> {
    const { tasks, ...rest } = document;
    const parts: string[] = [];
    let sliceStart = now();
    for (let i = 0; i < tasks.length; i += 1) {
      // As JSON.stringify writes array members it cannot write.
      parts.push(JSON.stringify(tasks[i]) ?? "null");
      if (now() - sliceStart >= SLICE_MS) {
        await yieldToPage();
        if (generation !== newest) return newestSave;
        sliceStart = now();
      }
    }
    const restText = JSON.stringify(rest);
    const tasksText = `"tasks":[${parts.join(",")}]`;
    const documentText = restText === "{}" ? `{${tasksText}}` : `{${tasksText},${restText.slice(1)}`;
    return send(() => saveMessageText(documentText));
  }

  return function save(document: unknown): Promise<unknown> {
    newest += 1;
    const generation = newest;
    let saving: Promise<unknown>;
    if (hasManyTasks(document)) {
      saving = writeInSlices(document, generation);
    } else {
      // Written at once; JSON.stringify(undefined) gives no text, and the
      // host then answers that the document is missing.
      saving = send(() => JSON.stringify({ command: "save_data", args: { data: document } }));
    }
    newestSave = saving;
    return saving;
  };
}
