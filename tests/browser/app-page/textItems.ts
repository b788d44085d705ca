// Runs in the page: finds what a reader has to make out (text, typed values
// and placeholders, the icons of buttons), where each is painted and in
// what colour, and switches the ink of all of it off and on again so that a
// screenshot can show the pixels behind it.

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface InkItem {
  /** "text" is held to 4.5:1 (3:1 when large); "icon" is a control's drawing, held to 3:1. */
  kind: "text" | "icon";
  /** What it says (or the icon's name), for reports. */
  label: string;
  /** Its element's classes, to find it in the style sheets. */
  where: string;
  /** Painted areas in screenshot pixels, cut to what is in sight. */
  boxes: Box[];
  /** Red, green, blue (0 to 255) and the alpha it is painted with, opacities of its ancestors included. */
  colour: [number, number, number, number];
  fontSize: number;
  fontWeight: number;
  /** At least 24 px, or 18.66 px and bold: the size that needs only 3:1. */
  large: boolean;
  /**
   * Marks close enough for one's glyphs to reach into the other's boxes are
   * in different groups, and each group is shot with its ink alone.
   */
  group: number;
}

const MEASURING = "ink-measuring";
const INK_OFF = "ink-off";

/** Held still while measuring: no movement, no caret, changes of colour at once. */
const MEASURING_CSS = `*, *::before, *::after {
  transition: none !important;
  animation-play-state: paused !important;
  caret-color: transparent !important;
}`;

const CLEAR = `color: transparent !important;
  -webkit-text-fill-color: transparent !important;
  text-decoration-color: transparent !important;`;

/**
 * Text, placeholders and everything drawn in the text colour made clear,
 * bar the placeholders of `group`; shadows and backgrounds stay.
 */
function noInk(group: number | null): string {
  const placeholders = group === null ? "*::placeholder" : `*:not([${GROUP}="${group}"])::placeholder`;
  return `*, *::before, *::after, ${placeholders} { ${CLEAR} }`;
}

const GROUP = "data-ink-group";
const ID = "data-ink-id";

/** For each group, the rules that give its marks back their own colours over NO_INK. */
let restoring: string[][] = [];

function setSheet(id: string, css: string, on: boolean) {
  const existing = document.getElementById(id);
  if (!on) {
    existing?.remove();
    return;
  }
  if (existing) return;
  const style = document.createElement("style");
  style.id = id;
  style.textContent = css;
  document.head.append(style);
}

/** Resolves once two frames have been drawn since the call. */
function painted(): Promise<void> {
  return new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok())));
}

export async function holdStill(on: boolean): Promise<void> {
  setSheet(MEASURING, MEASURING_CSS, on);
  await painted();
}

/**
 * The colour of the top left pixel while the ink is off ("none") or shows
 * one group alone: a screenshot with it is known to show that state (a
 * driver's screenshot can lag behind the page's last frame).
 */
export function inkMark(which: "none" | number): [number, number, number] {
  return which === "none" ? [255, 0, 255] : [0, 255, which];
}

function markCss(which: "none" | number): string {
  const [r, g, b] = inkMark(which);
  return `body::after { content: ""; position: fixed; left: 0; top: 0; z-index: 2147483647; width: 1px; height: 1px; background: rgb(${r}, ${g}, ${b}); }`;
}

/** Shows the ink of every mark ("all"), of none, or of one group's marks alone. */
export async function showInk(which: "all" | "none" | number): Promise<void> {
  setSheet(INK_OFF, "", false);
  if (which === "none") setSheet(INK_OFF, [noInk(null), markCss(which)].join("\n"), true);
  else if (which !== "all") setSheet(INK_OFF, [noInk(which), ...restoring[which], markCss(which)].join("\n"), true);
  await painted();
}

/** The rules that paint `owner` (and what it holds that is no mark of its own) in its present colours. */
function restoreRules(owner: Element, id: number): string[] {
  const cs = getComputedStyle(owner);
  const own = cs.getPropertyValue("-webkit-text-fill-color");
  // A fill that only follows the colour keeps following it, so a field's placeholder keeps its own.
  const fill = !own || own === cs.color ? "currentcolor" : own;
  const me = `[${ID}="${id}"]`;
  return [`${me}, ${me} :not([${GROUP}]) { color: ${cs.color} !important; -webkit-text-fill-color: ${fill} !important; }`];
}

/**
 * The colour the style sheets give `field`'s placeholder (the last matching
 * rule wins). Read from the rules, as WebKitGTK computes no style for the
 * placeholder; null when no rule gives one.
 */
