/*
 * Drives PageRelease through a fake host whose clock and alarms the test moves, and checks when
 * the page is asked to let go, ended, loaded again, shown or stopped. FakePageHost records each
 * page event as a string and keeps each armed alarm's ring time. Its advance method rings those
 * alarms in time order by calling back into the PageRelease it points at. The fixture wires a
 * FakeWindow, the host, PageRelease and a PageAwareWindow together, so window routines such as
 * toggle_routine reach PageRelease. Tests hide the window, advance past the release delay, answer
 * the pending ask with a timetable or none, and then inspect the recorded events and tooltips.
 */
#include "app/page_release.h"

#include <gtest/gtest.h>

#include <map>

#include "app/page_aware_window.h"
#include "shared/window_routines.h"
#include "fakes.h"

namespace ondaro {
namespace {

using bridge::PageTimetable;
using nlohmann::json;

// The starting wall clock in milliseconds; every time below is an offset from it.
constexpr std::int64_t kStart = 1'000'000'000'000;
constexpr std::int64_t kMinute = 60'000;

// The page, the window and the alarms on a clock the test moves.
class FakePageHost : public PageHost {
 public:
  explicit FakePageHost(testing::FakeWindow& window) : window_(window) {}

  // Only advance and direct writes move the clock, so alarms never ring by themselves.
  std::int64_t now = kStart;
  std::map<PageAlarm, std::int64_t> alarms;  // when each armed alarm rings
  std::vector<std::string> page;             // "asked", "ended", "loaded", "action:<id>", "due"
  bool stopped_shown = false;
  // Each distinct tooltip with the clock time it first appeared at.
  std::vector<std::pair<std::int64_t, std::string>> tooltips;
  // Holds the callback from the last ask_to_let_go until answer() calls it, so a test can act
  // while the page is being asked.
  std::function<void(std::optional<PageTimetable>)> pending_answer;
  // Must be set before advance, which rings alarms through it.
  PageRelease* release = nullptr;

  void ask_to_let_go(std::function<void(std::optional<PageTimetable>)> decided) override {
    page.push_back("asked");
    pending_answer = std::move(decided);
  }
  void end_page() override { page.push_back("ended"); }
  void load_page() override { page.push_back("loaded"); }
  bool window_hidden() override { return !window_.visible; }
  // Records only a change of tooltip, so the list shows the minute each text took over. The second
  // text is ignored.
  void show_tray_texts(const std::string& tooltip, const std::string&) override {
    if (tooltips.empty() || tooltips.back().second != tooltip) tooltips.emplace_back(now, tooltip);
  }
  void deliver_action(const std::string& id) override { page.push_back("action:" + id); }
  void run_due() override { page.push_back("due"); }
  std::int64_t now_ms() override { return now; }
  // The map holds one entry per alarm, so re-arming an alarm replaces its ring time.
  void arm(PageAlarm alarm, std::int64_t delay_ms) override { alarms[alarm] = now + delay_ms; }
  void disarm(PageAlarm alarm) override { alarms.erase(alarm); }
  void show_stopped(bool stopped) override { stopped_shown = stopped; }

  // Moves the clock on by `ms`, ringing every alarm that falls due, in order.
  void advance(std::int64_t ms) {
    // Each pass rings the earliest due alarm, and on a tie the strict < keeps the first in map
    // order. The alarm is erased before release->alarm runs, so the callback may re-arm it, and
    // the next pass also catches alarms armed while ringing that fall before until.
    const std::int64_t until = now + ms;
    for (;;) {
      auto next = alarms.end();
      for (auto it = alarms.begin(); it != alarms.end(); ++it)
        if (it->second <= until && (next == alarms.end() || it->second < next->second)) next = it;
      if (next == alarms.end()) break;
      // max keeps the clock from going back when a ring time is already past, as after now is
      // moved directly.
      now = std::max(now, next->second);
      const PageAlarm which = next->first;
      alarms.erase(next);
      release->alarm(which);
    }
    // The clock always ends on the target, whether or not any alarm rang.
    now = until;
  }
  void answer(std::optional<PageTimetable> timetable) {
    // The callback is moved out and cleared before it runs, so an ask made from inside it is kept
    // instead of wiped.
    auto decided = std::move(pending_answer);
    pending_answer = nullptr;
    ASSERT_TRUE(decided) << "the page was not asked";
    decided(std::move(timetable));
  }

