import { describe, expect, it } from "vitest";
import { createId } from "./ids";
import { emptyDocument } from "./document";

describe("createId", () => {
  it("uses the platform UUID in canonical lower-case form", () => {
    const id = createId();
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(createId()).not.toBe(id);
  });

  it("lower-cases a platform UUID given in upper case", () => {
    const upper = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
    expect(createId({ randomUUID: () => upper, now: () => 0, random: () => 0.5 })).toBe(upper.toLowerCase());
  });

  it.each([
    { random: 0.5, suffix: "i" },
    { random: 0.123456789, suffix: "4fzzzxj" },
    { random: 0.987654321, suffix: "zk00000" },
  ])("falls back to task_{ms}_{random} without a UUID source ($random)", ({ random, suffix }) => {
    expect(createId({ now: () => 1_700_000_000_000, random: () => random })).toBe(`task_1700000000000_${suffix}`);
  });
});

describe("emptyDocument", () => {
  it("is version 1 with no current task and empty lists, fresh each call", () => {
    const a = emptyDocument();
    expect(a).toEqual({ version: 1, activeTaskId: null, categories: [], tasks: [] });
    a.tasks.push({} as never);
    expect(emptyDocument().tasks).toEqual([]);
  });
});
