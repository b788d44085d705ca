import { describe, expect, it, vi } from "vitest";
import { createSaver, PART_CHARS, SLICED_FROM_TASKS, taskChanges, type ChangeItem } from "./saveText";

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

type Header = { savePart: { save: number; index: number; count: number } };
type Message =
  | { kind: "part"; header: Header; text: string }
  | { kind: "changes"; args: { base: number; count: number; tasks: ChangeItem[]; members: Record<string, unknown> } }
  | { kind: "data"; data: unknown };

function readMessage(message: string): Message {
  const line = message.indexOf("\n");
  if (message.startsWith('{"savePart":') && line >= 0) {
    return { kind: "part", header: JSON.parse(message.slice(0, line)) as Header, text: message.slice(line + 1) };
  }
  const parsed = JSON.parse(message) as { command: string; args: never };
  if (parsed.command === "save_changes") return { kind: "changes", args: parsed.args };
  return { kind: "data", data: (parsed.args as { data: unknown }).data };
}

/**
 * Stands in for the host: keeps the document it was sent, numbered, puts
 * parts together, applies changes made against its number (else asks for the
 * whole document) and answers as the host does. `hold` lets a test answer
 * later; `fail` makes a message fail.
 */
function fakeHost(options: { fail?: (m: Message) => string | null; hold?: boolean } = {}) {
  const host = {
    sent: [] as string[],
    saved: [] as unknown[], // every document the host took, in order
    document: null as null | { tasks: unknown[] } & Record<string, unknown>,
    number: 0,
    pending: [] as (() => void)[],
  };
  let text = "";
  function answer(message: Message): unknown {
    const refusal = options.fail?.(message);
    if (refusal) throw new Error(refusal);
    if (message.kind === "data") {
      host.saved.push(message.data);
      return null;
    }
    if (message.kind === "part") {
      if (message.header.savePart.index === 0) text = "";
      text += message.text;
      if (message.header.savePart.index < message.header.savePart.count - 1) return null;
      host.document = JSON.parse(text) as typeof host.document;
    } else {
      if (!host.document || message.args.base !== host.number) return { whole: true };
      const old = host.document.tasks;
      const tasks: unknown[] = [];
      for (const item of message.args.tasks) {
        if ("task" in item) tasks.push(item.task);
        else tasks.push(...old.slice(item.from, item.from + item.count));
      }
      expect(tasks).toHaveLength(message.args.count);
      host.document = { ...message.args.members, tasks };
    }
    host.number += 1;
    host.saved.push(JSON.parse(JSON.stringify(host.document)));
    return { base: host.number };
  }
  const send = vi.fn((write: () => string) => {
    let written: string;
    try {
      written = write();
    } catch (error) {
      return Promise.reject(error);
    }
    host.sent.push(written);
    const message = readMessage(written);
    const reply = () => answer(message);
    if (!options.hold) return Promise.resolve().then(reply);
    return new Promise((resolve, reject) =>
      host.pending.push(() => {
        try {
          resolve(reply());
        } catch (error) {
          reject(error);
        }
      }),
    );
  });
  return { host, send, kinds: () => host.sent.map((m) => readMessage(m).kind) };
}

const json = (value: unknown) => JSON.parse(JSON.stringify(value)) as unknown;

