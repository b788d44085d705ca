/*
 * Tests DataStore, which keeps one JSON document in a main file with one backup generation, under
 * a folder chosen from environment variables. DataStoreTest sets APPDATA to a temporary folder, so
 * the main, backup and temporary files all sit in root/Ondaro. The tests cover loads that fall
 * back from damaged files, saves that refuse unusable documents, rotate the backup, report the
 * operating system's error text and keep the stored settings, and the order of steps inside a
 * save. FaultyFiles and CountingFiles replace the file operations to inject an error or a crash at
 * a chosen step, or to count reads. KeptDocument covers the load_kept, stage_changes and
 * write_staged sequence, whose calls are matched by generation numbers.
 */
#include "data/data_store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "data/document_text.h"
#include "as_nobody.h"
#include "env_of.h"
#include "temp_folder.h"

using nlohmann::json;
using namespace ondaro::data;
using ondaro::testing::read_text;
using ondaro::testing::as_nobody;
using ondaro::testing::env_of;
using ondaro::testing::TempFolder;
using ondaro::testing::write_text;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty temporary root and a store whose only variable is APPDATA. By the
// FolderResolution cases, that places the data folder at root/Ondaro.
class DataStoreTest : public ::testing::Test {
 protected:
  TempFolder root;
  // Declared after root, so the temporary folder exists before the store is built from its path.
  DataStore store{env_of({{"APPDATA", root.path().string()}})};
  fs::path folder() const { return root.path() / "Ondaro"; }
  fs::path main_file() const { return folder() / "ondaro-data.json"; }
  fs::path backup_file() const { return folder() / "ondaro-data.backup.json"; }
  fs::path temp_file() const { return folder() / "ondaro-data.json.tmp"; }
  // Creates the folder so that tests can write damaged files before the store's first call.
  void SetUp() override { fs::create_directories(folder()); }
};

// {"version":1,"tasks":[...]} with 100,000 levels of arrays under `member`:
// deep enough to overflow the stack of anything recursive that reached it.
std::string deeply_nested(const std::string& member) {
  // 100,000 opening brackets followed by 100,000 closing ones are well-formed JSON. For "tasks"
  // they form the tasks value; for any other member, tasks is an empty array, so only the depth is
  // wrong.
  const std::string arrays = std::string(100000, '[') + std::string(100000, ']');
  if (member == "tasks") return R"({"version":1,"tasks":)" + arrays + "}";
  return R"({"version":1,"tasks":[],")" + member + "\":" + arrays + "}";
}

// The "extra" member shows that an unknown member comes through the backup fallback unchanged.
const std::string kGoodBackup = R"({"version":1,"tasks":[{"id":"from-backup"}],"extra":{"kept":true}})";

struct DamagedMain {
  const char* name;
  std::string text;
};

// Prints only the case name, because several texts hold a NUL, invalid UTF-8 or 200,000 brackets.
void PrintTo(const DamagedMain& c, std::ostream* os) { *os << c.name; }

class DamagedMainFile : public DataStoreTest, public ::testing::WithParamInterface<DamagedMain> {};

// The expected result is the backup parsed, compared as JSON. The main file must still be byte for
// byte what the test wrote.
TEST_P(DamagedMainFile, FallsBackToBackupAndLeavesMainUntouched) {
  write_text(main_file(), GetParam().text);
  write_text(backup_file(), kGoodBackup);
  EXPECT_EQ(store.load(), json::parse(kGoodBackup));
  EXPECT_EQ(read_text(main_file()), GetParam().text) << "a load never writes";
}

