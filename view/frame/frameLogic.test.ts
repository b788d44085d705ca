import { fixtures, MIN, T0 } from "../../engine/store.testkit";
import { focusCheckInNotification, focusIntervalsReached, pauseCheckInNotification } from "./checkIns";
import { isTypingTarget, keyAction, type KeyAction, type KeyPress } from "./keyTable";
import { liveBadge } from "./liveBadge";
import { chooseBackground } from "./modeBackground";
import { readPreferences, writePreference, type KeyValueStorage } from "./preferences";
import { chooseScreen } from "./screenChoice";
import type { Tab } from "./tabs";
import { createTraySender, minutesLeftText, minutesWorkedText, trayTaskText, trayTexts } from "./trayTexts";

const S = 1000;

describe("screen choice", () => {
  const done = fixtures.completed();
  it.each<[string, Parameters<typeof chooseScreen>[0], string]>([
    ["loading beats every tab", { isLoaded: false, tab: "archive", activeTask: null, lastCompletedTask: null }, "loading"],
    ["archive tab", { isLoaded: true, tab: "archive", activeTask: fixtures.active(), lastCompletedTask: null }, "archive"],
    ["stats tab", { isLoaded: true, tab: "stats", activeTask: fixtures.prompt(), lastCompletedTask: null }, "stats"],
    ["settings tab", { isLoaded: true, tab: "settings", activeTask: null, lastCompletedTask: done }, "settings"],
    ["countdown", { isLoaded: true, tab: "ondaro", activeTask: fixtures.countdown(), lastCompletedTask: done }, "countdown"],
    ["prompt", { isLoaded: true, tab: "ondaro", activeTask: fixtures.prompt(), lastCompletedTask: null }, "prompt"],
    ["active", { isLoaded: true, tab: "ondaro", activeTask: fixtures.active(), lastCompletedTask: null }, "focus"],
    ["paused", { isLoaded: true, tab: "ondaro", activeTask: fixtures.paused(), lastCompletedTask: null }, "focus"],
    ["summary after completing", { isLoaded: true, tab: "ondaro", activeTask: null, lastCompletedTask: done }, "summary"],
    ["nothing going on", { isLoaded: true, tab: "ondaro", activeTask: null, lastCompletedTask: null }, "compose"],
    ["a current task with an unknown status", { isLoaded: true, tab: "ondaro", activeTask: { status: "sleeping" }, lastCompletedTask: done }, "compose"],
  ])("%s", (_, input, expected) => {
    expect(chooseScreen(input)).toBe(expected);
  });
});

describe("mode background", () => {
  const countdownLeft = (ms: number) => fixtures.countdown({ scheduledStartAt: T0 + ms });
  it.each<[string, Tab, ReturnType<typeof fixtures.countdown> | null, boolean, string]>([
    ["archive", "archive", fixtures.active(), false, "calm"],
    ["stats", "stats", fixtures.active(), false, "stats"],
    ["settings", "settings", null, false, "settings"],
    ["prompt", "ondaro", fixtures.prompt(), false, "run"],
    ["countdown with five minutes left", "ondaro", countdownLeft(5 * MIN), false, "run"],
    ["countdown with 1 ms left", "ondaro", countdownLeft(1), false, "run"],
    ["countdown with more than five minutes left", "ondaro", countdownLeft(5 * MIN + 1), false, "prepare"],
    ["countdown whose start has passed", "ondaro", countdownLeft(0), false, "prepare"],
    ["active", "ondaro", fixtures.active(), false, "focus"],
    ["paused", "ondaro", fixtures.paused(), false, "paused"],
    ["summary", "ondaro", null, true, "calm"],
    ["compose", "ondaro", null, false, "prepare"],
  ])("%s", (_, tab, task, completed, expected) => {
    expect(chooseBackground({ tab, activeTask: task, lastCompletedTask: completed ? fixtures.completed() : null, now: T0 })).toBe(expected);
  });
});