 private:
  testing::FakeWindow& window_;
};

// A countdown of `minutes_left` from now: tooltip "<n>m" changing on each
// minute, the next moment at the start.
PageTimetable countdown(std::int64_t from, int minutes_left) {
  // For minutes_left 3 from time t, the tooltips are "3m" at t, "2m" at t+1 min and "1m" at t+2
  // min, and wake_at is t+3 min. The carry is a fixed frame object that tests read back through
  // take_carry.
  PageTimetable timetable;
  for (int m = minutes_left; m >= 1; --m)
    timetable.tray.push_back({from + (minutes_left - m) * kMinute, std::to_string(m) + "m", "Starts in"});
  timetable.wake_at = from + minutes_left * kMinute;
  timetable.carry = {{"frame", {{"tab", "ondaro"}}}};
  return timetable;
}

class PageReleaseTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: fake_window, host, release, then window. host can only
  // point back at release once release exists, and the subclass below passes false for enabled.
  explicit PageReleaseTest(bool enabled = true) : host(fake_window), release(host, enabled), window(fake_window, release) {
    host.release = &release;
  }

  // Hidden through the window, then the page hands over `timetable` when asked.
  void hide_and_let_go(std::optional<PageTimetable> timetable) {
    // Toggling a visible window hides it and starts the release delay. Advancing by exactly that
    // delay sends the ask, which answer then settles.
    toggle_routine(window);
    ASSERT_FALSE(fake_window.visible);
    host.advance(PageReleaseTimes{}.release_delay_ms);
    host.answer(std::move(timetable));
  }