TEST_P(DamagedMainFile, GivesDefaultDocumentWhenBackupIsMissingToo) {
  write_text(main_file(), GetParam().text);
  EXPECT_EQ(store.load(), default_document());
  // A load with no usable file leaves the folder without a backup as well.
  EXPECT_FALSE(fs::exists(backup_file()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMainFile,
    ::testing::Values(DamagedMain{"version_2", R"({"version":2,"tasks":[]})"},
                      DamagedMain{"version_1_0", R"({"version":1.0,"tasks":[]})"},
                      DamagedMain{"version_string", R"({"version":"1","tasks":[]})"},
                      DamagedMain{"tasks_object", R"({"version":1,"tasks":{}})"},
                      DamagedMain{"zero_bytes", ""},
                      DamagedMain{"byte_order_mark", "\xEF\xBB\xBF{\"version\":1,\"tasks\":[]}"},
                      DamagedMain{"invalid_utf8", "{\"version\":1,\"tasks\":[\"\xFF\xFE\"]}"},
                      DamagedMain{"not_json", "{\"version\":1,\"tasks\":["},
                      DamagedMain{"bare_number", "42"},
                      DamagedMain{"nul_then_junk", std::string(R"({"version":1,"tasks":[]})") + '\0' + "junk"},
                      DamagedMain{"tasks_nested_100000_deep", deeply_nested("tasks")},
                      DamagedMain{"settings_nested_100000_deep", deeply_nested("settings")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataStoreTest, UsableMainIsReturnedUnchangedEvenWithDamagedBackup) {
  // Unknown members with nested values, non-ASCII text and settings must survive the load. An
  // unusable backup is not looked at while the main file is usable.
  const std::string main = R"({"version":1,"tasks":[],"unknownTop":{"b":[1,2],"a":"ü"},"settings":{"globalShortcut":"Ctrl+K"}})";
  write_text(main_file(), main);
  write_text(backup_file(), "garbage");
  EXPECT_EQ(store.load(), json::parse(main));
}

TEST_F(DataStoreTest, EmptyFolderGivesDefaultDocumentAndCreatesNoFile) {
  TempFolder fresh;
  // The folder under APPDATA does not exist yet, so the load must create the whole chain.
  DataStore empty(env_of({{"APPDATA", (fresh.path() / "nested" / "deeper").string()}}));
  EXPECT_EQ(empty.load(), default_document());
  const fs::path expected = fresh.path() / "nested" / "deeper" / "Ondaro" / "ondaro-data.json";
  EXPECT_EQ(empty.path(), expected.string());
  EXPECT_TRUE(fs::is_directory(expected.parent_path())) << "the folder is created";
  EXPECT_TRUE(fs::is_empty(expected.parent_path())) << "no file is created";
}

// Three saves show the rotation: first no backup, then the first text, then the second text.
TEST_F(DataStoreTest, FirstSaveMakesNoBackupAndEachLaterSaveKeepsExactlyThePreviousText) {
  const json first = {{"version", 1}, {"tasks", json::array({{{"title", "one"}, {"id", "a"}}})}};
  const json second = {{"version", 1}, {"tasks", json::array()}, {"activeTaskId", nullptr}};
  const json third = {{"version", 1}, {"tasks", json::array({1})}};

  ASSERT_EQ(store.save(first), std::nullopt);
  EXPECT_FALSE(fs::exists(backup_file()));
  const std::string first_text = read_text(main_file());
  // The written text has keys in sorted order ("id" before "title", "tasks" before "version"), a
  // two-space indent and no trailing newline. Backups are compared against this exact text.
  EXPECT_EQ(first_text, "{\n  \"tasks\": [\n    {\n      \"id\": \"a\",\n      \"title\": \"one\"\n    }\n  ],\n  \"version\": 1\n}");

  ASSERT_EQ(store.save(second), std::nullopt);
  EXPECT_EQ(read_text(backup_file()), first_text);
  const std::string second_text = read_text(main_file());

  ASSERT_EQ(store.save(third), std::nullopt);
  EXPECT_EQ(read_text(backup_file()), second_text) << "only one generation is kept";
  EXPECT_EQ(store.load(), third);
  // A successful save leaves no temporary file behind.
  EXPECT_FALSE(fs::exists(temp_file()));
}

struct Unusable {
  const char* name;
  const char* text;
  const char* error;
};

void PrintTo(const Unusable& c, std::ostream* os) { *os << c.name; }

class UnusableDocument : public DataStoreTest, public ::testing::WithParamInterface<Unusable> {};

// The next load would pass over such a file and silently show the backup.
TEST_P(UnusableDocument, IsRefusedWithTheReasonAndTouchesNoFile) {
  // Two saves first, so both main and backup exist and the test can show that neither changes.
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"v1"})}}), std::nullopt);
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"v2"})}}), std::nullopt);
  const std::string main_before = read_text(main_file());
  const std::string backup_before = read_text(backup_file());

  // save and save_with_settings check the document the same way and give the same reason text.
  EXPECT_EQ(store.save(json::parse(GetParam().text)), GetParam().error);
  EXPECT_EQ(store.save_with_settings(json::parse(GetParam().text)), GetParam().error);

  EXPECT_EQ(read_text(main_file()), main_before);
  EXPECT_EQ(read_text(backup_file()), backup_before);
  EXPECT_FALSE(fs::exists(temp_file()));
  // Exactly two entries, the main file and the backup: no stray file of any name.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableDocument,
    ::testing::Values(
        Unusable{"number", "42", "data is not a usable document: it is not a JSON object"},
        Unusable{"null", "null", "data is not a usable document: it is not a JSON object"},
        Unusable{"array", "[1,2]", "data is not a usable document: it is not a JSON object"},
        Unusable{"tasks_object_no_version", R"({"tasks":{}})", "data is not a usable document: it has no \"version\""},
        Unusable{"version_text", R"({"version":"1","tasks":[]})",
                 "data is not a usable document: \"version\" is not the integer 1"},
        Unusable{"version_float", R"({"version":1.0,"tasks":[]})",
                 "data is not a usable document: \"version\" is not the integer 1"},
        Unusable{"tasks_object", R"({"version":1,"tasks":{}})", "data is not a usable document: \"tasks\" is not an array"},
        Unusable{"no_tasks", R"({"version":1,"activeTaskId":null})", "data is not a usable document: it has no \"tasks\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataStoreTest, UnusableDocumentIsRefusedAlsoIntoAnEmptyFolder) {
  // has_value means refused. A refused save does not write into an empty folder either.
  EXPECT_TRUE(store.save(json(42)).has_value());
  EXPECT_TRUE(fs::is_empty(folder()));
}

// Such a main file is not usable, so its settings are never read back into
// a save, where writing them out would recurse 100,000 levels deep.
TEST_F(DataStoreTest, DeeplyNestedMainFileIsReplacedByTheNextSave) {
  // The main file is unusable, so the save neither reads its settings nor rotates it into the
  // backup.
  write_text(main_file(), deeply_nested("settings"));
  write_text(backup_file(), kGoodBackup);
  const json next = {{"version", 1}, {"tasks", json::array({"next"})}};
  ASSERT_EQ(store.save(next), std::nullopt);
  EXPECT_EQ(store.load(), next);
  EXPECT_EQ(read_text(backup_file()), kGoodBackup) << "an unusable main never becomes the backup";
}

// A torn main file is not rotated into the backup; the good backup stays and the new document
// becomes main.
TEST_F(DataStoreTest, DamagedMainNeverReplacesAGoodBackup) {
  write_text(main_file(), "{ torn write");
  write_text(backup_file(), kGoodBackup);
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array()}}), std::nullopt);
  EXPECT_EQ(read_text(backup_file()), kGoodBackup);
  EXPECT_EQ(store.load(), json({{"version", 1}, {"tasks", json::array()}}));
}