describe("live badge", () => {
  it.each<[string, Parameters<typeof liveBadge>[0], boolean, string | null]>([
    ["no task", null, false, null],
    ["prompt", fixtures.prompt(), false, "Ready"],
    ["prompt with the timer hidden", fixtures.prompt(), true, "Ready"],
    ["countdown, rounded up", fixtures.countdown({ scheduledStartAt: T0 + 4 * MIN + 8_200 }), false, "04:09"],
    ["countdown hidden", fixtures.countdown(), true, "••:••"],
    ["active, rounded down", fixtures.active({ lastResumedAt: T0 - 65_900, activeWorkMs: 0 }), false, "01:05"],
    ["paused", fixtures.paused({ activeWorkMs: 61 * MIN }), false, "01:01:00"],
    ["paused hidden", fixtures.paused(), true, "••:••"],
    ["a stored focus time that is text", fixtures.paused({ activeWorkMs: "lots" as unknown as number }), false, "00:00"],
    ["text focus time while active counts the running stretch", fixtures.active({ activeWorkMs: "5" as unknown as number, lastResumedAt: T0 - 61_000 }), false, "01:01"],
    ["a resume instant that is text", fixtures.active({ activeWorkMs: 2_000, lastResumedAt: "x" as unknown as number }), false, "00:02"],
  ])("%s", (_, task, hidden, expected) => {
    expect(liveBadge(task, T0, hidden)).toBe(expected);
  });
});

describe("key table", () => {
  const press = (key: string, over: Partial<KeyPress> = {}): KeyPress => ({
    key,
    ctrlKey: false,
    altKey: false,
    metaKey: false,
    target: null,
    ...over,
  });
  it.each<[string, Tab, string | null, KeyAction | null]>([
    ["Escape", "stats", null, "selectHome"],
    ["Escape", "ondaro", null, null],
    ["h", "ondaro", null, "toggleTimerHidden"],
    ["H", "settings", "active", "toggleTimerHidden"],
    ["m", "archive", null, "toggleSound"],
    ["M", "ondaro", "prompt", "toggleSound"],
    [" ", "ondaro", "active", "pauseWork"],
    [" ", "ondaro", "paused", "resumeWork"],
    [" ", "stats", "active", null],
    [" ", "ondaro", "countdown", null],
    ["n", "ondaro", "active", "openBrainDump"],
    ["N", "ondaro", "paused", "openBrainDump"],
    ["n", "archive", "active", null],
    ["n", "ondaro", "prompt", null],
    ["Enter", "ondaro", "prompt", "startNow"],
    ["Enter", "ondaro", "countdown", null],
    ["Enter", "settings", "prompt", null],
    ["p", "ondaro", "prompt", "postpone"],
    ["P", "ondaro", "prompt", "postpone"],
    ["p", "ondaro", "active", null],
    ["x", "ondaro", "active", null],
    ["Tab", "stats", null, null],
  ])("%s on %s with %s", (key, tab, status, expected) => {
    expect(keyAction(press(key), { tab, status })).toBe(expected);
  });

  it.each([
    ["nothing focused", null, "startNow"],
    ["the ruler or another element without an Enter of its own", { tagName: "DIV" }, "startNow"],
    ["a focused button (Cancel task, Postpone)", { tagName: "BUTTON" }, null],
    ["a focused link", { tagName: "a" }, null],
  ] as const)("Enter on the prompt with %s: %s", (_, target, expected) => {
    expect(keyAction(press("Enter", { target: target as unknown as EventTarget }), { tab: "ondaro", status: "prompt" })).toBe(expected);
  });

  it.each([["ctrlKey"], ["altKey"], ["metaKey"]] as const)("ignores every key with %s held", (modifier) => {
    for (const key of ["h", "m", "Escape", " ", "Enter"]) {
      expect(keyAction(press(key, { [modifier]: true }), { tab: "stats", status: "active" })).toBeNull();
    }
  });

  it.each([
    ["an input field", { tagName: "INPUT" }, true],
    ["a multi-line field", { tagName: "textarea" }, true],
    ["an editable element", { tagName: "DIV", isContentEditable: true }, true],
    ["a button", { tagName: "BUTTON", isContentEditable: false }, false],
    ["the window itself", null, false],
  ])("typing target: %s", (_, target, typing) => {
    expect(isTypingTarget(target as unknown as EventTarget)).toBe(typing);
    expect(keyAction(press("h", { target: target as unknown as EventTarget }), { tab: "ondaro", status: null })).toBe(
      typing ? null : "toggleTimerHidden",
    );
  });
});

