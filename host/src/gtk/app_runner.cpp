#include "gtk/app_runner.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "shared/app_state.h"
#include "app/page_aware_window.h"
#include "app/page_release.h"
#include "app/tray_aware_window.h"
#include "app/tray_menu.h"
#include "shared/window_routines.h"
#include "app_config.h"
#include "autostart/xdg_autostart.h"
#include "bridge/command_bridge.h"
#include "data/data_store.h"
#include "data/document_preload.h"
#include "gtk/app_web_view.h"
#include "gtk/graceful_quit.h"
#include "gtk/gtk_window_control.h"
#include "gtk/desktop_tray.h"
#include "gtk/glib_page_host.h"
#include "gtk/keybinder_hotkeys.h"
#include "gtk/libnotify_notifier.h"
#include "gtk/main_window.h"
#include "gtk/native_file_chooser.h"
#include "gtk/paint_mode.h"
#include "gtk/script_engine.h"
#include "gtk/stopped_view.h"
#include "gtk/system_hotkeys.h"
#include "gtk/update_restart.h"
#include "gtk/wall_clock_watch.h"
#include "shortcut/quick_open_shortcut.h"
#include "update/build_settings.h"
#include "update/curl_http_client.h"
#include "update/self_replacing_installer.h"
#include "update/updater.h"

namespace ondaro::gtk {
namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "error while running Ondaro: %s\n", why.c_str());
  return 1;
}

// How long quitting waits for the page to hand over its last change: a save
// of years of history takes a few seconds.
constexpr guint kQuitBoundMs = 20000;

void destroy_windows(GtkApplication* app) {
  for (GList* it = gtk_application_get_windows(app); it;) {
    GList* next = it->next;
    gtk_widget_destroy(GTK_WIDGET(it->data));
    it = next;
  }
}

// How long after hiding the page is let go: ONDARO_RELEASE_AFTER_MS (whole
// ms) shortens it for tests; anything else keeps the usual wait.
PageReleaseTimes page_release_times() {
  PageReleaseTimes times;
  if (const char* text = g_getenv("ONDARO_RELEASE_AFTER_MS")) {
    char* end = nullptr;
    const long long ms = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && ms >= 0 && ms <= 24LL * 3600 * 1000) times.release_delay_ms = ms;
  }
  return times;
}

// The page's life as the bridge reports it; with ONDARO_STARTUP_TRACE set,
// also when each page (the first, or one loaded again) is ready, as
// milliseconds since the epoch, for the benchmarks and the tests.
class TracedPageLife : public bridge::PageLife {
 public:
  explicit TracedPageLife(bridge::PageLife& life) : life_(life), trace_(g_getenv("ONDARO_STARTUP_TRACE") != nullptr) {}
  void hand_over(bridge::PageTimetable timetable) override { life_.hand_over(std::move(timetable)); }
  nlohmann::json take_carry() const override { return life_.take_carry(); }
  void page_ready() override {
    if (trace_) g_printerr("ondaro-startup: page-ready %.1f\n", g_get_real_time() / 1000.0);
    life_.page_ready();
  }

 private:
  bridge::PageLife& life_;
  bool trace_;
};

gboolean run_once(gpointer routine) {
  (*static_cast<std::function<void()>*>(routine))();
  return G_SOURCE_REMOVE;
}

struct Activation {
  bool started = false;  // the first activation is the start itself
  WindowControl* window = nullptr;
  std::function<void()> quit;
  // Takes a task handed over by "ondaro --new" (its request as JSON text).
  std::function<void(const std::string&)> capture;
};

void on_activate(GApplication*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  if (!activation->started) {
    activation->started = true;
    return;
  }
  // A second launch handed over to this copy.
  if (activation->window) show_routine(*activation->window);
}

// "ondaro --toggle" and "--show" handed over by a later launch (a key bound in
// the desktop's own keyboard settings, say).
void on_toggle_action(GSimpleAction*, GVariant*, gpointer data) {
  if (auto* window = static_cast<Activation*>(data)->window) toggle_routine(*window);
}

void on_show_action(GSimpleAction*, GVariant*, gpointer data) {
  if (auto* window = static_cast<Activation*>(data)->window) show_routine(*window);
}

void on_quit_action(GSimpleAction*, GVariant*, gpointer data) {
  if (auto& quit = static_cast<Activation*>(data)->quit) quit();
}

