#pragma once
// What the command line asks of this start.
#include <span>
#include <string>
#include <string_view>

namespace ondaro {

// What the process does with this start.
enum class StartRequest {
  run,          // start the app (or hand over to the running copy)
  help,         // print the help on the output stream and exit 0
  version,      // print the version on the output stream and exit 0
  usage_error,  // print a short usage on the error stream and exit 2
};

struct StartOptions {
  bool hidden = false;      // exactly "--hidden" somewhere in the arguments
  bool automation = false;  // started by WebKit's WebDriver ("--automation")
  StartRequest request = StartRequest::run;
  std::string_view unknown_option;  // the option that made a usage error
};

// `args` excludes the program name. Words that do not start with "-" are
// ignored; the first of --help, --version and an unknown option decides.
StartOptions scan_start_args(std::span<const std::string_view> args);

// Exit status for a usage error, as command-line tools have it.
inline constexpr int kUsageErrorStatus = 2;

std::string help_text();
std::string version_text();
// The short text for the error stream after an unknown option.
std::string usage_error_text(std::string_view unknown_option);

}  // namespace ondaro
