/*
 * Reads the start's arguments in one pass for the plain switches and the export option, stepping
 * over each capture option and its value. It then hands the whole list to read_capture_args for
 * --new and its options. An error from the scan wins over a capture error, and either makes the
 * start a refusal. Help or version ends the work before the capture is read, and an export leaves
 * any capture out. help_text and version_text give the text printed for help and version.
 */
#include "app/start_options.h"

#include "app_config.h"

namespace ondaro {
namespace {

constexpr std::string_view kUsageLine =
    "Usage: ondaro [--hidden | --show | --toggle | --quit] [--help] [--version]\n"
    "       ondaro --new [\"TITLE\" [--in DELAY | --at TIME] [--project NAME] [--first-step TEXT]]\n"
    "       ondaro --export FILE | --export-csv FILE\n";

// "--export FILE" or "--export=FILE"; the kind it asks for, else nothing.
std::optional<StartRequest> export_option(std::string_view name) {
  if (name == "--export") return StartRequest::export_json;
  if (name == "--export-csv") return StartRequest::export_csv;
  return std::nullopt;
}

}  // namespace

// Each pass looks at one argument; an option with a separate value advances i over it, so that
// value is never read as an option.
StartOptions scan_start_args(std::span<const std::string_view> args) {
  StartOptions options;
  bool options_ended = false;
  std::optional<StartRequest> export_kind;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-", any word not starting with "-", and everything after "--" are skipped, so a
    // launcher's stray words never refuse the start.
    if (options_ended || arg.size() < 2 || arg.front() != '-') continue;  // not an option
    bool takes_value = false;
    if (is_capture_option(arg, takes_value)) {
      // Read in full below; its value is no option of its own. (The title
      // of --new is optional and never starts with "--".)
      if (takes_value && arg == "--new") {
        // The title is optional: "--new --in 20m" takes no title here, and the loop then meets
        // --in, which steps over "20m"; "--new Lunch --in 20m" steps over "Lunch".
        if (i + 1 < args.size() && !args[i + 1].starts_with("--")) ++i;
      } else if (takes_value) {
        ++i;
      }
      continue;
    }
    const auto equals = arg.find('=');
    // Without "=", substr(0, npos) is the whole argument; "--export=out.json" gives the name
    // "--export" and the path "out.json".
    if (auto kind = export_option(arg.substr(0, equals))) {
      if (equals != std::string_view::npos) options.export_path = std::string(arg.substr(equals + 1));
      else if (i + 1 < args.size()) options.export_path = std::string(args[++i]);
      // Repeating the same option overwrites the path; "--export=" leaves it empty and is refused,
      // as is a bare option at the end when no earlier one set a path.
      if (options.export_path.empty()) options.error = std::string(arg.substr(0, equals)) + " needs a file name";
      if (export_kind && *export_kind != *kind) options.error = "give either --export or --export-csv, not both";
      export_kind = kind;
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--hidden") {
      options.hidden = true;
    } else if (arg == "--toggle") {
      options.handover = Handover::toggle;
    } else if (arg == "--quit") {
      options.handover = Handover::quit;
    } else if (arg == "--show") {
      options.handover = Handover::show;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (options.request == StartRequest::run) {
      if (arg == "--help" || arg == "-h") {
        options.request = StartRequest::help;
      } else if (arg == "--version") {
        options.request = StartRequest::version;
      }
    }
  }
  // Returning before the capture is read means bad --new values never stop help or version from
  // printing.
  if (options.request != StartRequest::run) return options;  // help and version need nothing else
  const CaptureRead capture = read_capture_args(args);
  // An error from the scan is kept over the capture's, so only one message is given.
  if (options.error.empty()) options.error = capture.error;
  if (options.error.empty() && capture.capture && export_kind) options.error = "--new and --export go apart";
  if (!options.error.empty()) {
    options.request = StartRequest::refuse;
    return options;
  }
  // Reached only with no capture, since the check above refuses both together.
  if (export_kind) {
    options.request = *export_kind;
    return options;
  }
  options.capture = capture.capture;
  // A task with a time starts counting down quietly; a running copy keeps
  // its window as it is.
  if (options.capture && options.capture->has_time()) options.hidden = true;
  return options;
}

std::string help_text() {
  return std::string(kUsageLine) +
         "Ease into one thing, without pressure.\n"
         "\n"
         "  --hidden      start with the window hidden; only the tray icon shows\n"
         "                (minimised instead where the desktop has no tray)\n"
         "  --show        show the running Ondaro's window (start Ondaro if none runs)\n"
         "  --toggle      show or hide the running Ondaro's window, as the quick-open\n"
         "                shortcut does (start Ondaro if none runs); bind it to a key\n"
         "                in your desktop's keyboard settings\n"
         "  --quit        quit the running Ondaro, as its tray menu's \"Quit Ondaro\"\n"
         "                does; starts nothing when none runs\n"
         "\n"
         "  --new \"TITLE\"   start a task from a launcher or a script, handed to the\n"
         "                running Ondaro (or one started for it, hidden when a time\n"
         "                is given):\n"
         "    --in DELAY        start counting down now: 20m, 1h30m, 2h (1 minute to\n"
         "                      366 days)\n"
         "    --at TIME         start at the next 14:30 (or 2:30pm)\n"
         "    --project NAME    file it under this project (made if there is none)\n"
         "    --first-step TEXT the first tiny step\n"
         "                Without --in or --at the window opens on the new task with\n"
         "                the title filled in, to pick when. While a task is under way\n"
         "                nothing is replaced: the title is parked as a thought of that\n"
         "                task. A notification says which happened. --new alone opens\n"
         "                the window on a new task.\n"
         "  --export FILE      write a copy of all your data (JSON, can be imported)\n"
         "  --export-csv FILE  write your completed tasks as CSV, one row each\n"
         "                Both read the saved data file and need no display.\n"
         "\n"
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "Starting Ondaro while it runs brings its window forward.\n"
         "Bad input to --new or --export prints why and exits with status 2.\n"
         "Quit from the tray icon's menu or with --quit. On a desktop without a tray,\n"
         "closing the window minimises it instead of hiding it.\n";
}

std::string version_text() {
  return "ondaro " + std::string(config::kVersion) + "\n";
}

}  // namespace ondaro