  testing::FakeWindow fake_window;
  FakePageHost host;
  PageRelease release;
  PageAwareWindow window;
};

TEST_F(PageReleaseTest, AWhileAfterHidingThePageIsLetGoAndTheTrayTextsPlayOnTheirMinutes) {
  toggle_routine(window);
  // Nothing happens after 19 999 ms. The next 1 ms reaches the default release delay, and the ask
  // goes out.
  host.advance(19'999);
  EXPECT_TRUE(host.page.empty()) << "a quick hide and show costs nothing";
  host.advance(1);
  ASSERT_EQ(host.page, std::vector<std::string>{"asked"});
  host.answer(countdown(host.now, 30));
  EXPECT_EQ(host.page.back(), "ended");
  EXPECT_EQ(release.life(), PageRelease::Life::released);
  EXPECT_FALSE(release.page_running());

  host.advance(3 * kMinute);
  // The countdown starts at kStart + 20 000, the moment of the answer, so each tooltip changes on
  // a minute from there: 30m at 0 and 27m three minutes later.
  const std::vector<std::pair<std::int64_t, std::string>> played{
      {kStart + 20'000, "30m"}, {kStart + 20'000 + kMinute, "29m"}, {kStart + 20'000 + 2 * kMinute, "28m"},
      {kStart + 20'000 + 3 * kMinute, "27m"}};
  EXPECT_EQ(host.tooltips, played);
  EXPECT_EQ(host.page.back(), "ended") << "nothing due yet";
}

TEST_F(PageReleaseTest, ThePageIsLoadedAgainHiddenALittleBeforeItsMomentAndLetGoAgainAfter) {
  hide_and_let_go(countdown(kStart + 20'000, 10));
  const std::int64_t moment = kStart + 20'000 + 10 * kMinute;
  // Stops 1 ms short of wake_lead_ms before the moment, so the next 1 ms step is the one that
  // loads the page.
  host.advance(moment - PageReleaseTimes{}.wake_lead_ms - host.now - 1);
  EXPECT_EQ(host.page.back(), "ended");
  host.advance(1);
  EXPECT_EQ(host.page.back(), "loaded");
  EXPECT_TRUE(host.window_hidden()) << "loading the page shows nothing";
  EXPECT_EQ(release.take_carry(), (json{{"frame", {{"tab", "ondaro"}}}})) << "the new page takes up the old one's memory";

  // The reloaded page becomes live, and because the window is still hidden, a new release delay
  // leads to a second ask.
  release.page_ready();
  host.advance(PageReleaseTimes{}.release_delay_ms);
  ASSERT_EQ(host.page.back(), "asked");
  PageTimetable prompt;
  prompt.tray.push_back({host.now, "Ready to start", "Time to start"});
  prompt.wake_at = host.now + 2 * kMinute;  // the reminder
  host.answer(prompt);
  EXPECT_EQ(host.page.back(), "ended");
}

TEST_F(PageReleaseTest, AMomentTooNearKeepsThePageUntilItHasPassed) {
  PageTimetable soon = countdown(kStart + 20'000, 1);
  soon.wake_at = kStart + 20'000 + 20'000;  // the warning, 20 s after the hand-over
  // The moment is only 20 s away, so the page is asked once and not ended.
  hide_and_let_go(soon);
  EXPECT_EQ(host.page, std::vector<std::string>{"asked"});
  EXPECT_TRUE(release.page_running());
  // Once the moment and one more release delay have passed, the page is asked again.
  host.advance(20'000 + PageReleaseTimes{}.release_delay_ms);
  EXPECT_EQ(host.page.back(), "asked") << "asked again once the moment has passed";
}

TEST_F(PageReleaseTest, APageThatMustStayIsAskedAgainLater) {
  hide_and_let_go(std::nullopt);
  EXPECT_EQ(release.life(), PageRelease::Life::live);
  EXPECT_EQ(host.page, std::vector<std::string>{"asked"});
  // A refusal re-arms the release delay, so one more delay brings a second ask.
  host.advance(PageReleaseTimes{}.release_delay_ms);
  EXPECT_EQ(host.page, (std::vector<std::string>{"asked", "asked"}));
}

TEST_F(PageReleaseTest, ShowingWaitsForThePageToDrawThenShowsAndFocuses) {
  hide_and_let_go(countdown(kStart + 20'000, 30));
  fake_window.calls.clear();
  toggle_routine(window);  // a tray click
  EXPECT_EQ(host.page.back(), "loaded");
  EXPECT_TRUE(fake_window.calls.empty()) << "no empty or stale window before the page has drawn";
  EXPECT_TRUE(window.is_visible()) << "a held show counts as shown";

  // page_ready releases the held show as unminimize, show and focus, and disarms the tray alarm.
  release.page_ready();
  EXPECT_EQ(fake_window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
  EXPECT_TRUE(fake_window.visible);
  EXPECT_FALSE(host.alarms.count(PageAlarm::tray)) << "the page words the tray itself once shown";
  EXPECT_EQ(release.take_carry(), json()) << "a live, shown page leaves no carry behind";
}

TEST_F(PageReleaseTest, APageThatDoesNotDrawInTimeStillGetsTheWindowShown) {
  hide_and_let_go(countdown(kStart + 20'000, 30));
  fake_window.calls.clear();
  show_routine(window);
  // show_bound_ms caps how long a show waits for page_ready: 1 ms short of it nothing is shown,
  // and at the bound the window shows anyway.
  host.advance(PageReleaseTimes{}.show_bound_ms - 1);
  EXPECT_TRUE(fake_window.calls.empty());
  host.advance(1);
  EXPECT_EQ(fake_window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

TEST_F(PageReleaseTest, ASecondClickBeforeThePageHasDrawnHidesAgainAndNothingShows) {
  hide_and_let_go(countdown(kStart + 20'000, 30));
  fake_window.calls.clear();
  // The first click loads the page and holds a show. The second cancels the show before
  // page_ready, so the only window call is a hide.
  toggle_routine(window);
  toggle_routine(window);
  release.page_ready();
  EXPECT_EQ(fake_window.calls, std::vector<std::string>{"hide"});
  EXPECT_FALSE(fake_window.visible);
}

TEST_F(PageReleaseTest, AShowWhileThePageIsAskedKeepsThePage) {
  toggle_routine(window);
  host.advance(PageReleaseTimes{}.release_delay_ms);
  fake_window.calls.clear();
  // The delay has passed, so the page is in the middle of being asked when the window is shown
  // again.
  toggle_routine(window);
  EXPECT_TRUE(fake_window.calls.empty()) << "the page may be halfway through its hand-over";
  // The late answer is dropped: with the window shown, the page is neither ended nor reloaded, and
  // the held show goes through.
  host.answer(countdown(host.now, 30));
  EXPECT_EQ(host.page, std::vector<std::string>{"asked"}) << "not ended";
  EXPECT_EQ(fake_window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

TEST_F(PageReleaseTest, ANotificationsActionBringsThePageBackAndReachesItOnceLoaded) {
  hide_and_let_go(countdown(kStart + 20'000, 30));
  // An action reaching a released page loads it, and the action is delivered only after
  // page_ready.
  release.notification_action("postpone:t1");
  EXPECT_EQ(host.page.back(), "loaded");
  release.page_ready();
  EXPECT_EQ(host.page.back(), "action:postpone:t1");
}

TEST_F(PageReleaseTest, AnActionDuringTheHandOverKeepsThePage) {
  toggle_routine(window);
  host.advance(PageReleaseTimes{}.release_delay_ms);
  // Arriving while the ask is pending, the action is delivered at once, and the answer that
  // follows does not end the page.
  release.notification_action("startNow:t1");
  host.answer(countdown(host.now, 30));
  EXPECT_EQ(host.page, (std::vector<std::string>{"asked", "action:startNow:t1"}));
}

TEST_F(PageReleaseTest, AfterTheMachineSleptTheWallClockDecidesTheWake) {
  hide_and_let_go(countdown(kStart + 20'000, 120));
  ASSERT_EQ(host.alarms.at(PageAlarm::wake), host.now + PageReleaseTimes{}.recheck_ms) << "looked at again each minute";
  // The alarms stood still for three hours of sleep.
  host.now += 3 * 60 * kMinute;
  // At the next recheck the wall clock is well past the moment, so the page is loaded at once.
  host.advance(PageReleaseTimes{}.recheck_ms);
  EXPECT_EQ(host.page.back(), "loaded") << "the moment passed while asleep: the page catches up";
}

TEST_F(PageReleaseTest, AWindowShownAgainBeforeTheDelayKeepsThePage) {
  toggle_routine(window);
  // Showing the window 10 s after hiding it cancels the release, and ten more minutes bring no
  // ask.
  host.advance(10'000);
  toggle_routine(window);
  host.advance(10 * kMinute);
  EXPECT_TRUE(host.page.empty());
  EXPECT_TRUE(fake_window.visible);
}

TEST_F(PageReleaseTest, AHiddenPageIsToldRightAtItsMomentSinceItsOwnTimersRunLate) {
  toggle_routine(window);
  PageTimetable warning = countdown(host.now, 6);
  warning.wake_at = host.now + 10'000;
  // A hidden, live page hands over its timetable without being asked; here wake_at is 10 s ahead.
  release.hand_over(warning);
  // Nothing happens by 10 004 ms. One more ms rings run_due once, 5 ms after wake_at.
  host.advance(10'004);
  EXPECT_TRUE(host.page.empty());
  host.advance(1);
  EXPECT_EQ(host.page, std::vector<std::string>{"due"});

  release.hand_over(warning);  // shown before the moment: the page's timers are on time
  // Showing the window before the moment leaves no due alarm, so a minute passes with no second
  // "due".
  toggle_routine(window);
  host.advance(kMinute);
  EXPECT_EQ(host.page, std::vector<std::string>{"due"});
}

// -- a page that dies on its own -------------------------------------------

TEST_F(PageReleaseTest, ADeadPageIsLoadedAgainAtOnceAndAHiddenOneTakesUpWhatItHandedOver) {
  struct Case {
    const char* name;
    bool hidden;
    json carry;  // what the page loaded again takes up
  } cases[] = {
      {"shown: a fresh start", false, json()},
      {"hidden: the last hand-over", true, json{{"frame", {{"tab", "ondaro"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeWindow fake;
    FakePageHost page_host(fake);
    // A standalone PageRelease with its own host and window, so each case starts fresh and
    // independent of the fixture's members.
    PageRelease life(page_host, true);
    page_host.release = &life;
    fake.visible = !c.hidden;
    // window_hidden is called directly, without PageAwareWindow, to put the release in its hidden
    // state before the hand-over.
    if (c.hidden) life.window_hidden();
    life.hand_over(countdown(page_host.now, 30));  // a hidden page hands over on every change
    if (!c.hidden) life.window_shown();

    // A dead page is reloaded at once. Only a hidden page gets the last hand-over's carry back,
    // while a shown one starts empty.
    life.page_died();
    EXPECT_EQ(page_host.page, std::vector<std::string>{"loaded"});
    EXPECT_EQ(life.life(), PageRelease::Life::loading);
    EXPECT_EQ(fake.visible, !c.hidden) << "shown stays shown, hidden stays hidden";
    EXPECT_EQ(life.take_carry(), c.carry);
    life.page_ready();
    EXPECT_EQ(life.life(), PageRelease::Life::live);
    EXPECT_FALSE(page_host.stopped_shown);
  }
}

TEST_F(PageReleaseTest, APageThatDiesWhileAskedIsNotWaitedForAndItsLateAnswerIsIgnored) {
  toggle_routine(window);
  host.advance(PageReleaseTimes{}.release_delay_ms);
  ASSERT_EQ(host.page.back(), "asked");
  // Keeping the old callback lets the test answer after the death, as the dead page's failing call
  // would.
  auto late = std::move(host.pending_answer);
  release.page_died();
  EXPECT_EQ(host.page.back(), "loaded");
  late(std::nullopt);  // the dead page's call fails afterwards
  EXPECT_EQ(release.life(), PageRelease::Life::loading) << "still waiting for the new page, not the old";
  release.page_ready();
  host.advance(PageReleaseTimes{}.release_delay_ms);
  EXPECT_EQ(host.page.back(), "asked") << "the new page is asked in its turn";
}

TEST_F(PageReleaseTest, APageThatKeepsDyingStopsWithAMessageAndTheTrayPlaysOn) {
  toggle_routine(window);
  release.hand_over(countdown(host.now, 30));
  // The deaths fall at 0, 20 s and 40 s, all within a minute. The first two reload the page and
  // the third stops it.
  release.page_died();
  host.advance(20'000);
  release.page_died();
  host.advance(20'000);
  EXPECT_FALSE(host.stopped_shown);
  release.page_died();  // the third within a minute
  EXPECT_EQ(host.page, (std::vector<std::string>{"loaded", "loaded"})) << "not loaded a third time";
  EXPECT_EQ(release.life(), PageRelease::Life::stopped);
  EXPECT_TRUE(host.stopped_shown);
  EXPECT_FALSE(release.page_running());

  host.tooltips.clear();
  host.advance(2 * kMinute);
  // Two minutes of countdown change the tooltip twice, driven by the tray alarm with no page
  // running.
  EXPECT_EQ(host.tooltips.size(), 2u) << "the tray turns its minutes without a page";

  // A show puts the message up at once; the tray plays on even then.
  fake_window.calls.clear();
  toggle_routine(window);
  EXPECT_EQ(fake_window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
  host.advance(kMinute);
  EXPECT_EQ(host.tooltips.size(), 3u);

  // "Try again": loaded; the message stays until the page has drawn.
  release.try_again();
  EXPECT_EQ(host.page.back(), "loaded");
  EXPECT_TRUE(host.stopped_shown);
  release.page_ready();
  EXPECT_FALSE(host.stopped_shown);
  EXPECT_EQ(release.life(), PageRelease::Life::live);
}

TEST_F(PageReleaseTest, DeathsFarApartNeverStopThePage) {
  // Each death comes 31 s after the last, so deaths at 0, 31 and 62 s never put three within one
  // minute.
  for (int i = 0; i < 6; ++i) {
    release.page_died();
    release.page_ready();
    host.advance(31'000);
  }
  EXPECT_EQ(release.life(), PageRelease::Life::live);
  EXPECT_FALSE(host.stopped_shown);
}

TEST_F(PageReleaseTest, AStoppedPageIsTriedOnceMoreForItsNextMomentAndNotAgain) {
  toggle_routine(window);
  release.hand_over(countdown(host.now, 10));
  // Three deaths at the same instant stop the page at once.
  for (int i = 0; i < 3; ++i) release.page_died();
  ASSERT_EQ(release.life(), PageRelease::Life::stopped);
  const auto loads = host.page.size();
  // The stopped page is loaded once more at wake_lead_ms before its 10-minute moment.
  host.advance(10 * kMinute - PageReleaseTimes{}.wake_lead_ms - 1);
  EXPECT_EQ(host.page.size(), loads);
  host.advance(1);
  EXPECT_EQ(host.page.back(), "loaded") << "loaded for the moment";
  release.page_died();
  EXPECT_EQ(release.life(), PageRelease::Life::stopped) << "still within the minute of deaths";
  // An hour later there is still no further load, because the moment is behind the stopped page.
  host.advance(60 * kMinute);
  EXPECT_EQ(host.page.size(), loads + 1) << "the moment is behind: never at once, never in a loop";
}

TEST_F(PageReleaseTest, AClockJumpHasThePageDecideAtOnce) {
  // Let go: loaded at once (the wake alarm would only look each minute).
  hide_and_let_go(countdown(kStart + 20'000, 30));
  // Moving now 20 minutes without ringing any alarm acts as a wall-clock jump, and clock_jumped
  // makes the release look at once.
  host.now += 20 * kMinute;
  release.clock_jumped();
  EXPECT_EQ(host.page.back(), "loaded");
  // The tooltip is worked out for the new time: 20 minutes into a 30-minute countdown gives "10m".
  EXPECT_EQ(host.tooltips.back().second, "10m") << "the tray current before the page is back";

  // Live and hidden: told to fire what is due.
  release.page_ready();
  // A live page behind a hidden window is told to run what is due.
  release.clock_jumped();
  EXPECT_EQ(host.page.back(), "due");

  // Shown: its own clock runs; nothing to do.
  toggle_routine(window);
  const auto seen = host.page.size();
  // With the window shown, a jump adds no page event.
  release.clock_jumped();
  EXPECT_EQ(host.page.size(), seen);
}

class PageReleaseUnderDriverTest : public PageReleaseTest {
 protected:
  // Builds the fixture with release disabled.
  PageReleaseUnderDriverTest() : PageReleaseTest(false) {}
};

TEST_F(PageReleaseUnderDriverTest, NothingIsEverLetGoAndShowsPassStraightThrough) {
  toggle_routine(window);
  // An hour hidden brings no ask. With release off, a show reaches the window directly and an
  // action reaches the page directly.
  host.advance(60 * kMinute);
  EXPECT_TRUE(host.page.empty());
  toggle_routine(window);
  EXPECT_TRUE(fake_window.visible);
  release.notification_action("default");
  EXPECT_EQ(host.page, std::vector<std::string>{"action:default"});
}

}  // namespace
}  // namespace ondaro
