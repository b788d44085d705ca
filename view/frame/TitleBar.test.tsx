// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TitleBar } from "./TitleBar";

afterEach(cleanup);

function renderBar() {
  const onMinimize = vi.fn();
  const onHideToTray = vi.fn();
  render(
    <TitleBar
      activeTab="ondaro"
      onSelectTab={vi.fn()}
      status={null}
      liveBadge={null}
      completedCount={0}
      updateAvailable={false}
      onMinimize={onMinimize}
      onHideToTray={onHideToTray}
    />,
  );
  return { onMinimize, onHideToTray };
}

function setVisibility(state: "hidden" | "visible") {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  act(() => {
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

const hovered = (name: string) => screen.getByRole("button", { name }).hasAttribute("data-hover");

describe("window buttons", () => {
  afterEach(() => setVisibility("visible"));

  it.each(["Minimize", "Hide to tray"])("%s looks hovered only while the pointer is on it", (name) => {
    renderBar();
    const button = screen.getByRole("button", { name });
    expect(hovered(name)).toBe(false);
    fireEvent.pointerEnter(button);
    expect(hovered(name)).toBe(true);
    fireEvent.pointerLeave(button);
    expect(hovered(name)).toBe(false);
    // Back over it without a boundary event (the window shown under a resting pointer).
    fireEvent.pointerMove(button);
    expect(hovered(name)).toBe(true);
  });

  it.each([
    { name: "Minimize", handler: "onMinimize" as const },
    { name: "Hide to tray", handler: "onHideToTray" as const },
  ])("$name clicked loses its hover look, also when the window comes back without a pointer event", ({ name, handler }) => {
    const calls = renderBar();
    const button = screen.getByRole("button", { name });
    fireEvent.pointerEnter(button);
    fireEvent.click(button);
    expect(calls[handler]).toHaveBeenCalledTimes(1);
    expect(hovered(name)).toBe(false);
  });

  it.each([
    { name: "taken away by other means (shortcut, tray)", before: ["hidden", "visible"] as const },
    // The engine's own move after the click can set it again just before the window goes.
    { name: "hovered again just before it went", before: ["visible"] as const },
  ])("a window $name comes back without the hover look", ({ before }) => {
    renderBar();
    fireEvent.pointerEnter(screen.getByRole("button", { name: "Hide to tray" }));
    for (const state of before) setVisibility(state);
    expect(hovered("Hide to tray")).toBe(false);
  });
});
