// The view and its life: made with its settings and its scheme, loaded,
// ended; the navigation policy, the automation hook-up and a page that dies.
// The scheme's serving is in app_scheme.cpp, the bridge's transport in
// bridge_transport.cpp and the calls into the page in page_calls.cpp.
#include "gtk/app_web_view.h"

#include <string>

#include "app/page_origin.h"
#include "bridge/command_bridge.h"
#include "gtk/page_replies.h"
#include "gtk/paint_mode.h"
#include "gtk/web_view_settings.h"

namespace ondaro::gtk {
namespace {

constexpr const char* kMessageHandler = "ondaro";

}  // namespace

AppWebView::AppWebView(bridge::CommandBridge& bridge, WindowOperation window_operation, bool automation)
    : bridge_(bridge),
      window_operation_(std::move(window_operation)),
      automation_(automation),
      // Saves touch only the data store, which takes one file operation at a
      // time, so they are written on the writer thread.
      saves_([this] {
        auto outcome = traced("write", [this] { return bridge_.store().write_staged(); });
        give_back_free_memory();
        return outcome;
      }) {
  context_ = new_persistent_context();
  // A single page from memory: nothing is worth caching for later visits.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_, kScheme, serve_asset, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Module scripts and storage need a secure origin that answers CORS checks.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string marker_script = shell_marker_script(!has_gpu_render_node());
  WebKitUserScript* marker = webkit_user_script_new(marker_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, marker);
  webkit_user_script_unref(marker);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ondaro", G_CALLBACK(on_message), this);

  WebKitSettings* settings = make_settings();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                       "settings", settings, "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                       nullptr));
  g_object_unref(settings);
  g_object_unref(content);

  GdkRGBA background{6 / 255.0, 6 / 255.0, 10 / 255.0, 1.0};
  webkit_web_view_set_background_color(view_, &background);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // Only a driver closes the page; the window's own close button hides it.
  if (automation_) g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  if (g_getenv("ONDARO_STARTUP_TRACE")) g_signal_connect(view_, "load-changed", G_CALLBACK(trace_first_frame), nullptr);
}

AppWebView::~AppWebView() {
  if (context_) g_object_unref(context_);
}

void AppWebView::end_page(std::function<void()> ended) {
  flush_saves([this, ended = std::move(ended)] {
    if (view_) {
      GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
      view_ = nullptr;
      gtk_widget_destroy(top);
    }
    // With the view and the context gone, WebKit closes its connections to
    // the web and network processes, which then end by themselves (and save
    // what they hold), as long as the event loop runs.
    g_clear_object(&context_);
    ended();
  });
}

void AppWebView::load_entry() {
  page_ended_ = false;
  webkit_web_view_load_uri(view_, kEntryUri);
}

void AppWebView::end_web_process() {
  page_ended_ = true;
  webkit_web_view_terminate_web_process(view_);
}

gboolean AppWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_own_page_uri(uri)) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The app has one window; nothing opens another.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void AppWebView::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Ondaro");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

WebKitWebView* AppWebView::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<AppWebView*>(self)->view_;
}

void AppWebView::on_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason,
                                       gpointer self) {
  // Ending it ourselves (letting the page go, quitting) is no death.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || gtk_widget_in_destruction(GTK_WIDGET(web_view))) return;
  auto* view = static_cast<AppWebView*>(self);
  g_printerr("Ondaro: the page's web process %s\n",
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "died");
  // Nothing is asked of a dead page: saves to flush, a timetable, what is due.
  view->page_ended_ = true;
  if (view->page_died_) view->page_died_();
}

void AppWebView::on_close(WebKitWebView*, gpointer self) {
  // The driver waits until its page is gone before it answers the session's
  // end, and a program left behind would take the next test's start: the
  // program ends with its driver, as a browser ends with its last window.
  auto* view = static_cast<AppWebView*>(self);
  if (view->driver_close_) view->driver_close_();
}

}  // namespace ondaro::gtk
