/*
 * Turns each command the page names into a call on the host's services and answers with a
 * CommandOutcome whose result is JSON text. dispatch finds the name in a table of handlers,
 * refuses arguments that are not an object, and turns any exception a handler throws into a
 * failure text. check and has_kind read each argument and test its type, naming it in the failure
 * text. choose_file alone goes through dispatch_later, and the path the user picks is kept in
 * chosen_ under a token; export_data or read_import_file later spend that token once, and only for
 * the purpose it was chosen for.
 */
#include "bridge/command_bridge.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <exception>
#include <functional>
#include <optional>

#include "bridge/no_tray_hint.h"
#include "shared/window_routines.h"
#include "app_config.h"
#include "bridge/notification_actions.h"
#include "bridge/page_timetable.h"
#include "data/data_transfer.h"
#include "data/document_text.h"

namespace ondaro::bridge {
namespace {

using nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// The JSON type that check demands of an argument; Any accepts every value, null included.
enum class Kind { Any, Text, Boolean, Object };

// Gives the phrase that a failure text puts after "must be"; check never asks it for Any, because
// has_kind accepts every value for that kind.
const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::Text: return "text";
    case Kind::Boolean: return "a boolean";
    case Kind::Object: return "an object";
    case Kind::Any: break;
  }
  return "a JSON value";
}

// The false after the switch is reached only for a value outside the four enumerators.
bool has_kind(const json& value, Kind kind) {
  switch (kind) {
    case Kind::Text: return value.is_string();
    case Kind::Boolean: return value.is_boolean();
    case Kind::Object: return value.is_object();
    case Kind::Any: return true;
  }
  return false;
}

// Finds `key` in `object` (named `prefix` + key in the failure text) and
// checks its type. An optional member may be absent; then `found` is null.
std::optional<std::string> check(std::string_view command, const json& object, const std::string& key, Kind kind,
                                 const json*& found, const std::string& prefix = "", bool optional = false) {
  // Cleared first so that a caller never reads a pointer left over from an earlier check when this
  // check fails or an optional member is absent.
  found = nullptr;
  const std::string name = prefix + key;
  // For example, a payload with no title gives `show_notification: missing argument
  // "payload.title"`.
  auto it = object.find(key);
  if (it == object.end()) {
    if (optional) return std::nullopt;
    return std::string(command) + ": missing argument \"" + name + "\"";
  }
  // A member that is present but has the wrong type fails even when it is optional: "urgent":
  // "yes" gives `argument "payload.urgent" must be a boolean`.
  if (!has_kind(*it, kind)) {
    return std::string(command) + ": argument \"" + name + "\" must be " + kind_name(kind);
  }
  // The pointer points into `object`, so it stays valid only while the argument JSON lives
  // unchanged; the handlers use it within the same call.
  found = &*it;
  return std::nullopt;
}

// The JSON text for a command that has nothing to return.
std::string null_result() { return "null"; }

