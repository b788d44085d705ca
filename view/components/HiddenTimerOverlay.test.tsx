// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HiddenTimerOverlay, type HiddenTimerMode } from "./HiddenTimerOverlay";
import { SmoothTimer } from "./SmoothTimer";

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
