/*
 * Checks the quick-open global shortcut: apply_at_start picks a shortcut from an already loaded
 * document and registers it with FakeHotkeys, and change validates, registers and stores a new
 * one. Each test points the data store's APPDATA at a fresh temporary folder, so the data file and
 * its backup live in a subfolder of that folder. The text in force is read from
 * state.current_shortcut, and what the fake registered is checked separately, because the two can
 * differ in spelling ("Ctrl" is registered as "Control") or the registration can be missing.
 * Refused changes keep the previous shortcut and leave the data file unchanged byte for byte,
 * while accepted ones store only the globalShortcut setting.
 */
#include "shortcut/quick_open_shortcut.h"

#include <gtest/gtest.h>

#include <ostream>

#include "data/document_text.h"
#include "env_of.h"
#include "shortcut_fakes.h"
#include "temp_folder.h"

namespace ondaro::shortcut {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeHotkeys;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

class QuickOpenShortcutTest : public ::testing::Test {
 protected:
  // Members are initialized in declaration order (folder, store, state, hotkeys, shortcut), so the
  // temporary folder exists before the store reads APPDATA, and shortcut is built after the three
  // objects it is given.
  QuickOpenShortcutTest()
      : store(testing::env_of({{"APPDATA", folder.path().string()}})),
        shortcut(state, hotkeys, store) {}

  // These paths must match where the store puts its files under APPDATA, or the file checks below
  // would look in the wrong place.
  fs::path main_file() const { return folder.path() / "Ondaro" / "ondaro-data.json"; }
  fs::path backup_file() const { return folder.path() / "Ondaro" / "ondaro-data.backup.json"; }
  // Creates the data folder first, because a fresh temporary folder does not have it yet.
  void store_document(const json& document) {
    fs::create_directories(main_file().parent_path());
    write_text(main_file(), document.dump());
  }

  TempFolder folder;
  data::DataStore store;
  AppState state;
  FakeHotkeys hotkeys;
  QuickOpenShortcut shortcut;
};

// One start-up case: the document given to apply_at_start, the accelerators another program holds,
// what the fake ends up registered with (nullopt for nothing), and the text expected in force.
struct StartCase {
  const char* name;
  json document;
  std::set<std::string> held_elsewhere;
  std::optional<std::string> registered;
  std::string in_force;
};

// gtest prints the case name in failure messages instead of dumping the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUp : public QuickOpenShortcutTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, AppliesTheStoredShortcutElseTheDefault) {
  const auto& c = GetParam();
  hotkeys.held_elsewhere = c.held_elsewhere;
  shortcut.apply_at_start(c.document);
  EXPECT_EQ(hotkeys.registered, c.registered);
  EXPECT_EQ(state.current_shortcut.get(), c.in_force);
  // Whatever is stored, the first call unregisters, so an earlier registration never stays behind.
  EXPECT_EQ(hotkeys.calls.front(), "unregister");
  // apply_at_start works only on the document it is given, so starting up creates no data file.
  EXPECT_FALSE(fs::exists(main_file())) << "starting writes nothing";
}

const json kTasks = {{"version", 1}, {"tasks", json::array()}};

// Any JSON can become "settings", including a non-object, as the settings_not_object case needs.
json with_settings(json settings) {
  json document = kTasks;
  document["settings"] = std::move(settings);
  return document;
}

// Traced cases: "Ctrl+Alt+K" is registered as "Control+Alt+K" but stays in force as stored; "" or
// blank disables, so nothing is registered and "" is in force; " Shift+F5 " is trimmed; a number
// or non-object settings fall back to Alt+Shift+R. Unreadable text or a combination held elsewhere
// registers nothing, yet the default is reported in force.
INSTANTIATE_TEST_SUITE_P(
    StoredSettings, StartUp,
    ::testing::Values(
        StartCase{"no_settings", kTasks, {}, "Alt+Shift+R", "Alt+Shift+R"},
        StartCase{"stored", with_settings({{"globalShortcut", "Ctrl+Alt+K"}}), {}, "Control+Alt+K", "Ctrl+Alt+K"},
        StartCase{"stored_empty", with_settings({{"globalShortcut", ""}}), {}, std::nullopt, ""},
        StartCase{"stored_blank", with_settings({{"globalShortcut", "  "}}), {}, std::nullopt, ""},
        StartCase{"stored_with_spaces", with_settings({{"globalShortcut", " Shift+F5 "}}), {}, "Shift+F5", "Shift+F5"},
        StartCase{"number", with_settings({{"globalShortcut", 5}}), {}, "Alt+Shift+R", "Alt+Shift+R"},
        StartCase{"settings_not_object", with_settings("Ctrl+K"), {}, "Alt+Shift+R", "Alt+Shift+R"},
        StartCase{"unreadable", with_settings({{"globalShortcut", "Alt+Foo"}}), {}, std::nullopt, "Alt+Shift+R"},
        StartCase{"held_elsewhere", with_settings({{"globalShortcut", "Ctrl+J"}}), {"Control+J"}, std::nullopt,
                  "Alt+Shift+R"},
        StartCase{"default_held_elsewhere", kTasks, {"Alt+Shift+R"}, std::nullopt, "Alt+Shift+R"}));

