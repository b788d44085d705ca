#pragma once
// The commands the view may call: argument checks and dispatch, free of any
// toolkit so that they are tested directly.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shared/app_state.h"
#include "bridge/chosen_files.h"
#include "bridge/quick_capture_inbox.h"
#include "bridge/page_events.h"
#include "bridge/page_life.h"
#include "data/data_store.h"
#include "data/document_preload.h"
#include "platform/autostart.h"
#include "platform/file_chooser.h"
#include "platform/notifier.h"
#include "platform/tray_icon.h"
#include "platform/window_control.h"
#include "shortcut/quick_open_shortcut.h"
#include "update/updater.h"

namespace ondaro::bridge {

// One command's answer: a JSON result (as text, members in the order the
// records define) or a failure text.
struct CommandOutcome {
  bool ok = false;
  std::string result_json;  // when ok
  std::string error;        // when not ok

  static CommandOutcome success(std::string json_text) { return {true, std::move(json_text), {}}; }
  static CommandOutcome failure(std::string text) { return {false, {}, std::move(text)}; }

  // The program is restarting after an installed update: no reply is sent.
  bool restarting = false;
  static CommandOutcome restart() { return {true, {}, {}, true}; }
};

inline constexpr const char* kHintTitle = "Ondaro is still running";
inline constexpr const char* kHintBody = "Minimized to the system tray. Right-click the tray icon to quit.";
// Where no tray shows the icon the window is minimised instead of hidden;
// the notice then says how to get back to it (app/no_tray_hint.h).
inline constexpr const char* kNotInThisBuild = "not available in this build";

struct Services {
  data::DataStore& store;
  WindowControl& window;
  TrayIcon& tray;
  Notifier& notifier;
  // Without these the shortcut and launch-at-startup commands answer that
  // this build cannot change them.
  shortcut::QuickOpenShortcut* shortcut = nullptr;
  Autostart* autostart = nullptr;
  update::Updater* updater = nullptr;  // none: updates are not configured in this build
  // The document read at start: the page's first load takes it.
  data::DocumentPreload* preload = nullptr;
  // Hears which action a notification's user chose.
  PageEvents* page = nullptr;
  // Takes the page's timetable and carry; without it the page is never let go.
  PageLife* life = nullptr;
  // Tasks handed over from the command line, for the page to take.
  QuickCaptureInbox* captures = nullptr;
  // The desktop's file dialog; without it exports and imports answer that
  // this build cannot choose files.
  FileChooser* files = nullptr;
};

class CommandBridge {
 public:
  CommandBridge(AppState& state, Services services) : state_(state), services_(services) {}

  // Checks the arguments, then runs the command. Commands for which
  // `runs_on_worker` is true may be called from any thread, and so may
  // "save_data" (the web view runs it on its save writer thread; it touches
  // only the data store, which takes one file operation at a time); all
  // others only from the main thread. Never throws: a command that ends in
  // an exception answers the failure "<command> failed: <what>".
  CommandOutcome dispatch(std::string_view command, const nlohmann::json& args);

  // The commands that wait on the network or read a whole file, and so run
  // off the main thread.
  static bool runs_on_worker(std::string_view command);

  // The commands that wait for the user (a file dialog): called on the main
  // thread through dispatch_later, which answers through `done` once the
  // user has chosen, on the main thread too.
  static bool waits_for_user(std::string_view command);
  void dispatch_later(std::string_view command, const nlohmann::json& args,
                      std::function<void(CommandOutcome)> done);
  data::DataStore& store() { return services_.store; }
  // The document a load gives: the start's read the first time, else read afresh.
  data::LoadedDocument load();

 private:
  CommandOutcome show_notification(const nlohmann::json& payload);
  CommandOutcome update_tray(const nlohmann::json& payload);
  CommandOutcome hide_window_to_tray();
  CommandOutcome desktop_features();
  CommandOutcome check_for_update();
  CommandOutcome install_update();
  CommandOutcome export_data(const nlohmann::json& args);
  CommandOutcome read_import_file(const nlohmann::json& args);
  CommandOutcome set_aside_before_import();

  AppState& state_;
  Services services_;
  ChosenFiles chosen_;
};

}  // namespace ondaro::bridge
