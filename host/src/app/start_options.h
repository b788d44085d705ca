#pragma once
// What the command line asks of this start.
#include <span>
#include <string_view>

namespace ondaro {

struct StartOptions {
  bool hidden = false;      // exactly "--hidden" somewhere in the arguments
  bool automation = false;  // started by WebKit's WebDriver ("--automation")
};

// `args` excludes the program name.
StartOptions scan_start_args(std::span<const std::string_view> args);

}  // namespace ondaro
