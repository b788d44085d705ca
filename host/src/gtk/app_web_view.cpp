#include "gtk/app_web_view.h"

#include <libsoup/soup.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "app/page_origin.h"
#include "assets/embedded_assets.h"
#include "bridge/bridge_message.h"
#include "bridge/save_staging.h"
#include "data/data_store.h"
#include "data/document_text.h"
#include "gtk/paint_mode.h"

namespace ondaro::gtk {
namespace {

constexpr const char* kMessageHandler = "ondaro";

// Tells the page it runs inside the app; the view installs window.ondaro on
// seeing it. Only the app's own page gets it. "paint" says whether the page is
// composited or painted straight into the window, where every animation frame
// costs a repaint on the CPU.
std::string shell_marker_script(bool paints_directly) {
  return std::string("if (location.protocol === 'ondaro:' && location.host === 'app') {"
                     "  Object.defineProperty(window, '__ondaroShell', {"
                     "    value: Object.freeze({ platform: 'linux', handler: 'ondaro', paint: '") +
         (paints_directly ? "direct" : "composited") +
         "' }), enumerable: false });"
         "}";
}

void finish_with_error(WebKitURISchemeRequest* request, const char* text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void set_feature(WebKitSettings* settings, const char* identifier, bool enabled) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0)
      webkit_settings_set_feature_enabled(settings, feature, enabled);
  }
  webkit_feature_list_unref(features);
}

WebKitSettings* make_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The page keeps counting down while the window is hidden in the tray: its
  // 500 ms tick must not be stretched as a hidden page's timers would be.
  set_feature(settings, "HiddenPageDOMTimerThrottling", false);
  set_feature(settings, "HiddenPageDOMTimerThrottlingAutoIncreases", false);
  set_feature(settings, "PageVisibilityBasedProcessSuppression", false);
  // One page that never navigates away and draws no 3D: no back/forward
  // cache, no WebGL, no scroll animation to keep.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  // Without a GPU, compositing runs through a software GL renderer: more
  // memory, a later first paint and far more CPU for every animation frame
  // than painting straight into the window.
  if (!has_gpu_render_node()) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

// The allocator keeps memory freed in small pieces (a document's texts and
// trees) for later use; after a large load or save it is handed back to the
// system, so that the program's memory falls back to its usual level.
void give_back_free_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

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

void send_outcome(WebKitScriptMessageReply* reply, JSCContext* context, const bridge::CommandOutcome& outcome) {
  if (outcome.ok) {
    JSCValue* value = jsc_value_new_string(context, outcome.result_json.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
  }
}

// Messages at least this long (in practice, saves of a large document) are
// read on the writer thread rather than on the main loop.
constexpr std::size_t kReadOffMainLoopBytes = 256 * 1024;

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

// Start-up measurement (host/bench): with ONDARO_STARTUP_TRACE set, report
// on the error stream when the page's first frame after loading is drawn, as
// milliseconds since the epoch.
void report_first_frame(GObject* view, GAsyncResult* result, gpointer) {
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_printerr("ondaro-startup: first-frame %.1f\n", jsc_value_to_double(value));
    g_object_unref(value);
  }
}

void trace_first_frame(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(trace_first_frame), nullptr);
  constexpr const char* script =
      "await new Promise((resolve) => requestAnimationFrame(() => resolve()));"
      "return performance.timeOrigin + performance.now();";
  webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                                 report_first_frame, nullptr);
}

// The page's key/value storage (its preferences) is kept on disk beside the
// document, per user and apart from other programs' web data, so it lasts
// across starts and a test with its own data folder starts afresh.
WebKitWebContext* new_persistent_context() {
  const auto folder = data::resolve_data_folder(data::process_environment()) / "WebView";
  const std::string data_dir = (folder / "data").string();
  const std::string cache_dir = (folder / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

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

namespace {
// Ends a call into the page and gives its answer when that is text; a
// failure is only told on the error stream, as "the page could not <what>".
std::optional<std::string> end_page_call(GObject* view, GAsyncResult* result, const char* what) {
  GError* error = nullptr;
  std::optional<std::string> text;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error)) {
    if (jsc_value_is_string(value)) {
      char* answer = jsc_value_to_string(value);
      text = answer;
      g_free(answer);
    }
    g_object_unref(value);
  }
  if (error) {
    g_printerr("Ondaro: the page could not %s: %s\n", what, error->message);
    g_error_free(error);
  }
  return text;
}

void flush_finished(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void()>> flushed(static_cast<std::function<void()>*>(data));
  end_page_call(view, result, "hand over its last change");
  (*flushed)();
}
}  // namespace

