import { describe, expect, it, vi } from "vitest";
import { createSaver, PART_CHARS, SLICED_FROM_TASKS } from "./saveText";

function tasks(count: number, mark = "") {
  return Array.from({ length: count }, (_, i) => ({ id: `t${i}`, title: `Task ${i}${mark}`, events: [{ type: "created" }] }));
}

// vi.waitFor gives up after one second by default; a busy machine can take
// that long to reach the saver's next turn.
const UNTIL = { timeout: 10_000 };

// A clock that moves on by `step` ms each time it is read: at 0.02 ms a
// slice holds 300 tasks, so a large document takes two.
function steppingClock(step: number) {
  let t = 0;
  return () => (t += step);
}

function recordingSend(answer: (text: string) => Promise<unknown> = async () => null) {
  const sent: string[] = [];
  const send = vi.fn((text: () => string) => {
    let written: string;
    try {
      written = text();
    } catch (error) {
      return Promise.reject(error);
    }
    sent.push(written);
    return answer(written);
  });
  return { sent, send };
}

type Part = { savePart: { save: number; index: number; count: number }; text: string };

// The documents the host would save from these messages, putting parts
// together as it does (in order, one save at a time).
function savedDocuments(sent: string[]): unknown[] {
  const saved: unknown[] = [];
  let text = "";
  for (const message of sent.map((m) => JSON.parse(m) as Part | { command: string; args: { data: unknown } })) {
    if ("command" in message) {
      saved.push(message.args.data);
      continue;
    }
    if (message.savePart.index === 0) text = "";
    text += message.text;
    if (message.savePart.index === message.savePart.count - 1) saved.push(JSON.parse(text));
  }
  return saved;
}