TEST_F(DataStoreTest, FailedTemporaryWriteReportsOsTextAndKeepsMainAndBackup) {
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"v1"})}}), std::nullopt);
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"v2"})}}), std::nullopt);
  const std::string main_before = read_text(main_file());
  const std::string backup_before = read_text(backup_file());
  // With a folder at the temporary path, the write fails with the operating system's text for
  // EISDIR.
  fs::create_directory(temp_file());  // the temporary file cannot be created

  const auto error = store.save(json{{"version", 1}, {"tasks", json::array({"v3"})}});
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Is a directory");
  EXPECT_EQ(read_text(main_file()), main_before);
  // The backup already equals the old main when the write fails. The next line shows the backup
  // did change, so this check means something.
  EXPECT_EQ(read_text(backup_file()), main_before) << "the backup copy happens before the write";
  EXPECT_NE(backup_before, main_before);
}

TEST_F(DataStoreTest, FailedRenameReportsOsTextAndLeavesNewVersionInTemporaryFile) {
  // A non-empty folder at the main path makes the final rename fail. The new text then stays in
  // the temporary file.
  fs::create_directories(main_file() / "blocker");  // a folder in the main file's place
  const json data = {{"version", 1}, {"tasks", json::array()}};
  const auto error = store.save(data);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Is a directory");
  EXPECT_EQ(read_text(temp_file()), to_document_text(data));
  EXPECT_TRUE(fs::is_directory(main_file() / "blocker"));
}

// Root ignores folder permissions, so the read-only case runs as "nobody".
std::string save_into_read_only_folder(const DataStore& store, const fs::path& folder, const json& data) {
  // Gives read and search but no write to everyone. value_or turns success into "<saved>", so an
  // unexpected success shows up as a mismatch rather than as nullopt.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  return as_nobody([&] { return store.save(data).value_or("<saved>"); });
}

TEST_F(DataStoreTest, ReadOnlyFolderFailsWithOsTextAndLeavesBothFiles) {
  // "nobody" must be able to search the root to reach the data folder.
  fs::permissions(root.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"old"})}}), std::nullopt);
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array({"current"})}}), std::nullopt);
  for (const auto& f : {main_file(), backup_file()}) {
    // Makes both files readable by other users, so the save under "nobody" reaches the write step
    // before it fails.
    fs::permissions(f, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
  }
  const std::string main_before = read_text(main_file());
  const std::string backup_before = read_text(backup_file());

  EXPECT_EQ(save_into_read_only_folder(store, folder(), json{{"version", 1}, {"tasks", json::array({"new"})}}),
            "Permission denied");
  EXPECT_EQ(read_text(main_file()), main_before);
  EXPECT_EQ(read_text(backup_file()), backup_before);
  EXPECT_FALSE(fs::exists(temp_file()));
}

TEST_F(DataStoreTest, FolderThatCannotBeCreated) {
  write_text(root.path() / "plain-file", "x");
  DataStore blocked(env_of({{"APPDATA", (root.path() / "plain-file").string()}}));
  EXPECT_EQ(blocked.load(), default_document());
  // APPDATA names a plain file, so the folder under it cannot be made and the save reports
  // ENOTDIR's text. The load still gives the default document, and path() is still computed.
  EXPECT_EQ(blocked.save(default_document()), "Not a directory");
  EXPECT_EQ(blocked.path(), (root.path() / "plain-file" / "Ondaro" / "ondaro-data.json").string());
}

