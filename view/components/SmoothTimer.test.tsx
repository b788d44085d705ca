// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

// Each reel render computes its shift exactly once, so counting calls counts renders.
vi.mock("./timerCells", async (importOriginal) => {
  const actual = await importOriginal<typeof import("./timerCells")>();
  return { ...actual, reelShift: vi.fn(actual.reelShift) };
});

import { SteppedMotionContext } from "../theme/paintMode";
import { SmoothTimer } from "./SmoothTimer";
import { reelShift, timerCells } from "./timerCells";

afterEach(cleanup);

function cells(): Element[] {
  return Array.from(screen.getByRole("timer").querySelectorAll(":scope > .digit-reel, :scope > .timer-static-cell"));
}

function shiftOf(cell: Element): string {
  return (cell.querySelector(".digit-reel-column") as HTMLElement).style.transform;
}

describe("timerCells", () => {
  it("keys cells by position from the right and separates digits from other characters", () => {
    expect(timerCells("1:05")).toEqual([
      { key: "p4", kind: "digit", digit: 1 },
      { key: "p3", kind: "static", char: ":" },
      { key: "p2", kind: "digit", digit: 0 },
      { key: "p1", kind: "digit", digit: 5 },
    ]);
  });

  it("keeps the right-hand keys when the text grows at its left end", () => {
    const before = timerCells("59:59").map((c) => c.key);
    const after = timerCells("01:00:00").map((c) => c.key);
    expect(after.slice(-before.length)).toEqual(before);
  });
});

describe("SmoothTimer", () => {
  it("is one timer labelled with the whole text, with only the digits as reels", () => {
    render(<SmoothTimer value="12:05" />);
    const timer = screen.getByRole("timer", { name: "12:05" });
    expect(timer.querySelectorAll(".digit-reel")).toHaveLength(4);
    const colon = timer.querySelector(".timer-static-cell")!;
    expect(colon.textContent).toBe(":");
    expect(colon.getAttribute("aria-hidden")).toBe("true");
    expect(timer.querySelectorAll(".digit-reel[aria-hidden='true']")).toHaveLength(4);
  });

  it("crossing the hour keeps the four right-hand reels and adds three cells on the left", () => {
    const { rerender } = render(<SmoothTimer value="59:59" />);
    const before = cells();
    expect([0, 1, 3, 4].map((i) => shiftOf(before[i]))).toEqual(["translateY(-50%)", "translateY(-90%)", "translateY(-50%)", "translateY(-90%)"]);

    rerender(<SmoothTimer value="01:00:00" />);
    const after = cells();

    expect(screen.getByRole("timer").getAttribute("aria-label")).toBe("01:00:00");
    expect(after).toHaveLength(8);
    // The same DOM nodes, so their transforms roll from 5/9 back to 0 instead of appearing.
    after.slice(3).forEach((node, i) => expect(node).toBe(before[i]));
    for (const i of [3, 4, 6, 7]) expect(shiftOf(after[i])).toBe("translateY(0%)");
    expect(after[5].textContent).toBe(":");
    // New on the left: a reel at 0, a reel at 1 and a colon.
    expect(before).not.toContain(after[0]);
    expect(shiftOf(after[0])).toBe("translateY(0%)");
    expect(shiftOf(after[1])).toBe("translateY(-10%)");
    expect(after[2].classList.contains("timer-static-cell")).toBe(true);
  });

  it("going from 9 to 0 shifts the same reel back to 0 % without wrapping", () => {
    const { rerender } = render(<SmoothTimer value="09" />);
    const units = cells()[1];
    expect(shiftOf(units)).toBe("translateY(-90%)");

    rerender(<SmoothTimer value="10" />);
    expect(cells()[1]).toBe(units);
    expect(shiftOf(units)).toBe("translateY(0%)");
    // Ten cells only: no extra 0 after the 9 to wrap forward onto.
    expect(Array.from(units.querySelectorAll(".digit-reel-cell"), (c) => c.textContent)).toEqual(
      ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"],
    );
  });

  it("shrinking at the left end removes only the left cells", () => {
    const { rerender } = render(<SmoothTimer value="1:00:00" />);
    const before = cells();
    rerender(<SmoothTimer value="59:59" />);
    const after = cells();
    expect(after).toHaveLength(5);
    after.forEach((node, i) => expect(node).toBe(before[i + 2]));
  });

  it.each([
    { from: "12:09", to: "12:10", renders: [1, 0] },
    { from: "00:00", to: "00:01", renders: [1] },
    { from: "59:59", to: "01:00:00", renders: [0, 1, 0, 0, 0, 0] },
    { from: "07:41", to: "07:41", renders: [] },
  ])("a tick from $from to $to redraws only the reels whose digit changed", ({ from, to, renders }) => {
    const { rerender } = render(<SmoothTimer value={from} />);
    const spy = vi.mocked(reelShift);
    spy.mockClear();
    rerender(<SmoothTimer value={to} />);
    expect(spy.mock.calls.map(([d]) => d).sort()).toEqual([...renders].sort());
  });

  it("gives every reel the measured width of one digit and measures again when the font changes", () => {
    let width = 0;
    const measured: string[] = [];
    // jsdom lays out no text: the measured range reports the width set here.
    Object.defineProperty(Range.prototype, "getBoundingClientRect", {
      configurable: true,
      value(this: Range) {
        measured.push(this.startContainer.textContent ?? "");
        return { width } as DOMRect;
      },
    });
    try {
      const { rerender } = render(<SmoothTimer value="12:05" className="work-clock" />);
      const timer = screen.getByRole("timer");
      // Nothing measured (not laid out): reels keep their own width.
      expect(timer.style.getPropertyValue("--digit-width")).toBe("");
      expect(measured).toEqual(["0"]); // a digit's own text, not the timer's
      width = 53.5;
      rerender(<SmoothTimer value="12:06" className="work-clock" />);
      expect(measured).toHaveLength(1); // a tick does not measure
      rerender(<SmoothTimer value="12:06" className="work-clock focus-clock" />);
      expect(timer.style.getPropertyValue("--digit-width")).toBe("53.5px");
      expect(timer.textContent).toBe("0123456789".repeat(2) + ":" + "0123456789".repeat(2)); // nothing added
    } finally {
      delete (Range.prototype as { getBoundingClientRect?: unknown }).getBoundingClientRect;
    }
  });
});