// Invalid UTF-8 cannot arrive from the view or the loader; replace it rather
// than throw if it ever does.
template <typename Json>
std::string to_text(const Json& value) {
  // An indent of -1 gives compact text on one line, and replace puts U+FFFD where bytes are not
  // valid UTF-8, so dump does not throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// route_of sends these commands to a worker; each one reads or writes a whole file or waits on the
// updater, and on the main loop it would freeze the window while it ran.
bool CommandBridge::runs_on_worker(std::string_view command) {
  // A stored file of years of history takes seconds to read (and to write
  // out again as an export).
  return command == "check_for_update" || command == "install_update" || command == "load_data" ||
         command == "load_document" || command == "export_data" || command == "read_import_file" ||
         command == "set_aside_before_import";
}

// route_of asks this before runs_on_worker, so a command named in both lists would wait for the
// user.
bool CommandBridge::waits_for_user(std::string_view command) { return command == "choose_file"; }

namespace {

// The argument has already been checked as text; any name other than these three gives nullopt,
// and dispatch_later refuses it.
std::optional<FilePurpose> purpose_named(const json& name) {
  if (name == "export") return FilePurpose::export_json;
  if (name == "exportCsv") return FilePurpose::export_csv;
  if (name == "import") return FilePurpose::import;
  return std::nullopt;
}

// The name the dialog offers is dated with today's local date, worked out from the current time in
// milliseconds; an import offers an empty name.
std::string suggested_name(FilePurpose purpose) {
  const std::string date = data::local_date_text(static_cast<std::int64_t>(std::time(nullptr)) * 1000);
  switch (purpose) {
    case FilePurpose::export_json: return "ondaro-export-" + date + ".json";
    case FilePurpose::export_csv: return "ondaro-completed-" + date + ".csv";
    case FilePurpose::import: break;
  }
  return {};
}

}  // namespace

// Every path calls `done` exactly once. Other commands call it at once through dispatch, and
// choose_file calls it when the dialog closes or when it fails before the dialog opens.
void CommandBridge::dispatch_later(std::string_view command, const json& args,
                                   std::function<void(CommandOutcome)> done) {
  if (command != "choose_file") return done(dispatch(command, args));
  if (!args.is_object()) return done(CommandOutcome::failure("choose_file: arguments must be a JSON object"));
  const json* arg = nullptr;
  if (auto e = check(command, args, "purpose", Kind::Text, arg)) return done(CommandOutcome::failure(*e));
  const auto purpose = purpose_named(*arg);
  if (!purpose)
    return done(CommandOutcome::failure("choose_file: argument \"purpose\" must be \"export\", \"exportCsv\" or \"import\""));
  // Without a file chooser, exports and imports can never get a token.
  if (!services_.files) return done(CommandOutcome::failure(std::string("choose_file: ") + kNotInThisBuild));
  // The callback captures `this`, so the bridge must outlive an open dialog. A cancelled dialog
  // answers null. A chosen file answers with a token and the bare file name, never the full path,
  // for example {"file":"file-1","name":"notes.json"}.
  services_.files->choose(*purpose, suggested_name(*purpose),
                          [this, purpose = *purpose, done = std::move(done)](std::optional<std::filesystem::path> path) {
                            if (!path) return done(CommandOutcome::success(null_result()));
                            ordered_json chosen{{"file", chosen_.remember(purpose, *path)},
                                                {"name", path->filename().string()}};
                            done(CommandOutcome::success(to_text(chosen)));
                          });
}

// `kind` selects both the purpose the token must carry and the writer used. A token chosen for
// "export" cannot be spent on a CSV export, and it stays unspent when the purposes differ.
CommandOutcome CommandBridge::export_data(const json& args) {
  const std::string cmd = "export_data";
  const json *file = nullptr, *kind = nullptr;
  if (auto e = check(cmd, args, "file", Kind::Text, file)) return CommandOutcome::failure(*e);
  if (auto e = check(cmd, args, "kind", Kind::Text, kind)) return CommandOutcome::failure(*e);
  if (*kind != "json" && *kind != "csv") return CommandOutcome::failure(cmd + ": argument \"kind\" must be \"json\" or \"csv\"");
  const bool csv = *kind == "csv";
  // Once the purpose matches, the token is spent even if the write below fails, so a retry needs a
  // new choose_file.
  auto path = chosen_.take(file->get<std::string>(), csv ? FilePurpose::export_csv : FilePurpose::export_json);
  if (!path) return CommandOutcome::failure(cmd + ": no file was chosen for it");
  // The saved file as it is: saves replace it in one step, so it is never half written.
  const json document = services_.store.load();
  const std::string text = csv ? data::completed_tasks_csv(document) : data::to_document_text(document);
  if (auto error = data::write_export_file(*path, text)) return CommandOutcome::failure("Could not write the file: " + *error);
  // Only the file name is returned to the page.
  return CommandOutcome::success(to_text(ordered_json{{"name", path->filename().string()}}));
}

// A file that data::read_import_file refuses still answers as success, {"refused": text}, so the
// page sees a refused file rather than a failed command; a good read answers {"document": ...}.
CommandOutcome CommandBridge::read_import_file(const json& args) {
  const std::string cmd = "read_import_file";
  const json* file = nullptr;
  if (auto e = check(cmd, args, "file", Kind::Text, file)) return CommandOutcome::failure(*e);
  auto path = chosen_.take(file->get<std::string>(), FilePurpose::import);
  if (!path) return CommandOutcome::failure(cmd + ": no file was chosen for it");
  auto read = data::read_import_file(*path);
  if (auto* refused = std::get_if<std::string>(&read))
    return CommandOutcome::success(to_text(ordered_json{{"refused", *refused}}));
  json answer = json::object();
  answer["document"] = std::move(std::get<json>(read));
  return CommandOutcome::success(to_text(answer));
}

// Gives the store's file path and today's date to data::set_aside_before_import. Answers the path
// it reports as a JSON string, null when it reports no path, or a failure with its error text.
CommandOutcome CommandBridge::set_aside_before_import() {
  const std::string date = data::local_date_text(static_cast<std::int64_t>(std::time(nullptr)) * 1000);
  auto kept = data::set_aside_before_import(std::filesystem::path(services_.store.path()), date);
  if (auto* error = std::get_if<std::string>(&kept)) return CommandOutcome::failure(*error);
  const auto& path = std::get<std::optional<std::filesystem::path>>(kept);
  return CommandOutcome::success(path ? to_text(json(path->string())) : null_result());
}

// The table is built again on every call, and its handlers capture `command`, `arg` and `this` by
// reference, so they are valid only during this call. `arg` is scratch space that the checking
// handlers share.
CommandOutcome CommandBridge::dispatch(std::string_view command, const json& args) {
  using Handler = std::function<CommandOutcome(const json&)>;
  const json* arg = nullptr;
  // Called only with the engaged optional that check has just returned.
  auto fail_args = [&](std::optional<std::string> text) { return CommandOutcome::failure(std::move(*text)); };

  struct Entry {
    std::string_view name;
    Handler run;
  };
  // Each name appears once; the loop below scans the table in order and runs the first match.
  const Entry table[] = {
      {"load_data", [&](const json&) { return CommandOutcome::success(load().text); }},
      {"load_document",
       [&](const json&) {
         // The document with the number of the host's kept copy it matches:
         // the page's later saves send only what changed since.
         auto loaded = load();
         // The reply is built by hand, so the stored text, which may be very large, is spliced in
         // without being parsed and dumped again. Generation 7 gives {"base":7,"document":<text>}.
         std::string result = "{\"base\":" + std::to_string(loaded.generation) + ",\"document\":";
         // Reserving first means the large text is copied in one pass; the +1 leaves room for the
         // closing brace.
         result.reserve(result.size() + loaded.text.size() + 1);
         result += loaded.text;
         // Frees the loaded copy at once rather than at the end of the lambda, so two copies of a
         // large document are held only briefly.
         std::string().swap(loaded.text);
         result += '}';
         return CommandOutcome::success(std::move(result));
       }},
      {"save_data",
       [&](const json& a) {
         // Kind::Any lets "data" be any JSON value; the store answers either an error text or
         // nothing.
         if (auto e = check(command, a, "data", Kind::Any, arg)) return fail_args(e);
         if (auto error = services_.store.save(*arg)) return CommandOutcome::failure(*error);
         return CommandOutcome::success(null_result());
       }},
      {"get_data_path", [&](const json&) { return CommandOutcome::success(to_text(json(services_.store.path()))); }},
      {"show_notification",
       [&](const json& a) {
         if (auto e = check(command, a, "payload", Kind::Object, arg)) return fail_args(e);
         return show_notification(*arg);
       }},
      {"focus_window",
       [&](const json&) {
         show_routine(services_.window);
         return CommandOutcome::success(null_result());
       }},
      {"update_tray",
       [&](const json& a) {
         if (auto e = check(command, a, "payload", Kind::Object, arg)) return fail_args(e);
         return update_tray(*arg);
       }},
      {"set_always_on_top",
       [&](const json& a) {
         if (auto e = check(command, a, "flag", Kind::Boolean, arg)) return fail_args(e);
         services_.window.set_always_on_top(arg->get<bool>());
         return CommandOutcome::success(null_result());
       }},
      {"get_global_shortcut",
       [&](const json&) { return CommandOutcome::success(to_text(json(state_.current_shortcut.get()))); }},
      {"set_global_shortcut",
       [&](const json& a) {
         if (auto e = check(command, a, "accelerator", Kind::Text, arg)) return fail_args(e);
         // Without the shortcut service the answer is still a success: a result saying the change
         // was not made, with the current shortcut and kNotInThisBuild as the reason.
         if (!services_.shortcut) {
           return CommandOutcome::success(shortcut::to_result_json({false, state_.current_shortcut.get(), kNotInThisBuild}));
         }
         return CommandOutcome::success(shortcut::to_result_json(services_.shortcut->change(arg->get<std::string>())));
       }},
      {"get_auto_start",
       [&](const json&) {
         return CommandOutcome::success(to_text(json(services_.autostart && services_.autostart->is_enabled())));
       }},
      {"set_auto_start",
       [&](const json& a) {
         if (auto e = check(command, a, "enabled", Kind::Boolean, arg)) return fail_args(e);
         // Answers false rather than failing. With the service, it answers what is_enabled reports
         // after the change, not the flag that was asked for.
         if (!services_.autostart) return CommandOutcome::success("false");
         services_.autostart->set_enabled(arg->get<bool>());
         return CommandOutcome::success(to_text(json(services_.autostart->is_enabled())));
       }},
      {"minimize_window",
       [&](const json&) {
         services_.window.minimize();
         return CommandOutcome::success(null_result());
       }},
      {"hide_window_to_tray", [&](const json&) { return hide_window_to_tray(); }},
      {"get_desktop_features", [&](const json&) { return desktop_features(); }},
      {"hand_over_timetable",
       [&](const json& a) {
         // Without a PageLife the timetable is still read and checked, then dropped, and the
         // answer is still null.
         if (auto e = check(command, a, "timetable", Kind::Any, arg)) return fail_args(e);
         auto read = read_page_timetable(command, *arg);
         if (auto* e = std::get_if<std::string>(&read)) return CommandOutcome::failure(*e);
         if (services_.life) services_.life->hand_over(std::move(std::get<PageTimetable>(read)));
         return CommandOutcome::success(null_result());
       }},
      {"take_page_carry",
       [&](const json&) {
         return CommandOutcome::success(services_.life ? to_text(services_.life->take_carry()) : null_result());
       }},
      {"page_ready",
       [&](const json&) {
         if (services_.life) services_.life->page_ready();
         return CommandOutcome::success(null_result());
       }},
      {"take_quick_captures",
       [&](const json&) {
         // Without an inbox the answer is an empty JSON array.
         return CommandOutcome::success(services_.captures ? to_text(services_.captures->take_all()) : "[]");
       }},
      {"choose_file",
       [&](const json&) { return CommandOutcome::failure("choose_file: waits for the user; it answers through dispatch_later"); }},
      {"export_data", [&](const json& a) { return export_data(a); }},
      {"read_import_file", [&](const json& a) { return read_import_file(a); }},
      {"set_aside_before_import", [&](const json&) { return set_aside_before_import(); }},
      {"check_for_update", [&](const json&) { return check_for_update(); }},
      {"install_update", [&](const json&) { return install_update(); }},
  };

  for (const auto& entry : table) {
    if (entry.name != command) continue;
    // Arguments are checked only after a name matches, so an unknown command fails as unknown
    // whatever its arguments are.
    if (!args.is_object()) return CommandOutcome::failure(std::string(command) + ": arguments must be a JSON object");
    // Whatever goes wrong inside a command is its answer, never the end of
    // the program: an exception here would otherwise leave the main loop or
    // a worker thread and abort.
    try {
      return entry.run(args);
    } catch (const std::exception& error) {
      return CommandOutcome::failure(std::string(command) + " failed: " + error.what());
    } catch (...) {
      return CommandOutcome::failure(std::string(command) + " failed: unknown error");
    }
  }
  // Reached only when no entry matched the name.
  return CommandOutcome::failure("unknown command \"" + std::string(command) + "\"");
}

// With a preload, the fresh read is handed to take_or; without one, the kept copy is read at once.
data::LoadedDocument CommandBridge::load() {
  const auto read = [this] { return services_.store.load_kept(); };
  return services_.preload ? services_.preload->take_or(read) : read();
}

// All checks, the actions included, come before any effect, so a bad payload neither requests
// attention nor shows anything.
CommandOutcome CommandBridge::show_notification(const json& payload) {
  const json *title = nullptr, *body = nullptr, *urgent = nullptr;
  const std::string cmd = "show_notification";
  if (auto e = check(cmd, payload, "title", Kind::Text, title, "payload.")) return CommandOutcome::failure(*e);
  if (auto e = check(cmd, payload, "body", Kind::Text, body, "payload.")) return CommandOutcome::failure(*e);
  if (auto e = check(cmd, payload, "urgent", Kind::Boolean, urgent, "payload.", /*optional=*/true))
    return CommandOutcome::failure(*e);

  auto actions = read_notification_actions(cmd, payload);
  if (auto* e = std::get_if<std::string>(&actions)) return CommandOutcome::failure(*e);

  // A false or absent "urgent" leaves the window alone.
  if (urgent && urgent->get<bool>()) services_.window.request_attention();
  Notification notification{title->get<std::string>(), body->get<std::string>(), {}, {}, {}};
  // When the payload offers no actions, the notification gets no click or action handlers.
  if (auto& offered = std::get<0>(actions)) {
    // A notification that invites an action brings the window forward when
    // clicked; the page hears the click and every button chosen.
    notification.actions = std::move(*offered);
    // Both handlers capture `this`, so the bridge must outlive any notification it shows.
    notification.on_click = [this] {
      show_routine(services_.window);
      if (services_.page) services_.page->notification_action(kNotificationClick);
    };
    notification.on_action = [this](const std::string& id) {
      if (services_.page) services_.page->notification_action(id);
    };
  }
  services_.notifier.show(notification);
  return CommandOutcome::success(null_result());
}

// Both members are checked even when no tray exists, so a malformed payload fails the same way on
// every desktop.
CommandOutcome CommandBridge::update_tray(const json& payload) {
  const json *tooltip = nullptr, *label = nullptr;
  const std::string cmd = "update_tray";
  if (auto e = check(cmd, payload, "tooltip", Kind::Text, tooltip, "payload.")) return CommandOutcome::failure(*e);
  if (auto e = check(cmd, payload, "statusLabel", Kind::Text, label, "payload.")) return CommandOutcome::failure(*e);

  if (!services_.tray.exists()) return CommandOutcome::success(null_result());
  services_.tray.set_tooltip(tooltip->get<std::string>());
  // The menu is rebuilt only when the label changes, and the compare and store run under one lock,
  // so two callers never both rebuild with the same label.
  state_.tray_status_label.with_lock([&](std::string& stored) {
    const auto& wanted = label->get_ref<const std::string&>();
    if (stored == wanted) return;
    stored = wanted;
    services_.tray.rebuild_menu(stored);
  });
  return CommandOutcome::success(null_result());
}

// Without an updater the answer is a success carrying the current version and the NotConfigured
// reason, which the page shows as a check result; install_update fails instead.
CommandOutcome CommandBridge::check_for_update() {
  if (!services_.updater) {
    update::UpdateCheckResult result;
    result.current_version = std::string(config::kVersion);
    result.error = update::kNotConfigured;
    result.reason = update::CheckProblem::NotConfigured;
    return CommandOutcome::success(result.to_json());
  }
  return CommandOutcome::success(services_.updater->check_for_update().to_json());
}

CommandOutcome CommandBridge::install_update() {
  if (!services_.updater) return CommandOutcome::failure(update::kNotConfigured);
  auto result = services_.updater->install_update();
  // Restarting answers with no reply; Failed leaves the switch and ends in a failure with the
  // updater's error.
  switch (result.kind) {
    case update::InstallResult::Kind::NothingToInstall: return CommandOutcome::success(null_result());
    case update::InstallResult::Kind::Restarting: return CommandOutcome::restart();
    case update::InstallResult::Kind::Failed: break;
  }
  return CommandOutcome::failure(result.error);
}

// boundAs and note are left out when they are empty. With no shortcut service the shortcut reads
// {"mechanism":"none","note":"not available in this build"}.
CommandOutcome CommandBridge::desktop_features() {
  // What this desktop lets the program do, so the settings never claim more.
  const HotkeyBinding binding =
      services_.shortcut ? services_.shortcut->binding() : HotkeyBinding{"none", "", kNotInThisBuild};
  nlohmann::ordered_json shortcut{{"mechanism", binding.mechanism}};
  if (!binding.bound_as.empty()) shortcut["boundAs"] = binding.bound_as;
  if (!binding.note.empty()) shortcut["note"] = binding.note;
  nlohmann::ordered_json result{{"trayShown", services_.tray.shown()},
                                {"keepAbove", services_.window.can_keep_above()},
                                {"bringForward", services_.window.bring_forward()},
                                {"shortcut", shortcut}};
  return CommandOutcome::success(result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

CommandOutcome CommandBridge::hide_window_to_tray() {
  services_.window.hide();
  // The hint is shown only once per AppState, checked and set under the lock. Its body depends on
  // whether the tray is shown. An unset XDG_CURRENT_DESKTOP is passed as an empty list.
  state_.tray_hint_shown.with_lock([&](bool& shown) {
    if (shown) return;
    shown = true;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    services_.notifier.notify(kHintTitle,
                              services_.tray.shown() ? kHintBody : no_tray_hint_body(desktop ? desktop : ""));
  });
  return CommandOutcome::success(null_result());
}

}  // namespace ondaro::bridge