void on_new_task_action(GSimpleAction*, GVariant* request, gpointer data) {
  auto& capture = static_cast<Activation*>(data)->capture;
  if (capture && request) capture(g_variant_get_string(request, nullptr));
}

void add_handover_actions(GtkApplication* app, Activation* activation) {
  const GActionEntry entries[] = {
      {"toggle", on_toggle_action, nullptr, nullptr, nullptr, {0, 0, 0}},
      {"show", on_show_action, nullptr, nullptr, nullptr, {0, 0, 0}},
      {"quit", on_quit_action, nullptr, nullptr, nullptr, {0, 0, 0}},
      {"new-task", on_new_task_action, "s", nullptr, nullptr, {0, 0, 0}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app), entries, G_N_ELEMENTS(entries), activation);
}

}  // namespace

int run_app(const StartOptions& options, char* program_name) {
  skip_gl_without_gpu();
  keep_script_engine_lean();
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");

  // Single instance: the first copy owns the application id on the session
  // bus; a later one asks it to activate and ends.
  const std::string app_id(config::kAppId);
  GtkApplication* app = gtk_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  // Exported before registering, so that a later launch finds them.
  Activation activation;
  add_handover_actions(app, &activation);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    const std::string why = error ? error->message : "cannot register the application";
    g_clear_error(&error);
    g_object_unref(app);
    return fail(why);
  }
  // The task asked for, as the page takes it; "--at" is worked out now.
  const std::string capture_request =
      options.capture ? ondaro::capture_request(*options.capture, g_get_real_time() / 1000).dump() : std::string();
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    if (options.capture)
      g_action_group_activate_action(G_ACTION_GROUP(app), "new-task", g_variant_new_string(capture_request.c_str()));
    else if (options.handover == Handover::toggle)
      g_action_group_activate_action(G_ACTION_GROUP(app), "toggle", nullptr);
    else if (options.handover == Handover::quit)
      g_action_group_activate_action(G_ACTION_GROUP(app), "quit", nullptr);
    else
      g_application_activate(G_APPLICATION(app));
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app)))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    // Not released: a registered application released outside
    // g_application_run warns on the error stream, and the process ends here.
    return 0;
  }

  // Nothing runs that could be asked to quit.
  // (Not released, as above.)
  if (options.handover == Handover::quit) return 0;

  int status = 0;
  UpdateRestart restart(G_APPLICATION(app));
  const auto executable = update::running_executable();
  {
    LibnotifyNotifier notifier;  // platform services
    GtkWindowControl main_window(app);
    // Set below, once the tray exists: hiding needs a tray to come back from.
    WindowControl* guarded = nullptr;
    SystemHotkeys hotkeys([&main_window, &guarded](guint32 event_time) {
      WindowAtEventTime pressed(main_window, *guarded, event_time);
      toggle_routine(pressed);
    });
    autostart::XdgAutostart autostart(data::process_environment(), autostart::running_executable(program_name));
    const auto update_settings = update::build_update_settings();
    update::CurlHttpClient http(update_settings.ca_file);
    update::SelfReplacingInstaller installer(executable, [&restart] { restart.request(); });
    update::Updater updater({update_settings.endpoint, update_settings.public_key, std::string(config::kVersion),
                             update::platform_key()},
                            http, installer);
    AppState state;
    data::DataStore store;
    shortcut::QuickOpenShortcut quick_open(state, hotkeys, store);
    // Set once the web view exists; quitting asks it for the last change.
    std::function<void(std::function<void()>)> flush_page = [](std::function<void()> done) { done(); };
    GracefulQuit quit(
        G_APPLICATION(app), [&flush_page](std::function<void()> done) { flush_page(std::move(done)); },
        kQuitBoundMs);
    // The page is let go a while after the window is hidden (not under a
    // WebDriver session, which owns the page) and loaded again to show.
    GlibPageHost page_host(main_window);
    PageRelease release(page_host, !options.automation, page_release_times());
    page_host.connect(release);
    DesktopTray tray({
        [&guarded] { toggle_routine(*guarded); },
        [&guarded] { show_routine(*guarded); },
        [&guarded] { guarded->hide(); },
        [&quit] { quit.request(); },
        [&] {
          // A tray that goes away must not strand a hidden window.
          if (!tray.shown() && !main_window.is_visible())
            release.when_page_shows([&main_window] { main_window.show_minimized(); });
        },
    });
    TrayAwareWindow tray_aware(main_window, tray);
    PageAwareWindow window(tray_aware, release);
    guarded = &window;
    // Once the stored document is read (off the main loop, so that a large
    // file never holds up the window): the stored quick-open shortcut, then
    // the tray.
    nlohmann::json stored_settings = nlohmann::json::object();  // of the document read at start
    std::function<void()> after_read = [&] {
      quick_open.apply_at_start(stored_settings);
      tray.create(kInitialTrayTooltip, state.tray_status_label.get());
      // With no tray to come back from, a hidden start leaves the window
      // minimised (reachable through the taskbar, Alt+Tab or Activities) instead.
      if (options.hidden && !tray.shown()) release.when_page_shows([&main_window] { main_window.show_minimized(); });
    };
    data::DocumentPreload preload([&store] {
                                    auto loaded = store.load_kept();
#ifdef __GLIBC__
                                    malloc_trim(0);  // what reading it a task at a time left behind
#endif
                                    return loaded;
                                  },
                                  [&](const data::LoadedDocument& document) {
                                    // Only the host's own member; the page takes the rest.
                                    if (document.settings) stored_settings["settings"] = *document.settings;
                                    g_idle_add(run_once, &after_read);
                                  });
    bridge::PageEvents page_events;  // connected once the web view exists
    TracedPageLife page_life(release);
    // A task from "ondaro --new" waits here until the page, once up, takes it.
    bridge::QuickCaptureInbox captures;
    if (options.capture) captures.push(nlohmann::json::parse(capture_request));
    NativeFileChooser files([&app] {
      GtkWindow* shown = gtk_application_get_active_window(app);
      return shown && gtk_widget_get_visible(GTK_WIDGET(shown)) ? shown : nullptr;
    });
    bridge::CommandBridge bridge(state, bridge::Services{store, window, tray, notifier, &quick_open, &autostart,
                                                         &updater, &preload, &page_events, &page_life, &captures,
                                                         &files});

    activation.window = &window;
    activation.quit = [&quit] { quit.request(); };
    activation.capture = [&](const std::string& text) {
      nlohmann::json request = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
      if (!request.is_object()) return;
      const bool timed = request.contains("delayMinutes") || request.contains("startAt");
      captures.push(std::move(request));
      // The page takes it now, or is loaded again (still hidden) to take it.
      release.notification_action(bridge::kCapturesWaiting);
      // Without a time the user goes on in the window.
      if (!timed) show_routine(*guarded);
    };
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), &activation);

    AppWebView view(
        bridge, [&main_window](const std::string&) { main_window.start_dragging(); }, options.automation);
    flush_page = [&view](std::function<void()> done) { view.flush_saves(std::move(done)); };
    restart.set_page_ending([&view](std::function<void()> ended) { view.end_page(std::move(ended)); });
    StoppedView content(view.widget(), {[&release] { release.try_again(); }, [&guarded] { guarded->hide(); },
                                        [&main_window] { main_window.start_dragging(); }});
    page_host.attach(view, bridge, content);
    view.on_page_died([&release] { release.page_died(); });
    WallClockWatch clock_watch([&release] { release.clock_jumped(); });
    page_events.connect([&release](const std::string& id) { release.notification_action(id); });
    // A hidden start never shows the window in the first place.
    create_main_window(app, content.widget(), view.widget(), /*show=*/!options.hidden, window);
    main_window.on_shown_changed([&tray](bool shown) { tray.set_window_shown(shown); });
    // Lives on in the tray (or minimised) while the window is hidden.
    g_application_hold(G_APPLICATION(app));
    view.on_driver_close([app] {
      destroy_windows(app);
      g_application_quit(G_APPLICATION(app));
    });
    view.load_entry();

    char* run_args[] = {program_name, nullptr};
    const int run_status = g_application_run(G_APPLICATION(app), 1, run_args);
    if (status == 0) status = run_status;
    page_events.disconnect();  // the view goes before the notifier
    g_application_release(G_APPLICATION(app));
    tray.remove();
    destroy_windows(app);
  }
  activation.window = nullptr;  // gone with the block above
  activation.quit = nullptr;
  activation.capture = nullptr;
  if (restart.requested()) restart.release_single_instance_name();
  g_object_unref(app);
  if (restart.requested()) return fail("cannot start the updated program: " + UpdateRestart::start(executable));
  return status;
}

}  // namespace ondaro::gtk