function placeholderColour(field: Element): string | null {
  let found: string | null = null;
  const visit = (rules: CSSRuleList) => {
    for (const rule of rules) {
      if (rule instanceof CSSMediaRule) {
        if (matchMedia(rule.conditionText).matches) visit(rule.cssRules);
      } else if (rule instanceof CSSStyleRule && rule.style.color) {
        for (const selector of rule.selectorText.split(",")) {
          const target = selector.trim().match(/^(.*)::placeholder$/)?.[1];
          if (target !== undefined && field.matches(target || "*")) found = rule.style.color;
        }
      }
    }
  };
  for (const sheet of document.styleSheets) {
    if (!(sheet.ownerNode instanceof Element && sheet.ownerNode.id.startsWith("ink-"))) visit(sheet.cssRules);
  }
  if (found === null) return null;
  // Custom properties in it resolve where the field is.
  const probe = document.createElement("span");
  probe.style.color = found;
  field.parentElement!.append(probe);
  const colour = getComputedStyle(probe).color;
  probe.remove();
  return colour;
}

function parseColour(text: string): [number, number, number, number] {
  const parts = text.match(/[\d.]+/g)?.map(Number) ?? [];
  if (parts.length < 3) throw new Error(`unreadable colour ${text}`);
  return [parts[0], parts[1], parts[2], parts[3] ?? 1];
}

/** Product of the opacities of `el` and its ancestors. */
function opacityOf(el: Element): number {
  let alpha = 1;
  for (let e: Element | null = el; e; e = e.parentElement) alpha *= Number(getComputedStyle(e).opacity);
  return alpha;
}

function intersect(a: Box, b: Box): Box | null {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const right = Math.min(a.x + a.w, b.x + b.w);
  const bottom = Math.min(a.y + a.h, b.y + b.h);
  return right > x && bottom > y ? { x, y, w: right - x, h: bottom - y } : null;
}

/** The part of the window `el`'s content can show through: the viewport cut by every clipping ancestor. */
function clipOf(el: Element): Box {
  let clip: Box = { x: 0, y: 0, w: window.innerWidth, h: window.innerHeight };
  for (let e = el.parentElement; e && e !== document.documentElement; e = e.parentElement) {
    const cs = getComputedStyle(e);
    const clips = cs.overflowX !== "visible" || cs.overflowY !== "visible" || /paint|strict|content/.test(cs.contain);
    if (!clips) continue;
    const r = e.getBoundingClientRect();
    const inner = { x: r.left + e.clientLeft, y: r.top + e.clientTop, w: e.clientWidth, h: e.clientHeight };
    clip = intersect(clip, inner) ?? { x: 0, y: 0, w: 0, h: 0 };
  }
  return clip;
}

/** Boxes in screenshot pixels, grown to whole pixels, then cut to the whole pixels inside `clip`. */
function inSight(rects: Iterable<DOMRect | Box>, clip: Box): Box[] {
  const scale = window.devicePixelRatio || 1;
  const left = Math.ceil(clip.x * scale);
  const top = Math.ceil(clip.y * scale);
  const inside = { x: left, y: top, w: Math.floor((clip.x + clip.w) * scale) - left, h: Math.floor((clip.y + clip.h) * scale) - top };
  const boxes: Box[] = [];
  for (const r of rects) {
    const box = "left" in r ? { x: r.left, y: r.top, w: r.width, h: r.height } : r;
    const x = Math.floor(box.x * scale);
    const y = Math.floor(box.y * scale);
    const grown = { x, y, w: Math.ceil((box.x + box.w) * scale) - x, h: Math.ceil((box.y + box.h) * scale) - y };
    const cut = intersect(grown, inside);
    if (cut) boxes.push(cut);
  }
  return boxes;
}

function shown(el: Element): boolean {
  return getComputedStyle(el).visibility === "visible" && opacityOf(el) > 0.01;
}

/** Inactive controls need no contrast; nor does what is hidden from assistive technology, bar a timer's digits. */
function exempt(el: Element): boolean {
  if (el.closest("button:disabled, input:disabled, [aria-disabled='true'], .mode-backdrop")) return true;
  return el.closest("[aria-hidden='true']") !== null && el.closest("[role='timer']") === null;
}

function where(el: Element): string {
  return `${el.tagName.toLowerCase()}${Array.from(el.classList, (c) => `.${c}`).join("")}`;
}

function isLarge(size: number, weight: number): boolean {
  return size >= 24 || (size >= 18.66 && weight >= 700);
}

type Found = [owner: Element, item: Omit<InkItem, "group">];

function textItem(el: Element, label: string, boxes: Box[], colour: string, alpha: number): Omit<InkItem, "group"> {
  const cs = getComputedStyle(el);
  const [r, g, b, a] = parseColour(colour);
  const fontSize = parseFloat(cs.fontSize);
  const fontWeight = Number(cs.fontWeight);
  return { kind: "text", label, where: where(el), boxes, colour: [r, g, b, a * alpha], fontSize, fontWeight, large: isLarge(fontSize, fontWeight) };
}

