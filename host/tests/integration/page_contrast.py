"""Contrast of every text the real program paints, against the pixels really
behind it in its window: the page lists its texts (where each is painted, in
what colour and at what size); the window is taken once with every text's
ink switched off and once as it is; a glyph's pixels are those the ink
changed; the text's colour laid over the pixel behind each of them gives
what the reader sees, and WCAG's relative luminance the ratio. A text's
figure is the ratio that 95 % of its glyph pixels reach."""

import os
import subprocess

from desktop import poll

# Runs in the page: holds every motion still, and lists the texts in sight.
TEXTS = """
const still = document.getElementById('contrast-still') || document.head.appendChild(Object.assign(
  document.createElement('style'), {id: 'contrast-still'}));
still.textContent = '*, *::before, *::after { transition: none !important; animation-play-state: paused !important; caret-color: transparent !important; }';
const items = [];
const parse = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
function alphaOf(el) {
  let a = 1;
  for (let e = el; e; e = e.parentElement) {
    const cs = getComputedStyle(e);
    if (cs.visibility === 'hidden' || cs.display === 'none') return 0;
    a *= parseFloat(cs.opacity);
  }
  return a;
}
function boxesOf(node) {
  const range = document.createRange();
  range.selectNodeContents(node);
  return [...range.getClientRects()].map((r) => ({x: Math.max(0, Math.floor(r.left)), y: Math.max(0, Math.floor(r.top)),
    r: Math.min(innerWidth, Math.ceil(r.right)), b: Math.min(innerHeight, Math.ceil(r.bottom))}))
    .filter((b) => b.r > b.x + 1 && b.b > b.y + 1);
}
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
const owners = new Map();
// A control that cannot be used (disabled) is left out, as the guidelines leave it out.
const unused = (el) => !!el.closest('[aria-hidden=true], :disabled, [aria-disabled=true]');
for (let n = walker.nextNode(); n; n = walker.nextNode()) {
  if (!n.textContent.trim() || !n.parentElement || unused(n.parentElement)) continue;
  const el = n.parentElement;
  if (!owners.has(el)) owners.set(el, []);
  owners.get(el).push(...boxesOf(n));
}
// Typed values, and the placeholder of an empty field, in the colour its own rule gives it.
const placeholders = new Set();
for (const field of document.querySelectorAll('input[type=text], input:not([type]), textarea')) {
  if (unused(field) || !(field.value || field.placeholder)) continue;
  if (!field.value) placeholders.add(field);
  const r = field.getBoundingClientRect();
  owners.set(field, [{x: Math.floor(r.left), y: Math.floor(r.top), r: Math.ceil(r.right), b: Math.ceil(r.bottom)}]);
}
for (const [el, boxes] of owners) {
  const cs = placeholders.has(el) ? getComputedStyle(el, '::placeholder') : getComputedStyle(el);
  const fill = cs.webkitTextFillColor && cs.webkitTextFillColor !== cs.color ? cs.webkitTextFillColor : cs.color;
  const c = parse(fill);
  const alpha = (c.length > 3 ? c[3] : 1) * alphaOf(el);
  if (!boxes.length || alpha < 0.05) continue;
  const size = parseFloat(cs.fontSize), weight = parseInt(cs.fontWeight, 10);
  items.push({placeholder: placeholders.has(el), label: (placeholders.has(el) ? el.placeholder : el.value || el.textContent).trim().slice(0, 60), where: String(el.className || el.tagName),
              colour: [c[0], c[1], c[2], alpha], boxes, large: size >= 24 || (size >= 18.66 && weight >= 700)});
}
return items;
"""

INK_OFF = """
const on = arguments[0];
let sheet = document.getElementById('contrast-ink');
if (!on && !sheet) {
  sheet = document.head.appendChild(Object.assign(document.createElement('style'), {id: 'contrast-ink'}));
  sheet.textContent = `*, *::before, *::after, *::placeholder { color: transparent !important;
    -webkit-text-fill-color: transparent !important; text-decoration-color: transparent !important; }
    body::after { content: ""; position: fixed; left: 0; top: 0; z-index: 2147483647; width: 2px; height: 2px;
    background: rgb(255, 0, 255); }`;
}
if (on && sheet) sheet.remove();
const done = arguments[arguments.length - 1];
requestAnimationFrame(() => requestAnimationFrame(() => done(true)));
"""


def _linear(c):
    c /= 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (_linear(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def window_pixels(desk, window, path):
    """(width, height, bytes RGB) of the window as the X server shows it."""
    desk.run(["import", "-window", window, path])
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return int(size[0]), int(size[1]), raw


def _picture(desk, window, path, ink_on):
    """A picture of the window in the asked ink state: the second in a row
    that shows it (the X server's copy can lag behind the page's last
    frame). A clock may have turned between the two states: the glyph pixels
    are read from the picture with ink and the background from the one
    without, so a changed digit still measures against what lies behind it."""
    seen = [0]

    def look():
        picture = window_pixels(desk, window, path)
        marked = tuple(picture[2][0:3]) == (255, 0, 255)
        seen[0] = seen[0] + 1 if marked != ink_on else 0
        return picture if seen[0] >= 2 else None
    return poll(look, interval=0.1, what="a picture of the window with the ink " + ("on" if ink_on else "off"))


def measure(session, folder, name):
    """[(figure, needed, item)] for every text on the window's present screen;
    keeps both pictures in `folder`."""
    desk = session.desktop
    window = desk.main_windows()[0]
    desk.run(["xdotool", "mousemove", "1279", "799"])  # no hover look, no tooltip
    items = session.execute(TEXTS)
    session.execute_async(INK_OFF, False)
    w, h, under = _picture(desk, window, os.path.join(folder, f"{name}-no-ink.png"), ink_on=False)
    session.execute_async(INK_OFF, True)
    _, _, painted = _picture(desk, window, os.path.join(folder, f"{name}.png"), ink_on=True)
    results = []
    for item in items:
        changes = []
        for box in item["boxes"]:
            for y in range(box["y"], min(box["b"], h)):
                row = y * w * 3
                for x in range(box["x"], min(box["r"], w)):
                    i = row + x * 3
                    change = sum(abs(painted[i + k] - under[i + k]) for k in range(3))
                    if change:
                        changes.append((change, i))
        if not changes:
            continue
        most = max(c for c, _ in changes)
        r, g, b, alpha = item["colour"]
        figures = []
        for change, i in changes:
            if change * 2 < most:
                continue
            behind = tuple(under[i:i + 3])
            if item["placeholder"]:
                # The engine gives no style of its own for a placeholder to a
                # script: its glyphs' fullest pixels show its colour instead.
                if change * 10 < most * 9:
                    continue
                seen = tuple(painted[i:i + 3])
            else:
                seen = tuple(v * alpha + u * (1 - alpha) for v, u in zip((r, g, b), behind))
            figures.append(ratio(seen, behind))
        figures.sort()
        figure = figures[len(figures) // 20]  # the ratio 95 % of the glyph pixels reach
        results.append((figure, 3.0 if item["large"] else 4.5, item))
    return results
