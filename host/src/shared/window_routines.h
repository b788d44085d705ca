#pragma once
// The two routines shared by the tray, the commands and the hand-over from a
// second launch.
#include "platform/window_control.h"

namespace ondaro {

// Unminimise, show, focus - always all three, in this order.
void show_routine(WindowControl& window);

// Shows a hidden or minimised window; hides a visible one.
void toggle_routine(WindowControl& window);

}  // namespace ondaro
