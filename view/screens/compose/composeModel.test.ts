import { describe, expect, it } from "vitest";
import { canSchedule, directionTo, hasContext, heading, hintLine, pausedListHeader, scheduleButtonText } from "./composeModel";

const at = (instant: number) => `@${instant}`;

describe("compose rules", () => {
  it.each([
    { parked: false, title: "", mode: "wheel", minutes: 15, can: false },
    { parked: false, title: "  ", mode: "random", minutes: 15, can: false },
    { parked: false, title: "Tea", mode: "wheel", minutes: 15, can: true },
    { parked: false, title: "Tea", mode: "wheel", minutes: 0, can: false },
    { parked: false, title: "Tea", mode: "random", minutes: 0, can: true },
    { parked: true, title: "", mode: "wheel", minutes: 5, can: true },
    { parked: true, title: "", mode: "random", minutes: 5, can: true },
  ] as const)("parked $parked, title $title, $mode at $minutes: can schedule $can", ({ parked, title, mode, minutes, can }) => {
    expect(canSchedule(parked, title, mode, minutes)).toBe(can);
  });

  it.each([
    { parked: true, step: 3, mode: "wheel", want: ["Resume", "Later"] },
    { parked: false, step: 1, mode: "wheel", want: ["Prepare", "One thing"] },
    { parked: false, step: 2, mode: "random", want: ["Context", "Optional"] },
    { parked: false, step: 3, mode: "wheel", want: ["Timing", "When?"] },
    { parked: false, step: 3, mode: "random", want: ["Timing", "Surprise"] },
  ] as const)("heading for parked $parked, step $step, $mode", ({ parked, step, mode, want }) => {
    expect(heading(parked, step, mode)).toEqual(want);
  });

  it.each([
    [false, "wheel", "Start countdown"],
    [false, "random", "Start surprise"],
    [true, "wheel", "Schedule paused task"],
    [true, "random", "Start surprise ondaro"],
  ] as const)("schedule button for parked %s in %s mode reads %s", (parked, mode, text) => {
    expect(scheduleButtonText(parked, mode)).toBe(text);
  });

  it.each([
    { mode: "wheel", minutes: 5, project: null, range: "medium", want: "Starts at @1300000" },
    { mode: "wheel", minutes: 1, project: null, range: "medium", want: "Starts at @1060000" },
    { mode: "wheel", minutes: 6, project: null, range: "medium", want: "Starts @1360000 · 5m alert @1060000" },
    { mode: "wheel", minutes: 30, project: "Writing", range: "medium", want: "Writing · Starts @2800000 · 5m alert @2500000" },
    { mode: "random", minutes: 30, project: null, range: "medium", want: "Surprise 10–45m · Hidden timer" },
    { mode: "random", minutes: 30, project: "Home", range: "short", want: "Home · Surprise 10–25m · Hidden timer" },
    { mode: "random", minutes: 30, project: null, range: "bogus", want: "Surprise 10–45m · Hidden timer" },
  ] as const)("hint for $mode $minutes min, project $project: $want", ({ mode, minutes, project, range, want }) => {
    expect(hintLine({ mode, minutes, rangeId: range, projectName: project, now: 1_000_000, timeText: at })).toBe(want);
  });

  it.each([
    [1, false, "Continue later · 1 paused task ▾"],
    [1, true, "Continue later · 1 paused task ▴"],
    [3, false, "Continue later · 3 paused tasks ▾"],
  ] as const)("%i paused, open %s: %s", (count, open, text) => {
    expect(pausedListHeader(count, open)).toBe(text);
  });

  it("goes forward to the same or a later step and back to an earlier one", () => {
    expect([directionTo(1, 3), directionTo(2, 2), directionTo(3, 1)]).toEqual(["forward", "forward", "back"]);
  });

  it.each([
    [false, "", false],
    [false, "  ", false],
    [true, "", true],
    [false, "x", true],
  ] as const)("project %s and first step %j: context %s", (project, step, want) => {
    expect(hasContext(project, step)).toBe(want);
  });
});
