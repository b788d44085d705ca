/*
 * Shows a native open or save dialog chosen by purpose and hands the picked path to the caller's
 * callback, or no path when the dialog is not accepted. The callback travels to the response
 * handler inside a heap Pending passed as signal data; that handler takes ownership of it, drops
 * the dialog's creation reference and then runs the callback.
 */
#include "gtk/native_file_chooser.h"

#include <memory>

namespace ondaro::gtk {
namespace {

struct Pending {
  std::function<void(std::optional<std::filesystem::path>)> chosen;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back the Pending allocated in choose, so it is freed once this handler returns.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  std::optional<std::filesystem::path> path;
  // Any other response, such as cancel or closing the dialog, leaves `path` empty.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = std::filesystem::path(name);
      g_free(name);
    }
  }
  g_object_unref(dialog);  // the reference taken when it was made
  pending->chosen(std::move(path));
}

void add_filter(GtkFileChooser* chooser, const char* name, const char* pattern) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  gtk_file_filter_add_pattern(filter, pattern);
  gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
}

}  // namespace

void NativeFileChooser::choose(FilePurpose purpose, const std::string& suggested_name,
                               std::function<void(std::optional<std::filesystem::path>)> chosen) {
  // Both exports save a file; only import opens one.
  const bool saving = purpose != FilePurpose::import;
  const char* title = purpose == FilePurpose::export_json  ? "Export your Ondaro data"
                      : purpose == FilePurpose::export_csv ? "Export completed tasks as CSV"
                                                           : "Import Ondaro data";
  // With no `parent_` set, the dialog gets no transient parent.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title, parent_ ? parent_() : nullptr, saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      saving ? "_Export" : "_Import", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (saving) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  }
  if (purpose == FilePurpose::export_csv) {
    add_filter(chooser, "CSV files", "*.csv");
  } else {
    add_filter(chooser, "Ondaro data (JSON)", "*.json");
    // Only importing offers "All files" beside the JSON filter; saving JSON offers just the JSON
    // filter.
    if (!saving) add_filter(chooser, "All files", "*");
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Pending{std::move(chosen)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace ondaro::gtk
