// Which rows of a long list to draw. Plain rows share one height; the one row
// shown as an editor may be taller. Offsets are measured from the list's top.

export interface ListLayoutInput {
  count: number;
  rowHeight: number;
  gap: number;
  /** The row drawn at another height, if any. */
  tall?: { index: number; height: number } | null;
}

export interface ListLayout {
  count: number;
  offsetOf(index: number): number;
  heightOf(index: number): number;
  totalHeight: number;
  /** The row covering `y` (a gap counts with the row above it), clamped to the list. */
  indexAt(y: number): number;
}

export function listLayout({ count, rowHeight, gap, tall }: ListLayoutInput): ListLayout {
  const stride = rowHeight + gap;
  const tallRow = tall && tall.index >= 0 && tall.index < count ? tall : null;
  const extra = tallRow ? tallRow.height - rowHeight : 0;
  const offsetOf = (index: number) => index * stride + (tallRow && index > tallRow.index ? extra : 0);
  const heightOf = (index: number) => (tallRow && index === tallRow.index ? tallRow.height : rowHeight);
  const totalHeight = count > 0 ? offsetOf(count - 1) + heightOf(count - 1) : 0;
  const indexAt = (y: number) => {
    if (count === 0) return 0;
    let index: number;
    if (tallRow && y >= offsetOf(tallRow.index + 1)) {
      index = tallRow.index + 1 + Math.floor((y - offsetOf(tallRow.index + 1)) / stride);
    } else if (tallRow && y >= offsetOf(tallRow.index)) {
      index = tallRow.index;
    } else {
      index = Math.floor(y / stride);
    }
    return Math.min(count - 1, Math.max(0, index));
  };
  return { count, offsetOf, heightOf, totalHeight, indexAt };
}

/**
 * The rows to draw: those meeting the viewport, `overscan` more on each side,
 * and any `kept` rows (the one holding focus, the editor) wherever they are.
 * Ascending, so the document order and the tab order follow the list.
 */
export function rowsToDraw(
  layout: ListLayout,
  scrollTop: number,
  viewportHeight: number,
  overscan: number,
  kept: readonly number[] = [],
): number[] {
  if (layout.count === 0) return [];
  const first = Math.max(0, layout.indexAt(Math.max(0, scrollTop)) - overscan);
  const last = Math.min(layout.count - 1, layout.indexAt(Math.max(0, scrollTop + viewportHeight)) + overscan);
  const rows = new Set<number>();
  for (const index of kept) if (index >= 0 && index < layout.count) rows.add(index);
  for (let i = first; i <= last; i++) rows.add(i);
  return [...rows].sort((a, b) => a - b);
}