// The host owns "settings": the view's older copy can never undo it.
TEST_F(DataStoreTest, StoredSettingsWinOverTheIncomingDocument) {
  // save_with_settings writes the incoming settings; a plain save replaces them with the stored
  // ones.
  const json host_written = {{"version", 1}, {"tasks", json::array()}, {"settings", {{"globalShortcut", "Ctrl+Alt+K"}}}};
  ASSERT_EQ(store.save_with_settings(host_written), std::nullopt);

  const json stale_view_copy = {{"version", 1}, {"tasks", json::array({"t"})}, {"settings", {{"globalShortcut", "Alt+Shift+R"}}}};
  ASSERT_EQ(store.save(stale_view_copy), std::nullopt);
  // Settings come from the stored document, tasks from the incoming one.
  EXPECT_EQ(store.load()["settings"], host_written["settings"]);
  EXPECT_EQ(store.load()["tasks"], json::array({"t"}));

  const json without_settings = {{"version", 1}, {"tasks", json::array({"u"})}};
  ASSERT_EQ(store.save(without_settings), std::nullopt);
  // A document with no settings still gets the stored ones.
  EXPECT_EQ(store.load()["settings"], host_written["settings"]);

  // With the main file damaged, the backup is the stored document.
  write_text(main_file(), "{");
  // The main file "{" is not usable, so the stored settings are read from the backup.
  ASSERT_EQ(store.save(json{{"version", 1}, {"tasks", json::array()}}), std::nullopt);
  EXPECT_EQ(store.load()["settings"], host_written["settings"]);
}

// The host's settings change reads what is stored at that moment: the page's
// latest save keeps its tasks and unknown members, the old main becomes the
// backup, and a race-free read-and-write needs no document from the caller.
TEST_F(DataStoreTest, ReplacingSettingsKeepsTheLatestStoredDocument) {
  const json page_save = {{"version", 1}, {"tasks", json::array({"latest"})}, {"extra", {{"kept", true}}}};
  ASSERT_EQ(store.save(page_save), std::nullopt);
  const std::string before = read_text(main_file());

  // replace_settings changes only "settings" in what is stored. The save's tasks and "extra"
  // remain, and the text from before becomes the backup.
  ASSERT_EQ(store.replace_settings({{"globalShortcut", "Control+Alt+K"}}), std::nullopt);
  json expected = page_save;
  expected["settings"] = {{"globalShortcut", "Control+Alt+K"}};
  EXPECT_EQ(store.load(), expected);
  EXPECT_EQ(read_text(backup_file()), before);

  // With nothing stored, the default document carries the settings.
  DataStore fresh(env_of({{"APPDATA", (root.path() / "fresh").string()}}));
  // An empty shortcut is stored as given, not dropped.
  ASSERT_EQ(fresh.replace_settings({{"globalShortcut", ""}}), std::nullopt);
  json fresh_expected = default_document();
  fresh_expected["settings"] = {{"globalShortcut", ""}};
  EXPECT_EQ(fresh.load(), fresh_expected);
}

TEST_F(DataStoreTest, IncomingSettingsStayWhenNothingIsStored) {
  // Nothing is stored, so the incoming settings are kept instead of being replaced.
  const json incoming = {{"version", 1}, {"tasks", json::array()}, {"settings", {{"globalShortcut", "Ctrl+J"}}}};
  ASSERT_EQ(store.save(incoming), std::nullopt);
  EXPECT_EQ(store.load(), incoming);
}

// ---- Faults at each step of a save, through the file-operations seam ------

struct Crash {};  // stands for the process being killed

// kError returns an error text. kCrashMidway leaves the step half done, or not done for a rename
// or link, and then throws. kCrashAfter completes the step and then throws.
enum class Fault { kError, kCrashMidway, kCrashAfter };

// Names used in SCOPED_TRACE messages.
const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::kError: return "error";
    case Fault::kCrashMidway: return "crash_midway";
    case Fault::kCrashAfter: return "crash_after";
  }
  return "?";
}

// The real file operations, with one chosen write or rename failing, or the
// process "dying" in the middle of it (half the bytes written, or the rename
// not done) or right after it.
class FaultyFiles : public FileOperations {
 public:
  // -1 never matches, because step starts at 0 and only grows, so by default no operation fails.
  int fault_at = -1;
  Fault fault = Fault::kError;
  // Mutable because the overridden operations are const.
  mutable int step = 0;
  mutable std::vector<std::string> log;

  std::optional<std::string> read(const fs::path& path) const override { return real().read(path); }

