// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createReelRoller, rollPosition, ROLL_STEP_MS, softLanding, type RollTimers } from "./reelRoll";
import { reelShift } from "./timerCells";

/** Timers whose clock moves only when told; due callbacks run in time order. */
function manualTimers() {
  let now = 0;
  let next = 1;
  const due = new Map<number, { at: number; fn: () => void }>();
  const timers: RollTimers & { advance(ms: number): void; pending(): number } = {
    now: () => now,
    setTimeout(fn, ms) {
      due.set(next, { at: now + ms, fn });
      return next++;
    },
    clearTimeout(handle) {
      due.delete(handle as number);
    },
    advance(ms) {
      const end = now + ms;
      for (;;) {
        const first = [...due.entries()].sort((a, b) => a[1].at - b[1].at)[0];
        if (!first || first[1].at > end) break;
        due.delete(first[0]);
        now = first[1].at;
        first[1].fn();
      }
      now = end;
    },
    pending: () => due.size,
  };
  return timers;
}

function column(): HTMLElement {
  return document.createElement("span");
}

/** The digit position a column's transform shows. */
function position(el: HTMLElement): number {
  return -parseFloat(el.style.transform.replace("translateY(", "")) / 10;
}

describe("the soft landing", () => {
  it.each([
    [0, 0],
    [1, 1],
    [-1, 0],
    [2, 1],
  ])("at %f is %f", (x, y) => expect(softLanding(x)).toBe(y));

  it("rises steeply, then lands: most of the way in the first fifth", () => {
    expect(softLanding(0.2)).toBeGreaterThan(0.6);
    expect(softLanding(0.6)).toBeGreaterThan(0.95);
    const samples = Array.from({ length: 21 }, (_, i) => softLanding(i / 20));
    samples.slice(1).forEach((y, i) => expect(y).toBeGreaterThanOrEqual(samples[i]));
  });

  it("is shown only at the steps, and the last step lands exactly", () => {
    expect(rollPosition(3, 4, ROLL_STEP_MS[0] - 1)).toBe(3);
    expect(rollPosition(3, 4, ROLL_STEP_MS[0])).toBeGreaterThan(3);
    expect(rollPosition(3, 4, ROLL_STEP_MS[1] - 1)).toBe(rollPosition(3, 4, ROLL_STEP_MS[0]));
    expect(rollPosition(3, 4, ROLL_STEP_MS[ROLL_STEP_MS.length - 1])).toBe(4);
    expect(rollPosition(9, 0, 10_000)).toBe(0);
  });
});

describe("the reel roller", () => {
  it("puts a new reel at its digit at once, without a timer", () => {
    const timers = manualTimers();
    const roller = createReelRoller(timers);
    const reel = column();
    roller.roll(reel, 7, reelShift);
    expect(reel.style.transform).toBe(reelShift(7));
    expect(timers.pending()).toBe(0);
  });

  it("rolls in a few steps and then rests exactly on the digit with no timer left", () => {
    const timers = manualTimers();
    const roller = createReelRoller(timers);
    const reel = column();
    roller.roll(reel, 2, reelShift);
    roller.roll(reel, 3, reelShift);
    const seen: number[] = [position(reel)];
    expect(seen[0]).toBe(2); // not in the change's own frame
    for (let t = 0; t < 300; t += 1) {
      timers.advance(1);
      if (seen[seen.length - 1] !== position(reel)) seen.push(position(reel));
    }
    expect(seen.length).toBe(ROLL_STEP_MS.length + 1); // where it stood, then each step
    expect(seen[0]).toBe(2);
    expect(seen[seen.length - 1]).toBe(3);
    expect(reel.style.transform).toBe(reelShift(3));
    expect(timers.pending()).toBe(0);
  });

  it("steps every reel that turned together on one timer", () => {
    const timers = manualTimers();
    const roller = createReelRoller(timers);
    const reels = [column(), column(), column()];
    reels.forEach((r) => roller.roll(r, 9, reelShift));
    reels.forEach((r, i) => roller.roll(r, i, reelShift));
    expect(timers.pending()).toBe(1);
    timers.advance(ROLL_STEP_MS[0]);
    expect(timers.pending()).toBe(1);
    timers.advance(1000);
    reels.forEach((r, i) => expect(r.style.transform).toBe(reelShift(i)));
  });

  it("turned again mid-roll, goes on from where it stands, not from the old digit", () => {
    const timers = manualTimers();
    const roller = createReelRoller(timers);
    const reel = column();
    roller.roll(reel, 0, reelShift);
    roller.roll(reel, 1, reelShift);
    timers.advance(ROLL_STEP_MS[1]);
    const midway = position(reel);
    expect(midway).toBeGreaterThan(0);
    expect(midway).toBeLessThan(1);
    roller.roll(reel, 2, reelShift);
    expect(position(reel)).toBe(midway);
    timers.advance(1000);
    expect(reel.style.transform).toBe(reelShift(2));
  });

  it("forgets a reel that went away and stops its timer", () => {
    const timers = manualTimers();
    const roller = createReelRoller(timers);
    const reel = column();
    roller.roll(reel, 4, reelShift);
    roller.roll(reel, 5, reelShift);
    const left = reel.style.transform;
    roller.drop(reel);
    expect(timers.pending()).toBe(0);
    timers.advance(1000);
    expect(reel.style.transform).toBe(left);
  });
});
