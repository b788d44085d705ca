/*
 * Tests CommandBridge::dispatch. It takes a command name and JSON arguments, checks them, runs the
 * command on the services the bridge was built with, and answers a CommandOutcome: ok with
 * result_json, or an error sentence. The fixtures build the bridge over a DataStore in a fresh
 * folder and the recording fakes from BridgeParts. Each test can then read back window calls, tray
 * updates, shown notifications, AppState fields and the data file. The groups cover argument
 * checks that must change nothing, the data file, notifications and their buttons, the tray label,
 * hiding without a tray, unwired commands and exceptions thrown by services.
 */
#include "bridge/command_bridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <ostream>
#include <stdexcept>

#include "bridge/no_tray_hint.h"
#include "app/tray_aware_window.h"
#include "bridge/bridge_message.h"
#include "bridge/notification_actions.h"
#include "bridge_parts.h"
#include "temp_folder.h"
#include "update/updater.h"

namespace ondaro::bridge {
namespace {

using nlohmann::json;
using testing::FakeNotifier;

// BridgeParts is a base class, so the store, state and fakes exist before the bridge member that
// is given them.
class CommandBridgeTest : public ::testing::Test, protected testing::BridgeParts {
 protected:
  // Services gets only the store, window, tray and notifier here. With no page, autostart or
  // updater, the bridge gives its fallback answers for those commands, as
  // CommandsNotYetWiredAnswerWithoutClaimingSuccess shows.
  CommandBridgeTest()
      : bridge(state, Services{store, window, tray, notifier}) {}

  // The store was given the temporary folder as APPDATA, so its main file lives in an Ondaro
  // subfolder there.
  std::filesystem::path main_file() const { return folder.path() / "Ondaro" / "ondaro-data.json"; }

  // On a failed outcome this records a test failure and returns a null JSON value instead of
  // parsing result_json.
  json call_ok(std::string_view command, const json& args = json::object()) {
    auto outcome = bridge.dispatch(command, args);
    EXPECT_TRUE(outcome.ok) << command << ": " << outcome.error;
    return outcome.ok ? json::parse(outcome.result_json) : json();
  }