/** Every piece of text with letters or digits, one item per element (a timer is one item). */
function textItems(): Found[] {
  const owners = new Map<Element, Text[]>();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node as Text;
    const parent = text.parentElement;
    if (!parent || !/[\p{L}\p{N}]/u.test(text.data) || exempt(parent) || !shown(parent)) continue;
    const owner = parent.closest("[role='timer']") ?? parent;
    owners.set(owner, [...(owners.get(owner) ?? []), text]);
  }
  const items: Found[] = [];
  for (const [owner, texts] of owners) {
    const boxes = texts.flatMap((text) => {
      const range = document.createRange();
      range.selectNodeContents(text);
      return inSight(Array.from(range.getClientRects()), clipOf(text.parentElement!));
    });
    if (boxes.length === 0) continue;
    const painter = texts[0].parentElement!;
    const label = owner.getAttribute("role") === "timer" ? (owner.getAttribute("aria-label") ?? "") : (owner.textContent ?? "").trim();
    const cs = getComputedStyle(painter);
    const fill = cs.getPropertyValue("-webkit-text-fill-color") || cs.color;
    items.push([owner, textItem(painter, label.replace(/\s+/g, " ").slice(0, 60), boxes, fill, opacityOf(painter))]);
  }
  return items;
}

/** Typed values and placeholders of text fields. */
function fieldItems(): Found[] {
  const fields = document.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("input:not([type='checkbox']):not([type='radio']):not([type='range']), textarea");
  const items: Found[] = [];
  for (const field of fields) {
    if (exempt(field) || !shown(field)) continue;
    const placeholder = field.value === "";
    const label = placeholder ? field.placeholder : field.value;
    if (!/[\p{L}\p{N}]/u.test(label)) continue;
    const cs = getComputedStyle(field);
    const r = field.getBoundingClientRect();
    const left = parseFloat(cs.borderLeftWidth) + parseFloat(cs.paddingLeft);
    const top = parseFloat(cs.borderTopWidth) + parseFloat(cs.paddingTop);
    const content = {
      x: r.left + left,
      y: r.top + top,
      w: r.width - left - parseFloat(cs.borderRightWidth) - parseFloat(cs.paddingRight),
      h: r.height - top - parseFloat(cs.borderBottomWidth) - parseFloat(cs.paddingBottom),
    };
    const boxes = inSight([content], clipOf(field));
    if (boxes.length === 0) continue;
    const colour = placeholder ? placeholderColour(field) : cs.color;
    if (colour === null) throw new Error(`no placeholder colour for ${where(field)}`);
    items.push([field, textItem(field, placeholder ? `${label} (placeholder)` : label, boxes, colour, opacityOf(field))]);
  }
  return items;
}

/** The drawings of buttons without text, where the drawing is the control's only mark. */
function iconItems(): Found[] {
  const items: Found[] = [];
  for (const svg of document.querySelectorAll<SVGSVGElement>("button svg[data-glyph]")) {
    const button = svg.closest("button")!;
    if (button.textContent?.trim() || button.disabled || !shown(svg)) continue;
    const boxes = inSight([svg.getBoundingClientRect()], clipOf(svg));
    if (boxes.length === 0) continue;
    const [r, g, b, a] = parseColour(getComputedStyle(svg).color);
    items.push([svg, {
      kind: "icon",
      label: `${svg.dataset.glyph} icon of "${button.getAttribute("aria-label") ?? ""}"`.slice(0, 60),
      where: where(button),
      boxes,
      colour: [r, g, b, a * opacityOf(svg)],
      fontSize: 0,
      fontWeight: 0,
      large: false,
    }]);
  }
  return items;
}

/** Whether the boxes of two marks come within `gap` pixels of each other. */
function near(a: Box[], b: Box[], gap: number): boolean {
  return a.some((p) => b.some((q) => p.x - gap < q.x + q.w && q.x - gap < p.x + p.w && p.y - gap < q.y + q.h && q.y - gap < p.y + p.h));
}

/** Every mark in sight, each owner element marked with its group. */
export function inkItems(): InkItem[] {
  for (const el of document.querySelectorAll(`[${GROUP}]`)) {
    el.removeAttribute(GROUP);
    el.removeAttribute(ID);
  }
  const groups: InkItem[][] = [];
  const items: InkItem[] = [];
  restoring = [];
  for (const [owner, found] of [...textItems(), ...fieldItems(), ...iconItems()]) {
    // Glyphs reach past their line boxes by up to about half their size.
    const gap = Math.max(4, found.fontSize / 2);
    let group = groups.findIndex((members) => members.every((m) => !near(m.boxes, found.boxes, Math.max(gap, m.fontSize / 2))));
    if (group < 0) group = groups.push([]) - 1;
    const item = { ...found, group };
    groups[group].push(item);
    items.push(item);
    owner.setAttribute(GROUP, String(group));
    owner.setAttribute(ID, String(items.length));
    (restoring[group] ??= []).push(...restoreRules(owner, items.length));
  }
  return items;
}
