// Hover tips (`title`) are drawn by the desktop, and the web engine looks up
// the tip under the pointer only when the pointer moves. When the content
// under a resting pointer changes (H hides the clock, a screen replaces
// another, a row slides up), the old tip would stay up. A scroll of a layer
// under the pointer makes the engine look again as if the pointer had moved,
// so the tip follows what is now there, or goes.

/** The text a hover tip would show for `element`: its nearest `title`, or none. */
export function tipOf(element: Element | null): { source: Element | null; text: string } {
  const source = element?.closest("[title]") ?? null;
  return { source, text: source?.getAttribute("title") ?? "" };
}

export interface HoverTipsOptions {
  /** What the engine would hit at a point; the document's own by default. */
  elementAt?: (x: number, y: number) => Element | null;
  /** Asks the engine to look under the pointer again. */
  lookAgain?: () => void;
}

/**
 * Watches `root` and asks the engine to look again whenever the tip for the
 * resting pointer's spot is no longer the one it showed. Returns a function
 * that stops watching.
 */
export function keepHoverTipsCurrent(doc: Document, root: Element, options: HoverTipsOptions = {}): () => void {
  const win = doc.defaultView;
  if (!win || typeof win.MutationObserver === "undefined") return () => undefined;
  const elementAt = options.elementAt ?? ((x, y) => doc.elementFromPoint(x, y));
  const lookAgain = options.lookAgain ?? nudgeLayerUnderPointer(doc);

  let pointer: { x: number; y: number } | null = null;
  let shown = tipOf(null);

  const onMove = (event: PointerEvent) => {
    pointer = { x: event.clientX, y: event.clientY };
    // A real move: the engine has just looked itself.
    shown = tipOf(elementAt(pointer.x, pointer.y));
  };
  const onLeave = () => {
    pointer = null;
    shown = tipOf(null);
  };
  const check = () => {
    if (!pointer) return;
    const now = tipOf(elementAt(pointer.x, pointer.y));
    if (now.source === shown.source && now.text === shown.text) return;
    shown = now;
    lookAgain();
  };

  const observer = new win.MutationObserver(check);
  observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ["title"] });
  doc.addEventListener("pointermove", onMove, true);
  doc.documentElement.addEventListener("pointerleave", onLeave);
  return () => {
    observer.disconnect();
    doc.removeEventListener("pointermove", onMove, true);
    doc.documentElement.removeEventListener("pointerleave", onLeave);
  };
}

/**
 * An empty layer over the whole window that scrolls by one pixel and back.
 * It is invisible and takes no pointer events; only its scrolling matters.
 */
function nudgeLayerUnderPointer(doc: Document): () => void {
  let layer: HTMLDivElement | null = null;
  return () => {
    if (!layer || !layer.isConnected) {
      layer = doc.createElement("div");
      layer.setAttribute("aria-hidden", "true");
      layer.className = "hover-tip-nudge";
      layer.appendChild(doc.createElement("div"));
      doc.body.appendChild(layer);
    }
    layer.scrollTop = layer.scrollTop > 0 ? 0 : 1;
  };
}
