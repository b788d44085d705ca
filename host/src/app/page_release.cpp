#include "app/page_release.h"

#include <algorithm>
#include <utility>

namespace ondaro {

PageRelease::PageRelease(PageHost& host, bool enabled, PageReleaseTimes times)
    : host_(host), enabled_(enabled), times_(times) {}

void PageRelease::window_hidden() {
  play_tray();
  arm_moment();
  if (enabled_ && life_ == Life::live) host_.arm(PageAlarm::release, times_.release_delay_ms);
}

void PageRelease::window_shown() {
  host_.disarm(PageAlarm::release);
  host_.disarm(PageAlarm::moment);
  if (life_ != Life::stopped) host_.disarm(PageAlarm::tray);
  // The page on show words the tray itself; a timetable kept would be stale
  // by the next hide. (A page still loading has yet to take its carry.)
  if (life_ == Life::live) timetable_.reset();
}

void PageRelease::when_page_shows(std::function<void()> operation) {
  // A stopped view shows its message at once.
  if (!enabled_ || life_ == Life::live || life_ == Life::stopped) return operation();
  held_.push_back(std::move(operation));
  if (life_ == Life::released) load();
  host_.arm(PageAlarm::show_bound, times_.show_bound_ms);
}

void PageRelease::notification_action(const std::string& action_id) {
  if (life_ == Life::live) return host_.deliver_action(action_id);
  // While the page is asked to hand over, the action waits: the page stays.
  // (A page loading again after dying takes it once it has drawn.)
  actions_.push_back(action_id);
  if (life_ == Life::released) load();
}

void PageRelease::hand_over(bridge::PageTimetable timetable) {
  timetable_ = std::move(timetable);
  play_tray();
  arm_moment();
}

nlohmann::json PageRelease::take_carry() const { return timetable_ ? timetable_->carry : nlohmann::json(); }

void PageRelease::page_ready() {
  if (life_ == Life::loading) life_ = Life::live;
  if (life_ != Life::live) return;
  retrying_ = false;
  if (stopped_shown_) {
    stopped_shown_ = false;
    host_.show_stopped(false);
  }
  auto actions = std::move(actions_);
  actions_.clear();
  for (const auto& id : actions) host_.deliver_action(id);
  run_held();
  if (host_.window_hidden()) {
    arm_moment();
    if (enabled_) host_.arm(PageAlarm::release, times_.release_delay_ms);
  }
}

void PageRelease::page_died() {
  // A page let go or already given up on has no process left to lose.
  if (life_ == Life::released || life_ == Life::stopped) return;
  const std::int64_t now = host_.now_ms();
  deaths_.push_back(now);
  while (now - deaths_.front() >= times_.death_window_ms) deaths_.pop_front();
  host_.disarm(PageAlarm::release);
  host_.disarm(PageAlarm::moment);
  // An answer still owed by the dead page never comes (or comes as a
  // failure): it is not waited for.
  ++asked_;
  // A page tried once more for a moment after it was given up on is given
  // up on again if it dies before drawing.
  if (deaths_.size() >= times_.death_limit || retrying_) return stop();
  // The timetable handed over while hidden stays: the page loaded again
  // takes up its carry and fires what fell due meanwhile.
  load();
}

void PageRelease::stop() {
  life_ = Life::stopped;
  if (!stopped_shown_) {
    stopped_shown_ = true;
    host_.show_stopped(true);
  }
  // A show asked for meanwhile puts the message up.
  run_held();
  play_tray();
  // One more try at the next moment still ahead, if any; never at once.
  if (timetable_ && timetable_->wake_at && *timetable_->wake_at - times_.wake_lead_ms > host_.now_ms())
    arm_wake();
  else
    host_.disarm(PageAlarm::wake);
}

void PageRelease::try_again() {
  if (life_ != Life::stopped) return;
  deaths_.clear();
  retrying_ = false;
  load();
}

void PageRelease::clock_jumped() {
  switch (life_) {
    case Life::released:
      play_tray();
      return load();
    case Life::stopped:
      play_tray();
      return arm_wake();
    case Life::live:
    case Life::asking:
      if (!host_.window_hidden()) return;
      play_tray();
      host_.run_due();
      arm_moment();
      return;
    case Life::loading:
      return;
  }
}

void PageRelease::alarm(PageAlarm alarm) {
  switch (alarm) {
    case PageAlarm::release:
      if (!enabled_ || life_ != Life::live || !host_.window_hidden() || !held_.empty()) return;
      life_ = Life::asking;
      host_.ask_to_let_go([this, asked = ++asked_](std::optional<bridge::PageTimetable> timetable) {
        if (asked == asked_) decided(std::move(timetable));
      });
      return;
    case PageAlarm::wake:
      if (life_ == Life::released || life_ == Life::stopped) arm_wake();
      return;
    case PageAlarm::tray:
      play_tray();
      return;
    case PageAlarm::show_bound:
      run_held();
      return;
    case PageAlarm::moment:
      if (page_running() && host_.window_hidden()) host_.run_due();
      return;
  }
}

void PageRelease::decided(std::optional<bridge::PageTimetable> timetable) {
  if (life_ != Life::asking) return;
  life_ = Life::live;
  const bool hidden = host_.window_hidden();
  if (!timetable || !held_.empty() || !actions_.empty() || !hidden) {
    // The page stays: something came up meanwhile, or it holds what a page
    // loaded afresh could not take up (it asks again later).
    page_ready();
    return;
  }
  timetable_ = std::move(*timetable);
  const std::int64_t now = host_.now_ms();
  if (timetable_->wake_at && *timetable_->wake_at - times_.wake_lead_ms - now < times_.least_release_ms) {
    // Its next moment is too near to be worth it: ask again after it.
    host_.arm(PageAlarm::release, std::max<std::int64_t>(0, *timetable_->wake_at - now) + times_.release_delay_ms);
    play_tray();
    arm_moment();
    return;
  }
  host_.end_page();
  host_.disarm(PageAlarm::moment);
  life_ = Life::released;
  play_tray();
  arm_wake();
}

void PageRelease::load() {
  life_ = Life::loading;
  host_.disarm(PageAlarm::wake);
  host_.load_page();
}

void PageRelease::arm_wake() {
  if (!timetable_ || !timetable_->wake_at) return host_.disarm(PageAlarm::wake);
  const std::int64_t left = *timetable_->wake_at - times_.wake_lead_ms - host_.now_ms();
  if (left <= 0) {
    retrying_ = life_ == Life::stopped;
    return load();
  }
  host_.arm(PageAlarm::wake, std::min(left, times_.recheck_ms));
}

void PageRelease::arm_moment() {
  if (!timetable_ || !timetable_->wake_at || !page_running() || !host_.window_hidden())
    return host_.disarm(PageAlarm::moment);
  // Just after it, so that the page's clock reads the moment as come.
  constexpr std::int64_t kAfter = 5;
  host_.arm(PageAlarm::moment, std::max<std::int64_t>(0, *timetable_->wake_at - host_.now_ms()) + kAfter);
}

void PageRelease::play_tray() {
  // A shown page words the tray itself; a stopped one cannot.
  if (!timetable_ || (!host_.window_hidden() && life_ != Life::stopped)) return host_.disarm(PageAlarm::tray);
  const std::int64_t now = host_.now_ms();
  const auto& texts = bridge::tray_texts_at(*timetable_, now);
  host_.show_tray_texts(texts.tooltip, texts.status_label);
  const auto next = bridge::next_tray_change(*timetable_, now);
  if (next)
    host_.arm(PageAlarm::tray, std::min(*next - now, times_.recheck_ms));
  else
    host_.disarm(PageAlarm::tray);
}

void PageRelease::run_held() {
  host_.disarm(PageAlarm::show_bound);
  auto held = std::move(held_);
  held_.clear();
  for (auto& operation : held) operation();
}

}  // namespace ondaro