// The stored settings carry an extra "old" member, so the final check shows the whole settings
// object is replaced by globalShortcut alone while tasks are kept.
TEST_F(QuickOpenShortcutTest, AcceptedChangeIsTrimmedRegisteredAndStoredAsTheOnlySetting) {
  store_document(json{{"version", 1}, {"tasks", json::array({"t"})}, {"settings", {{"globalShortcut", "Alt+Shift+R"}, {"old", 1}}}});
  shortcut.apply_at_start(store.load());

  const auto change = shortcut.change("  Control+Alt+K  ");
  EXPECT_TRUE(change.ok);
  EXPECT_EQ(change.accelerator, "Control+Alt+K");
  // The members come out in the order ok, accelerator, and a successful change has no error
  // member.
  EXPECT_EQ(to_result_json(change), R"({"ok":true,"accelerator":"Control+Alt+K"})");
  EXPECT_EQ(state.current_shortcut.get(), "Control+Alt+K");
  EXPECT_EQ(hotkeys.registered, "Control+Alt+K");
  const json stored = store.load();
  EXPECT_EQ(stored["settings"], (json{{"globalShortcut", "Control+Alt+K"}}));
  EXPECT_EQ(stored["tasks"], json::array({"t"}));

  // The view's older copy of the document cannot undo it.
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"u"})}, {"settings", {{"globalShortcut", "Alt+Shift+R"}}}}),
            std::nullopt);
  // Saving a document that still carries the old shortcut succeeds, yet the loaded settings keep
  // the changed one, so a save does not overwrite the stored setting.
  EXPECT_EQ(store.load()["settings"], (json{{"globalShortcut", "Control+Alt+K"}}));
}

// One refused change: the requested text, the combinations held elsewhere at that moment, the
// exact error text, and what the fake holds afterwards.
struct RefusedChange {
  const char* name;
  std::string requested;
  std::set<std::string> held_elsewhere;
  std::string error;
  std::optional<std::string> registered_after;
};

void PrintTo(const RefusedChange& c, std::ostream* os) { *os << c.name; }

class RefusedChanges : public QuickOpenShortcutTest, public ::testing::WithParamInterface<RefusedChange> {};

TEST_P(RefusedChanges, KeepThePreviousShortcutAndTheDocument) {
  const auto& c = GetParam();
  // The stored Control+J is registered at start, and the file text is kept as a snapshot to prove
  // later that nothing was written.
  store_document(with_settings({{"globalShortcut", "Control+J"}}));
  shortcut.apply_at_start(store.load());
  const std::string before = read_text(main_file());
  // The combinations held elsewhere are set only after start-up, so the start registration of
  // Control+J succeeds in every case.
  hotkeys.held_elsewhere = c.held_elsewhere;

  const auto change = shortcut.change(c.requested);
  EXPECT_FALSE(change.ok);
  EXPECT_EQ(change.accelerator, "Control+J");
  EXPECT_EQ(change.error, c.error);
  nlohmann::ordered_json expected;  // members in the record's order
  expected["ok"] = false;
  expected["accelerator"] = "Control+J";
  expected["error"] = c.error;
  // The ordered_json dump fixes the expected member order ok, accelerator, error.
  EXPECT_EQ(to_result_json(change), expected.dump());
  EXPECT_EQ(hotkeys.registered, c.registered_after);
  EXPECT_EQ(state.current_shortcut.get(), "Control+J");
  EXPECT_EQ(read_text(main_file()), before);
  // A refusal creates no backup either, so nothing on disk was touched.
  EXPECT_FALSE(fs::exists(backup_file()));
}

