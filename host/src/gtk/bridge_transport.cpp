// The bridge's transport: messages in from the page, replies out; saves
// gathered from their parts and queued for the writer thread; what waits on
// the network, the disk or the user answered from elsewhere and delivered on
// the main loop. Where a message goes is decided by bridge::route_of.
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "app/page_origin.h"
#include "bridge/bridge_message.h"
#include "bridge/message_route.h"
#include "bridge/save_staging.h"
#include "gtk/app_web_view.h"
#include "gtk/page_replies.h"

namespace ondaro::gtk {

gboolean AppWebView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
  static_cast<AppWebView*>(self)->answer(value, reply);
  return TRUE;
}

void AppWebView::answer(JSCValue* value, WebKitScriptMessageReply* reply) {
  // Every frame of the view can only hold the app's own pages (see the
  // navigation policy), so the main page's address decides.
  const char* page = webkit_web_view_get_uri(view_);
  if (!page || !is_own_page_uri(page)) {
    webkit_script_message_reply_return_error_message(reply, "the bridge answers only the app's own page");
    return;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "bridge message is not text");
    return;
  }
  // Read with its length: a NUL byte inside must not end the message early.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  JSCContext* context = jsc_value_get_context(value);
  // A save part's text is taken as it is, which is cheap at any size.
  if (data && size >= kReadOffMainLoopBytes && !bridge::is_plain_save_part(std::string_view(data, size))) {
    queue_large_message(bytes, reply, context);  // takes the bytes
    return;
  }
  auto parsed = bridge::parse_bridge_message(data ? std::string_view(data, size) : std::string_view());
  if (bytes) g_bytes_unref(bytes);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    webkit_script_message_reply_return_error_message(reply, error->c_str());
    return;
  }
  respond(std::move(std::get<bridge::BridgeMessage>(parsed)), reply, context);
}

void AppWebView::respond(bridge::BridgeMessage message, WebKitScriptMessageReply* reply, JSCContext* context) {
  const auto call = [&message]() -> bridge::CommandCall& { return std::get<bridge::CommandCall>(message); };
  switch (bridge::route_of(message)) {
    case bridge::Route::refused_window_operation: {
      const auto& name = std::get<bridge::WindowOperation>(message).name;
      webkit_script_message_reply_return_error_message(reply, ("unknown window operation \"" + name + "\"").c_str());
      return;
    }
    case bridge::Route::window_operation:
      window_operation_(std::get<bridge::WindowOperation>(message).name);
      send_outcome(reply, context, bridge::CommandOutcome::success("null"));
      return;
    case bridge::Route::save_part: {
      auto result = save_parts_.accept(std::move(std::get<bridge::SavePart>(message)));
      if (auto* refused = std::get_if<bridge::SaveParts::Refused>(&result)) {
        webkit_script_message_reply_return_error_message(reply, refused->error.c_str());
      } else if (auto* complete = std::get_if<bridge::SaveParts::Complete>(&result)) {
        queue_document_text(std::move(complete->text), reply, context);
      } else {
        send_outcome(reply, context, bridge::CommandOutcome::success("null"));
      }
      return;
    }
    case bridge::Route::load_document:
      load_document(reply, context);
      return;
    case bridge::Route::save_changes:
      save_parts_.drop();  // these changes are newer than a save still arriving in parts
      queue_changes(std::move(call().args), reply, context);
      return;
    case bridge::Route::save_document:
      save_parts_.drop();  // this save is newer than one still arriving in slices
      // Saves keep their order on the writer thread.
      queue_save(std::move(call().args["data"]), reply, context);
      return;
    case bridge::Route::save_without_document:
      save_parts_.drop();  // a save all the same, refused by the command with its own text
      send_outcome(reply, context, bridge_.dispatch(call().command, call().args));
      return;
    case bridge::Route::waits_for_user: {
      // A file dialog: answered once the user has chosen, on the main loop.
      auto* pending = new_pending(reply, context);
      bridge_.dispatch_later(call().command, call().args, [pending](bridge::CommandOutcome outcome) {
        pending->outcome = std::move(outcome);
        deliver_pending(pending);
      });
      return;
    }
    case bridge::Route::on_main_loop:
      send_outcome(reply, context, bridge_.dispatch(call().command, call().args));
      return;
    case bridge::Route::on_worker:
      run_on_worker(std::move(call()), reply, context);
      return;
  }
}

