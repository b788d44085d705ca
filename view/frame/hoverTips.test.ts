// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { keepHoverTipsCurrent, tipOf } from "./hoverTips";

afterEach(() => {
  document.body.innerHTML = "";
});

/** Waits for the mutation observer's turn. */
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup() {
  document.body.innerHTML = `
    <div id="root">
      <button id="clock" title="Click to hide timer"><span id="digits">19:55</span></button>
      <button id="plain">Start now</button>
    </div>`;
  const root = document.getElementById("root")!;
  let under: Element | null = null;
  const lookAgain = vi.fn();
  const stop = keepHoverTipsCurrent(document, root, { elementAt: () => under, lookAgain });
  const rest = (element: Element | null) => {
    under = element;
    document.dispatchEvent(new PointerEvent("pointermove", { clientX: 10, clientY: 10 }));
  };
  return { root, lookAgain, stop, rest, moveUnder: (element: Element | null) => (under = element) };
}

describe("tipOf", () => {
  it.each([
    { name: "an element with a title", id: "clock", text: "Click to hide timer" },
    { name: "a child of one", id: "digits", text: "Click to hide timer" },
    { name: "an element without", id: "plain", text: "" },
  ])("$name gives $text", ({ id, text }) => {
    setup();
    expect(tipOf(document.getElementById(id)).text).toBe(text);
  });
});

describe("keepHoverTipsCurrent", () => {
  it("looks again when the tip under a resting pointer changes its text", async () => {
    const { rest, lookAgain } = setup();
    rest(document.getElementById("digits"));
    document.getElementById("clock")!.title = "Click to reveal timer";
    await settled();
    expect(lookAgain).toHaveBeenCalledTimes(1);
  });

  it("looks again when other content comes under the resting pointer, once per change", async () => {
    const { root, rest, moveUnder, lookAgain } = setup();
    rest(document.getElementById("clock"));
    const clock = document.getElementById("clock")!;
    clock.remove();
    moveUnder(document.getElementById("plain"));
    await settled();
    expect(lookAgain).toHaveBeenCalledTimes(1);
    // More changes that leave the same (no) tip under the pointer ask nothing more.
    root.appendChild(document.createElement("p"));
    await settled();
    expect(lookAgain).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "changes elsewhere leave the tip as it is", pointer: true, change: () => document.getElementById("plain")!.setAttribute("title", "Start") },
    { name: "with the pointer outside the window nothing is asked", pointer: false, change: () => (document.getElementById("clock")!.title = "Other") },
  ])("$name", async ({ pointer, change }) => {
    const { rest, lookAgain } = setup();
    rest(document.getElementById("clock"));
    if (!pointer) document.documentElement.dispatchEvent(new PointerEvent("pointerleave"));
    change();
    await settled();
    expect(lookAgain).not.toHaveBeenCalled();
  });

  it("stops watching when told", async () => {
    const { rest, lookAgain, stop } = setup();
    rest(document.getElementById("clock"));
    stop();
    document.getElementById("clock")!.title = "Click to reveal timer";
    await settled();
    expect(lookAgain).not.toHaveBeenCalled();
  });
});