describe("stored preferences", () => {
  const storage = (entries: Record<string, string>): KeyValueStorage => ({
    getItem: (k) => entries[k] ?? null,
    setItem: (k, v) => void (entries[k] = v),
  });
  const broken: KeyValueStorage = {
    getItem: () => {
      throw new Error("denied");
    },
    setItem: () => {
      throw new Error("denied");
    },
  };
  const defaults = { timerHidden: false, checkInMinutes: 20, pauseReminderMinutes: 5 };
  it.each<[string, KeyValueStorage | null, typeof defaults]>([
    ["fresh profile", storage({}), defaults],
    ["no storage", null, defaults],
    ["storage that cannot be read", broken, defaults],
    [
      "stored choices",
      storage({ "ondaro:timerHidden": "true", "ondaro:checkInMinutes": "30", "ondaro:pauseReminderMinutes": "10" }),
      { timerHidden: true, checkInMinutes: 30, pauseReminderMinutes: 10 },
    ],
    [
      "off",
      storage({ "ondaro:timerHidden": "false", "ondaro:checkInMinutes": "0", "ondaro:pauseReminderMinutes": "0" }),
      { timerHidden: false, checkInMinutes: 0, pauseReminderMinutes: 0 },
    ],
    [
      "unrecognised texts",
      storage({ "ondaro:timerHidden": "TRUE", "ondaro:checkInMinutes": "45", "ondaro:pauseReminderMinutes": "5.0" }),
      defaults,
    ],
    ["numbers with padding", storage({ "ondaro:checkInMinutes": " 30", "ondaro:pauseReminderMinutes": "010" }), defaults],
  ])("%s", (_, store, expected) => {
    expect(readPreferences(store)).toEqual(expected);
  });

  it("writes text and ignores a failed write", () => {
    const entries: Record<string, string> = {};
    writePreference(storage(entries), "ondaro:checkInMinutes", "30");
    expect(entries).toEqual({ "ondaro:checkInMinutes": "30" });
    expect(() => writePreference(broken, "ondaro:checkInMinutes", "30")).not.toThrow();
    expect(() => writePreference(null, "ondaro:checkInMinutes", "30")).not.toThrow();
  });
});

