#pragma once
// What the "still running" notice says where no tray shows the icon and the
// window was minimised instead: how to get back to it, in the words of the
// desktop at hand. GNOME (without a tray extension, the usual case) keeps a
// minimised window only in its Activities overview and in Alt+Tab.
#include <string>
#include <string_view>

namespace ondaro {

// `current_desktop`: XDG_CURRENT_DESKTOP, a ":"-separated list of names.
std::string no_tray_hint_body(std::string_view current_desktop);

}  // namespace ondaro
