// Calls into the page: hand over the last change, let go while hidden, fire
// what is due, take a notification's action. Each runs as an async function
// in the page; its failure is told on the error stream only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gtk/app_web_view.h"

namespace ondaro::gtk {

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

}  // namespace ondaro::gtk