void AppWebView::flush_saves(std::function<void()> flushed) {
  // The page has ended already (a page let go answered every save first).
  if (!view_ || page_ended_) return flushed();
  // The page saves every change as it happens; this waits until the saves it
  // has begun, parts still to send included, are answered.
  constexpr const char* script = "if (window.__ondaroFlushSaves) await window.__ondaroFlushSaves(); return true;";
  webkit_web_view_call_async_javascript_function(view_, script, -1, nullptr, nullptr, nullptr, nullptr,
                                                 flush_finished, new std::function<void()>(std::move(flushed)));
}

namespace {
void let_go_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::function<void(std::optional<std::string>)>> answered(
      static_cast<std::function<void(std::optional<std::string>)>*>(data));
  (*answered)(end_page_call(view, result, "hand over its timetable"));
}
}  // namespace

void AppWebView::ask_to_let_go(std::function<void(std::optional<std::string>)> answered) {
  if (!view_ || page_ended_) return answered(std::nullopt);
  constexpr const char* script =
      "if (!window.__ondaroFlushSaves || !window.__ondaroReleaseTimetable) return null;"
      "await window.__ondaroFlushSaves();"
      "const timetable = window.__ondaroReleaseTimetable();"
      "return timetable ? JSON.stringify(timetable) : null;";
  webkit_web_view_call_async_javascript_function(
      view_, script, -1, nullptr, nullptr, nullptr, nullptr, let_go_answered,
      new std::function<void(std::optional<std::string>)>(std::move(answered)));
}

namespace {
void ran_due(GObject* view, GAsyncResult* result, gpointer) { end_page_call(view, result, "fire what is due"); }
}  // namespace

void AppWebView::run_due() {
  if (!view_ || page_ended_) return;
  constexpr const char* script = "if (window.__ondaroRunDue) window.__ondaroRunDue(); return true;";
  webkit_web_view_call_async_javascript_function(view_, script, -1, nullptr, nullptr, nullptr, nullptr, ran_due, nullptr);
}

namespace {
void action_delivered(GObject* view, GAsyncResult* result, gpointer) {
  end_page_call(view, result, "take a notification's action");
}
}  // namespace

void AppWebView::notification_action(const std::string& action_id) {
  // The id travels as an argument, never spliced into the script's text.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "id", g_variant_new_string(action_id.c_str()));
  constexpr const char* script =
      "if (typeof window.__ondaroNotificationAction === 'function') window.__ondaroNotificationAction(id);"
      "return true;";
  webkit_web_view_call_async_javascript_function(view_, script, -1, g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, action_delivered, nullptr);
}

void AppWebView::serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri || !is_own_page_uri(uri)) return finish_with_error(request, "unknown origin");
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (static_cast<AppWebView*>(self)->serve_loaded_document(request, path)) return;
  const auto* asset = find_embedded_asset(embedded_assets(), path ? path : "/");
  if (!asset) return finish_with_error(request, "no such file");

  GInputStream* stream = g_memory_input_stream_new_from_data(asset->data, static_cast<gssize>(asset->size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->size));
  const std::string mime(asset->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers given here replace the content type set above, and with nosniff
  // a style sheet without its type is dropped.
  soup_message_headers_set_content_type(headers, mime.c_str(), nullptr);
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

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
  if (auto* operation = std::get_if<bridge::WindowOperation>(&message)) {
    if (operation->name != "startDragging") {
      webkit_script_message_reply_return_error_message(reply, ("unknown window operation \"" + operation->name + "\"").c_str());
      return;
    }
    window_operation_(operation->name);
    send_outcome(reply, context, bridge::CommandOutcome::success("null"));
    return;
  }

  if (auto* part = std::get_if<bridge::SavePart>(&message)) {
    auto result = save_parts_.accept(std::move(*part));
    if (auto* refused = std::get_if<bridge::SaveParts::Refused>(&result)) {
      webkit_script_message_reply_return_error_message(reply, refused->error.c_str());
    } else if (auto* complete = std::get_if<bridge::SaveParts::Complete>(&result)) {
      queue_document_text(std::move(complete->text), reply, context);
    } else {
      send_outcome(reply, context, bridge::CommandOutcome::success("null"));
    }
    return;
  }

  auto& call = std::get<bridge::CommandCall>(message);
  if (call.command == "load_document") {
    load_document(reply, context);
    return;
  }
  if (call.command == "save_changes") {
    save_parts_.drop();  // these changes are newer than a save still arriving in parts
    queue_changes(std::move(call.args), reply, context);
    return;
  }
  if (call.command == "save_data") {
    save_parts_.drop();  // this save is newer than one still arriving in slices
    // Saves keep their order on the writer thread; a missing document is
    // refused here with the command's own text.
    auto found = call.args.find("data");
    if (found == call.args.end()) {
      send_outcome(reply, context, bridge_.dispatch(call.command, call.args));
      return;
    }
    queue_save(std::move(*found), reply, context);
    return;
  }
  if (bridge::CommandBridge::waits_for_user(call.command)) {
    // A file dialog: answered once the user has chosen, on the main loop.
    auto* pending = new_pending(reply, context);
    bridge_.dispatch_later(call.command, call.args, [pending](bridge::CommandOutcome outcome) {
      pending->outcome = std::move(outcome);
      deliver_pending(pending);
    });
    return;
  }
  if (!bridge::CommandBridge::runs_on_worker(call.command)) {
    send_outcome(reply, context, bridge_.dispatch(call.command, call.args));
    return;
  }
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
         if (auto* call = std::get_if<bridge::CommandCall>(&message)) {
           if (call->command == "save_changes") return bridge::stage_changes(bridge_.store(), call->args);
           if (auto found = call->args.find("data"); call->command == "save_data" && found != call->args.end())
             return bridge::stage_document(bridge_.store(), *found);
         }
         g_idle_add(respond_later, new LaterMessage{this, std::move(message), pending->reply, pending->context});
         delete pending;  // its references now belong to the later answer
         return bridge::SaveQueue::NotASave{};
       },
       [pending](bridge::SaveQueue::Reply reply) { answer_save(pending, std::move(reply)); }});
}

