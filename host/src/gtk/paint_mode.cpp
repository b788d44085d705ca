#include "gtk/paint_mode.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ondaro::gtk {

bool has_gpu_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

void skip_gl_probe_without_gpu() {
  // Child processes (the web process) inherit it.
  if (!has_gpu_render_node()) setenv("GDK_GL", "disable", /*overwrite=*/0);
}

}  // namespace ondaro::gtk
