#include "gtk/keybinder_hotkeys.h"

#include <keybinder.h>

#include <array>

#include "gtk/accelerator_keys.h"

namespace ondaro::gtk {
namespace {

using shortcut::Accelerator;
using shortcut::KeyKind;

bool keybinder_ready() {
  static const bool ready = [] {
    if (!keybinder_supported()) return false;
    keybinder_init();
    // Match the pressed key by its unshifted symbol plus the modifiers held,
    // as the accelerator text names them; Num Lock and Caps Lock are ignored.
    keybinder_set_use_cooked_accelerators(FALSE);
    return true;
  }();
  return ready;
}

struct Grab {
  guint keyval = 0;
  GdkModifierType modifiers{};
};

// The physical key that produces `keyval` in the first keyboard layout,
// named by its unshifted symbol: "Shift+!" is Shift and the key of "1".
std::optional<Grab> key_on_keyboard(guint keyval, GdkModifierType modifiers) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (!keymap || !gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count)) return std::nullopt;
  std::optional<Grab> found;
  for (gint i = 0; i < count; ++i) {
    if (keys[i].group != 0 || keys[i].level > 1) continue;
    if (keys[i].level == 0) {
      found = Grab{keyval, modifiers};
      break;
    }
    GdkKeymapKey base{keys[i].keycode, 0, 0};
    const guint unshifted = gdk_keymap_lookup_key(keymap, &base);
    if (unshifted && !found) found = Grab{unshifted, static_cast<GdkModifierType>(modifiers | GDK_SHIFT_MASK)};
  }
  g_free(keys);
  return found;
}

}  // namespace

KeybinderHotkeys::KeybinderHotkeys(PressAction on_press) : on_press_(std::move(on_press)) {}

KeybinderHotkeys::~KeybinderHotkeys() { unregister_all(); }

void KeybinderHotkeys::unregister_all() {
  if (bound_.empty()) return;
  keybinder_unbind_all(bound_.c_str());
  bound_.clear();
}

std::optional<std::string> KeybinderHotkeys::register_shortcut(const Accelerator& accelerator) {
  unregister_all();
  if (!keybinder_ready()) return std::string("this desktop offers no system-wide shortcuts");
  const guint keyval = keyval_of(accelerator);
  auto grab = keyval ? key_on_keyboard(keyval, modifiers_of(accelerator)) : std::nullopt;
  if (!grab) return "\"" + accelerator.key + "\" is not on this keyboard";

  gchar* name = gtk_accelerator_name(grab->keyval, grab->modifiers);
  std::string keystring = name ? name : "";
  g_free(name);
  // keybinder grabs the key with every Num Lock and Caps Lock state and
  // fails as a whole when the X server refuses any of them.
  if (keystring.empty() || !keybinder_bind(keystring.c_str(), &KeybinderHotkeys::on_key, this)) {
    return std::string("another program already uses this combination");
  }
  bound_ = std::move(keystring);
  return std::nullopt;
}

void KeybinderHotkeys::on_key(const char*, void* self) {
  auto* hotkeys = static_cast<KeybinderHotkeys*>(self);
  if (hotkeys->on_press_) hotkeys->on_press_(keybinder_get_current_event_time());
}

void WindowAtEventTime::focus() {
  GtkWindow* window = main_.find_main();
  if (!window) return;
  if (time_ == GDK_CURRENT_TIME) {
    window_.focus();
    return;
  }
  gtk_window_present_with_time(window, time_);
}

}  // namespace ondaro::gtk
