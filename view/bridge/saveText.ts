// Turns a save into bridge messages. A document with many tasks is written a
// slice at a time, giving the page back between slices, and sent as request
// bodies of about a quarter of a million characters one after another while the rest is
// still being written, so that a save of years of history never holds up a
// frame on either side: one message of many megabytes would, both while the
// page posts it and while the host reads it, and the whole text kept in the
// script heap makes for long garbage collections. Small documents are written
// and sent at once. While a large save is being written or sent, a newer save
// makes it moot: only the newest goes on (the last change wins either way) and
// the older one settles as the newer one does.

/** Documents with more tasks than this are written in slices. */
export const SLICED_FROM_TASKS = 500;
/** Longest stretch of writing before the page gets its thread back. */
const SLICE_MS = 3;
/** Characters of document text per part, give or take a slice. */
export const PART_CHARS = 256 * 1024;

// Sends the text `text()` gives; a throw while writing it becomes a rejection.
type Send = (text: () => string) => Promise<unknown>;
/** Where a part belongs: the save it is of, its place, and whether it ends the text. */
export interface PartLabel {
  save: number;
  index: number;
  last: boolean;
}
// Sends one part of a large document's text.
type SendPart = (body: Uint8Array, label: PartLabel) => Promise<unknown>;

function yieldToPage(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

function hasManyTasks(document: unknown): document is { tasks: unknown[] } {
  if (!document || typeof document !== "object" || Array.isArray(document)) return false;
  const tasks = (document as { tasks?: unknown }).tasks;
  return Array.isArray(tasks) && tasks.length > SLICED_FROM_TASKS && !("toJSON" in document);
}

/** Creates the save function: each call sends `document` through `send` or, when large, `sendPart`. */
export function createSaver(send: Send, sendPart: SendPart, now: () => number = () => performance.now()) {
  let newest = 0;
  let newestSave: Promise<unknown> = Promise.resolve(null);

  // Writes the document's text a slice of tasks at a time and sends it in
  // parts, one at a time and in order, the next part being written while the
  // previous one is on its way. Only the last part's answer is the save's
  // outcome; a refused part fails the save.
  async function sendInParts(document: { tasks: unknown[] }, generation: number): Promise<unknown> {
    const { tasks, ...rest } = document;
    const encoder = new TextEncoder();
    let pieces: string[] = ['{"tasks":['];
    let chars = 0;
    let index = 0;
    let previous: Promise<unknown> = Promise.resolve(null);
    const sendPieces = async (last: boolean) => {
      // As UTF-8 bytes: the engine would otherwise encode a text body itself,
      // normalising it on the way, which takes many times as long.
      const text = encoder.encode(pieces.join(""));
      pieces = [];
      chars = 0;
      await previous;
      const sending = sendPart(text, { save: generation, index, last });
      index += 1;
      // Awaited before the next part goes; not a stray rejection meanwhile.
      sending.catch(() => undefined);
      previous = sending;
    };
    let sliceStart = now();
    for (let i = 0; i < tasks.length; i += 1) {
      // As JSON.stringify writes array members it cannot write.
      const piece = (i > 0 ? "," : "") + (JSON.stringify(tasks[i]) ?? "null");
      pieces.push(piece);
      chars += piece.length;
      if (now() - sliceStart >= SLICE_MS) {
        await yieldToPage();
        // A part is sent in a turn of its own, apart from the writing.
        if (chars >= PART_CHARS) {
          await sendPieces(false);
          await yieldToPage();
        }
        if (generation !== newest) return newestSave;
        sliceStart = now();
      }
    }
    const restText = JSON.stringify(rest);
    pieces.push(restText === "{}" ? "]}" : `],${restText.slice(1)}`);
    await sendPieces(true);
    return previous;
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
