import { describe, expect, it } from "vitest";
import { contextNote, limitText, parkedThoughts } from "./taskText";

describe("contextNote", () => {
  it.each([
    { name: "left-off note wins over the first step", task: { resumeNote: "Section 2 done", firstStep: "Open doc" }, note: { kind: "leftOff", label: "Left off: ", text: "Section 2 done" } },
    { name: "first step alone", task: { firstStep: "Open doc" }, note: { kind: "firstStep", label: "First step: ", text: "Open doc" } },
    { name: "an empty note gives way to the first step", task: { resumeNote: "", firstStep: "Open doc" }, note: { kind: "firstStep", label: "First step: ", text: "Open doc" } },
    { name: "neither", task: {}, note: null },
    { name: "both empty", task: { resumeNote: "", firstStep: "" }, note: null },
  ])("$name", ({ task, note }) => {
    expect(contextNote(task)).toEqual(note);
  });
});

describe("limitText", () => {
  it.each([
    { name: "short text unchanged", text: "coffee", out: "coffee" },
    { name: "exactly 120 kept", text: "a".repeat(120), out: "a".repeat(120) },
    { name: "a long paste cut to 120", text: "b".repeat(500), out: "b".repeat(120) },
    // An emoji astride the limit is dropped whole rather than cut in half.
    { name: "no half surrogate pair at the end", text: "c".repeat(119) + "😀tail", out: "c".repeat(119) },
  ])("$name", ({ text, out }) => {
    expect(limitText(text)).toBe(out);
  });
});

it("parkedThoughts reads an absent list as empty and keeps order and duplicates", () => {
  expect(parkedThoughts({})).toEqual([]);
  expect(parkedThoughts({ brainDump: ["a", "b", "a"] })).toEqual(["a", "b", "a"]);
});