describe("createSaver, whole documents", () => {
  it.each([
    ["a small document", { version: 1, activeTaskId: null, categories: [], tasks: tasks(3) }],
    ["a large document", { version: 1, activeTaskId: "t1", categories: [{ id: "c" }], tasks: tasks(SLICED_FROM_TASKS + 1) }],
    ["a large document with tasks only", { tasks: tasks(SLICED_FROM_TASKS + 1) }],
    ["a large document with holes and texts", { version: 1, tasks: [...tasks(SLICED_FROM_TASKS + 1), undefined, "x \ud800 y"] }],
  ])("sends %s as JSON.stringify would write it, its text as it is", async (_, document) => {
    const { host, send } = fakeHost();
    await expect(createSaver(send, steppingClock(0.02))(document)).resolves.toBeNull();
    expect(host.saved).toEqual([json(document)]);
  });

  it("sends a large document in numbered parts of a bounded size, one after the other's answer", async () => {
    const long = "x".repeat(PART_CHARS / 4);
    const document = { version: 1, tasks: tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: long })) };
    let answering = 0;
    const { host, send } = fakeHost({
      fail: () => {
        answering += 1;
        expect(answering).toBe(1); // no part is sent before the one before is answered
        answering -= 1;
        return null;
      },
    });
    await createSaver(send, steppingClock(0.02))(document);
    const parts = host.sent.map(readMessage) as Extract<Message, { kind: "part" }>[];
    expect(parts.length).toBeGreaterThan(100);
    parts.forEach((part, index) => {
      expect(part.header.savePart).toEqual({ save: parts[0].header.savePart.save, index, count: parts.length });
      expect(part.text.length).toBeLessThan(PART_CHARS + long.length + 200);
    });
    expect(host.saved).toEqual([document]);
  });

  it("stops at a refused part and rejects with its failure", async () => {
    const document = { tasks: tasks(SLICED_FROM_TASKS + 1).map((t) => ({ ...t, note: "y".repeat(5000) })) };
    const { host, send } = fakeHost({
      fail: (m) => (m.kind === "part" && m.header.savePart.index === 1 ? "save part 1 of save 1 arrived out of order" : null),
    });
    await expect(createSaver(send, steppingClock(0.02))(document)).rejects.toThrow("out of order");
    expect(host.sent).toHaveLength(2);
  });

  it("sends a small document at once and a large one only after giving the page its thread back", async () => {
    const large = fakeHost();
    const saving = createSaver(large.send, steppingClock(0.02))({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1) });
    expect(large.send).not.toHaveBeenCalled();
    await saving;
    expect(large.send).toHaveBeenCalled();
    const small = fakeHost();
    void createSaver(small.send, steppingClock(0.02))({ tasks: tasks(2) });
    expect(small.send).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["undefined", undefined],
    ["a bare number", 42],
    ["an array", [1, 2]],
  ])("sends %s as a plain save for the host to answer", async (_, document) => {
    const { host, send, kinds } = fakeHost();
    await createSaver(send, steppingClock(0.02))(document);
    expect(kinds()).toEqual(["data"]);
    expect(host.saved).toEqual([document]);
  });

  it.each([
    ["small", { tasks: [{ n: 1n }] }],
    ["large", { tasks: [...tasks(SLICED_FROM_TASKS + 1), { n: 1n }] }],
  ])("rejects a %s document that cannot be written as JSON, sending nothing", async (_, document) => {
    const { host, send } = fakeHost();
    await expect(createSaver(send, steppingClock(0.02))(document)).rejects.toBeInstanceOf(TypeError);
    expect(host.sent).toHaveLength(0);
  });
});

