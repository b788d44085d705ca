"""What a program's window shows, read from its pixels.

  - painted: enough of the page differs from its background colour;
  - ticking: the page below the title bar changes within a bit more than a
    second, as it does while a clock runs;
  - which screen: the window's picture against pictures of the same view at
    the same size, taken by headless Chromium with the stand-in bridge
    (countdown, compose with no task, stuck loading): the nearest one, by the
    mean colour of 20 × 20 pixel blocks, names the screen. Fonts and
    colours differ a little between the engines; the screens differ a lot
    more (the large clock, the cards, the rail)."""

import os
import subprocess
import time

CHROMIUM = "/usr/bin/chromium"
BLOCK = 20
TITLE_BAR = 48  # the view's own title bar, with its breathing status dot
# Which picture stands for which screen, and the document that makes it.
REFERENCE_DOCUMENTS = {"countdown": "countdown", "compose": "empty", "loading": "never"}


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return self.rgb[at:at + 3]

    def signature(self):
        """Mean colour of each 20 × 20 block, as a flat list."""
        values = []
        for by in range(0, self.height - BLOCK + 1, BLOCK):
            for bx in range(0, self.width - BLOCK + 1, BLOCK):
                sums = [0, 0, 0]
                for y in range(by, by + BLOCK, 2):
                    row = (y * self.width + bx) * 3
                    chunk = self.rgb[row:row + BLOCK * 3]
                    for c in range(3):
                        sums[c] += sum(chunk[c::6])
                count = (BLOCK // 2) * (BLOCK // 2)
                values.extend(s / count for s in sums)
        return values


def window_picture(desk, window):
    """The window's pixels now, or None while it cannot be read."""
    geometry = desk.run_ok(["xdotool", "getwindowgeometry", window])
    if "Geometry:" not in geometry:
        return None
    w, h = (int(v) for v in geometry.split("Geometry:")[1].split()[0].split("x"))
    raw = desk.run(["import", "-silent", "-window", window, "-depth", "8", "rgb:-"]).stdout
    return Picture(w, h, raw) if len(raw) >= w * h * 3 else None


def save_picture(picture, path):
    if picture is not None:
        subprocess.run(["convert", "-size", f"{picture.width}x{picture.height}", "-depth", "8", "rgb:-", path],
                       input=picture.rgb[:picture.width * picture.height * 3], check=True)


def picture_file(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return Picture(int(size[0]), int(size[1]), raw)


def painted(picture, skip_top):
    """Whether the page shows content: enough pixels (sampled on a grid,
    below `skip_top` pixels of browser chrome) differ from its dominant
    colour, which is the page's background."""
    if picture is None:
        return False
    counts = {}
    total = 0
    for y in range(skip_top, picture.height, 4):
        for x in range(0, picture.width, 4):
            p = picture.pixel(x, y)
            counts[p] = counts.get(p, 0) + 1
            total += 1
    if not total:
        return False
    return total - max(counts.values()) >= max(40, total // 400)


def changed_pixels(before, after, skip_top, enough=None):
    """How many pixels below the title bar differ; counting stops once
    `enough` are found."""
    if before is None or after is None or (before.width, before.height) != (after.width, after.height):
        return 0
    stride = before.width * 3
    count = 0
    for y in range(skip_top + TITLE_BAR, before.height):
        a, b = before.rgb[y * stride:(y + 1) * stride], after.rgb[y * stride:(y + 1) * stride]
        if a != b:
            count += sum(1 for i in range(0, stride, 3) if a[i:i + 3] != b[i:i + 3])
            if enough is not None and count >= enough:
                break
    return count


def ticking(desk, window, skip_top, seconds=1.3):
    """How many pixels below the title bar changed over `seconds`."""
    before = window_picture(desk, window)
    time.sleep(seconds)
    return changed_pixels(before, window_picture(desk, window), skip_top)


def take_references(server, folder, width, height):
    """Headless Chromium's pictures of the view, one per screen, at the app
    window's size: {screen: Picture}."""
    pictures = {}
    for screen, doc in REFERENCE_DOCUMENTS.items():
        path = os.path.join(folder, f"reference-{screen}.png")
        home = os.path.join(folder, f"reference-{screen}-home")
        argv = [CHROMIUM, "--headless", "--disable-gpu", "--hide-scrollbars", f"--window-size={width},{height}",
                # Long enough for the load, the entry animations and a clock step.
                "--virtual-time-budget=6000", f"--screenshot={path}", f"--user-data-dir={home}/profile",
                "--no-first-run", "--disable-background-networking", server.url(doc)]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        result = subprocess.run(argv, capture_output=True, timeout=120, env=dict(os.environ, HOME=home))
        if result.returncode != 0 or not os.path.exists(path):
            raise AssertionError(f"headless Chromium made no picture of the {screen} screen: "
                                 f"{result.stderr.decode(errors='replace')[-500:]}")
        pictures[screen] = picture_file(path)
    return pictures


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / max(1, len(a))


def nearest_screens(picture, references):
    """[(screen, distance)] nearest first; empty when the sizes differ."""
    if picture is None:
        return []
    signature = picture.signature()
    found = [(screen, distance(signature, ref.signature())) for screen, ref in references.items()
             if (ref.width, ref.height) == (picture.width, picture.height)]
    return sorted(found, key=lambda item: item[1])


def shows(picture, references, screen, margin=1.5):
    """Whether the picture is nearest to `screen`'s reference, clearly: the
    next one is at least `margin` times as far."""
    ranked = nearest_screens(picture, references)
    return len(ranked) >= 2 and ranked[0][0] == screen and ranked[1][1] >= margin * ranked[0][1]