  std::optional<FileError> write_durably(const fs::path& path, const std::string& bytes) const override {
    log.push_back("write " + path.filename().string());
    // One counter spans writes, links and replaces. fault_at therefore picks the n-th operation of
    // a save in log order: 0 link, 1 backup rename, 2 main temporary write, 3 main rename.
    if (step++ == fault_at) {
      switch (fault) {
        case Fault::kError: return "Input/output error";
        case Fault::kCrashMidway:
          // Writes the first half of the bytes through write_text, for example 5 of 10, as a torn
          // write would leave them.
          write_text(path, bytes.substr(0, bytes.size() / 2));
          throw Crash{};
        case Fault::kCrashAfter:
          (void)real().write_durably(path, bytes);
          throw Crash{};
      }
    }
    return real().write_durably(path, bytes);
  }

  std::optional<FileError> link(const fs::path& from, const fs::path& to) const override {
    log.push_back("link " + from.filename().string() + " -> " + to.filename().string());
    if (step++ == fault_at) {
      switch (fault) {
        case Fault::kError: return "Operation not permitted";  // a file system without hard links
        case Fault::kCrashMidway: throw Crash{};  // a link is made whole or not at all
        case Fault::kCrashAfter:
          (void)real().link(from, to);
          throw Crash{};
      }
    }
    return real().link(from, to);
  }

  std::optional<FileError> replace(const fs::path& from, const fs::path& to) const override {
    log.push_back("replace " + from.filename().string() + " -> " + to.filename().string());
    if (step++ == fault_at) {
      switch (fault) {
        case Fault::kError: return "Input/output error";
        case Fault::kCrashMidway: throw Crash{};  // a rename happens whole or not at all
        case Fault::kCrashAfter:
          (void)real().replace(from, to);
          throw Crash{};
      }
    }
    return real().replace(from, to);
  }

 private:
  // Every non-faulting call goes to the system's file operations.
  static const FileOperations& real() { return system_file_operations(); }
};

const json kFirst = {{"version", 1}, {"tasks", json::array({"first"})}};
const json kPrevious = {{"version", 1}, {"tasks", json::array({"previous"})}};
const json kCurrent = {{"version", 1}, {"tasks", json::array({"current"})}};
const json kLater = {{"version", 1}, {"tasks", json::array({"later"})}};

class SaveSteps : public DataStoreTest {
 protected:
  FaultyFiles io;
  // Shares root with store, so store can set up the files and read back what faulty did. io is
  // declared first, so it is built before faulty.
  DataStore faulty{env_of({{"APPDATA", root.path().string()}}), io};

  // Main holds kPrevious and the backup kFirst.
  void store_two_versions() {
    ASSERT_EQ(store.save(kFirst), std::nullopt);
    ASSERT_EQ(store.save(kPrevious), std::nullopt);
  }
};

// The expected log shows the backup step before the main step, and each file reaching its name
// only by a rename.
TEST_F(SaveSteps, BackupAndMainEachTakeTheirPlaceThroughATemporaryNameAndARename) {
  store_two_versions();
  ASSERT_EQ(faulty.save(kCurrent), std::nullopt);
  // The backup is the previous main file under a second name: nothing is copied.
  EXPECT_EQ(io.log, (std::vector<std::string>{
                        "link ondaro-data.json -> ondaro-data.backup.json.tmp",
                        "replace ondaro-data.backup.json.tmp -> ondaro-data.backup.json",
                        "write ondaro-data.json.tmp",
                        "replace ondaro-data.json.tmp -> ondaro-data.json",
                    }));
  EXPECT_EQ(read_text(backup_file()), to_document_text(kPrevious));
  EXPECT_EQ(read_text(main_file()), to_document_text(kCurrent));
}

// Killed at any step, the files still hold the previous or the current
// document, each whole: never is the backup torn while main is replaced.
TEST_F(SaveSteps, CrashAtAnyStepLeavesEveryFileWholeAndAGoodDocument) {
  // The texts each file may hold after a crash at any step.
  const std::set<std::string> main_texts{to_document_text(kPrevious), to_document_text(kCurrent)};
  const std::set<std::string> backup_texts{to_document_text(kFirst), to_document_text(kPrevious)};
  for (Fault fault : {Fault::kCrashMidway, Fault::kCrashAfter}) {
    // Steps 0 to 3 cover each of the four operations in the log, for both crash kinds.
    for (int at = 0; at < 4; ++at) {
      SCOPED_TRACE(std::string(fault_name(fault)) + " at step " + std::to_string(at));
      // Each round starts without a folder; store_two_versions relies on save making it again.
      fs::remove_all(folder());
      store_two_versions();
      // store_two_versions goes through store, not faulty, so the count for this save starts at 0
      // here.
      io.step = 0;
      io.fault_at = at;
      io.fault = fault;
      // The Crash must escape save, as the death of the process would stop it there.
      EXPECT_THROW((void)faulty.save(kCurrent), Crash);

      EXPECT_TRUE(main_texts.count(read_text(main_file()))) << read_text(main_file());
      EXPECT_TRUE(backup_texts.count(read_text(backup_file()))) << read_text(backup_file());
      // The load goes through the real operations and must find one of the two whole documents.
      const json loaded = store.load();
      EXPECT_TRUE(loaded == kPrevious || loaded == kCurrent) << loaded;

      // The next start saves again over whatever the crash left behind.
      ASSERT_EQ(store.save(kLater), std::nullopt);
      EXPECT_EQ(store.load(), kLater);
      EXPECT_TRUE(main_texts.count(read_text(backup_file())));
    }
  }
}

