// The shortcut and launch-at-startup commands through the command bridge.
#include <gtest/gtest.h>

#include "bridge/command_bridge.h"
#include "bridge_parts.h"
#include "shortcut/no_hotkeys.h"
#include "shortcut_fakes.h"

namespace ondaro::bridge {
namespace {

using nlohmann::json;
using testing::FakeAutostart;
using testing::FakeHotkeys;

// Wires a QuickOpenShortcut over recording fakes into a CommandBridge; state, store, window, tray,
// notifier and folder come from BridgeParts.
class ShortcutCommands : public ::testing::Test, protected testing::BridgeParts {
 protected:
  // Members are declared as hotkeys, autostart, quick_open, bridge, so each one is built before
  // anything in this list that is handed a reference or pointer to it.
  ShortcutCommands()
      : quick_open(state, hotkeys, store),
        bridge(state, Services{store, window, tray, notifier, &quick_open, &autostart}) {}

  // Dispatches a command and records a test failure with the bridge's error if it did not succeed,
  // then returns the result JSON text either way so the caller can compare strings directly.
  std::string call(std::string_view command, const json& args = json::object()) {
    auto outcome = bridge.dispatch(command, args);
    EXPECT_TRUE(outcome.ok) << command << ": " << outcome.error;
    return outcome.result_json;
  }

  FakeHotkeys hotkeys;
  FakeAutostart autostart;
  shortcut::QuickOpenShortcut quick_open;
  CommandBridge bridge;
};

TEST_F(ShortcutCommands, SetAnswersTheResultRecordAndGetTheShortcutInForce) {
  quick_open.apply_at_start(store.load());
  // apply_at_start on a freshly loaded store puts the default in force, and the getter answers it
  // as a JSON string.
  EXPECT_EQ(call("get_global_shortcut"), R"("Alt+Shift+R")");

  // Surrounding spaces are trimmed, and the answer records success together with the accelerator
  // now in force.
  EXPECT_EQ(call("set_global_shortcut", {{"accelerator", "  Control+Alt+K  "}}),
            R"({"ok":true,"accelerator":"Control+Alt+K"})");
  EXPECT_EQ(call("get_global_shortcut"), R"("Control+Alt+K")");
  EXPECT_EQ(store.load()["settings"], (json{{"globalShortcut", "Control+Alt+K"}}));

  hotkeys.held_elsewhere = {"Control+Shift+J"};
  // "Ctrl" is named "Control" once parsed, so the fake's refusal of "Control+Shift+J" applies; the
  // answer keeps the earlier accelerator and wraps the fake's reason in the error.
  EXPECT_EQ(call("set_global_shortcut", {{"accelerator", "Ctrl+Shift+J"}}),
            R"j({"ok":false,"accelerator":"Control+Alt+K","error":"Shortcut unavailable (another program already uses this combination)"})j");
  // The earlier combination stays registered after the refusal.
  EXPECT_EQ(hotkeys.registered, "Control+Alt+K");

  // An empty accelerator is accepted and clears the shortcut, leaving nothing registered.
  EXPECT_EQ(call("set_global_shortcut", {{"accelerator", ""}}), R"({"ok":true,"accelerator":""})");
  EXPECT_EQ(call("get_global_shortcut"), R"("")");
  EXPECT_EQ(hotkeys.registered, std::nullopt);
}

TEST_F(ShortcutCommands, SetWithoutTextFailsThroughTheBridgeAndChangesNothing) {
  quick_open.apply_at_start(store.load());
  // The argument sets are no member at all, a number instead of text, and a member name with the
  // wrong case.
  for (const json& args : {json::object(), json{{"accelerator", 5}}, json{{"Accelerator", "Alt+K"}}}) {
    auto outcome = bridge.dispatch("set_global_shortcut", args);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("set_global_shortcut: "), std::string::npos);
    EXPECT_NE(outcome.error.find("\"accelerator\""), std::string::npos);
  }
  // The call log holds only the start-up registration, so none of the failed commands reached the
  // hotkeys.
  EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"unregister", "register Alt+Shift+R"}));
  // No data file exists afterwards, so the failures were not stored either.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Ondaro" / "ondaro-data.json"));
}