  CommandBridge bridge;
};

struct BadCall {
  std::string command;
  std::string args;
  std::string error;
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.command << " " << c.args; }

// Each row runs in a fresh fixture, so the checks below see only what the bad call did.
class ArgumentChecks : public CommandBridgeTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(ArgumentChecks, FailWithTheCommandAndArgumentAndRunNothing) {
  const auto& bad = GetParam();
  auto outcome = bridge.dispatch(bad.command, json::parse(bad.args));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, bad.error);
  // A rejected call has no effects at all: no window call, tooltip or notification, the label
  // still "Idle", the hint flag unset and no data file written.
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(tray.tooltips.empty());
  EXPECT_TRUE(notifier.shown.empty());
  EXPECT_EQ(state.tray_status_label.get(), "Idle");
  EXPECT_FALSE(state.tray_hint_shown.get());
  EXPECT_FALSE(std::filesystem::exists(main_file()));
}

// Errors start with the command name, and nested arguments are named by path, as in
// "payload.actions[1].id". Keys are case-sensitive, numbers and texts don't pass as booleans, and
// blank means empty or only white space. "default" is refused as an id, ids must differ, and at
// most 3 actions are allowed. Arguments that aren't an object are refused before any key is looked
// up, and unknown names are refused, including a different case and the empty name.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ArgumentChecks,
    ::testing::Values(
        BadCall{"save_data", "{}", "save_data: missing argument \"data\""},
        BadCall{"save_data", "{\"Data\": {}}", "save_data: missing argument \"data\""},
        BadCall{"show_notification", "{}", "show_notification: missing argument \"payload\""},
        BadCall{"show_notification", "{\"payload\": \"hi\"}", "show_notification: argument \"payload\" must be an object"},
        BadCall{"show_notification", "{\"payload\": {\"body\": \"b\", \"silent\": true}}",
                "show_notification: missing argument \"payload.title\""},
        BadCall{"show_notification", "{\"payload\": {\"title\": 1, \"body\": \"b\"}}",
                "show_notification: argument \"payload.title\" must be text"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\"}}", "show_notification: missing argument \"payload.body\""},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": null}}",
                "show_notification: argument \"payload.body\" must be text"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"urgent\": \"yes\"}}",
                "show_notification: argument \"payload.urgent\" must be a boolean"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": null}}",
                "show_notification: argument \"payload.actions\" must be a list"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": {\"id\": \"a\"}}}",
                "show_notification: argument \"payload.actions\" must be a list"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [\"startNow\"]}}",
                "show_notification: argument \"payload.actions[0]\" must be an object"},
        BadCall{"show_notification",
                "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"a\", \"label\": \"A\"}, {\"label\": \"B\"}]}}",
                "show_notification: missing argument \"payload.actions[1].id\""},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"a\"}]}}",
                "show_notification: missing argument \"payload.actions[0].label\""},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": 7, \"label\": \"A\"}]}}",
                "show_notification: argument \"payload.actions[0].id\" must be text"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"a\", \"label\": \" \\t\"}]}}",
                "show_notification: argument \"payload.actions[0].label\" must not be blank"},
        BadCall{"show_notification", "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"\", \"label\": \"A\"}]}}",
                "show_notification: argument \"payload.actions[0].id\" must not be blank"},
        BadCall{"show_notification",
                "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"default\", \"label\": \"Open\"}]}}",
                "show_notification: argument \"payload.actions[0].id\" may not be \"default\": that is a click on the "
                "notification"},
        BadCall{"show_notification",
                "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"a\", \"label\": \"A\"}, "
                "{\"id\": \"a\", \"label\": \"Again\"}]}}",
                "show_notification: argument \"payload.actions[1].id\" repeats \"a\""},
        BadCall{"show_notification",
                "{\"payload\": {\"title\": \"t\", \"body\": \"b\", \"actions\": [{\"id\": \"a\", \"label\": \"A\"}, "
                "{\"id\": \"b\", \"label\": \"B\"}, {\"id\": \"c\", \"label\": \"C\"}, {\"id\": \"d\", \"label\": \"D\"}]}}",
                "show_notification: argument \"payload.actions\" holds 4 actions; at most 3 are offered"},
        BadCall{"update_tray", "{}", "update_tray: missing argument \"payload\""},
        BadCall{"update_tray", "{\"payload\": [1]}", "update_tray: argument \"payload\" must be an object"},
        BadCall{"update_tray", "{\"payload\": {\"statusLabel\": \"Idle\"}}", "update_tray: missing argument \"payload.tooltip\""},
        BadCall{"update_tray", "{\"payload\": {\"tooltip\": \"t\"}}", "update_tray: missing argument \"payload.statusLabel\""},
        BadCall{"update_tray", "{\"payload\": {\"tooltip\": \"t\", \"statusLabel\": false}}",
                "update_tray: argument \"payload.statusLabel\" must be text"},
        BadCall{"set_always_on_top", "{}", "set_always_on_top: missing argument \"flag\""},
        BadCall{"set_always_on_top", "{\"flag\": \"true\"}", "set_always_on_top: argument \"flag\" must be a boolean"},
        BadCall{"set_always_on_top", "{\"flag\": 1}", "set_always_on_top: argument \"flag\" must be a boolean"},
        BadCall{"set_global_shortcut", "{}", "set_global_shortcut: missing argument \"accelerator\""},
        BadCall{"set_global_shortcut", "{\"accelerator\": null}", "set_global_shortcut: argument \"accelerator\" must be text"},
        BadCall{"set_auto_start", "{}", "set_auto_start: missing argument \"enabled\""},
        BadCall{"set_auto_start", "{\"enabled\": 0}", "set_auto_start: argument \"enabled\" must be a boolean"},
        BadCall{"focus_window", "[]", "focus_window: arguments must be a JSON object"},
        BadCall{"save_data", "null", "save_data: arguments must be a JSON object"},
        BadCall{"hide_window_to_tray", "\"x\"", "hide_window_to_tray: arguments must be a JSON object"},
        BadCall{"open_file", "{}", "unknown command \"open_file\""},
        BadCall{"Focus_Window", "{}", "unknown command \"Focus_Window\""},
        BadCall{"", "{}", "unknown command \"\""}));

