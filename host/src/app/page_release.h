#pragma once
// Lets the page go while the window is hidden, and brings it back.
//
// All day in the tray the web page would hold a whole web process to run a
// clock nobody sees. Some time after the window is hidden, and only once the
// page has handed over a timetable (every save answered), the page is ended;
// the host plays the tray texts of the timetable meanwhile. A little before
// the timetable's next moment the page is loaded again, still hidden, and
// fires what is due itself: the page stays the only owner of the task rules.
// A show, a notification's action or a wake loads it again at once; the
// window shows once the page has drawn its first screen (or after a bound).
//
// A page whose web process dies on its own (a crash, the out-of-memory
// killer) is loaded again at once, shown or hidden, and catches up as on any
// start. One that keeps dying is not loaded again in a loop: the window says
// the view stopped, with a way to try again, and the tray plays on.
//
// Free of any toolkit: the page, the window and the alarms are behind
// PageHost, so every path is tested directly.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/page_life.h"
#include "bridge/page_timetable.h"

namespace ondaro {

enum class PageAlarm { release, wake, tray, show_bound, moment };

class PageHost {
 public:
  virtual ~PageHost() = default;
  // Asks the page to hand over (it answers every save first); `decided`
  // gets its timetable, or nothing when the page must stay.
  virtual void ask_to_let_go(std::function<void(std::optional<bridge::PageTimetable>)> decided) = 0;
  virtual void end_page() = 0;
  virtual void load_page() = 0;
  virtual bool window_hidden() = 0;
  virtual void show_tray_texts(const std::string& tooltip, const std::string& status_label) = 0;
  virtual void deliver_action(const std::string& action_id) = 0;
  // Has the page fire what is due now: a hidden page's own timers run up to
  // a second late.
  virtual void run_due() = 0;
  virtual std::int64_t now_ms() = 0;
  // Arming an alarm again replaces its earlier time.
  virtual void arm(PageAlarm alarm, std::int64_t delay_ms) = 0;
  virtual void disarm(PageAlarm alarm) = 0;
  // Puts the plain "the view stopped" message in the window in place of
  // the page, or takes it away.
  virtual void show_stopped(bool stopped) = 0;
};

struct PageReleaseTimes {
  // After the window is hidden: long enough that hiding and showing again
  // soon after costs nothing.
  std::int64_t release_delay_ms = 20000;
  // The page is loaded again this long before its next moment.
  std::int64_t wake_lead_ms = 8000;
  // Not worth letting the page go for less than this.
  std::int64_t least_release_ms = 15000;
  // A window held back for the page shows after this at the latest.
  std::int64_t show_bound_ms = 2000;
  // Alarms run on a clock that stops while the machine sleeps: the wall
  // clock is looked at again at least this often.
  std::int64_t recheck_ms = 60000;
  // A page that dies this often within the window below is not loaded
  // again by itself.
  std::size_t death_limit = 3;
  std::int64_t death_window_ms = 60000;
};

class PageRelease : public bridge::PageLife {
 public:
  // stopped: the page kept dying; only "Try again" (or the next moment,
  // once) loads it again.
  enum class Life { live, asking, released, loading, stopped };

  // Disabled (under a WebDriver session, which owns the page), nothing is
  // ever let go; shows and actions pass straight through.
  PageRelease(PageHost& host, bool enabled, PageReleaseTimes times = {});

  void window_hidden();
  void window_shown();
  // Runs `operation` (a show, a focus) now when the page is there; else
  // loads the page and runs it once the page has drawn (or at the bound).
  void when_page_shows(std::function<void()> operation);
  // The window was hidden again before held-back operations ran.
  void drop_held_operations() { held_.clear(); }
  bool holds_operations() const { return !held_.empty(); }
  void notification_action(const std::string& action_id);
  // The page's web process ended without being asked to.
  void page_died();
  // "Try again" on the stopped message.
  void try_again();
  // The wall clock jumped against the alarms' clock (a wake from sleep, the
  // clock set): the page decides at once what fell due meanwhile.
  void clock_jumped();

  // From the page.
  void hand_over(bridge::PageTimetable timetable) override;
  nlohmann::json take_carry() const override;
  void page_ready() override;

  void alarm(PageAlarm alarm);
  Life life() const { return life_; }
  // Whether a page runs that could be asked for its last change.
  bool page_running() const { return life_ == Life::live || life_ == Life::asking; }

 private:
  void decided(std::optional<bridge::PageTimetable> timetable);
  void load();
  void stop();
  void play_tray();
  void arm_wake();
  void arm_moment();
  void run_held();

  PageHost& host_;
  bool enabled_;
  PageReleaseTimes times_;
  Life life_ = Life::live;
  std::uint64_t asked_ = 0;  // which ask an answer belongs to
  bool stopped_shown_ = false;
  bool retrying_ = false;  // loaded once more, after being given up on, for a moment
  std::deque<std::int64_t> deaths_;
  std::optional<bridge::PageTimetable> timetable_;
  std::vector<std::function<void()>> held_;
  std::vector<std::string> actions_;
};

}  // namespace ondaro
