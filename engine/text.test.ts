import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userText, wellFormedText } from "./text";
import { docWith, fixtures, makeHarness, T0 } from "./store.testkit";

const HIGH = "\uD83C"; // first half of 🍵 (U+1F375)
const LOW = "\uDF75";
const TEA = HIGH + LOW;

/** True when the text can be written as UTF-8, i.e. has no lone surrogate. */
function isWellFormed(text: string): boolean {
  return new TextDecoder().decode(new TextEncoder().encode(text)) === text;
}

describe("wellFormedText", () => {
  it.each([
    ["a lone high surrogate", `Tea ${HIGH}`, "Tea \uFFFD"],
    ["a lone low surrogate", `${LOW} tea`, "\uFFFD tea"],
    ["a high surrogate before another high one", `${HIGH}${TEA}`, `\uFFFD${TEA}`],
    ["a low surrogate before a high one", `${LOW}${HIGH}`, "\uFFFD\uFFFD"],
    ["a surrogate at each end", `${LOW}mid${HIGH}`, "\uFFFDmid\uFFFD"],
    ["a proper pair", `Tea ${TEA}`, `Tea ${TEA}`],
    ["plain text", "Write report é ☕", "Write report é ☕"],
    ["nothing", "", ""],
  ])("%s", (_name, input, expected) => {
    expect(wellFormedText(input)).toBe(expected);
    expect(isWellFormed(wellFormedText(input))).toBe(true);
  });

  it("userText trims after mending and gives '' for anything but text", () => {
    expect(userText(`  ${HIGH} step  `)).toBe("\uFFFD step");
    expect(userText(undefined)).toBe("");
    expect(userText(42)).toBe("");
  });
});

describe("every store action that takes the user's text stores it well-formed", () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: T0 });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("title, first step, thought, parking note, new title and project name", async () => {
    const h = await makeHarness({ load: docWith([fixtures.completed({ id: "done" })]) });
    h.reset();

    const project = h.actions.createCategory(`Home ${LOW}`);
    h.actions.createTask(`Tea ${HIGH}`, 15, { firstStep: `Kettle ${HIGH}` });
    h.actions.startEarlyNow();
    h.actions.addBrainDumpNote(`milk ${LOW}`);
    h.actions.parkActiveTask(`${HIGH} cups`);
    h.actions.updateTaskMeta("done", { title: `Report ${HIGH}${TEA}` });

    expect(project?.name).toBe("Home \uFFFD");
    const made = h.doc().tasks.find((task) => task.title.startsWith("Tea"));
    expect(made).toMatchObject({
      title: "Tea \uFFFD",
      firstStep: "Kettle \uFFFD",
      brainDump: ["milk \uFFFD"],
      resumeNote: "\uFFFD cups",
    });
    expect(h.doc().tasks.find((task) => task.id === "done")?.title).toBe(`Report \uFFFD${TEA}`);

    // What goes to the host must be writable as UTF-8: JSON.stringify would
    // otherwise send a "\ud83c" escape for the lone half.
    const sent = JSON.stringify(h.savedDocs().at(-1));
    expect(sent).not.toMatch(/\\ud[89a-f][0-9a-f]{2}/i);
    expect(isWellFormed(sent)).toBe(true);
    expect(h.savedDocs()).toHaveLength(6);
  });
});