// The first save creates the file; the failed save after it neither rewrites the file nor leaves a
// backup file.
TEST_F(CommandBridgeTest, SaveDataWithoutDataLeavesTheFileUntouched) {
  call_ok("save_data", {{"data", {{"version", 1}, {"tasks", json::array()}, {"kept", true}}}});
  const std::string before = testing::read_text(main_file());

  auto outcome = bridge.dispatch("save_data", json::object());

  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(testing::read_text(main_file()), before);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Ondaro" / "ondaro-data.backup.json"));
}

TEST_F(CommandBridgeTest, DataCommandsRoundTripThroughTheFile) {
  // Loading before any save answers a default document: version 1, empty task and category lists
  // and a null activeTaskId.
  EXPECT_EQ(call_ok("load_data"),
            json::parse(R"({"activeTaskId":null,"categories":[],"tasks":[],"version":1})"));
  EXPECT_EQ(call_ok("get_data_path"), main_file().string());

  const json doc = json::parse(R"({"version":1,"tasks":[{"title":"Write \u00e9","id":"a"}],"extra":[1.5]})");
  // A successful save answers null, and the document loads back equal, including its unknown
  // "extra" key and the non-ASCII title.
  EXPECT_EQ(call_ok("save_data", {{"data", doc}}), json());
  EXPECT_TRUE(std::filesystem::exists(main_file()));
  EXPECT_EQ(call_ok("load_data"), doc);
}

TEST_F(CommandBridgeTest, SaveDataReportsTheWriteError) {
  // A plain file in the data folder's place makes the write fail, and the outcome carries the
  // system's error text.
  testing::write_text(folder.path() / "Ondaro", "a file where the data folder should be");

  auto outcome = bridge.dispatch("save_data", {{"data", {{"version", 1}, {"tasks", json::array()}}}});

  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "Not a directory");
}

TEST_F(CommandBridgeTest, SaveDataRefusesAnUnusableDocumentAndLeavesTheFileUntouched) {
  call_ok("save_data", {{"data", {{"version", 1}, {"tasks", json::array({"kept"})}}}});
  const std::string before = testing::read_text(main_file());

  // Each of these is refused: not an object, null, tasks that are not a list, version as text,
  // version as the number 1.0 instead of the integer 1, and no tasks. An rfind at position 0 tests
  // that the error starts with the prefix.
  for (const char* data : {"42", "null", R"({"tasks": {}})", R"({"version": "1", "tasks": []})",
                           R"({"version": 1.0, "tasks": []})", R"({"version": 1})"}) {
    auto outcome = bridge.dispatch("save_data", {{"data", json::parse(data)}});
    EXPECT_FALSE(outcome.ok) << data;
    EXPECT_EQ(outcome.error.rfind("data is not a usable document: ", 0), 0u) << outcome.error;
    EXPECT_EQ(testing::read_text(main_file()), before) << data;
  }
  EXPECT_EQ(call_ok("load_data")["tasks"], json::array({"kept"}));
}

// The view's message as it arrives: a lone surrogate in a title is saved as
// U+FFFD and loads back, and later saves keep working.
TEST_F(CommandBridgeTest, DocumentWithALoneSurrogateSavesAndLoadsBack) {
  // The message goes through parse_bridge_message first, as the view's text would, so the
  // surrogate repair and the save are checked together.
  auto parsed = parse_bridge_message(
      R"({"command":"save_data","args":{"data":{"version":1,"tasks":[{"id":"a","title":"Tea \ud83c"}]}}})");
  ASSERT_TRUE(std::holds_alternative<BridgeMessage>(parsed));
  const auto& call = std::get<CommandCall>(std::get<BridgeMessage>(parsed));
  auto outcome = bridge.dispatch(call.command, call.args);
  ASSERT_TRUE(outcome.ok) << outcome.error;

  EXPECT_EQ(call_ok("load_data")["tasks"][0]["title"], "Tea \uFFFD");
  // The saved title holds U+FFFD as a written character, not as an escape sequence.
  EXPECT_NE(testing::read_text(main_file()).find("\"Tea \uFFFD\""), std::string::npos);
}

