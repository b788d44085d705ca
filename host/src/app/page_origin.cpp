#include "app/page_origin.h"

namespace ondaro {

bool is_own_page_uri(std::string_view uri) {
  constexpr std::string_view origin = "ondaro://app";
  if (uri.substr(0, origin.size()) != origin) return false;
  const std::string_view rest = uri.substr(origin.size());
  // Anything but a path, query or fragment after the host names another origin.
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace ondaro
