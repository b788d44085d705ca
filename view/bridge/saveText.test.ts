import { describe, expect, it, vi } from "vitest";
import { createSaver, SLICED_FROM_TASKS } from "./saveText";

function tasks(count: number, mark = "") {
  return Array.from({ length: count }, (_, i) => ({ id: `t${i}`, title: `Task ${i}${mark}`, events: [{ type: "created" }] }));
}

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

describe("createSaver", () => {
  it.each([
    ["a small document", { version: 1, activeTaskId: null, categories: [], tasks: tasks(3) }],
    ["a large document", { version: 1, activeTaskId: "t1", categories: [{ id: "c" }], tasks: tasks(SLICED_FROM_TASKS + 1) }],
    ["a large document with tasks only", { tasks: tasks(SLICED_FROM_TASKS + 1) }],
    ["a large document with holes and texts", { version: 1, tasks: [...tasks(SLICED_FROM_TASKS + 1), undefined, "x \ud800 y"] }],
  ])("sends %s as the save message JSON.stringify would write", async (_, document) => {
    const { sent, send } = recordingSend();
    await createSaver(send, steppingClock(0.02))(document);
    expect(sent).toHaveLength(1);
    expect(JSON.parse(sent[0])).toEqual(JSON.parse(JSON.stringify({ command: "save_data", args: { data: document } })));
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
  ] as const)("drops a large save that a newer one overtakes, which settles as the newer one (%s)", async (_, answer, settles) => {
    const { sent, send } = recordingSend(answer);
    const save = createSaver(send, steppingClock(0.02));
    const older = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " old") });
    const newer = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " new") });
    const outcomes = await Promise.allSettled([older, newer]);
    expect(outcomes.map((o) => o.status)).toEqual(settles === "resolves" ? ["fulfilled", "fulfilled"] : ["rejected", "rejected"]);
    expect(sent).toHaveLength(1);
    expect(JSON.parse(sent[0]).args.data.tasks[0].title).toBe("Task 0 new");
  });

  it("keeps the order of a small save sent while a large one is being written", async () => {
    const { sent, send } = recordingSend();
    const save = createSaver(send, steppingClock(0.02));
    const large = save({ tasks: tasks(SLICED_FROM_TASKS + 1) });
    await save({ tasks: tasks(1, " newest") });
    await large;
    expect(sent).toHaveLength(1);
    expect(JSON.parse(sent[0]).args.data.tasks[0].title).toBe("Task 0 newest");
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