TEST_F(CommandBridgeTest, NotificationIgnoresSilentAndFlashesOnlyWhenUrgent) {
  // silent is accepted and changes nothing; only urgent set to true makes the window ask for
  // attention.
  call_ok("show_notification", {{"payload", {{"title", "5 minutes until start"}, {"body", "Tea"}, {"silent", true}}}});
  EXPECT_TRUE(window.calls.empty());

  call_ok("show_notification", {{"payload", {{"title", "Time to start"}, {"body", "Tea"}, {"urgent", true}}}});
  EXPECT_EQ(window.calls, std::vector<std::string>{"attention"});

  call_ok("show_notification", {{"payload", {{"title", "Quiet"}, {"body", ""}, {"urgent", false}}}});
  EXPECT_EQ(window.calls.size(), 1u);

  // Every notification is shown, in order, whatever its urgent or silent flag.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"5 minutes until start", "Tea"}, {"Time to start", "Tea"}, {"Quiet", ""}};
  EXPECT_EQ(notifier.shown, expected);
}

// A second bridge, given a PageEvents so that clicks and buttons have a page to report to; heard
// collects each id the page receives.
class NotificationAnswers : public CommandBridgeTest {
 protected:
  NotificationAnswers() : answering(state, Services{.store = store, .window = window, .tray = tray,
                                                    .notifier = notifier, .page = &page}) {
    page.connect([this](const std::string& id) { heard.push_back(id); });
  }

  // Dispatches show_notification and returns the notification the fake received last, as a
  // reference into the fake's list.
  const Notification& show(const json& payload) {
    auto outcome = answering.dispatch("show_notification", {{"payload", payload}});
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return notifier.notifications.back();
  }

  PageEvents page;
  std::vector<std::string> heard;
  CommandBridge answering;
};