describe("createSaver, changes", () => {
  const start = () => ({ version: 1, activeTaskId: null as string | null, categories: [] as unknown[], tasks: tasks(8) });
  type Doc = ReturnType<typeof start> & Record<string, unknown>;
  const changed = (doc: Doc, i: number, title: string) => ({ ...doc.tasks[i], title });

  it.each<[string, (doc: Doc, removed: unknown[]) => Doc, number]>([
    ["one task changed", (d) => ({ ...d, tasks: d.tasks.map((t, i) => (i === 3 ? changed(d, 3, "edited") : t)) }), 1],
    ["a task added", (d) => ({ ...d, activeTaskId: "new", tasks: [...d.tasks, { id: "new", title: "New", events: [] }] }), 1],
    ["a task deleted", (d) => ({ ...d, tasks: d.tasks.filter((_, i) => i !== 2) }), 0],
    ["every other task cleared", (d) => ({ ...d, tasks: d.tasks.filter((_, i) => i % 2 === 0) }), 0],
    ["many tasks changed", (d) => ({ ...d, tasks: d.tasks.map((t, i) => (i % 3 === 0 ? changed(d, i, "moved") : t)) }), 3],
    ["tasks in another order", (d) => ({ ...d, tasks: [...d.tasks].reverse() }), 0],
    ["a task twice", (d) => ({ ...d, tasks: [...d.tasks, d.tasks[0]] }), 0],
    ["a deleted task restored, unchanged", (d, removed) => ({ ...d, tasks: [...d.tasks, removed[0] as Doc["tasks"][number]] }), 1],
    ["a hole and a text", (d) => ({ ...d, tasks: [...d.tasks, undefined, "text"] as Doc["tasks"] }), 2],
    ["all tasks gone", (d) => ({ ...d, tasks: [] }), 0],
    ["members only", (d) => ({ ...d, categories: [{ id: "c" }], extra: { kept: true } }), 0],
  ])("after a whole save, sends only what changed when %s", async (_, change, records) => {
    const { host, send, kinds } = fakeHost();
    const save = createSaver(send, steppingClock(0.02));
    const first = start();
    const removed = [first.tasks[7]];
    await save({ ...first, tasks: first.tasks.slice(0, 7) });
    const withoutLast = host.saved[0] as Doc;
    const next = change({ ...first, tasks: first.tasks.slice(0, 7) }, removed);
    await save(next);
    expect(kinds()).toEqual(["part", "changes"]);
    const sent = readMessage(host.sent[1]) as Extract<Message, { kind: "changes" }>;
    expect(sent.args.tasks.filter((item) => "task" in item)).toHaveLength(records);
    expect(host.saved[1]).toEqual(json(next));
    expect(withoutLast.tasks).toHaveLength(7);
  });

  it("sends the whole document in parts when most tasks are new records", async () => {
    const { host, send, kinds } = fakeHost();
    const save = createSaver(send, steppingClock(0.02));
    const doc = { version: 1, tasks: tasks(SLICED_FROM_TASKS + 10) };
    await save(doc);
    const renamed = { ...doc, tasks: doc.tasks.map((t) => ({ ...t, title: "renamed" })) };
    await save(renamed);
    expect(kinds().filter((k) => k === "changes")).toEqual([]);
    expect(host.saved.at(-1)).toEqual(json(renamed));
  });

  it("sends the whole document when the host's copy is another, within the same save", async () => {
    const { host, send, kinds } = fakeHost();
    const save = createSaver(send, steppingClock(0.02));
    const doc = start();
    await save(doc);
    host.number += 5; // the host's copy changed behind the page
    const next = { ...doc, tasks: [...doc.tasks, { id: "x", title: "X", events: [] }] };
    await expect(save(next)).resolves.toBeNull();
    expect(kinds()).toEqual(["part", "changes", "part"]);
    expect(host.saved.at(-1)).toEqual(json(next));
    await save({ ...next, activeTaskId: "x" });
    expect(kinds().at(-1)).toBe("changes");
  });

  it("after a failed save sends the whole document again", async () => {
    let failing = false;
    const { host, send, kinds } = fakeHost({ fail: () => (failing ? "No space left on device" : null) });
    const save = createSaver(send, steppingClock(0.02));
    const doc = start();
    await save(doc);
    failing = true;
    const second = { ...doc, activeTaskId: "t1" };
    await expect(save(second)).rejects.toThrow("No space left on device");
    failing = false;
    const third = { ...second, categories: [{ id: "c" }] };
    await save(third);
    expect(kinds()).toEqual(["part", "changes", "part"]);
    expect(host.saved.at(-1)).toEqual(json(third));
  });

  it("starts from the loaded document once told its number, unless a save is under way", async () => {
    const { host, send, kinds } = fakeHost();
    const loaded = start();
    host.document = json(loaded) as typeof host.document;
    host.number = 41;
    const save = createSaver(send, steppingClock(0.02));
    save.setBase(loaded, 41);
    const next = { ...loaded, tasks: [...loaded.tasks.slice(1)] };
    await save(next);
    expect(kinds()).toEqual(["changes"]);
    expect(host.saved).toEqual([json(next)]);

    const { host: other, send: otherSend, kinds: otherKinds } = fakeHost({ hold: true });
    const busy = createSaver(otherSend, steppingClock(0.02));
    const saving = busy(loaded);
    busy.setBase({ tasks: [] }, 3); // a load answered while the save travels says nothing of its outcome
    other.pending.shift()!();
    await saving;
    const second = busy({ ...loaded, activeTaskId: "t0" });
    await vi.waitFor(() => expect(other.pending).toHaveLength(1), UNTIL);
    other.pending.shift()!();
    await second;
    expect(otherKinds()).toEqual(["part", "changes"]);
  });

  it("freezes the records it has sent, so that a change in place cannot be missed", async () => {
    const { send } = fakeHost();
    const save = createSaver(send, steppingClock(0.02));
    const doc = start();
    await save(doc);
    expect(() => {
      (doc.tasks[0] as { title: string }).title = "changed in place";
    }).toThrow(TypeError);
    expect(() => (doc.tasks[0].events as unknown[]).push({ type: "x" })).toThrow(TypeError);
  });
});

