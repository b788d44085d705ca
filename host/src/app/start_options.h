#pragma once
// What the command line asks of this start.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/quick_capture.h"

namespace ondaro {

// What the process does with this start.
enum class StartRequest {
  run,          // start the app (or hand over to the running copy)
  help,         // print the help on the output stream and exit 0
  version,      // print the version on the output stream and exit 0
  export_json,  // write a copy of the stored document to `export_path`, without a window
  export_csv,   // write the completed tasks as CSV to `export_path`, without a window
  refuse,       // bad input: print `error` on the error stream and exit 2
};

// What a start asks of a copy that already runs.
enum class Handover {
  show,    // bring its window forward (a plain start, or "--show")
  toggle,  // show or hide its window, as the quick-open shortcut does ("--toggle")
  quit,    // end it, as the tray menu's "Quit Ondaro" does ("--quit"); starts nothing
};

struct StartOptions {
  bool hidden = false;      // exactly "--hidden" somewhere in the arguments
  Handover handover = Handover::show;  // the last of --show, --toggle and --quit decides
  bool automation = false;  // started by WebKit's WebDriver ("--automation")
  StartRequest request = StartRequest::run;
  // "--new": a task (or a thought) to hand to the running copy.
  std::optional<QuickCapture> capture;
  std::string export_path;
  std::string error;  // for StartRequest::refuse
};

// `args` excludes the program name. Every other argument is ignored, an
// option that only resembles one of these ("--Hidden", "--hidden=1") too: a
// launcher's extra words must never stop the app from starting. The first of
// --help and --version decides. The options that take a value ("--new",
// "--in", "--export", ...) are checked strictly: a bad value refuses the start.
StartOptions scan_start_args(std::span<const std::string_view> args);

std::string help_text();
std::string version_text();

}  // namespace ondaro
