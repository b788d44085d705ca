#pragma once
// The app's own page: the embedded view, served under its own scheme.
#include <string_view>

namespace ondaro {

inline constexpr const char* kScheme = "ondaro";
inline constexpr const char* kEntryUri = "ondaro://app/index.html";

// Whether `uri` belongs to the app's own origin (ondaro://app).
bool is_own_page_uri(std::string_view uri);

// Sent with every embedded file; the page's own meta tag says the same.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self' data:; connect-src 'self'; media-src 'self' data: blob:; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-src 'none'";

}  // namespace ondaro
