// Ondaro's native host: see gtk/app_runner.cpp for the start-up.
#include <glib.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/log_noise.h"
#include "app/start_options.h"
#include "gtk/app_runner.h"

namespace {

void drop_harmless_gdk_criticals(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (message && ondaro::is_harmless_gdk_critical(message)) return;
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const ondaro::StartOptions options = ondaro::scan_start_args(args);
  // Help and version need no display and start nothing.
  switch (options.request) {
    case ondaro::StartRequest::help:
      std::fputs(ondaro::help_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ondaro::StartRequest::version:
      std::fputs(ondaro::version_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ondaro::StartRequest::run:
      break;
  }
  g_log_set_handler("Gdk", G_LOG_LEVEL_CRITICAL, drop_harmless_gdk_criticals, nullptr);
  return ondaro::gtk::run_app(options, argv[0]);
}
