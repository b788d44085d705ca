#pragma once
// Tasks and thoughts handed over from the command line ("ondaro --new"),
// waiting for the page to take them: the page creates them by its own rules
// once its document is loaded, so one that arrives before the page is up
// (or while it is let go) is kept here until then. Main loop only.
#include <nlohmann/json.hpp>
#include <utility>

namespace ondaro::bridge {

class QuickCaptureInbox {
 public:
  void push(nlohmann::json request) { waiting_.push_back(std::move(request)); }
  bool empty() const { return waiting_.empty(); }
  // Every request waiting, oldest first; the inbox is empty afterwards.
  nlohmann::json take_all() { return std::exchange(waiting_, nlohmann::json::array()); }

 private:
  nlohmann::json waiting_ = nlohmann::json::array();
};

}  // namespace ondaro::bridge