describe("createSaver", () => {
  it.each([
    ["a small document", { version: 1, activeTaskId: null, categories: [], tasks: tasks(3) }],
    ["a large document", { version: 1, activeTaskId: "t1", categories: [{ id: "c" }], tasks: tasks(SLICED_FROM_TASKS + 1) }],
    ["a large document with tasks only", { tasks: tasks(SLICED_FROM_TASKS + 1) }],
    ["a large document with holes and texts", { version: 1, tasks: [...tasks(SLICED_FROM_TASKS + 1), undefined, "x \ud800 y"] }],
  ])("sends %s as JSON.stringify would write it", async (_, document) => {
    const { sent, send } = recordingSend();
    await createSaver(send, steppingClock(0.02))(document);
    expect(savedDocuments(sent)).toEqual([JSON.parse(JSON.stringify(document))]);
  });

  it("sends a large document in numbered parts of a bounded size, one after the other's answer", async () => {
    const long = "x".repeat(PART_CHARS / 4);
    const document = { version: 1, tasks: tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: long })) };
    let answering = 0;
    const { sent, send } = recordingSend(async () => {
      answering += 1;
      expect(answering).toBe(1); // no part is sent before the one before is answered
      await new Promise((resolve) => setTimeout(resolve, 1));
      answering -= 1;
      return null;
    });
    await createSaver(send, steppingClock(0.02))(document);
    const parts = sent.map((m) => JSON.parse(m) as Part);
    expect(parts.length).toBeGreaterThan(100);
    parts.forEach((part, index) => {
      expect(part.savePart).toEqual({ save: parts[0].savePart.save, index, count: parts.length });
      expect(part.text.length).toBeLessThan(PART_CHARS + long.length + 200);
    });
    expect(savedDocuments(sent)).toEqual([document]);
  });

  it("answers a parted save with the last part's answer and stops at a refused part", async () => {
    const { sent, send } = recordingSend(async (text) => {
      const { savePart } = JSON.parse(text) as Part;
      if (savePart.index === savePart.count - 1) return "saved";
      return null;
    });
    const document = { tasks: tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: "y".repeat(1000) })) };
    await expect(createSaver(send, steppingClock(0.02))(document)).resolves.toBe("saved");
    expect(sent.length).toBeGreaterThan(2);

    const refusing = recordingSend(async (text) => {
      if ((JSON.parse(text) as Part).savePart.index === 1) throw new Error("save part 1 of save 1 arrived out of order");
      return null;
    });
    await expect(createSaver(refusing.send, steppingClock(0.02))(document)).rejects.toThrow("out of order");
    expect(refusing.sent).toHaveLength(2);
  });

  it("sends a small document at once and a large one only after giving the page its thread back", async () => {
    const { send } = recordingSend();
    const save = createSaver(send, steppingClock(0.02));
    void save({ tasks: tasks(2) });
    expect(send).toHaveBeenCalledTimes(1);
    const large = save({ tasks: tasks(SLICED_FROM_TASKS + 1) });
    expect(send).toHaveBeenCalledTimes(1);
    await large;
    expect(send).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["succeeds", async (): Promise<unknown> => "null", "resolves"],
    ["fails", async (): Promise<unknown> => Promise.reject(new Error("disk full")), "rejects"],
  ] as const)("completes a large save that a newer one follows, and sends the newer after it (%s)", async (_, answer, settles) => {
    const { sent, send } = recordingSend(answer);
    const save = createSaver(send, steppingClock(0.02));
    const older = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " old") });
    const newer = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " new") });
    const outcomes = await Promise.allSettled([older, newer]);
    expect(outcomes.map((o) => o.status)).toEqual(settles === "resolves" ? ["fulfilled", "fulfilled"] : ["rejected", "rejected"]);
    // A failed save does not keep the newer one from going.
    const titles = savedDocuments(sent).map((d) => (d as { tasks: { title: string }[] }).tasks[0].title);
    expect(titles).toEqual(["Task 0 old", "Task 0 new"]);
    const saves = sent.map((m) => (JSON.parse(m) as Part).savePart.save);
    expect(new Set(saves).size).toBe(2);
    expect(saves).toEqual([...saves].sort((a, b) => a - b));
  });

  it("under a steady stream sends the save in flight, then only the newest of those made meanwhile", async () => {
    const answers: (() => void)[] = [];
    const { sent, send } = recordingSend(() => new Promise((resolve) => answers.push(() => resolve("saved"))));
    const save = createSaver(send, steppingClock(0.02));
    const first = save({ tasks: tasks(2, " first") });
    const between = [save({ tasks: tasks(2, " second") }), save({ tasks: tasks(2, " third") })];
    const newest = save({ tasks: tasks(2, " newest") });
    expect(sent).toHaveLength(1); // nothing overtakes the save in flight
    answers.shift()!();
    await first;
    await vi.waitFor(() => expect(sent).toHaveLength(2), UNTIL);
    answers.shift()!();
    await expect(Promise.all([...between, newest])).resolves.toEqual(["saved", "saved", "saved"]);
    expect(savedDocuments(sent).map((d) => (d as { tasks: { title: string }[] }).tasks[0].title)).toEqual([
      "Task 0 first",
      "Task 0 newest",
    ]);
  });

  it("keeps the order of a small save made while a large one is being written", async () => {
    const { sent, send } = recordingSend();
    const save = createSaver(send, steppingClock(0.02));
    const large = save({ tasks: tasks(SLICED_FROM_TASKS + 1) });
    await save({ tasks: tasks(1, " newest") });
    await large;
    const titles = savedDocuments(sent).map((d) => (d as { tasks: { title: string }[] }).tasks[0].title);
    expect(titles).toEqual(["Task 0", "Task 0 newest"]);
  });

  it("flushes once every save begun is answered, failed ones included, and at once when idle", async () => {
    const answers: ((fail: boolean) => void)[] = [];
    const { send } = recordingSend(
      () => new Promise((resolve, reject) => answers.push((fail) => (fail ? reject(new Error("disk full")) : resolve(null)))),
    );
    const save = createSaver(send, steppingClock(0.02));
    await expect(save.flush()).resolves.toBeUndefined();

    const saves = [save({ tasks: tasks(2) }), save({ tasks: tasks(SLICED_FROM_TASKS + 1, " newest") })];
    saves.forEach((s) => s.catch(() => undefined));
    let flushed = false;
    void save.flush().then(() => (flushed = true));
    answers.shift()!(true); // the first fails; the newest still goes
    await vi.waitFor(() => expect(answers.length).toBeGreaterThan(0), UNTIL);
    expect(flushed).toBe(false);
    while (answers.length > 0 || !flushed) {
      answers.shift()?.(false);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    await expect(saves[0]).rejects.toThrow("disk full");
    await expect(saves[1]).resolves.toBeNull();
  });

  it.each([
    ["small", { tasks: [{ n: 1n }] }],
    ["large", { tasks: [...tasks(SLICED_FROM_TASKS + 1), { n: 1n }] }],
  ])("rejects a %s document that cannot be written as JSON, sending nothing", async (_, document) => {
    const { sent, send } = recordingSend();
    await expect(createSaver(send, steppingClock(0.02))(document)).rejects.toBeInstanceOf(TypeError);
    expect(sent).toHaveLength(0);
  });
});