TEST_F(NotificationAnswers, AClickBringsTheWindowForwardAndTheButtonsReachThePage) {
  const auto& prompt = show({{"title", "Time to start"}, {"body", "\"Tea\""}, {"urgent", true},
                             {"actions", {{{"id", "startNow:t1"}, {"label", "Start working"}},
                                          {{"id", "postpone:t1"}, {"label", "Postpone +20m"}}}}});
  // The actions reach the notifier in the order given, with ids and labels unchanged.
  EXPECT_EQ(prompt.actions, (std::vector<NotificationAction>{{"startNow:t1", "Start working"},
                                                             {"postpone:t1", "Postpone +20m"}}));
  ASSERT_TRUE(prompt.on_click && prompt.on_action);
  // This drops the attention call the urgent flag made, so the next check sees only the calls from
  // the click.
  window.calls.clear();  // the urgent request

  window.visible = false;
  window.minimized = true;
  // A click brings a hidden, minimised window forward with the show sequence and sends
  // kNotificationClick to the page.
  prompt.on_click();
  EXPECT_EQ(window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
  // A button only forwards its id to the page; the window gets no further call.
  prompt.on_action("postpone:t1");
  EXPECT_EQ(heard, (std::vector<std::string>{kNotificationClick, "postpone:t1"}));
  EXPECT_EQ(window.calls.size(), 3u) << "a button does not move the window";
}

TEST_F(NotificationAnswers, OnlyNotificationsThatAskForActionsAnswerAClick) {
  // An empty actions list still asks for answers, so the notification gets a click handler that
  // reports to the page.
  const auto& warning = show({{"title", "5 minutes until start"}, {"body", "b"}, {"actions", json::array()}});
  EXPECT_TRUE(warning.actions.empty());
  ASSERT_TRUE(warning.on_click);
  warning.on_click();
  EXPECT_EQ(heard, std::vector<std::string>{kNotificationClick});

  // With no actions key at all, the notification has neither a click handler nor a button handler.
  const auto& plain = show({{"title", "Old page"}, {"body", "b"}, {"silent", false}});
  EXPECT_FALSE(plain.on_click);
  EXPECT_FALSE(plain.on_action);

  // The tray hint sent by hide_window_to_tray is a notification too, and it gets no click handler.
  EXPECT_TRUE(answering.dispatch("hide_window_to_tray", json::object()).ok);
  EXPECT_EQ(notifier.notifications.back().title, kHintTitle);
  EXPECT_FALSE(notifier.notifications.back().on_click) << "the hint does not undo the hide it reports";
}

TEST_F(CommandBridgeTest, NotificationAnswersWithoutAPageStillShowTheWindow) {
  // Without a page, a click still runs the show sequence, and a button press adds no window call.
  auto outcome = bridge.dispatch("show_notification", {{"payload", {{"title", "t"}, {"body", "b"}, {"actions", json::array()}}}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  notifier.notifications.back().on_click();
  notifier.notifications.back().on_action("startNow:x");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

// The tooltip is sent on every update. The menu is rebuilt, and the label stored in state, only
// when statusLabel differs from the stored label, which starts as "Idle".
TEST_F(CommandBridgeTest, UpdateTraySetsTheTooltipEveryTimeAndRebuildsOnlyOnANewLabel) {
  auto update = [&](const char* tooltip, const char* label) {
    call_ok("update_tray", {{"payload", {{"tooltip", tooltip}, {"statusLabel", label}}}});
  };
  update("Ondaro \u2014 Idle", "Idle");                       // same as the initial label
  update("Ondaro \u2014 Starts in 5m", "Starts in 5m \u00b7 Tea");
  update("Ondaro \u2014 Starts in 4m", "Starts in 5m \u00b7 Tea");  // label unchanged
  update("Ondaro \u2014 Focus", "Focus");

  // There are four tooltips but only two menus, because the first label equals "Idle" and the
  // third repeats the second.
  EXPECT_EQ(tray.tooltips.size(), 4u);
  EXPECT_EQ(tray.tooltips[2], "Ondaro \u2014 Starts in 4m");
  EXPECT_EQ(tray.menus, (std::vector<std::string>{"Starts in 5m \u00b7 Tea", "Focus"}));
  EXPECT_EQ(state.tray_status_label.get(), "Focus");
}

TEST_F(CommandBridgeTest, UpdateTrayWithoutATrayIconStoresNothing) {
  // present false means no icon exists, so the update is dropped without storing the label.
  tray.present = false;
  call_ok("update_tray", {{"payload", {{"tooltip", "t"}, {"statusLabel", "Focus"}}}});
  EXPECT_TRUE(tray.tooltips.empty());
  EXPECT_TRUE(tray.menus.empty());
  EXPECT_EQ(state.tray_status_label.get(), "Idle");

  // Once the icon exists, the same label is still news.
  tray.present = true;
  call_ok("update_tray", {{"payload", {{"tooltip", "t"}, {"statusLabel", "Focus"}}}});
  EXPECT_EQ(tray.menus, std::vector<std::string>{"Focus"});
}

// Only the first hide shows the hint. tray_hint_shown in AppState remembers it, so the later focus
// and second hide bring no second hint.
TEST_F(CommandBridgeTest, HideToTrayShowsTheHintOncePerRun) {
  call_ok("hide_window_to_tray");
  call_ok("focus_window");
  call_ok("hide_window_to_tray");

  const std::vector<std::pair<std::string, std::string>> expected{{kHintTitle, kHintBody}};
  EXPECT_EQ(notifier.shown, expected);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"hide", "unminimize", "show", "focus", "hide"}));
  EXPECT_TRUE(state.tray_hint_shown.get());

  // A fresh AppState, as in a new run, shows the hint again with the same store and window.
  AppState next_run;
  FakeNotifier next_notifier;
  CommandBridge again(next_run, Services{store, window, tray, next_notifier});
  EXPECT_TRUE(again.dispatch("hide_window_to_tray", json::object()).ok);
  EXPECT_EQ(next_notifier.shown.size(), 1u);
}

// Without a tray showing the icon, hiding would strand the window: the
// window is minimised and the hint says where it went instead.
TEST_F(CommandBridgeTest, HideToTrayWithoutATrayMinimisesAndSaysWhereTheWindowWent) {
  // Without a tray, the wrapper turns hide into minimise, so the fake stays visible. The hint body
  // names the way back for XDG_CURRENT_DESKTOP, and an unset variable counts as empty.
  tray.on_a_tray = false;
  TrayAwareWindow guarded(window, tray);
  CommandBridge no_tray(state, Services{store, guarded, tray, notifier});
  EXPECT_TRUE(no_tray.dispatch("hide_window_to_tray", json::object()).ok);

  EXPECT_EQ(window.calls, std::vector<std::string>{"minimize"});
  EXPECT_TRUE(window.visible);
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const std::vector<std::pair<std::string, std::string>> expected{
      {kHintTitle, no_tray_hint_body(desktop ? desktop : "")}};
  EXPECT_EQ(notifier.shown, expected);

  // A tray appearing later makes hiding work again.
  tray.on_a_tray = true;
  window.calls.clear();
  // Once a tray shows the icon, hide is a real hide again; the hint flag is already set, so no
  // second hint appears.
  EXPECT_TRUE(no_tray.dispatch("hide_window_to_tray", json::object()).ok);
  EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
  EXPECT_EQ(notifier.shown.size(), 1u);
}

TEST_F(CommandBridgeTest, DesktopFeaturesSayWhatThisDesktopAllows) {
  tray.on_a_tray = false;
  // trayShown follows on_a_tray; the remaining fields, including the unavailable shortcut
  // mechanism, are what this setup answers.
  EXPECT_EQ(call_ok("get_desktop_features"),
            json::parse(R"({"trayShown": false, "keepAbove": true, "bringForward": "focus",
                            "shortcut": {"mechanism": "none", "note": "not available in this build"}})"));
  tray.on_a_tray = true;
  EXPECT_EQ(call_ok("get_desktop_features")["trayShown"], true);
}

TEST_F(CommandBridgeTest, WindowCommandsActOnTheWindow) {
  // Each command maps to one recorded call, except focus_window, which runs the three-step show
  // sequence.
  call_ok("minimize_window");
  call_ok("set_always_on_top", {{"flag", true}});
  call_ok("set_always_on_top", {{"flag", false}});
  call_ok("focus_window");
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"minimize", "on_top", "not_on_top", "unminimize", "show", "focus"}));
}

