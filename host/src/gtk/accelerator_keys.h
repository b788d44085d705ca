#pragma once
// The GDK key and modifiers an accelerator names.
#include <gdk/gdk.h>

#include "keys/accelerator.h"

namespace ondaro::gtk {

// 0 when the key has no GDK key value.
guint keyval_of(const shortcut::Accelerator& accelerator);
GdkModifierType modifiers_of(const shortcut::Accelerator& accelerator);

}  // namespace ondaro::gtk
