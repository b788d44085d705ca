/*
 * Maps a shortcut::Accelerator to the GDK key value and modifier mask that GTK accelerators use. A
 * character key goes through GDK's Unicode conversion and is lower-cased. A named key comes from a
 * fixed table, or for names such as F5, from an offset from GDK_KEY_F1. An unknown name gives 0.
 */
#include "gtk/accelerator_keys.h"

#include <array>
#include <string>

namespace ondaro::gtk {

using shortcut::Accelerator;
using shortcut::KeyKind;

guint keyval_of(const Accelerator& accelerator) {
  struct Named {
    const char* name;
    guint keyval;
  };
  static constexpr std::array<Named, 14> kNamed = {{
      {"Space", GDK_KEY_space},      {"Up", GDK_KEY_Up},         {"Down", GDK_KEY_Down},
      {"Left", GDK_KEY_Left},        {"Right", GDK_KEY_Right},   {"Enter", GDK_KEY_Return},
      {"Tab", GDK_KEY_Tab},          {"Backspace", GDK_KEY_BackSpace}, {"Delete", GDK_KEY_Delete},
      {"Insert", GDK_KEY_Insert},    {"Home", GDK_KEY_Home},     {"End", GDK_KEY_End},
      {"PageUp", GDK_KEY_Page_Up},   {"PageDown", GDK_KEY_Page_Down},
  }};
  // Lower-casing makes an upper-case letter yield the same key value as its lower-case form.
  // Shift, when set, travels in modifiers_of's mask.
  if (accelerator.kind != KeyKind::Named) return gdk_keyval_to_lower(gdk_unicode_to_keyval(accelerator.code_point));
  for (const auto& named : kNamed) {
    if (accelerator.key == named.name) return named.keyval;
  }
  if (accelerator.key.size() > 1 && accelerator.key[0] == 'F') {
    // GDK's function-key values are consecutive, so F5 gives GDK_KEY_F1 + 4.
    return GDK_KEY_F1 + static_cast<guint>(std::stoi(accelerator.key.substr(1)) - 1);
  }
  return 0;
}

GdkModifierType modifiers_of(const Accelerator& accelerator) {
  unsigned mask = 0;
  if (accelerator.modifiers & shortcut::kControl) mask |= GDK_CONTROL_MASK;
  // In the GDK modifier set used here, Alt is MOD1.
  if (accelerator.modifiers & shortcut::kAlt) mask |= GDK_MOD1_MASK;
  if (accelerator.modifiers & shortcut::kShift) mask |= GDK_SHIFT_MASK;
  return static_cast<GdkModifierType>(mask);
}

}  // namespace ondaro::gtk
