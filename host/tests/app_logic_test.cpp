/*
 * Tests small app decisions that need no real window or tray. These are: which start arguments
 * mean a hidden or automated start, what the show/hide toggle does in each window state, and when
 * a tray button event counts as a click. Also covered are the tray menu rows, the no-tray hint
 * text, the page-origin check, agreement between the header policy and the view's meta tag, and
 * the startup shortcut read from a saved document. Window effects are read from FakeWindow's
 * calls, which record each request by name in order.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <ostream>

#include "bridge/no_tray_hint.h"
#include "app/start_options.h"
#include "app/tray_click.h"
#include "app/tray_aware_window.h"
#include "app/tray_menu.h"
#include "shared/window_routines.h"
#include "fakes.h"

namespace ondaro {
namespace {

using testing::FakeWindow;

// The arguments as the process would pass them, and whether scan_start_args must report a hidden
// start.
struct ArgsCase {
  std::vector<std::string_view> args;
  bool hidden;
};

void PrintTo(const ArgsCase& c, std::ostream* os) {
  *os << "args:";
  for (auto a : c.args) *os << " '" << a << "'";
}

class HiddenStart : public ::testing::TestWithParam<ArgsCase> {};

// Only an exact, case-sensitive "--hidden" counts, and it may come in any position; "--Hidden",
// "--hidden=1", a leading space and a single dash are ordinary arguments.
TEST_P(HiddenStart, OnlyTheExactArgumentCounts) {
  EXPECT_EQ(scan_start_args(GetParam().args).hidden, GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HiddenStart,
    ::testing::Values(ArgsCase{{}, false}, ArgsCase{{"--hidden"}, true}, ArgsCase{{"--hidden", "x"}, true},
                      ArgsCase{{"x", "--hidden"}, true}, ArgsCase{{"--Hidden"}, false},
                      ArgsCase{{"--hidden=1"}, false}, ArgsCase{{" --hidden"}, false}, ArgsCase{{"-hidden"}, false}));

// The automation flag is separate from hidden: it is set only when "--automation" is among the
// arguments.
TEST(StartOptions, AutomationOnlyWhenAsked) {
  EXPECT_FALSE(scan_start_args(std::array<std::string_view, 1>{"--hidden"}).automation);
  EXPECT_TRUE(scan_start_args(std::array<std::string_view, 2>{"--automation", "--hidden"}).automation);
}

struct ToggleCase {
  bool visible;
  bool minimized;
  std::vector<std::string> calls;
};

void PrintTo(const ToggleCase& c, std::ostream* os) { *os << "visible=" << c.visible << " minimized=" << c.minimized; }

class Toggle : public ::testing::TestWithParam<ToggleCase> {};

// toggle_routine hides only a window that is visible and not minimised; each other state gets the
// kShow sequence.
TEST_P(Toggle, ShowsUnlessVisibleAndNotMinimised) {
  FakeWindow window;
  window.visible = GetParam().visible;
  window.minimized = GetParam().minimized;
  toggle_routine(window);
  EXPECT_EQ(window.calls, GetParam().calls);
}

// The expected calls for the three states that bring the window forward, in the order they must
// happen.
const std::vector<std::string> kShow{"unminimize", "show", "focus"};
INSTANTIATE_TEST_SUITE_P(WindowStates, Toggle,
                         ::testing::Values(ToggleCase{true, false, {"hide"}}, ToggleCase{false, false, kShow},
                                           ToggleCase{true, true, kShow}, ToggleCase{false, true, kShow}));

// With no tray showing the icon, the toggle minimises rather than hides, and
// the next toggle brings the minimised window back.
TEST(ToggleWithoutATray, MinimisesAndBringsBack) {
  FakeWindow window;
  testing::FakeTray tray;
  tray.on_a_tray = false;
  // TrayAwareWindow wraps the fake and asks the tray first; with on_a_tray false, the hide request
  // becomes a minimise.
  TrayAwareWindow guarded(window, tray);
  toggle_routine(guarded);
  EXPECT_EQ(window.calls, std::vector<std::string>{"minimize"});
  // The first toggle left the window visible but minimised, which is not the hide case, so this
  // toggle runs the show sequence.
  toggle_routine(guarded);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "unminimize", "show", "focus"}));
}

// One sequence of button events on the tray icon: (button, pressed?, over the
// icon at the release) and whether each release toggles the window.
struct ClickStep {
  // Buttons are numbered as in the table: 1 left, 2 middle, 3 right.
  unsigned button;
  bool press;
  bool over_icon;
};

struct ClickCase {
  const char* name;
  std::vector<ClickStep> steps;
  std::vector<bool> toggles;  // one per release, in order
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class TrayClicks : public ::testing::TestWithParam<ClickCase> {};

// Only releases give a result; a press just tells TrayClick which button is down.
TEST_P(TrayClicks, ToggleOnlyOnALeftReleaseOverTheIcon) {
  TrayClick click;
  std::vector<bool> toggles;
  for (const auto& step : GetParam().steps) {
    if (step.press) click.press(step.button);
    else toggles.push_back(click.release(step.button, step.over_icon));
  }
  EXPECT_EQ(toggles, GetParam().toggles);
}

// A left release toggles only after a left press and only while the pointer is still over the
// icon. The release uses up the press, so a second release without a new press does not toggle. A
// right release during a left press neither toggles nor cancels the pending left press.
INSTANTIATE_TEST_SUITE_P(
    ButtonEvents, TrayClicks,
    ::testing::Values(ClickCase{"left click", {{1, true, true}, {1, false, true}}, {true}},
                      ClickCase{"left press alone", {{1, true, true}}, {}},
                      ClickCase{"left press dragged off the icon", {{1, true, true}, {1, false, false}}, {false}},
                      ClickCase{"release without a press on the icon", {{1, false, true}}, {false}},
                      ClickCase{"right click", {{3, true, true}, {3, false, true}}, {false}},
                      ClickCase{"middle click", {{2, true, true}, {2, false, true}}, {false}},
                      ClickCase{"right release during a left press",
                                {{1, true, true}, {3, false, true}, {1, false, true}},
                                {false, true}},
                      ClickCase{"two clicks in a row",
                                {{1, true, true}, {1, false, true}, {1, true, true}, {1, false, true}},
                                {true, true}},
                      ClickCase{"a second release after one press",
                                {{1, true, true}, {1, false, true}, {1, false, true}},
                                {true, false}}));

struct MenuCase {
  bool window_shown;
  const char* row_id;
  const char* row_text;
};

class TrayMenu : public ::testing::TestWithParam<MenuCase> {};

// The row under the status says what choosing it does to the window now.
TEST_P(TrayMenu, FourRowsWithTheStatusAndTheWindowsWayUnderIt) {
  const MenuCase& c = GetParam();
  // The status text goes in as given, middle dot included, and must come back unchanged as the
  // disabled first row.
  auto rows = tray_menu_rows("Starts in 4m \u00b7 Tea", c.window_shown);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].id, "status");
  EXPECT_EQ(rows[0].text, "Starts in 4m \u00b7 Tea");
  EXPECT_FALSE(rows[0].enabled);
  EXPECT_TRUE(rows[1].separator);
  // The third row depends on window_shown: a shown window offers hide, a hidden one offers show.
  EXPECT_EQ(rows[2].id, c.row_id);
  EXPECT_EQ(rows[2].text, c.row_text);
  EXPECT_TRUE(rows[2].enabled);
  EXPECT_EQ(rows[3].id, "quit");
  EXPECT_EQ(rows[3].text, "Quit Ondaro");
  EXPECT_TRUE(rows[3].enabled);
}

INSTANTIATE_TEST_SUITE_P(WindowStates, TrayMenu,
                         ::testing::Values(MenuCase{true, "hide", "Hide Ondaro"},
                                           MenuCase{false, "show", "Show Ondaro"}));

// Without a tray the notice names the way back the desktop at hand has.
TEST(NoTrayHint, NamesTheWayBackOfTheDesktopAtHand) {
  struct Case {
    const char* desktop;
    const char* way_back;
  };
  // The cases show a match only on a whole colon-separated entry equal to GNOME in any case. So
  // "ubuntu:GNOME" and "gnome" get the Activities wording, while "GNOMEISH", "sway" and an empty
  // value get the taskbar wording.
  const Case cases[] = {
      {"GNOME", "from the Activities overview or with Alt+Tab"},
      {"ubuntu:GNOME", "from the Activities overview or with Alt+Tab"},
      {"gnome", "from the Activities overview or with Alt+Tab"},
      {"GNOME-Flashback:GNOME", "from the Activities overview or with Alt+Tab"},
      {"sway", "from the taskbar or with Alt+Tab"},
      {"GNOMEISH", "from the taskbar or with Alt+Tab"},
      {"", "from the taskbar or with Alt+Tab"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the desktop value to any failure raised in this pass of the loop.
    SCOPED_TRACE(c.desktop);
    const std::string body = no_tray_hint_body(c.desktop);
    EXPECT_EQ(body, std::string("No system tray here, so it was minimized. Bring it back ") + c.way_back +
                        ", or start Ondaro again; run \"ondaro --quit\" to quit.");
  }
}

}  // namespace
}  // namespace ondaro

#include "app/page_origin.h"
#include "shortcut/startup_accelerator.h"

namespace ondaro {
namespace {

// Only the ondaro scheme in its "//" form with a host of exactly "app" is own. A longer host, a
// port, user info, another scheme and the empty text are refused, while any path or query after
// the host is allowed.
TEST(PageOrigin, OnlyTheAppsOwnOrigin) {
  for (const char* own : {"ondaro://app/index.html", "ondaro://app/", "ondaro://app", "ondaro://app/assets/x.js?v=1"})
    EXPECT_TRUE(is_own_page_uri(own)) << own;
  for (const char* other : {"ondaro://apps/index.html", "ondaro://app.example.com/", "ondaro://app:80/", "ondaro://app@evil/",
                            "https://app/index.html", "about:blank", "file:///index.html", "", "ondaro:app/index.html"})
    EXPECT_FALSE(is_own_page_uri(other)) << other;
}

// The policy sent with every file and the page's own meta tag must not drift apart.
TEST(PageOrigin, HeaderPolicyMatchesThePagesMetaTag) {
  // ONDARO_VIEW_ENTRY names the view's HTML entry file; the test stops early when it cannot be
  // opened.
  std::ifstream in(ONDARO_VIEW_ENTRY);
  ASSERT_TRUE(in) << ONDARO_VIEW_ENTRY;
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The policy is the text from just after this attribute opening up to the next double quote,
  // compared byte for byte with kContentSecurityPolicy.
  const std::string meta = "http-equiv=\"Content-Security-Policy\" content=\"";
  const auto start = page.find(meta);
  ASSERT_NE(start, std::string::npos);
  const auto from = start + meta.size();
  EXPECT_EQ(page.substr(from, page.find('"', from) - from), kContentSecurityPolicy);
}

struct AcceleratorCase {
  const char* document;
  const char* accelerator;
};

void PrintTo(const AcceleratorCase& c, std::ostream* os) { *os << c.document; }

class StartupAccelerator : public ::testing::TestWithParam<AcceleratorCase> {};

TEST_P(StartupAccelerator, ReadsTheStoredTextOrFallsBack) {
  // startup_accelerator returns the stored settings.globalShortcut when it is text, and
  // "Alt+Shift+R" otherwise.
  EXPECT_EQ(startup_accelerator(nlohmann::json::parse(GetParam().document)), GetParam().accelerator);
}

// Missing settings, null settings, a non-text value and a top-level array all fall back to
// "Alt+Shift+R"; an empty text is returned as it is, not replaced.
INSTANTIATE_TEST_SUITE_P(
    Documents, StartupAccelerator,
    ::testing::Values(AcceleratorCase{R"({"version":1,"tasks":[]})", "Alt+Shift+R"},
                      AcceleratorCase{R"({"settings":null})", "Alt+Shift+R"},
                      AcceleratorCase{R"({"settings":{"globalShortcut":5}})", "Alt+Shift+R"},
                      AcceleratorCase{R"({"settings":{"globalShortcut":"Ctrl+Alt+O"}})", "Ctrl+Alt+O"},
                      AcceleratorCase{R"({"settings":{"globalShortcut":""}})", ""},
                      AcceleratorCase{R"([{"settings":{"globalShortcut":"Ctrl+K"}}])", "Alt+Shift+R"}));

}  // namespace
}  // namespace ondaro
