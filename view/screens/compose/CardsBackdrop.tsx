// Painted straight into the window (no GPU), the web view draws no backdrop
// blur: the bottom cards would show the giant step number behind them edge
// for edge, a hard block over the buttons. Under them lies instead a copy of
// the window's background, lined up with it: above the number and below the
// cards, which is what the blur leaves of a smooth background.

import { useLayoutEffect, useRef, useState } from "react";
import { ModeBackdrop, type BackgroundMode } from "../../theme";

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Where an element lies in the page's layout, transforms (entrance animations) left out. */
export interface LaidOut {
  offsetLeft: number;
  offsetTop: number;
  offsetWidth: number;
  offsetHeight: number;
  offsetParent: unknown;
}

/** `element`'s layout position from the top left of `from` (an offset parent on its way up, or the page). */
export function layoutOffset(element: LaidOut, from: unknown = null): { left: number; top: number } {
  let left = 0;
  let top = 0;
  for (let node: LaidOut | null = element; node && node !== from; node = node.offsetParent as LaidOut | null) {
    left += node.offsetLeft;
    top += node.offsetTop;
  }
  return { left, top };
}

interface Geometry {
  /** The band of bottom cards, within the compose root. */
  band: Box;
  /** The window, from the band's top left. */
  page: Box;
}

const sameGeometry = (a: Geometry | null, b: Geometry) =>
  !!a && (["band", "page"] as const).every((k) => (["left", "top", "width", "height"] as const).every((p) => a[k][p] === b[k][p]));

function measure(root: HTMLElement): Geometry | null {
  const band = root.querySelector<HTMLElement>(".compose-bottom");
  if (!band) return null;
  const inRoot = layoutOffset(band, root);
  const inPage = layoutOffset(band);
  const view = root.ownerDocument.documentElement;
  return {
    band: { ...inRoot, width: band.offsetWidth, height: band.offsetHeight },
    page: { left: -inPage.left, top: -inPage.top, width: view.clientWidth, height: view.clientHeight },
  };
}

export interface CardsBackdropProps {
  /** The window's mode background now, and the one it is fading from (the same when it is not). */
  mode: BackgroundMode;
  from: BackgroundMode;
}

/** Placed in the compose root, whose bottom cards it lies under. */
export function CardsBackdrop({ mode, from }: CardsBackdropProps) {
  const band = useRef<HTMLDivElement>(null);
  const [geometry, setGeometry] = useState<Geometry | null>(null);
  // Arriving with a change of mode, the copy starts where the window's
  // background starts and fades along with it.
  const [shown, setShown] = useState(from);
  const page = useRef<HTMLDivElement>(null);

  // After every render of the flow (a step, the parked list opening), and
  // whenever the band changes size on its own.
  useLayoutEffect(() => {
    const element = band.current?.parentElement;
    if (!element) return;
    const update = () => {
      const next = measure(element);
      setGeometry((now) => (next === null ? null : sameGeometry(now, next) ? now : next));
    };
    update();
    const cards = element.querySelector(".compose-bottom");
    const observer = typeof ResizeObserver === "function" && cards ? new ResizeObserver(update) : null;
    if (observer && cards) observer.observe(cards);
    const view = element.ownerDocument.defaultView;
    view?.addEventListener("resize", update);
    return () => {
      observer?.disconnect();
      view?.removeEventListener("resize", update);
    };
  });

  useLayoutEffect(() => {
    if (shown === mode || !page.current) return;
    // The layers take their starting style first, so that the change is a
    // transition and not a jump.
    for (const layer of page.current.querySelectorAll(".mode-backdrop-layer")) void getComputedStyle(layer).opacity;
    setShown(mode);
  }, [mode, shown, geometry]);

  const shownBand = geometry && geometry.band.height > 0 ? geometry : null;
  return (
    <div ref={band} className="compose-cards-backdrop" aria-hidden="true" hidden={!shownBand} style={shownBand?.band}>
      {shownBand && (
        <div ref={page} className="compose-cards-backdrop-page" style={shownBand.page}>
          <ModeBackdrop mode={shown} contained />
        </div>
      )}
    </div>
  );
}
