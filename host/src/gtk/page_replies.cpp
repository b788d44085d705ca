#include "gtk/page_replies.h"

#include <malloc.h>

#include <memory>

namespace ondaro::gtk {

// The allocator keeps memory freed in small pieces (a document's texts and
// trees) for later use; after a large load or save it is handed back to the
// system, so that the program's memory falls back to its usual level.
void give_back_free_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void send_outcome(WebKitScriptMessageReply* reply, JSCContext* context, const bridge::CommandOutcome& outcome) {
  if (outcome.ok) {
    JSCValue* value = jsc_value_new_string(context, outcome.result_json.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
  }
}

PendingReply* new_pending(WebKitScriptMessageReply* reply, JSCContext* context) {
  return new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)), {}};
}

gboolean deliver_pending(gpointer data) {
  // Restarting after an update: the reply never arrives, and the process
  // image is replaced before it would be missed.
  if (static_cast<PendingReply*>(data)->outcome.restarting) return G_SOURCE_REMOVE;
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  send_outcome(pending->reply, pending->context, pending->outcome);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  const bool large = pending->outcome.result_json.size() >= kReadOffMainLoopBytes;
  pending.reset();
  if (large) give_back_free_memory();  // a loaded document
  return G_SOURCE_REMOVE;
}

}  // namespace ondaro::gtk
