#pragma once
// The view's built files, compiled into the executable.
#include <cstddef>
#include <span>
#include <string_view>

namespace ondaro {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-abc.js"
  std::string_view mime;
  const unsigned char* data;
  std::size_t size;
};

std::span<const EmbeddedAsset> embedded_assets();

// Looks a request path up in the table; "/" stands for "/index.html".
// Returns nullptr when there is no such asset.
const EmbeddedAsset* find_embedded_asset(std::span<const EmbeddedAsset> table, std::string_view path);

}  // namespace ondaro
