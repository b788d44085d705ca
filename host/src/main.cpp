// Ondaro's native host: see gtk/app_runner.cpp for the start-up.
#include <glib.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "app/log_noise.h"
#include "app/start_options.h"
#include "data/data_store.h"
#include "data/data_transfer.h"
#include "data/document_text.h"
#include "gtk/app_runner.h"

namespace {

void drop_harmless_gdk_criticals(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (message && ondaro::is_harmless_gdk_critical(message)) return;
  g_log_default_handler(domain, level, message, nullptr);
}

// "--export FILE" and "--export-csv FILE": the saved file as it is, without
// a window or a display. A running copy writes each version through a
// temporary file that replaces the last in one step, so what is read here is
// always one whole saved version.
int export_stored_data(const ondaro::StartOptions& options) {
  const ondaro::data::DataStore store;
  const nlohmann::json document = store.load();
  const bool csv = options.request == ondaro::StartRequest::export_csv;
  const std::string text = csv ? ondaro::data::completed_tasks_csv(document) : ondaro::data::to_document_text(document);
  if (auto error = ondaro::data::write_export_file(options.export_path, text)) {
    std::fprintf(stderr, "ondaro: cannot write %s: %s\n", options.export_path.c_str(), error->c_str());
    return 1;
  }
  return 0;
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
    case ondaro::StartRequest::refuse:
      std::fprintf(stderr, "ondaro: %s\nTry 'ondaro --help' for more.\n", options.error.c_str());
      return 2;
    case ondaro::StartRequest::export_json:
    case ondaro::StartRequest::export_csv:
      return export_stored_data(options);
    case ondaro::StartRequest::run:
      break;
  }
  g_log_set_handler("Gdk", G_LOG_LEVEL_CRITICAL, drop_harmless_gdk_criticals, nullptr);
  return ondaro::gtk::run_app(options, argv[0]);
}
