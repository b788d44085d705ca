// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HiddenTimerOverlay, type HiddenTimerMode } from "./HiddenTimerOverlay";
import { SteppedMotionContext } from "../theme/paintMode";
import { SmoothTimer } from "./SmoothTimer";
import { GLINT_CYCLE_MS, GLINT_STEP_MS, glintShift } from "./steppedGlint";

afterEach(cleanup);

function renderOverlay(mode: HiddenTimerMode, hidden: boolean, onToggle = vi.fn()) {
  const view = render(
    <HiddenTimerOverlay mode={mode} hidden={hidden} onToggle={onToggle}>
      <SmoothTimer value="24:07" />
      <span>until start</span>
    </HiddenTimerOverlay>,
  );
  const button = screen.getByRole("button");
  return {
    ...view,
    onToggle,
    button,
    content: button.querySelector(".hidden-timer-content") as HTMLElement,
    veil: button.querySelector(".hidden-timer-veil") as HTMLElement,
  };
}

describe("HiddenTimerOverlay", () => {
  it.each([
    { mode: "countdown", word: "Out of sight", sub: "We'll alert you when it's time · Click to peek", glint: true },
    { mode: "paused", word: "Paused", sub: "Timer hidden · Click to peek", glint: false },
    { mode: "active", word: "In flow", sub: "Running quietly · Click to peek", glint: true },
  ] as const)("veils mode $mode with its word, sub-text and horizon", ({ mode, word, sub, glint }) => {
    const { veil } = renderOverlay(mode, true);
    expect(veil.querySelector(".veil-word")!.textContent).toBe(word);
    expect(veil.querySelector(".veil-sub")!.textContent).toBe(sub);
    const horizon = veil.querySelector(".veil-horizon")!;
    const moving = horizon.querySelector(".animate-horizon-wave");
    if (glint) expect(moving).not.toBeNull();
    else expect(horizon.childElementCount).toBe(0);
  });

  it("while hidden shows the veil and keeps the clock from assistive technology", () => {
    const { button, content, veil } = renderOverlay("active", true);
    expect(button.getAttribute("title")).toBe("Click to reveal timer");
    expect(content.getAttribute("aria-hidden")).toBe("true");
    expect(content.dataset.shown).toBe("false");
    expect(veil.hasAttribute("aria-hidden")).toBe(false);
    expect(veil.dataset.shown).toBe("true");
    expect(screen.queryByRole("timer")).toBeNull();
    expect(screen.getByText("In flow")).toBeTruthy();
  });

  it("while shown swaps the layers and their marks", () => {
    const { button, content, veil } = renderOverlay("active", false);
    expect(button.getAttribute("title")).toBe("Click to hide timer");
    expect(content.hasAttribute("aria-hidden")).toBe(false);
    expect(content.dataset.shown).toBe("true");
    expect(veil.getAttribute("aria-hidden")).toBe("true");
    expect(veil.dataset.shown).toBe("false");
    expect(screen.getByRole("timer", { name: "24:07" })).toBeTruthy();
  });

  it("a click calls onToggle once and changes nothing by itself", () => {
    const { button, content, onToggle } = renderOverlay("countdown", true);
    fireEvent.click(screen.getByText("Out of sight"));
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(onToggle).toHaveBeenCalledWith();
    // The caller's flag did not change, so the clock stays veiled.
    expect(content.getAttribute("aria-hidden")).toBe("true");
    expect(button.getAttribute("title")).toBe("Click to reveal timer");
  });

  it("follows the caller's hidden flag on every redraw", () => {
    const { rerender, content, veil, onToggle } = renderOverlay("paused", true);
    rerender(
      <HiddenTimerOverlay mode="paused" hidden={false} onToggle={onToggle}>
        <SmoothTimer value="24:07" />
      </HiddenTimerOverlay>,
    );
    expect(content.dataset.shown).toBe("true");
    expect(veil.getAttribute("aria-hidden")).toBe("true");
  });
});

describe("HiddenTimerOverlay painted without a GPU", () => {
  afterEach(() => vi.useRealTimers());

  function stepped(hidden: boolean, value = "24:07") {
    return (
      <SteppedMotionContext.Provider value={true}>
        <HiddenTimerOverlay mode="countdown" hidden={hidden} onToggle={() => {}}>
          <SmoothTimer value={value} />
        </HiddenTimerOverlay>
      </SteppedMotionContext.Provider>
    );
  }
  const glint = () => document.querySelector(".veil-glint") as HTMLElement;
  const reelShifts = () =>
    Array.from(document.querySelectorAll<HTMLElement>(".digit-reel-column"), (c) => c.style.transform);

  it("sweeps the glint by timer while veiled, with no CSS animation, and stops when the clock shows", () => {
    vi.useFakeTimers();
    const { rerender } = render(stepped(true));
    expect(glint().classList.contains("animate-horizon-wave")).toBe(false);
    const first = glint().style.transform;
    expect(first).toBe(glintShift(0));
    act(() => void vi.advanceTimersByTime(GLINT_STEP_MS * 4));
    expect(glint().style.transform).toBe(glintShift(GLINT_STEP_MS * 4));
    rerender(stepped(false));
    expect(glint().style.transform).toBe("");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("veiled, the clock's digits change without rolling; shown, they roll", () => {
    vi.useFakeTimers();
    const { rerender } = render(stepped(true, "24:07"));
    rerender(stepped(true, "24:08"));
    expect(reelShifts()[3]).toBe("translateY(-80%)");
    rerender(stepped(false, "24:08"));
    rerender(stepped(false, "24:09"));
    expect(reelShifts()[3]).not.toBe("translateY(-90%)"); // on its way
    act(() => void vi.advanceTimersByTime(500));
    expect(reelShifts()[3]).toBe("translateY(-90%)");
  });
});

describe("the glint's sweep", () => {
  it("starts a width left of the line, ends 2.6 widths right, only moves right within a sweep, and sweeps again", () => {
    const at = (ms: number) => parseFloat(glintShift(ms).slice("translateX(".length));
    expect(at(0)).toBe(-100);
    expect(at(GLINT_CYCLE_MS - 1)).toBeCloseTo(260, 0);
    const samples = Array.from({ length: 64 }, (_, i) => at((i * GLINT_CYCLE_MS) / 64));
    samples.slice(1).forEach((x, i) => expect(x).toBeGreaterThanOrEqual(samples[i]));
    expect(at(GLINT_CYCLE_MS + 800)).toBe(at(800));
  });
});
