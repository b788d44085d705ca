#include "gtk/paint_mode.h"

#include <EGL/egl.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ondaro::gtk {

bool has_gpu_render_node() {
  // Asked several times while starting; the answer holds for the whole run.
  static const bool found = [] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
      if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
  }();
  return found;
}

void skip_gl_without_gpu() {
  if (has_gpu_render_node()) return;
  setenv("GDK_GL", "disable", /*overwrite=*/0);
  if (getenv("__EGL_VENDOR_LIBRARY_FILENAMES") != nullptr) return;  // the user chose the vendors
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", 1);
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);  // loads the (empty) vendor list now
  unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
}

}  // namespace ondaro::gtk