TEST_F(SaveSteps, FailedBackupStepIsIgnoredAndFailedMainStepIsReported) {
  struct Expected {
    std::optional<std::string> result;
    json main;
    json backup;
  };
  // Step 0 (link) fails but the backup is still made, so the save matches an unfaulted one. Step 1
  // leaves the old backup, kFirst, yet main is still replaced. Steps 2 and 3 report the error with
  // main unchanged, after the backup has already become kPrevious.
  const Expected by_step[] = {
      {std::nullopt, kCurrent, kPrevious},       // backup's second name: copied instead
      {std::nullopt, kCurrent, kFirst},          // backup's rename
      {"Input/output error", kPrevious, kPrevious},  // main's temporary file
      {"Input/output error", kPrevious, kPrevious},  // main's rename
  };
  for (int at = 0; at < 4; ++at) {
    SCOPED_TRACE("error at step " + std::to_string(at));
    fs::remove_all(folder());
    store_two_versions();
    io.step = 0;
    io.fault_at = at;
    io.fault = Fault::kError;
    EXPECT_EQ(faulty.save(kCurrent), by_step[at].result);
    EXPECT_EQ(read_text(main_file()), to_document_text(by_step[at].main));
    EXPECT_EQ(read_text(backup_file()), to_document_text(by_step[at].backup));
  }
}

// -- the kept document: loads and changes ---------------------------------

json task_of(const std::string& id, const std::string& title) { return {{"id", id}, {"title", title}}; }

// Settings are added only when given, so nullptr means the document has no "settings" member at
// all.
json document_with(std::vector<json> tasks, json settings = nullptr) {
  json doc = {{"version", 1}, {"activeTaskId", nullptr}, {"categories", json::array()}, {"tasks", tasks}};
  if (!settings.is_null()) doc["settings"] = settings;
  return doc;
}

// The changes that turn the first of three tasks into `retitled`.
json first_retitled(std::uint64_t base, const json& retitled) {
  // "count" 3 with {"from":1,"count":2} keeps the stored tasks at positions 1 and 2 after the new
  // first task. Against a one-task document that range lies outside, as
  // ChangesAgainstAnotherDocumentAreOutOfStepAndWriteNothing shows. "members" sets activeTaskId to
  // "b".
  return {{"base", base},
          {"count", 3u},
          {"tasks", json::array({{{"task", retitled}}, {{"from", 1u}, {"count", 2u}}})},
          {"members", {{"version", 1}, {"activeTaskId", "b"}, {"categories", json::array()}}}};
}

// The real file operations, counting what is read.
class CountingFiles : public FileOperations {
 public:
  // Counts calls to read, so a test can tell whether the store went back to the files.
  mutable int reads = 0;
  std::optional<std::string> read(const fs::path& path) const override {
    ++reads;
    return system_file_operations().read(path);
  }
  std::optional<FileError> write_durably(const fs::path& path, const std::string& bytes) const override {
    return system_file_operations().write_durably(path, bytes);
  }
  std::optional<FileError> replace(const fs::path& from, const fs::path& to) const override {
    return system_file_operations().replace(from, to);
  }
};

class KeptDocument : public DataStoreTest {
 protected:
  const json settings = {{"globalShortcut", "Control+Alt+K"}};
  const json stored = document_with({task_of("a", "A"), task_of("b", "B"), task_of("c", "C")}, settings);
  void SetUp() override {
    DataStoreTest::SetUp();
    // The first save leaves no backup. Every KeptDocument test therefore starts with main holding
    // stored and no backup file.
    ASSERT_EQ(store.save_with_settings(stored), std::nullopt);
  }
};