TEST_F(CommandBridgeTest, CommandsNotYetWiredAnswerWithoutClaimingSuccess) {
  // get_global_shortcut answers whatever state.current_shortcut holds.
  state.current_shortcut.set("Ctrl+Alt+O");
  EXPECT_EQ(call_ok("get_global_shortcut"), "Ctrl+Alt+O");

  // The dispatch succeeds, but its result says ok false and carries the shortcut still in effect,
  // and the state keeps its old value.
  auto shortcut = bridge.dispatch("set_global_shortcut", {{"accelerator", "Alt+K"}});
  ASSERT_TRUE(shortcut.ok);
  EXPECT_EQ(shortcut.result_json, R"({"ok":false,"accelerator":"Ctrl+Alt+O","error":"not available in this build"})");
  EXPECT_EQ(state.current_shortcut.get(), "Ctrl+Alt+O");

  // With no autostart service, both commands answer false, set_auto_start included.
  EXPECT_EQ(call_ok("get_auto_start"), false);
  EXPECT_EQ(call_ok("set_auto_start", {{"enabled", true}}), false);

  // With no updater, check_for_update succeeds with a result whose error and reason say updates
  // are not configured, while install_update fails with that sentence as the outcome's error.
  auto check = bridge.dispatch("check_for_update", json::object());
  ASSERT_TRUE(check.ok);
  EXPECT_EQ(check.result_json,
            R"({"available":false,"currentVersion":"0.1.0","error":"updates are not configured in this build","reason":"notConfigured"})");

  auto install = bridge.dispatch("install_update", json::object());
  EXPECT_FALSE(install.ok);
  EXPECT_EQ(install.error, "updates are not configured in this build");
}

// ---- An exception inside a command is that command's failure --------------

struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every file operation throws, so each store access fails by an exception rather than by an error
// value.
class BrokenFiles : public data::FileOperations {
 public:
  std::optional<std::string> read(const std::filesystem::path&) const override { throw Broken("cannot read"); }
  std::optional<data::FileError> write_durably(const std::filesystem::path&, const std::string&) const override {
    throw Broken("cannot write");
  }
  std::optional<data::FileError> replace(const std::filesystem::path&, const std::filesystem::path&) const override {
    throw Broken("cannot rename");
  }
};

class BrokenWindow : public testing::FakeWindow {
 public:
  void minimize() override { throw Broken("no display"); }
  // The bridge answers this one as "unknown error", since there is no message to take.
  void set_always_on_top(bool) override { throw 42; }  // not even a std::exception
};