// In the last case the previous Control+J cannot be registered again, so the fake holds nothing,
// while state (checked at 137) still reports Control+J.
INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusedChanges,
    ::testing::Values(
        RefusedChange{"unknown_key", "Alt+Foo", {}, "Shortcut unavailable (\"Foo\" is not a key name)", "Control+J"},
        RefusedChange{"no_modifier", " K ", {}, "Shortcut unavailable (add Ctrl, Alt or Shift to the key)", "Control+J"},
        RefusedChange{"two_keys", "Alt+R+T", {}, "Shortcut unavailable (two keys: \"R\" and \"T\")", "Control+J"},
        RefusedChange{"held_elsewhere", "Control+Alt+K", {"Control+Alt+K"},
                      "Shortcut unavailable (another program already uses this combination)", "Control+J"},
        // Another program took the previous one meanwhile: nothing stays registered.
        RefusedChange{"previous_taken_too", "Control+Alt+K", {"Control+Alt+K", "Control+J"},
                      "Shortcut unavailable (another program already uses this combination)", std::nullopt}));

// With no data file, store.load() yields a document without the setting, so start-up registers the
// default Alt+Shift+R.
TEST_F(QuickOpenShortcutTest, EmptyTextDisablesAndIsStored) {
  shortcut.apply_at_start(store.load());
  ASSERT_EQ(hotkeys.registered, "Alt+Shift+R");

  const auto change = shortcut.change("   ");
  EXPECT_EQ(to_result_json(change), R"({"ok":true,"accelerator":""})");
  EXPECT_EQ(hotkeys.registered, std::nullopt);
  EXPECT_EQ(state.current_shortcut.get(), "");
  // Disabling is stored like any other change: the default document with only the setting added.
  json expected = data::default_document();
  expected["settings"] = {{"globalShortcut", ""}};
  EXPECT_EQ(store.load(), expected);
}

// The main file is cut short and the backup is not JSON; the change still takes effect for the
// hotkeys and the state, but neither file is rewritten.
TEST_F(QuickOpenShortcutTest, DamagedDataFileWithoutBackupIsLeftAloneButTheShortcutHolds) {
  fs::create_directories(main_file().parent_path());
  write_text(main_file(), "{\"version\": 1, \"tasks\": [");  // cut short: still recoverable by hand
  write_text(backup_file(), "not json");

  const auto change = shortcut.change("Control+Alt+K");
  EXPECT_TRUE(change.ok);
  EXPECT_EQ(state.current_shortcut.get(), "Control+Alt+K");
  EXPECT_EQ(hotkeys.registered, "Control+Alt+K");
  EXPECT_EQ(read_text(main_file()), "{\"version\": 1, \"tasks\": [");
  EXPECT_EQ(read_text(backup_file()), "not json");
}

// An unreadable main file with a readable backup: the stored result takes its tasks from the
// backup and gains the new setting.
TEST_F(QuickOpenShortcutTest, DamagedDataFileWithAUsableBackupIsReplacedFromTheBackup) {
  fs::create_directories(main_file().parent_path());
  write_text(main_file(), "{");
  write_text(backup_file(), R"({"version":1,"tasks":["kept"]})");

  ASSERT_TRUE(shortcut.change("Control+Alt+K").ok);
  const json stored = json::parse(read_text(main_file()));
  EXPECT_EQ(stored["tasks"], json::array({"kept"}));
  EXPECT_EQ(stored["settings"], (json{{"globalShortcut", "Control+Alt+K"}}));
}

// With no data file at all, the change creates the default document with the setting added.
TEST_F(QuickOpenShortcutTest, NoDataFileYetStartsTheDefaultDocumentWithTheSetting) {
  ASSERT_TRUE(shortcut.change("Shift+F5").ok);
  json expected = data::default_document();
  expected["settings"] = {{"globalShortcut", "Shift+F5"}};
  EXPECT_EQ(store.load(), expected);
}

// apply_shortcut returns nullopt on success or for blank text, and an error text otherwise. The
// call log shows each call unregisters first, so after the failing "Alt+" nothing stays
// registered.
TEST(ApplyShortcut, UnregistersFirstAndRegistersNothingForBlankText) {
  FakeHotkeys hotkeys;
  EXPECT_EQ(apply_shortcut(hotkeys, "Alt+Shift+R"), std::nullopt);
  EXPECT_EQ(apply_shortcut(hotkeys, " \t"), std::nullopt);
  EXPECT_EQ(apply_shortcut(hotkeys, "Alt+"), "empty part between the + signs");
  EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"unregister", "register Alt+Shift+R", "unregister", "unregister"}));
  EXPECT_EQ(hotkeys.registered, std::nullopt);
}

}  // namespace
}  // namespace ondaro::shortcut
