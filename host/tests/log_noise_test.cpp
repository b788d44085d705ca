/*
 * Checks that is_harmless_gdk_critical accepts only the exact thaw-toplevel-updates assertion
 * message, and rejects its freeze twin, the bare function name, another GDK assertion, a copy with
 * a leading space and the empty string.
 */
#include <gtest/gtest.h>

#include "app/log_noise.h"

namespace ondaro {
namespace {

TEST(LogNoise, OnlyTheTrayIconsThawAssertionIsDropped) {
  EXPECT_TRUE(is_harmless_gdk_critical(
      "gdk_window_thaw_toplevel_updates: assertion 'window->update_and_descendants_freeze_count > 0' failed"));
  for (const char* other : {"gdk_window_freeze_toplevel_updates: assertion 'x' failed",
                            "gdk_window_thaw_toplevel_updates", "gdk_window_get_state: assertion 'GDK_IS_WINDOW (window)' failed",
                            " gdk_window_thaw_toplevel_updates: assertion 'x' failed", ""})
    EXPECT_FALSE(is_harmless_gdk_critical(other)) << other;
}

}  // namespace
}  // namespace ondaro
