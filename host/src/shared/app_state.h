#pragma once
// The host's shared state: one instance for the life of the process. Each
// field has its own lock and no code path holds two of them at once.
#include <mutex>
#include <string>
#include <utility>

namespace ondaro {

inline constexpr const char* kDefaultShortcut = "Alt+Shift+R";
inline constexpr const char* kInitialTrayLabel = "Idle";

template <typename T>
class Guarded {
 public:
  explicit Guarded(T value) : value_(std::move(value)) {}
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Runs `fn` on the value while holding this field's lock.
  template <typename Fn>
  auto with_lock(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

struct AppState {
  Guarded<std::string> current_shortcut{kDefaultShortcut};
  Guarded<std::string> tray_status_label{kInitialTrayLabel};
  Guarded<bool> tray_hint_shown{false};
};

}  // namespace ondaro