void AppWebView::run_on_worker(bridge::CommandCall call, WebKitScriptMessageReply* reply, JSCContext* context) {
  // Waits on the network or the disk: answer from a worker, deliver on the main loop.
  auto* pending = new_pending(reply, context);
  const std::string command = call.command;
  try {
    workers_.run([this, pending, call = std::move(call)] {
      pending->outcome = bridge_.dispatch(call.command, call.args);
      g_idle_add(deliver_pending, pending);
    });
  } catch (const std::system_error& error) {
    pending->outcome = bridge::CommandOutcome::failure(command + ": " + error.what());
    deliver_pending(pending);
  }
}

namespace {

void answer_save(PendingReply* pending, bridge::SaveQueue::Reply reply) {
  pending->outcome = reply.ok ? bridge::CommandOutcome::success(std::move(reply.text))
                              : bridge::CommandOutcome::failure(std::move(reply.text));
  g_idle_add(deliver_pending, pending);
}

// A large message read on the writer thread that turned out not to be a
// save: answered on the main loop like any other.
struct LaterMessage {
  AppWebView* view;
  bridge::BridgeMessage message;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

}  // namespace

void AppWebView::queue_save(nlohmann::json document, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new_pending(reply, context);
  auto shared = std::make_shared<nlohmann::json>(std::move(document));
  saves_.submit({[this, shared]() -> bridge::SaveQueue::Prepared {
                   auto prepared = traced("take-value", [&] { return bridge::stage_document(bridge_.store(), *shared); });
                   *shared = nullptr;  // not needed once taken
                   return prepared;
                 },
                 [pending](bridge::SaveQueue::Reply reply) { answer_save(pending, std::move(reply)); }});
}

void AppWebView::queue_changes(nlohmann::json args, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new_pending(reply, context);
  auto shared = std::make_shared<nlohmann::json>(std::move(args));
  saves_.submit({[this, shared]() -> bridge::SaveQueue::Prepared {
                   auto prepared = traced("take-changes", [&] { return bridge::stage_changes(bridge_.store(), *shared); });
                   *shared = nullptr;
                   return prepared;
                 },
                 [pending](bridge::SaveQueue::Reply reply) { answer_save(pending, std::move(reply)); }});
}

void AppWebView::queue_document_text(std::string text, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new_pending(reply, context);
  auto shared = std::make_shared<std::string>(std::move(text));
  saves_.submit({[this, shared]() -> bridge::SaveQueue::Prepared {
                   auto prepared = traced("take-text", [&] { return bridge::stage_document_text(bridge_.store(), *shared); });
                   std::string().swap(*shared);  // the text is not needed once read
                   return prepared;
                 },
                 [pending](bridge::SaveQueue::Reply reply) { answer_save(pending, std::move(reply)); }});
}

void AppWebView::queue_large_message(GBytes* bytes, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new_pending(reply, context);
  // GBytes is safe to hand to another thread; released once read.
  std::shared_ptr<GBytes> text(bytes, g_bytes_unref);
  saves_.submit(
      {[this, text, pending]() mutable -> bridge::SaveQueue::Prepared {
         gsize size = 0;
         const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
         auto parsed = bridge::parse_bridge_message(std::string_view(data, size));
         text.reset();
         if (auto* error = std::get_if<std::string>(&parsed))
           return bridge::SaveQueue::Answered{{false, std::move(*error)}};
         auto& message = std::get<bridge::BridgeMessage>(parsed);
         const auto route = bridge::route_of(message);
         if (bridge::is_save(route)) {
           auto& call = std::get<bridge::CommandCall>(message);
           return route == bridge::Route::save_changes ? bridge::stage_changes(bridge_.store(), call.args)
                                                       : bridge::stage_document(bridge_.store(), call.args["data"]);
         }
         g_idle_add(respond_later, new LaterMessage{this, std::move(message), pending->reply, pending->context});
         delete pending;  // its references now belong to the later answer
         return bridge::SaveQueue::NotASave{};
       },
       [pending](bridge::SaveQueue::Reply reply) { answer_save(pending, std::move(reply)); }});
}

gboolean AppWebView::respond_later(gpointer data) {
  std::unique_ptr<LaterMessage> later(static_cast<LaterMessage*>(data));
  later->view->respond(std::move(later->message), later->reply, later->context);
  webkit_script_message_reply_unref(later->reply);
  g_object_unref(later->context);
  return G_SOURCE_REMOVE;
}

}  // namespace ondaro::gtk
