import { describe, expect, it } from "vitest";
import { currentChoice, promptActions, readTaskActionId, taskActionId } from "./notificationActions";

describe("notification action ids", () => {
  it.each<[unknown, ReturnType<typeof readTaskActionId>]>([
    ["startNow:t1", { name: "startNow", taskId: "t1" }],
    ["postpone:9f1c:2b", { name: "postpone", taskId: "9f1c:2b" }], // a colon inside the task id stays in it
    ["keepGoing:" + "x".repeat(40), { name: "keepGoing", taskId: "x".repeat(40) }],
    ["default", null],
    ["startNow", null],
    ["startNow:", null],
    [":t1", null],
    ["deleteTask:t1", null], // not a button any notification offers
    ["StartNow:t1", null],
    [42, null],
    [null, null],
  ])("%j reads as %j", (id, expected) => {
    expect(readTaskActionId(id)).toEqual(expected);
  });

  it("round-trips every id it makes, and the prompt offers its two screen buttons", () => {
    expect(readTaskActionId(taskActionId("snoozePause", "a:b"))).toEqual({ name: "snoozePause", taskId: "a:b" });
    expect(promptActions("t1")).toEqual([
      { id: "startNow:t1", label: "Start working" },
      { id: "postpone:t1", label: "Postpone +20m" },
    ]);
  });

  it.each<[string, { id: string; status: string } | null, boolean]>([
    ["startNow:t1", { id: "t1", status: "prompt" }, true],
    ["postpone:t1", { id: "t1", status: "prompt" }, true],
    ["startNow:t1", { id: "t1", status: "active" }, false], // started already
    ["postpone:t1", { id: "t1", status: "countdown" }, false], // postponed already
    ["startNow:t1", { id: "t2", status: "prompt" }, false], // raised for another task
    ["startNow:t1", null, false],
    ["resume:t1", { id: "t1", status: "paused" }, true],
    ["resume:t1", { id: "t1", status: "active" }, false],
    ["snoozePause:t1", { id: "t1", status: "paused" }, true],
    ["keepGoing:t1", { id: "t1", status: "active" }, true],
    ["keepGoing:t1", { id: "t1", status: "completed" }, false],
  ])("%s for %j still fits: %s", (id, task, fits) => {
    expect(currentChoice(id, task) !== null).toBe(fits);
  });
});
