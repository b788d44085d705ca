#pragma once
// Launching the program hidden when the user logs in. Nothing is cached:
// every query reads the system's current state.
namespace ondaro {

class Autostart {
 public:
  virtual ~Autostart() = default;
  // Whether the program is registered to start at login and the user has not
  // switched it off. False when that cannot be read.
  virtual bool is_enabled() = 0;
  // Registers or removes the program. Failures are ignored: the next
  // is_enabled() tells the truth.
  virtual void set_enabled(bool enabled) = 0;
};

}  // namespace ondaro
