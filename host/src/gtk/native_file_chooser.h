#pragma once
// Files chosen through GtkFileChooserNative: the file chooser portal where
// the desktop has one, else GTK's own dialog, over the main window.
#include <gtk/gtk.h>

#include <functional>

#include "platform/file_chooser.h"

namespace ondaro::gtk {

class NativeFileChooser : public FileChooser {
 public:
  // `parent` gives the window the dialog belongs to (or null) at the time of the call.
  explicit NativeFileChooser(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}
  void choose(FilePurpose purpose, const std::string& suggested_name,
              std::function<void(std::optional<std::filesystem::path>)> chosen) override;

 private:
  std::function<GtkWindow*()> parent_;
};

}  // namespace ondaro::gtk
