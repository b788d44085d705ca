// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ComposeFlowProps } from "../props";
import { ComposeFlow } from "./ComposeFlow";
import { layoutOffset, type LaidOut } from "./CardsBackdrop";

vi.mock("../../sound", () => ({ playCue: vi.fn() }));

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function node(offsetLeft: number, offsetTop: number, offsetParent: LaidOut | null = null): LaidOut {
  return { offsetLeft, offsetTop, offsetWidth: 0, offsetHeight: 0, offsetParent };
}

describe("layoutOffset", () => {
  const page = node(0, 0);
  const frame = node(24, 48, page);
  const body = node(0, 120, frame);
  const band = node(0, 380, body);

  it.each<[string, LaidOut | null, { left: number; top: number }]>([
    ["from the page", null, { left: 24, top: 548 }],
    ["from an offset parent on the way up", frame, { left: 0, top: 500 }],
    ["from its own offset parent", body, { left: 0, top: 380 }],
  ])("sums the offsets %s", (_, from, expected) => {
    expect(layoutOffset(band, from)).toEqual(expected);
  });
});

/** Lays the page out as the window does: the compose root at (24, 48), its bottom cards at (0, 508), 472 x 62. */
function layOut() {
  const laidOut = (element: HTMLElement) => {
    if (element.classList.contains("compose")) return { left: 24, top: 48, width: 472, height: 568, parent: null };
    if (element.classList.contains("compose-bottom")) return { left: 0, top: 508, width: 472, height: 62, parent: "compose" };
    return null;
  };
  const get = (key: "left" | "top" | "width" | "height") =>
    function (this: HTMLElement) {
      return laidOut(this)?.[key] ?? 0;
    };
  vi.spyOn(HTMLElement.prototype, "offsetLeft", "get").mockImplementation(get("left"));
  vi.spyOn(HTMLElement.prototype, "offsetTop", "get").mockImplementation(get("top"));
  vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockImplementation(get("width"));
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(get("height"));
  vi.spyOn(HTMLElement.prototype, "offsetParent", "get").mockImplementation(function (this: HTMLElement) {
    return laidOut(this)?.parent === "compose" ? this.closest(".compose") : null;
  });
  vi.spyOn(document.documentElement, "clientWidth", "get").mockReturnValue(520);
  vi.spyOn(document.documentElement, "clientHeight", "get").mockReturnValue(640);
}

function compose(cardsBackdrop: ComposeFlowProps["cardsBackdrop"]) {
  const props: ComposeFlowProps = {
    categories: [],
    pausedTasks: [],
    initialDraft: null,
    onClearDraft: vi.fn(),
    initialScheduleParkedId: null,
    onClearScheduleParkedId: vi.fn(),
    onCreateCategory: vi.fn(() => null),
    onDeleteCategory: vi.fn(),
    onResumeParkedTask: vi.fn(),
    onScheduleParkedTask: vi.fn(),
    onDeleteParkedTask: vi.fn(),
    onCreateTask: vi.fn(),
    cardsBackdrop,
  };
  return render(<ComposeFlow {...props} />).container;
}

describe("the background under the bottom cards", () => {
  it("is drawn only when asked for (no GPU)", () => {
    layOut();
    expect(compose(null).querySelector(".compose-cards-backdrop")).toBeNull();
    // Asked for, but the cards have no size yet (not laid out): nothing shows.
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(0);
    const band = compose({ mode: "prepare", from: "prepare" }).querySelector<HTMLElement>(".compose-cards-backdrop")!;
    expect([band.hidden, band.children.length]).toEqual([true, 0]);
  });

  it("covers the bottom cards, above the step number, with the window's background lined up", () => {
    layOut();
    const root = compose({ mode: "prepare", from: "prepare" });
    const band = root.querySelector<HTMLElement>(".compose-cards-backdrop")!;
    expect([band.style.left, band.style.top, band.style.width, band.style.height]).toEqual(["0px", "508px", "472px", "62px"]);
    const page = band.querySelector<HTMLElement>(".compose-cards-backdrop-page")!;
    // The band lies at (24, 556) in the window: the copy starts that far up and left.
    expect([page.style.left, page.style.top, page.style.width, page.style.height]).toEqual(["-24px", "-556px", "520px", "640px"]);
    expect(page.querySelector(".mode-backdrop-layer[data-active]")?.getAttribute("data-layer")).toBe("prepare");
    // Later in the flow than the number at the same level: drawn over it.
    const number = root.querySelector(".compose-watermark-box")!;
    expect(number.compareDocumentPosition(band) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(band.getAttribute("aria-hidden")).toBe("true");
  });

  it("arriving with a change of mode, starts from the old one and moves on to the new", () => {
    layOut();
    const styled: string[] = [];
    const real = window.getComputedStyle;
    vi.spyOn(window, "getComputedStyle").mockImplementation((element, pseudo) => {
      styled.push(`${(element as HTMLElement).dataset.layer}:${(element as HTMLElement).hasAttribute("data-active")}`);
      return real(element, pseudo);
    });
    const root = compose({ mode: "prepare", from: "calm" });
    // The starting style was taken with the old mode active, then the new one became active.
    expect(styled).toContain("calm:true");
    expect(root.querySelector(".compose-cards-backdrop .mode-backdrop-layer[data-active]")?.getAttribute("data-layer")).toBe(
      "prepare",
    );
  });
});