// An accelerator the parts of which would each be read is still refused
// whole: too long, or with a line break the trimming of the parts hides.
TEST_F(ShortcutCommands, AnOverlongOrControlCharacterAcceleratorIsRefusedAndNothingStored) {
  quick_open.apply_at_start(store.load());
  EXPECT_EQ(call("set_global_shortcut", {{"accelerator", "Control+Alt+K"}}), R"({"ok":true,"accelerator":"Control+Alt+K"})");
  // The file text after one successful change is kept so later refusals can be shown to leave it
  // byte for byte unchanged.
  const std::string stored = testing::read_text(folder.path() / "Ondaro" / "ondaro-data.json");
  std::string overlong;
  // 2048 repetitions of "Ctrl+" plus the final "A" give 10241 characters, far past the
  // 64-character limit named in the reason.
  for (int i = 0; i < 2048; ++i) overlong += "Ctrl+";
  const struct {
    std::string accelerator;
    std::string reason;
  } cases[] = {
      {overlong + "A", "the text is longer than 64 characters"},
      {"Ctrl+Alt+\nJ", "the text holds the control character U+000A"},
      {"Ctrl+\rJ", "the text holds the control character U+000D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(json::parse(call("set_global_shortcut", {{"accelerator", c.accelerator}})),
              (json{{"ok", false}, {"accelerator", "Control+Alt+K"}, {"error", "Shortcut unavailable (" + c.reason + ")"}}));
    EXPECT_EQ(call("get_global_shortcut"), R"("Control+Alt+K")");
    EXPECT_EQ(hotkeys.registered, "Control+Alt+K");
    EXPECT_EQ(testing::read_text(folder.path() / "Ondaro" / "ondaro-data.json"), stored);
  }
}

// Each answer is the state read back after the change rather than the value asked for, as the
// refusing case below shows.
TEST_F(ShortcutCommands, AutoStartAnswersTheStateReadAfterTheChange) {
  EXPECT_EQ(call("get_auto_start"), "false");
  EXPECT_EQ(call("set_auto_start", {{"enabled", true}}), "true");
  EXPECT_EQ(call("get_auto_start"), "true");
  EXPECT_EQ(call("set_auto_start", {{"enabled", false}}), "false");

  autostart.refuses = true;  // e.g. no folder may be written
  // The fake records the request for true but does not apply it, so the answer stays false.
  EXPECT_EQ(call("set_auto_start", {{"enabled", true}}), "false");
  EXPECT_EQ(autostart.changes, (std::vector<bool>{true, false, true}));

  auto outcome = bridge.dispatch("set_auto_start", {{"enabled", "yes"}});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "set_auto_start: argument \"enabled\" must be a boolean");
  // The non-boolean argument is refused before set_enabled is called, so the change log still has
  // three entries.
  EXPECT_EQ(autostart.changes.size(), 3u);
}

// A desktop with no way for an app to set a system-wide shortcut (Wayland
// without the shortcuts portal): nothing is shown as set, and the settings
// learn why and what to do instead.
class ShortcutsNowhere : public ::testing::Test, protected testing::BridgeParts {
 protected:
  ShortcutsNowhere()
      : quick_open(state, hotkeys, store), bridge(state, Services{store, window, tray, notifier, &quick_open}) {}
  // NoHotkeys stands for a desktop where no registration can succeed, and no autostart is passed
  // to Services here.
  shortcut::NoHotkeys hotkeys;
  shortcut::QuickOpenShortcut quick_open;
  CommandBridge bridge;
};

TEST_F(ShortcutsNowhere, EveryShortcutIsRefusedWithTheWayAround) {
  quick_open.apply_at_start(store.load());
  // The desktop features report no shortcut mechanism and a note that points to the --toggle
  // command line instead.
  auto features = json::parse(bridge.dispatch("get_desktop_features", json::object()).result_json);
  EXPECT_EQ(features["shortcut"]["mechanism"], "none");
  EXPECT_NE(features["shortcut"]["note"].get<std::string>().find("ondaro --toggle"), std::string::npos);

  auto change = json::parse(bridge.dispatch("set_global_shortcut", {{"accelerator", "Control+Alt+K"}}).result_json);
  EXPECT_EQ(change["ok"], false);
  EXPECT_EQ(change["error"], std::string("Shortcut unavailable (") + shortcut::kNoShortcutsHere + ")");
  // The refused change leaves the stored document without a settings member.
  EXPECT_FALSE(store.load().contains("settings"));
}

}  // namespace
}  // namespace ondaro::bridge