namespace {

constexpr std::string_view kLoadedDocumentPath = "/loaded-document/";

// A path no one can guess, for each load.
std::string new_document_path() {
  std::random_device random;
  char name[33];
  for (int i = 0; i < 4; ++i) std::snprintf(name + 8 * i, 9, "%08x", static_cast<unsigned>(random()));
  return std::string(kLoadedDocumentPath) + name + ".json";
}

struct LoadedForPage {
  AppWebView* view;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  data::LoadedDocument loaded;
};

}  // namespace

void AppWebView::load_document(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Read on a worker (a large file takes a while), handed over on the main loop.
  auto* pending = new LoadedForPage{this, webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)), {}};
  try {
    workers_.run([pending] {
      try {
        pending->loaded = pending->view->bridge_.load();
      } catch (const std::exception&) {
        pending->loaded = data::LoadedDocument{data::default_document().dump(), 0, std::nullopt};
      }
      g_idle_add(document_loaded, pending);
    });
  } catch (const std::system_error& error) {
    webkit_script_message_reply_return_error_message(reply, (std::string("load_document: ") + error.what()).c_str());
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->context);
    delete pending;
  }
}

gboolean AppWebView::document_loaded(gpointer data) {
  std::unique_ptr<LoadedForPage> pending(static_cast<LoadedForPage*>(data));
  AppWebView& view = *pending->view;
  // Only the latest load waits to be fetched.
  view.loaded_path_ = new_document_path();
  view.loaded_text_ = std::move(pending->loaded.text);
  const std::string result = "{\"base\":" + std::to_string(pending->loaded.generation) + ",\"url\":\"" +
                             std::string(kScheme) + "://app" + view.loaded_path_ + "\"}";
  send_outcome(pending->reply, pending->context, bridge::CommandOutcome::success(result));
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

bool AppWebView::serve_loaded_document(WebKitURISchemeRequest* request, const char* path) {
  if (!path || !std::string_view(path).starts_with(kLoadedDocumentPath)) return false;
  if (loaded_path_.empty() || loaded_path_ != path) {
    finish_with_error(request, "no such document");
    return true;
  }
  // The bytes go to the page as they are; the text is let go once sent.
  auto* text = new std::string(std::move(loaded_text_));
  loaded_text_.clear();
  loaded_path_.clear();
  GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                             [](gpointer owned) {
                                               delete static_cast<std::string*>(owned);
                                               give_back_free_memory();
                                             },
                                             text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, "application/json", nullptr);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  return true;
}

gboolean AppWebView::respond_later(gpointer data) {
  std::unique_ptr<LaterMessage> later(static_cast<LaterMessage*>(data));
  later->view->respond(std::move(later->message), later->reply, later->context);
  webkit_script_message_reply_unref(later->reply);
  g_object_unref(later->context);
  return G_SOURCE_REMOVE;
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
