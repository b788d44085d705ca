// Contrast of painted text against the pixels really behind it: two
// screenshots of the same state, one with the ink switched off, give the
// background under every glyph; the text's colour laid over that background
// gives what the reader sees; WCAG's relative luminance gives the ratio.
import type { Box, InkItem } from "./app-page/textItems";
import type { Pixels } from "./png";

export type Rgb = readonly [number, number, number];

function linear(channel: number): number {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** WCAG 2 relative luminance of an sRGB colour (channels 0 to 255). */
export function luminance([r, g, b]: Rgb): number {
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** `colour` at opacity `alpha` painted over `under`. */
export function over([r, g, b]: Rgb, alpha: number, under: Rgb): Rgb {
  return [r * alpha + under[0] * (1 - alpha), g * alpha + under[1] * (1 - alpha), b * alpha + under[2] * (1 - alpha)];
}

/** What each kind and size of mark needs: WCAG AA, or AAA where the reader asked for more contrast. */
export function requiredRatio(item: Pick<InkItem, "kind" | "large">, more = false): number {
  if (item.kind === "icon") return 3;
  if (more) return item.large ? 4.5 : 7;
  return item.large ? 3 : 4.5;
}

export interface Measured {
  item: InkItem;
  /** The ratio that 95 % of the glyph's pixels and their next neighbours reach. */
  ratio: number;
  /** The lowest ratio under any of them. */
  worst: number;
  /** Glyph pixels found: those the ink changed by at least half its largest change. */
  inkPixels: number;
  /**
   * How far the most changed pixel went towards the colour the text is
   * painted in (1: all the way). Well above 1 means the screenshots show
   * something the colour does not explain, and the figures cannot be trusted.
   */
  reach: number;
}

function pixel(p: Pixels, x: number, y: number): Rgb {
  const i = (y * p.width + x) * 4;
  return [p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]];
}

function pixelsIn(boxes: Box[], width: number, height: number): number[] {
  const seen = new Set<number>();
  for (const { x, y, w, h } of boxes) {
    for (let j = Math.max(0, y); j < Math.min(height, y + h); j++) {
      for (let i = Math.max(0, x); i < Math.min(width, x + w); i++) seen.add(j * width + i);
    }
  }
  return [...seen];
}

const maxChannelGap = (a: Rgb, b: Rgb) => Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]), Math.abs(a[2] - b[2]));

/**
 * Measures one item from a screenshot with its ink (`inked`) and one without
 * (`bare`). The background counts under the glyphs and one pixel around
 * them, so a halo behind text counts only as far as it darkens right next to
 * the strokes too.
 */
export function measure(item: InkItem, inked: Pixels, bare: Pixels): Measured {
  if (inked.width !== bare.width || inked.height !== bare.height) throw new Error("screenshots of different sizes");
  const { width } = bare;
  const [r, g, b, alpha] = item.colour;
  const inBoxes = pixelsIn(item.boxes, width, bare.height);
  const change = new Map(inBoxes.map((at) => [at, maxChannelGap(pixel(inked, at % width, Math.floor(at / width)), pixel(bare, at % width, Math.floor(at / width)))]));
  const largest = Math.max(0, ...change.values());
  // Nothing drawn at all: every pixel of the box counts, and the ratio is what the colour would give.
  const ink = largest === 0 ? inBoxes : inBoxes.filter((at) => change.get(at)! >= largest / 2);
  const around = new Set(ink);
  for (const at of ink) {
    for (const step of [-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1]) {
      if (change.has(at + step) && Math.abs(((at + step) % width) - (at % width)) <= 1) around.add(at + step);
    }
  }
  const ratios = [...around]
    .map((at) => {
      const under = pixel(bare, at % width, Math.floor(at / width));
      return contrastRatio(over([r, g, b], alpha, under), under);
    })
    .sort((x, y) => x - y);
  let reach = 0;
  const most = inBoxes.find((at) => change.get(at) === largest);
  if (most !== undefined && largest > 0) {
    const under = pixel(bare, most % width, Math.floor(most / width));
    const expected = maxChannelGap(over([r, g, b], alpha, under), under);
    reach = expected === 0 ? Infinity : largest / expected;
  }
  return {
    item,
    ratio: ratios.length ? ratios[Math.floor(ratios.length * 0.05)] : 1,
    worst: ratios.length ? ratios[0] : 1,
    inkPixels: ink.length,
    reach,
  };
}