describe("tray texts", () => {
  const forty = "A title that runs to forty characters ok";
  it("cuts titles longer than 28 characters and prefixes the project", () => {
    expect(forty).toHaveLength(40);
    expect(trayTaskText(forty, null)).toBe("A title that runs to forty …");
    expect(trayTaskText(forty, { name: "Work" })).toBe("[Work] A title that runs to forty …");
    expect(trayTaskText("x".repeat(28), null)).toBe("x".repeat(28));
    expect(trayTaskText("x".repeat(29), null)).toBe(`${"x".repeat(27)}…`);
    // Characters, not UTF-16 units: an emoji is never split.
    expect(trayTaskText("🍵".repeat(30), null)).toBe(`${"🍵".repeat(27)}…`);
    expect(trayTaskText(42, null)).toBe("42");
    expect(trayTaskText({ bad: true }, null)).toBe("");
  });

  it.each([
    [30 * S, "<1m"],
    [60 * S, "<1m"],
    [61 * S, "2m"],
    [10 * MIN, "10m"],
    [0, "<1m"],
  ])("minutes left for %i ms: %s", (ms, text) => expect(minutesLeftText(ms)).toBe(text));

  it.each([
    [59_999, "<1m"],
    [60 * S, "1m"],
    [119_999, "1m"],
    [45 * MIN + 59 * S, "45m"],
  ])("minutes worked for %i ms: %s", (ms, text) => expect(minutesWorkedText(ms)).toBe(text));

  const p = { name: "Home" };
  it.each<[string, Parameters<typeof trayTexts>[0], typeof p | null, boolean, string, string]>([
    ["idle", null, null, false, "Idle", "Ondaro — Idle"],
    ["countdown hidden", fixtures.countdown(), null, true, "Countdown (hidden) · Write report", "Ondaro — Countdown · Write report"],
    [
      "countdown shown",
      fixtures.countdown({ scheduledStartAt: T0 + 61 * S }),
      p,
      false,
      "Starts in 2m · [Home] Write report",
      "Ondaro — 2m until [Home] Write report",
    ],
    ["prompt", fixtures.prompt(), null, true, "Time to start · Write report", "Ondaro — Ready to start Write report"],
    ["active hidden", fixtures.active(), null, true, "Active (hidden) · Write report", "Ondaro — Focusing on Write report"],
    ["active shown", fixtures.active(), null, false, "Focusing 5m · Write report", "Ondaro — 5m · Write report"],
    ["paused hidden", fixtures.paused(), null, true, "Paused (hidden) · Write report", "Ondaro — Paused · Write report"],
    ["paused shown", fixtures.paused({ activeWorkMs: 30 * S }), null, false, "Paused <1m · Write report", "Ondaro — Paused · Write report"],
    ["hand-edited numbers", fixtures.active({ title: 42 as unknown as string, activeWorkMs: "9" as unknown as number }), null, false, "Focusing 5m · 42", "Ondaro — 5m · 42"],
    ["a status the app does not know", fixtures.active({ status: "snoozing" as "active" }), null, false, "Idle", "Ondaro — Idle"],
  ])("%s", (_, task, project, hidden, label, tooltip) => {
    expect(trayTexts(task, project, T0, hidden)).toEqual({ statusLabel: label, tooltip });
  });

  it("sends a pair only when it changes, the first always", () => {
    const sent: string[] = [];
    const send = createTraySender((t) => sent.push(t.statusLabel));
    expect(send({ statusLabel: "Idle", tooltip: "Ondaro — Idle" })).toBe(true);
    expect(send({ statusLabel: "Idle", tooltip: "Ondaro — Idle" })).toBe(false);
    expect(send({ statusLabel: "Idle", tooltip: "Ondaro — Busy" })).toBe(true);
    expect(send({ statusLabel: "Starts in 2m · A", tooltip: "Ondaro — Busy" })).toBe(true);
    expect(sent).toEqual(["Idle", "Idle", "Starts in 2m · A"]);
  });
});

describe("check-ins", () => {
  it.each([
    [19 * MIN, 20, 0],
    [20 * MIN, 20, 1],
    [41 * MIN, 20, 2],
    [59 * MIN, 30, 1],
    [100 * MIN, 0, 0],
    [Number.NaN, 20, 0],
  ])("%i ms of focus at every %i minutes reaches %i intervals", (ms, minutes, k) => {
    expect(focusIntervalsReached(ms, minutes)).toBe(k);
  });

  it("words the notifications and names their buttons for the task", () => {
    expect(pauseCheckInNotification("Tea", 5, true, "t7")).toEqual({
      title: "Still taking a breather?",
      body: '"Tea" has been paused for 5m \u2014 resume, add 5m, or reschedule.',
      silent: true,
      actions: [
        { id: "resume:t7", label: "Resume" },
        { id: "snoozePause:t7", label: "+5m break" },
      ],
    });
    expect(focusCheckInNotification("Tea", 40, false, "t7")).toEqual({
      title: 'Still on "Tea"?',
      body: "40 min in \u2014 take a breath, sip water, or tap Keep going.",
      silent: false,
      actions: [{ id: "keepGoing:t7", label: "Keep going" }],
    });
  });
});
