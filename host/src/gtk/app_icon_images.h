#pragma once
// The application icon, rendered at build time and compiled in, so the
// program shows it without being installed.
#include <cstddef>
#include <span>

namespace ondaro {

struct IconImage {
  int size;  // pixels square
  const unsigned char* png;
  std::size_t png_size;
};

std::span<const IconImage> app_icon_images();

}  // namespace ondaro