class BrokenAutostart : public Autostart {
 public:
  bool is_enabled() override { throw Broken("the entry cannot be read"); }
  void set_enabled(bool) override { throw Broken("the entry cannot be written"); }
};

// fetch throws std::bad_alloc, and both update rows expect its what() text.
class BrokenHttp : public update::HttpClient {
 public:
  update::HttpResponse fetch(const update::HttpRequest&, const update::BodySink&) override { throw std::bad_alloc(); }
};

// refusal rules nothing out and stage answers no staging with a reason. The table's install_update
// row fails earlier, with the fetch's bad_alloc.
class NoInstaller : public UpdateInstaller {
 public:
  std::optional<InstallRefusal> refusal() override { return std::nullopt; }
  Staging stage() override { return {nullptr, "no installer"}; }
  void restart() override {}
};

struct BrokenCall {
  std::string command;
  json args;
  std::string error;
};

void PrintTo(const BrokenCall& c, std::ostream* os) { *os << c.command; }

// Members are built in declaration order, so files exists before broken_store and updater exists
// before bridge; the state, tray and notifier come from BridgeParts.
class BrokenServices : public ::testing::TestWithParam<BrokenCall>, protected testing::BridgeParts {
 protected:
  BrokenFiles files;
  data::DataStore broken_store{testing::env_of({{"APPDATA", folder.path().string()}}), files};
  BrokenWindow broken_window;
  BrokenAutostart autostart;
  BrokenHttp http;
  NoInstaller installer;
  // The endpoint is not empty, so check_for_update gets past the not-configured answer and reaches
  // the fetch that throws.
  update::Updater updater{{"https://updates.test/ondaro/updates/latest.json", "key", "0.1.0", "linux-x86_64"},
                          http, installer};
  CommandBridge bridge{state, Services{.store = broken_store, .window = broken_window, .tray = tray,
                                       .notifier = notifier, .autostart = &autostart, .updater = &updater}};
};

TEST_P(BrokenServices, AnswerTheFailureAndTheBridgeKeepsAnswering) {
  CommandOutcome outcome;
  // dispatch must not let the exception out; it answers a failed outcome whose error is the
  // command name, "failed:" and the exception's text.
  ASSERT_NO_THROW(outcome = bridge.dispatch(GetParam().command, GetParam().args));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, GetParam().error);
  // A later call still works and returns the default shortcut "Alt+Shift+R", so one thrown command
  // leaves the bridge usable.
  auto later = bridge.dispatch("get_global_shortcut", json::object());
  EXPECT_TRUE(later.ok);
  EXPECT_EQ(later.result_json, R"("Alt+Shift+R")");
}

// save_data fails with the read's message, so the save reads before it writes. The last argument
// names each instance after its command.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfService, BrokenServices,
    ::testing::Values(
        BrokenCall{"load_data", json::object(), "load_data failed: cannot read"},
        BrokenCall{"save_data", {{"data", {{"version", 1}, {"tasks", json::array()}}}}, "save_data failed: cannot read"},
        BrokenCall{"minimize_window", json::object(), "minimize_window failed: no display"},
        BrokenCall{"set_always_on_top", {{"flag", true}}, "set_always_on_top failed: unknown error"},
        BrokenCall{"get_auto_start", json::object(), "get_auto_start failed: the entry cannot be read"},
        BrokenCall{"set_auto_start", {{"enabled", true}}, "set_auto_start failed: the entry cannot be written"},
        BrokenCall{"check_for_update", json::object(), "check_for_update failed: std::bad_alloc"},
        BrokenCall{"install_update", json::object(), "install_update failed: std::bad_alloc"}),
    [](const auto& info) { return info.param.command; });

TEST(CommandThreads, OnlyTheUpdateCommandsAndTheLoadRunOnWorkers) {
  // runs_on_worker is static and depends only on the name; any other name, unknown ones such as
  // "nope" included, answers false.
  for (const char* name : {"check_for_update", "install_update", "load_data"})
    EXPECT_TRUE(CommandBridge::runs_on_worker(name)) << name;
  for (const char* name : {"save_data", "show_notification", "update_tray", "focus_window", "nope"})
    EXPECT_FALSE(CommandBridge::runs_on_worker(name)) << name;
}

}  // namespace
}  // namespace ondaro::bridge
