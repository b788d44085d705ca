#pragma once
// News from outside the page that the page acts on: the action a user chose
// on one of its notifications, or kCapturesWaiting when tasks handed over
// from the command line wait to be taken. Connected once the web view
// exists; until then, and without a page, the news goes nowhere.
#include <functional>
#include <string>
#include <utility>

namespace ondaro::bridge {

// Tasks from "ondaro --new" wait in the inbox (take_quick_captures). No
// notification button of the page is named so.
inline constexpr const char* kCapturesWaiting = "quick-captures-waiting";

class PageEvents {
 public:
  using Sink = std::function<void(const std::string& action_id)>;

  void connect(Sink sink) { sink_ = std::move(sink); }
  void disconnect() { sink_ = nullptr; }
  void notification_action(const std::string& action_id) const {
    if (sink_) sink_(action_id);
  }

 private:
  Sink sink_;
};

}  // namespace ondaro::bridge
