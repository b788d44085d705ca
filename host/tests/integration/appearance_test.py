"""The desktop's appearance settings in the real program: GTK's high-contrast
theme makes the page ask for more contrast (quiet text lifted, cards nearly
solid, the glow calmed, a lighter "Loading"); GTK's animations switched off
make it ask for less motion (nothing slides, rolls or breathes, the live dot
included, which is stepped by script where the page is painted without a
GPU). As set up, neither. Each test starts its own desktop with its own
settings.ini. Run one with
    ONDARO_APP=build/host/ondaro python3 appearance_test.py AppearanceOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TestDesktop  # noqa: E402

# What the page sees of the desktop and how it draws: the two preferences,
# the alpha of a quiet line and of a card's fill, the loading grey, whether
# the glow is calmed, and everything that still moves.
APPEARANCE = """
const alpha = (colour) => { const p = colour.match(/[\\d.]+/g).map(Number); return p.length > 3 ? p[3] : 1; };
const seconds = (list) => Math.max(0, ...list.split(",").map((t) => (t.trim().endsWith("ms") ? parseFloat(t) / 1000 : parseFloat(t)) || 0));
const subtitle = document.querySelector(".work-card-button-subtitle");
const card = document.querySelector(".smoke-card");
const dot = document.querySelector(".title-live-dot");
const moving = [];
// One started by the last change (a clock's digit) lasts no more than a frame.
for (const a of document.getAnimations()) {
  if (a.playState === "running" && a.effect.getComputedTiming().activeDuration > 1) {
    moving.push("running " + (a.animationName || a.transitionProperty || "animation"));
  }
}
for (const el of document.querySelectorAll("*")) {
  const cs = getComputedStyle(el);
  if (seconds(cs.transitionDuration) > 0.001) moving.push("transition on " + el.className);
  if (cs.animationName !== "none" && seconds(cs.animationDuration) > 0.001) moving.push("animation on " + el.className);
}
if (dot && dot.style.opacity !== "") moving.push("stepped breathing");
return {
  moreContrast: matchMedia("(prefers-contrast: more)").matches,
  lessMotion: matchMedia("(prefers-reduced-motion: reduce)").matches,
  subtitleAlpha: alpha(getComputedStyle(subtitle).color),
  cardAlpha: alpha(getComputedStyle(card).backgroundColor),
  loadingGrey: getComputedStyle(document.documentElement).getPropertyValue("--color-loading-text").trim(),
  glowCalmed: getComputedStyle(document.querySelector(".mode-backdrop"), "::after").content !== "none",
  moving,
};
"""


# The shifts the seconds' reel is drawn at over its next roll (at most two
# seconds of watching).
ROLL_SHIFTS = """
const done = arguments[arguments.length - 1];
const columns = document.querySelectorAll('.work-clock .digit-reel-column');
const reel = columns[columns.length - 1];
const shifts = [];
const watch = new MutationObserver(() => shifts.push(reel.style.transform));
watch.observe(reel, {attributes: true, attributeFilter: ['style']});
setTimeout(() => { watch.disconnect(); done(shifts); }, 2000);
"""


class AppearanceOnDesktop(unittest.TestCase):
    def setUp(self):
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    def appearance_with(self, settings, shot):
        """Starts the app on a countdown under GTK settings.ini lines `settings`;
        what the page sees and draws once its frame shows."""
        folder = os.path.join(self.desk.env["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "settings.ini"), "w", encoding="utf-8") as f:
            f.write("\n".join(["[Settings]", *settings]) + "\n")
        app_fixtures.write_document(self.desk, app_fixtures.countdown_document("Water the plants"))
        session = app_fixtures.start_session(self, self.desk)
        app_fixtures.wait_main_window(self.desk)
        app_fixtures.wait_frame(session)
        # Once the screen has come in, only what never ends can still move.
        session.execute_async("const done = arguments[0];"
                              "Promise.all(document.getAnimations().filter((a) => a.effect.getComputedTiming().endTime !== Infinity)"
                              ".map((a) => a.finished.catch(() => null))).then(() => done(true))")
        self.assertTrue(app_fixtures.web_screenshot(session, shot, painted=True))
        seen = session.execute(APPEARANCE)
        seen["rollShifts"] = session.execute_async(ROLL_SHIFTS)
        return seen

    def test_as_set_up_the_app_moves_and_keeps_its_quiet_greys(self):
        seen = self.appearance_with([], "appearance-as-set-up.png")
        self.assertFalse(seen["moreContrast"])
        self.assertFalse(seen["lessMotion"])
        self.assertLess(seen["subtitleAlpha"], 0.9)
        self.assertLess(seen["cardAlpha"], 0.5)
        self.assertEqual(seen["loadingGrey"], "#8a8a8a")
        self.assertFalse(seen["glowCalmed"])
        # The live dot breathes (by script where the page is painted without a GPU), the reels roll.
        breathing = "running calmBreathe" if app_fixtures.paints_through_a_gpu() else "stepped breathing"
        self.assertIn(breathing, seen["moving"])
        if app_fixtures.paints_through_a_gpu():
            self.assertTrue(any(m.startswith("transition on digit-reel-column") for m in seen["moving"]), seen["moving"])
        else:
            # Painted on the CPU, a reel rolls in a few steps drawn by script, between whole digits.
            self.assertFalse(any(m.startswith("transition on digit-reel-column") for m in seen["moving"]), seen["moving"])
            fractional = [t for t in seen["rollShifts"] if not t.endswith("0%)")]
            self.assertGreaterEqual(len(fractional), 2, seen["rollShifts"])

    def test_the_high_contrast_theme_lifts_quiet_text_and_calms_the_background(self):
        seen = self.appearance_with(["gtk-theme-name=HighContrast"], "appearance-high-contrast.png")
        self.assertTrue(seen["moreContrast"])
        self.assertFalse(seen["lessMotion"])
        self.assertGreaterEqual(seen["subtitleAlpha"], 0.95)
        self.assertGreaterEqual(seen["cardAlpha"], 0.8)
        self.assertEqual(seen["loadingGrey"], "#c8c8c8")
        self.assertTrue(seen["glowCalmed"])

    def test_with_the_desktops_animations_off_nothing_moves(self):
        seen = self.appearance_with(["gtk-enable-animations=false"], "appearance-animations-off.png")
        self.assertTrue(seen["lessMotion"])
        self.assertFalse(seen["moreContrast"])
        self.assertEqual(seen["moving"], [])


if __name__ == "__main__":
    unittest.main()