describe("SmoothTimer painted without a GPU", () => {
  function stepped(value: string) {
    return (
      <SteppedMotionContext.Provider value={true}>
        <SmoothTimer value={value} />
      </SteppedMotionContext.Provider>
    );
  }

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("rolls a changed digit by script in a few steps and lands on it; the CSS transition is off", () => {
    vi.useFakeTimers();
    const { rerender } = render(stepped("12:09"));
    const units = cells()[4];
    const reelColumn = units.querySelector(".digit-reel-column")!;
    expect(reelColumn.classList.contains("digit-reel-column-stepped")).toBe(true);
    expect(shiftOf(units)).toBe("translateY(-90%)");
    rerender(stepped("12:10"));
    expect(shiftOf(units)).toBe("translateY(-90%)"); // not yet: the first step comes with the next frame
    act(() => void vi.advanceTimersByTime(50));
    const midway = parseFloat(shiftOf(units).slice("translateY(".length));
    expect(midway).toBeGreaterThan(-90);
    expect(midway).toBeLessThan(0);
    act(() => void vi.advanceTimersByTime(500));
    expect(shiftOf(units)).toBe("translateY(0%)");
    expect(shiftOf(cells()[3])).toBe("translateY(-10%)");
  });

  it("asked for less motion, a digit changes at once", () => {
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: query.includes("reduce"),
      addEventListener() {},
      removeEventListener() {},
    }));
    const { rerender } = render(stepped("04"));
    rerender(stepped("05"));
    expect(shiftOf(cells()[1])).toBe("translateY(-50%)");
  });
});
