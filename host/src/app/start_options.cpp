#include "app/start_options.h"

#include "app_config.h"

namespace ondaro {
namespace {

constexpr std::string_view kUsageLine = "Usage: ondaro [--hidden | --show | --toggle | --quit] [--help] [--version]\n";

}  // namespace

StartOptions scan_start_args(std::span<const std::string_view> args) {
  StartOptions options;
  bool options_ended = false;
  for (std::string_view arg : args) {
    if (options_ended || arg.size() < 2 || arg.front() != '-') continue;  // not an option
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
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "Starting Ondaro while it runs brings its window forward.\n"
         "Quit from the tray icon's menu. On a desktop without a tray, closing the\n"
         "window minimises it instead of hiding it.\n";
}

std::string version_text() {
  return "ondaro " + std::string(config::kVersion) + "\n";
}

}  // namespace ondaro