TEST_F(KeptDocument, AChangeAfterALoadWritesWhatTheWholeChangedDocumentWould) {
  DataStore fresh{env_of({{"APPDATA", root.path().string()}})};
  const LoadedDocument loaded = fresh.load_kept();
  EXPECT_EQ(json::parse(loaded.text), stored);
  // The text is the compact form: parsed it equals stored, yet it has no newline.
  EXPECT_EQ(loaded.text.find('\n'), std::string::npos) << "handed on without its indentation";
  EXPECT_EQ(loaded.settings, settings);

  // Staging against the loaded generation returns Staged with a higher generation.
  auto staged = fresh.stage_changes(loaded.generation, first_retitled(loaded.generation, task_of("a", "A2")));
  ASSERT_TRUE(std::holds_alternative<Staged>(staged));
  EXPECT_GT(std::get<Staged>(staged).generation, loaded.generation);
  EXPECT_EQ(read_text(main_file()), to_document_text(stored)) << "nothing is written before write_staged";
  ASSERT_EQ(fresh.write_staged(), std::nullopt);

  // Task "a" is retitled, "b" and "c" are kept, activeTaskId comes from "members", and the stored
  // settings stay.
  json expected = document_with({task_of("a", "A2"), task_of("b", "B"), task_of("c", "C")}, settings);
  expected["activeTaskId"] = "b";
  EXPECT_EQ(read_text(main_file()), to_document_text(expected));
  EXPECT_EQ(read_text(backup_file()), to_document_text(stored));
  // A second call with nothing staged returns nullopt. The unchanged backup shows that no save
  // ran, since one would have rotated the written text into it.
  EXPECT_EQ(fresh.write_staged(), std::nullopt) << "nothing staged: nothing written";
  EXPECT_EQ(read_text(backup_file()), to_document_text(stored));
}

TEST_F(KeptDocument, ChangesAgainstAnotherDocumentAreOutOfStepAndWriteNothing) {
  const LoadedDocument loaded = store.load_kept();
  // Any generation other than the loaded one is out of step, and nothing is staged.
  EXPECT_TRUE(std::holds_alternative<OutOfStep>(store.stage_changes(loaded.generation + 1, first_retitled(0, task_of("a", "x")))));
  // A whole document taken since makes the loaded one another.
  ASSERT_TRUE(std::holds_alternative<Staged>(store.stage_text(document_with({task_of("z", "Z")}).dump())));
  EXPECT_TRUE(std::holds_alternative<OutOfStep>(store.stage_changes(loaded.generation, first_retitled(0, task_of("a", "x")))));
  ASSERT_EQ(store.write_staged(), std::nullopt);
  // The staged text had no settings, so the stored ones are added on the write.
  EXPECT_EQ(read_text(main_file()), to_document_text(document_with({task_of("z", "Z")}, settings)));
  // Changes that do not fit are refused with the reason.
  const auto next = store.load_kept().generation;
  // From 1, count 2 needs positions 1 and 2, but the document now has only task "z" at position 0.
  auto refused = store.stage_changes(next, first_retitled(next, task_of("a", "x")));
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), "a range of kept tasks lies outside the document");
}

TEST_F(KeptDocument, TheFilesAreNotReadAgainWhileTheyAreAsTheStoreLeftThem) {
  CountingFiles io;
  DataStore counted{env_of({{"APPDATA", root.path().string()}}), io};
  auto base = counted.load_kept().generation;
  // load_kept reads the main file once.
  EXPECT_EQ(io.reads, 1);
  for (int round = 0; round < 3; ++round) {
    auto staged = counted.stage_changes(base, first_retitled(base, task_of("a", "round " + std::to_string(round))));
    ASSERT_TRUE(std::holds_alternative<Staged>(staged));
    base = std::get<Staged>(staged).generation;
    ASSERT_EQ(counted.write_staged(), std::nullopt);
  }
  // After three staged writes, a load returns the last staged generation.
  EXPECT_EQ(counted.load_kept().generation, base);
  EXPECT_FALSE(counted.stored_document_is_damaged());
  // Still the single read from the first load_kept: writes, a load and the damage check needed no
  // further read.
  EXPECT_EQ(io.reads, 1) << "saves, a load and the check all knew the files";
}

TEST_F(KeptDocument, AMainFileChangedByAnotherProgramIsReadAgain) {
  const LoadedDocument loaded = store.load_kept();
  // Written over behind the store's back, with other settings.
  const json outside = document_with({task_of("o", "Outside")}, {{"globalShortcut", "Alt+O"}});
  // Written straight to disk with write_text, so the store did not make this file.
  write_text(main_file(), outside.dump());
  // A change from the page still applies to its copy; the stored settings win
  // and the file as it is now becomes the backup.
  ASSERT_TRUE(std::holds_alternative<Staged>(store.stage_changes(loaded.generation, first_retitled(loaded.generation, task_of("a", "A2")))));
  ASSERT_EQ(store.write_staged(), std::nullopt);
  // The settings come from the file as it is now, not from the ones the store last wrote.
  EXPECT_EQ(json::parse(read_text(main_file()))["settings"], outside["settings"]);
  EXPECT_EQ(json::parse(read_text(main_file()))["tasks"][0]["title"], "A2");
  // The externally written file is what becomes the backup.
  EXPECT_EQ(json::parse(read_text(backup_file())), outside);
  // A load reads the file again.
  write_text(main_file(), outside.dump());
  const LoadedDocument again = store.load_kept();
  EXPECT_EQ(json::parse(again.text), outside);
  // Reading the changed file gives a new generation.
  EXPECT_NE(again.generation, loaded.generation);
}

