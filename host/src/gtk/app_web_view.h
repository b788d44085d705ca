#pragma once
// The web view that shows the embedded view and carries the command bridge.
// Its roles each have a file: the view and its life (app_web_view.cpp), the
// app's scheme (app_scheme.cpp), the bridge's transport (bridge_transport.cpp)
// and the calls into the page (page_calls.cpp).
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "bridge/bridge_message.h"
#include "bridge/command_bridge.h"
#include "bridge/save_parts.h"
#include "bridge/save_queue.h"
#include "bridge/worker_threads.h"

namespace ondaro::gtk {

class AppWebView {
 public:
  using WindowOperation = std::function<void(const std::string& name)>;

  // With `automation`, the web context accepts a WebDriver session and hands
  // it this view; never otherwise.
  AppWebView(bridge::CommandBridge& bridge, WindowOperation window_operation, bool automation);
  AppWebView(const AppWebView&) = delete;
  AppWebView& operator=(const AppWebView&) = delete;
  ~AppWebView();

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  void load_entry();
  // Under automation: what ends the program when the driver closes the page
  // (it deletes its session). The view is gone when this returns.
  void on_driver_close(std::function<void()> end) { driver_close_ = std::move(end); }
  // Asks the page to hand over its newest document; `flushed` runs once the
  // page has had every save answered, or could not say (no page, an error).
  void flush_saves(std::function<void()> flushed);
  // Before a restart in place: lets the page hand over its newest document,
  // then closes its window and lets go of the web context, so that WebKit
  // ends its helper processes while the event loop still runs; `ended`
  // follows. The page is gone afterwards.
  void end_page(std::function<void()> ended);

  // Tells the page which action of one of its notifications was chosen.
  void notification_action(const std::string& action_id);

  // Letting the page go while the window is hidden: the page answers every
  // save, then hands over its timetable as JSON text (nothing when it must
  // stay); ending it ends its web process; load_entry brings it back.
  void ask_to_let_go(std::function<void(std::optional<std::string>)> answered);
  void end_web_process();
  // Has the page fire what is due now (its timers run late while hidden).
  void run_due();
  // What runs when the page's web process dies without being asked to (a
  // crash, the out-of-memory killer); the page is gone until load_entry.
  void on_page_died(std::function<void()> died) { page_died_ = std::move(died); }

 private:
  static void serve_asset(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);

  void answer(JSCValue* value, WebKitScriptMessageReply* reply);
  // Carries a message along its route (bridge::route_of).
  void respond(bridge::BridgeMessage message, WebKitScriptMessageReply* reply, JSCContext* context);
  void run_on_worker(bridge::CommandCall call, WebKitScriptMessageReply* reply, JSCContext* context);
  void queue_save(nlohmann::json document, WebKitScriptMessageReply* reply, JSCContext* context);
  // A document's text put together from its slices: read on the writer thread.
  void load_document(WebKitScriptMessageReply* reply, JSCContext* context);
  static gboolean document_loaded(gpointer data);
  // Answers a request for a loaded document's path; false when the path is not one.
  bool serve_loaded_document(WebKitURISchemeRequest* request, const char* path);
  void queue_changes(nlohmann::json args, WebKitScriptMessageReply* reply, JSCContext* context);
  void queue_document_text(std::string text, WebKitScriptMessageReply* reply, JSCContext* context);
  void queue_large_message(GBytes* bytes, WebKitScriptMessageReply* reply, JSCContext* context);
  static gboolean respond_later(gpointer data);

  bridge::CommandBridge& bridge_;
  WindowOperation window_operation_;
  bool automation_;
  std::function<void()> driver_close_;
  std::function<void()> page_died_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool page_ended_ = false;  // its web process ended (let go while hidden, or died)
  bridge::SaveParts save_parts_;  // main loop only
  // Destroyed first: waits for update commands still using the bridge.
  bridge::WorkerThreads workers_;
  // Destroyed before the workers: writes the saves still queued.
  bridge::SaveQueue saves_;
  // The text of the document last loaded, until the page fetches it from
  // this path (main loop only): it reaches the page as bytes, never as one
  // string in this process.
  std::string loaded_path_;
  std::string loaded_text_;
};

}  // namespace ondaro::gtk
