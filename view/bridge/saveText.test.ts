import { describe, expect, it, vi } from "vitest";
import { createSaver, PART_CHARS, SLICED_FROM_TASKS, type PartLabel } from "./saveText";

function tasks(count: number, mark = "") {
  return Array.from({ length: count }, (_, i) => ({ id: `t${i}`, title: `Task ${i}${mark}`, events: [{ type: "created" }] }));
}

// A clock that moves on by `step` ms each time it is read: at 0.02 ms a
// slice holds 300 tasks, so a large document takes two.
function steppingClock(step: number) {
  let t = 0;
  return () => (t += step);
}

type Sent = { whole: string } | { part: string; label: PartLabel };

// Records what the saver sends, whole messages and parts in one list in the
// order they went; `answer` gives each its reply.
function recordingSend(answer: (sent: Sent) => Promise<unknown> = async () => null) {
  const sent: Sent[] = [];
  const send = vi.fn((text: () => string) => {
    let written: string;
    try {
      written = text();
    } catch (error) {
      return Promise.reject(error);
    }
    sent.push({ whole: written });
    return answer(sent[sent.length - 1]);
  });
  const sendPart = vi.fn((body: Uint8Array, label: PartLabel) => {
    sent.push({ part: new TextDecoder().decode(body), label });
    return answer(sent[sent.length - 1]);
  });
  const parts = () => sent.filter((s): s is Extract<Sent, { part: string }> => "part" in s);
  return { sent, send, sendPart, parts };
}

// The documents the host would save from what was sent, putting parts
// together as it does (in order, one save at a time).
function savedDocuments(sent: Sent[]): unknown[] {
  const saved: unknown[] = [];
  let text = "";
  for (const message of sent) {
    if ("whole" in message) {
      saved.push((JSON.parse(message.whole) as { args: { data: unknown } }).args.data);
      continue;
    }
    if (message.label.index === 0) text = "";
    text += message.part;
    if (message.label.last) saved.push(JSON.parse(text));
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
    const { sent, send, sendPart } = recordingSend();
    await createSaver(send, sendPart, steppingClock(0.02))(document);
    expect(savedDocuments(sent)).toEqual([JSON.parse(JSON.stringify(document))]);
  });

  it("sends a large document as UTF-8 in labelled parts of a bounded size, one after the other's answer", async () => {
    // A slice holds three tasks (the clock moves 1 ms a reading), about
    // three quarters of a part.
    const long = "x".repeat(PART_CHARS / 4);
    const document = { version: 1, tasks: tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: `${long} — ✓` })) };
    let answering = 0;
    const { sent, send, sendPart, parts } = recordingSend(async () => {
      answering += 1;
      expect(answering).toBe(1); // no part is sent before the one before is answered
      await new Promise((resolve) => setTimeout(resolve, 1));
      answering -= 1;
      return null;
    });
    await createSaver(send, sendPart, steppingClock(1))(document);
    expect(send).not.toHaveBeenCalled();
    expect(parts().length).toBeGreaterThan(50);
    parts().forEach(({ part, label }, index) => {
      expect(label).toEqual({ save: parts()[0].label.save, index, last: index === parts().length - 1 });
      expect(part.length).toBeLessThan(2 * PART_CHARS);
    });
    expect(savedDocuments(sent)).toEqual([document]);
  });

  it("answers a parted save with the last part's answer and stops at a refused part", async () => {
    const { sendPart, parts, send } = recordingSend(async (sent) => ("part" in sent && sent.label.last ? "saved" : null));
    const document = { tasks: tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: "y".repeat(PART_CHARS / 8) })) };
    await expect(createSaver(send, sendPart, steppingClock(1))(document)).resolves.toBe("saved");
    expect(parts().length).toBeGreaterThan(2);

    const refusing = recordingSend(async (sent) => {
      if ("part" in sent && sent.label.index === 1) throw new Error("save part 1 of save 1 arrived out of order");
      return null;
    });
    await expect(createSaver(refusing.send, refusing.sendPart, steppingClock(1))(document)).rejects.toThrow("out of order");
    expect(refusing.parts()).toHaveLength(2);
  });

  it("sends a small document at once and a large one only after giving the page its thread back", async () => {
    const { send, sendPart } = recordingSend();
    const save = createSaver(send, sendPart, steppingClock(0.02));
    void save({ tasks: tasks(2) });
    expect(send).toHaveBeenCalledTimes(1);
    const large = save({ tasks: tasks(SLICED_FROM_TASKS + 1) });
    expect(sendPart).not.toHaveBeenCalled();
    await large;
    expect(sendPart).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["succeeds", async (): Promise<unknown> => "null", "resolves"],
    ["fails", async (): Promise<unknown> => Promise.reject(new Error("disk full")), "rejects"],
  ] as const)("drops a large save that a newer one overtakes, which settles as the newer one (%s)", async (_, answer, settles) => {
    const { sent, send, sendPart } = recordingSend(answer);
    const save = createSaver(send, sendPart, steppingClock(0.02));
    const older = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " old") });
    const newer = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " new") });
    const outcomes = await Promise.allSettled([older, newer]);
    expect(outcomes.map((o) => o.status)).toEqual(settles === "resolves" ? ["fulfilled", "fulfilled"] : ["rejected", "rejected"]);
    expect(savedDocuments(sent)).toHaveLength(1);
    expect((savedDocuments(sent)[0] as { tasks: { title: string }[] }).tasks[0].title).toBe("Task 0 new");
  });

  it("keeps the order of a small save sent while a large one is being written", async () => {
    const { sent, send, sendPart } = recordingSend();
    const save = createSaver(send, sendPart, steppingClock(0.02));
    const large = save({ tasks: tasks(SLICED_FROM_TASKS + 1) });
    await save({ tasks: tasks(1, " newest") });
    await large;
    expect(savedDocuments(sent)).toHaveLength(1);
    expect((savedDocuments(sent)[0] as { tasks: { title: string }[] }).tasks[0].title).toBe("Task 0 newest");
  });

  it.each([
    ["small", { tasks: [{ n: 1n }] }],
    ["large", { tasks: [...tasks(SLICED_FROM_TASKS + 1), { n: 1n }] }],
    ["large, after its first parts", { tasks: [...tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: "z".repeat(PART_CHARS / 8) })), { n: 1n }] }],
  ])("rejects a %s document that cannot be written as JSON and never sends a last part", async (_, document) => {
    const { sent, send, sendPart } = recordingSend();
    await expect(createSaver(send, sendPart, steppingClock(1))(document)).rejects.toBeInstanceOf(TypeError);
    expect(sent.some((s) => "whole" in s || s.label.last)).toBe(false);
    expect(savedDocuments(sent)).toEqual([]);
  });
});
