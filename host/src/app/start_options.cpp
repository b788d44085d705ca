#include "app/start_options.h"

namespace ondaro {

StartOptions scan_start_args(std::span<const std::string_view> args) {
  StartOptions options;
  for (std::string_view arg : args) {
    if (arg == "--hidden") options.hidden = true;
    if (arg == "--automation") options.automation = true;
  }
  return options;
}

}  // namespace ondaro
