#pragma once
// Where a message from the page goes: the one place that decides it. The web
// view's transport carries each message along the route given here, whether
// it was read on the main loop or (a large one) on the writer thread.
#include "bridge/bridge_message.h"

namespace ondaro::bridge {

enum class Route {
  window_operation,  // a window operation the window itself runs
  refused_window_operation,  // one the window does not know
  save_part,         // a slice of a document being saved, gathered until whole
  load_document,     // read on a worker, its text fetched from an address of its own
  save_changes,      // taken in and written on the writer thread, in order
  save_document,     // a whole document: the same, in order
  save_without_document,  // refused by the command itself, with its own text
  waits_for_user,    // a file dialog: answered once the user has chosen
  on_worker,         // waits on the network or the disk: answered from a worker
  on_main_loop,      // answered at once
};

Route route_of(const BridgeMessage& message);

// Whether the route writes on the writer thread, where a large message was read.
inline bool is_save(Route route) { return route == Route::save_changes || route == Route::save_document; }

}  // namespace ondaro::bridge