describe("taskChanges", () => {
  it("lists runs of kept tasks and new records, building no map while tasks keep their order", () => {
    const base = tasks(6);
    const known = new WeakSet<object>(base);
    const fresh = { id: "n" };
    expect(taskChanges(base, [base[0], base[1], fresh, base[3], base[4], base[5]], known)).toEqual([
      { from: 0, count: 2 },
      { task: fresh },
      { from: 3, count: 3 },
    ]);
    expect(taskChanges(base, [base[4], base[5], base[0]], known)).toEqual([
      { from: 4, count: 2 },
      { from: 0, count: 1 },
    ]);
    expect(taskChanges(base, [], known)).toEqual([]);
    expect(taskChanges(base, [fresh, base[0], { id: "m" }], known, 1)).toBeNull();
  });
});

describe("createSaver, one save at a time", () => {
  it("under a steady stream sends the save in flight, then only the newest of those made meanwhile", async () => {
    const { host, send } = fakeHost({ hold: true });
    const save = createSaver(send, steppingClock(0.02));
    const first = save({ tasks: tasks(2, " first") });
    const between = [save({ tasks: tasks(2, " second") }), save({ tasks: tasks(2, " third") })];
    const newest = save({ tasks: tasks(2, " newest") });
    expect(host.sent).toHaveLength(1); // nothing overtakes the save in flight
    host.pending.shift()!();
    await first;
    await vi.waitFor(() => expect(host.sent).toHaveLength(2), UNTIL);
    host.pending.shift()!();
    await expect(Promise.all([...between, newest])).resolves.toEqual([null, null, null]);
    expect(host.saved.map((d) => (d as { tasks: { title: string }[] }).tasks[0].title)).toEqual(["Task 0 first", "Task 0 newest"]);
  });

  it.each([
    ["succeeds", null],
    ["fails", "disk full"],
  ] as const)("completes a large save that a newer one follows, and sends the newer after it (%s)", async (_, failure) => {
    const { host, send } = fakeHost({ fail: () => failure });
    const save = createSaver(send, steppingClock(0.02));
    const older = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " old") });
    const newer = save({ version: 1, tasks: tasks(SLICED_FROM_TASKS + 1, " new") });
    const outcomes = await Promise.allSettled([older, newer]);
    expect(outcomes.map((o) => o.status)).toEqual(failure ? ["rejected", "rejected"] : ["fulfilled", "fulfilled"]);
    // A failed save does not keep the newer one from going.
    const saves = host.sent.map((m) => readMessage(m)).filter((m) => m.kind === "part").map((m) => m.header.savePart.save);
    expect(new Set(saves).size).toBe(2);
    expect(saves).toEqual([...saves].sort((a, b) => a - b));
    if (!failure) expect(host.saved.map((d) => (d as { tasks: { title: string }[] }).tasks[0].title)).toEqual(["Task 0 old", "Task 0 new"]);
  });

  it("flushes once every save begun is answered, failed ones included, and at once when idle", async () => {
    let failNext = true;
    const { host, send } = fakeHost({
      hold: true,
      fail: () => {
        const fail = failNext;
        failNext = false;
        return fail ? "disk full" : null;
      },
    });
    const save = createSaver(send, steppingClock(0.02));
    await expect(save.flush()).resolves.toBeUndefined();

    const saves = [save({ tasks: tasks(2) }), save({ tasks: tasks(SLICED_FROM_TASKS + 1, " newest") })];
    saves.forEach((s) => s.catch(() => undefined));
    let flushed = false;
    void save.flush().then(() => (flushed = true));
    host.pending.shift()!(); // the first fails; the newest still goes
    await vi.waitFor(() => expect(host.pending.length).toBeGreaterThan(0), UNTIL);
    expect(flushed).toBe(false);
    while (host.pending.length > 0 || !flushed) {
      host.pending.shift()?.();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    await expect(saves[0]).rejects.toThrow("disk full");
    await expect(saves[1]).resolves.toBeNull();
  });
});
