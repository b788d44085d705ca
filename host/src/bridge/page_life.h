#pragma once
// What the page tells the host about its own life: the timetable it hands
// over while hidden, the carry it takes up when loaded again, and that its
// first screen is drawn.
#include <nlohmann/json.hpp>

#include "bridge/page_timetable.h"

namespace ondaro::bridge {

class PageLife {
 public:
  virtual ~PageLife() = default;
  virtual void hand_over(PageTimetable timetable) = 0;
  // The carry of the page before, or null on a fresh start.
  virtual nlohmann::json take_carry() const = 0;
  virtual void page_ready() = 0;
};

}  // namespace ondaro::bridge
