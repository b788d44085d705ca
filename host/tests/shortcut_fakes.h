#pragma once
// Recording stand-ins for the system-wide shortcuts and launch at startup.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/hotkeys.h"

namespace ondaro::testing {

// Names a combination the way the tests write it: "Control+Alt+K".
inline std::string describe(const shortcut::Accelerator& a) {
  std::string text;
  if (a.modifiers & shortcut::kControl) text += "Control+";
  if (a.modifiers & shortcut::kAlt) text += "Alt+";
  if (a.modifiers & shortcut::kShift) text += "Shift+";
  return text + a.key;
}

class FakeHotkeys : public Hotkeys {
 public:
  std::optional<std::string> registered;  // the combination held now
  std::set<std::string> held_elsewhere;   // combinations the system refuses
  std::vector<std::string> calls;

  void unregister_all() override {
    calls.push_back("unregister");
    registered.reset();
  }
  std::optional<std::string> register_shortcut(const shortcut::Accelerator& accelerator) override {
    const std::string name = describe(accelerator);
    calls.push_back("register " + name);
    if (held_elsewhere.count(name)) return std::string("another program already uses this combination");
    registered = name;
    return std::nullopt;
  }
};

class FakeAutostart : public Autostart {
 public:
  bool enabled = false;
  bool refuses = false;  // a change that does not take effect
  std::vector<bool> changes;

  bool is_enabled() override { return enabled; }
  void set_enabled(bool on) override {
    changes.push_back(on);
    if (!refuses) enabled = on;
  }
};

}  // namespace ondaro::testing
