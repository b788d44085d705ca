#pragma once
// Replies to the page's bridge messages, and what the transport and the
// scheme share about large texts: answers that cross back from another
// thread, memory handed back after a large load or save, and the save trace.
#include <glib.h>
#include <webkit2/webkit2.h>

#include <cstddef>

#include "bridge/command_bridge.h"

namespace ondaro::gtk {

// Messages at least this long (in practice, saves of a large document) are
// read on the writer thread rather than on the main loop.
inline constexpr std::size_t kReadOffMainLoopBytes = 256 * 1024;

void give_back_free_memory();

// Save measurement (host/bench/save_stall.py): with ONDARO_SAVE_TRACE set,
// report on the error stream how long each save took to take in (read the
// text or apply the changes) and how long each write took, in ms.
template <typename Step>
auto traced(const char* what, Step step) {
  static const bool tracing = g_getenv("ONDARO_SAVE_TRACE") != nullptr;
  if (!tracing) return step();
  const gint64 started = g_get_monotonic_time();
  auto result = step();
  g_printerr("ondaro-save: %s %.1f\n", what, static_cast<double>(g_get_monotonic_time() - started) / 1000.0);
  return result;
}

// A reply that crosses back from a worker thread to the main loop.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bridge::CommandOutcome outcome;
};

void send_outcome(WebKitScriptMessageReply* reply, JSCContext* context, const bridge::CommandOutcome& outcome);
// Holds a reference to both until delivered.
PendingReply* new_pending(WebKitScriptMessageReply* reply, JSCContext* context);
// Sends the outcome and lets the pending reply go (a GSourceFunc).
gboolean deliver_pending(gpointer data);

}  // namespace ondaro::gtk