TEST_F(KeptDocument, AFailedWriteKeepsTheChangeForTheNextWrite) {
  FaultyFiles io;
  DataStore faulty{env_of({{"APPDATA", root.path().string()}}), io};
  const auto base = faulty.load_kept().generation;
  ASSERT_TRUE(std::holds_alternative<Staged>(faulty.stage_changes(base, first_retitled(base, task_of("a", "A2")))));
  io.step = 0;
  // Step 2 is the main file's temporary write, so the backup step runs and the main write fails.
  io.fault_at = 2;  // the main file's temporary file
  EXPECT_EQ(faulty.write_staged(), std::optional<std::string>("Input/output error"));
  EXPECT_EQ(read_text(main_file()), to_document_text(stored));
  // Neither a load nor a settings change in between drops it.
  EXPECT_EQ(json::parse(faulty.load_kept().text)["tasks"][0]["title"], "A2");
  io.fault_at = -1;
  // With no fault, the settings change writes, and per the test name it keeps the staged change.
  ASSERT_EQ(faulty.replace_settings({{"globalShortcut", "Alt+M"}}), std::nullopt);
  EXPECT_EQ(json::parse(read_text(main_file()))["settings"], json({{"globalShortcut", "Alt+M"}}));
  io.fault_at = 2;
  io.step = 0;
  ASSERT_TRUE(std::holds_alternative<Staged>(
      faulty.stage_changes(faulty.load_kept().generation, first_retitled(faulty.load_kept().generation, task_of("a", "A2")))));
  EXPECT_EQ(faulty.write_staged(), std::optional<std::string>("Input/output error"));
  io.fault_at = -1;
  // The staged change survived the second failure, and this write carries it.
  ASSERT_EQ(faulty.write_staged(), std::nullopt);
  EXPECT_EQ(json::parse(read_text(main_file()))["tasks"][0]["title"], "A2");
}

TEST_F(KeptDocument, SettingsReplacedBetweenChangesAreKeptAndChangesDoNotTouchThem) {
  auto base = store.load_kept().generation;
  // A settings change in between does not put the base generation out of step.
  ASSERT_EQ(store.replace_settings({{"globalShortcut", "Alt+N"}}), std::nullopt);
  // The page's copy is still the one it loaded: its changes still apply.
  auto staged = store.stage_changes(base, first_retitled(base, task_of("a", "A2")));
  ASSERT_TRUE(std::holds_alternative<Staged>(staged));
  ASSERT_EQ(store.write_staged(), std::nullopt);
  const json written = json::parse(read_text(main_file()));
  EXPECT_EQ(written["settings"], json({{"globalShortcut", "Alt+N"}}));
  EXPECT_EQ(written["tasks"][0]["title"], "A2");
}

TEST_F(DataStoreTest, ADamagedStoredDocumentIsToldApart) {
  // With no file there is nothing damaged. A broken main with no backup is damaged; with a good
  // backup it is not.
  EXPECT_FALSE(store.stored_document_is_damaged()) << "no file at all";
  write_text(main_file(), "{broken");
  EXPECT_TRUE(store.stored_document_is_damaged());
  write_text(backup_file(), kGoodBackup);
  // A new write gives the file a new stamp, so the store looks at it again rather than reusing its
  // earlier answer.
  write_text(main_file(), "{broken too");  // another stamp: looked at again
  EXPECT_FALSE(store.stored_document_is_damaged()) << "the backup holds one";
  ASSERT_EQ(store.save(json::parse(kGoodBackup)), std::nullopt);
  EXPECT_FALSE(store.stored_document_is_damaged());
}

struct FolderCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::string expected;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class FolderResolution : public ::testing::TestWithParam<FolderCase> {};

// Order: APPDATA plus "Ondaro", then an absolute XDG_DATA_HOME plus "io.ondaro.Ondaro", then
// HOME/.local/share/io.ondaro.Ondaro, and otherwise ".".
TEST_P(FolderResolution, PicksTheFirstAvailableSource) {
  EXPECT_EQ(resolve_data_folder(env_of(GetParam().env)), fs::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderResolution,
    ::testing::Values(
        FolderCase{"appdata_first", {{"APPDATA", "/a"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/a/Ondaro"},
        FolderCase{"xdg_data_home", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/io.ondaro.Ondaro"},
        FolderCase{"relative_xdg_ignored", {{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}}, "/h/.local/share/io.ondaro.Ondaro"},
        FolderCase{"home_default", {{"HOME", "/h"}}, "/h/.local/share/io.ondaro.Ondaro"},
        FolderCase{"nothing_known", {}, "."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataPath, NonUtf8FolderNameComesBackWithReplacementCharacter) {
  TempFolder root;
  DataStore store(env_of({{"APPDATA", (root.path() / "bad\xFFname").string()}}));
  // The invalid byte comes back as the three bytes of the UTF-8 replacement character, and the
  // rest of the path is unchanged.
  EXPECT_EQ(store.path(), (root.path() / "bad\xEF\xBF\xBDname" / "Ondaro" / "ondaro-data.json").string());
}

}  // namespace
