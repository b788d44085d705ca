#include "gtk/web_view_settings.h"

#include "data/data_store.h"
#include "gtk/paint_mode.h"

namespace ondaro::gtk {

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

namespace {

void set_feature(WebKitSettings* settings, const char* identifier, bool enabled) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0)
      webkit_settings_set_feature_enabled(settings, feature, enabled);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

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

// Start-up measurement (host/bench): with ONDARO_STARTUP_TRACE set, report
// on the error stream when the page's first frame after loading is drawn, as
// milliseconds since the epoch.
namespace {
void report_first_frame(GObject* view, GAsyncResult* result, gpointer) {
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_printerr("ondaro-startup: first-frame %.1f\n", jsc_value_to_double(value));
    g_object_unref(value);
  }
}

}  // namespace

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

}  // namespace ondaro::gtk
