// The data going out (a copy of the document, the completed tasks as CSV)
// and coming back in (a file read to import, the current file set aside
// first), and the bridge commands that carry them to the page with the
// files the user chose.
#include "data/data_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <ostream>

#include "bridge/command_bridge.h"
#include "bridge_parts.h"
#include "data/document_text.h"
#include "temp_folder.h"

namespace ondaro::data {
namespace {

using nlohmann::json;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Test fixture that forces the process time zone to UTC for each test, so the CSV's local time
// formatting gives the same clock times on any machine.
class InUtc : public ::testing::Test {
 protected:
  // Saves any existing TZ before overwriting it; tzset makes the C time functions reread the
  // variable, and without it localtime could keep using the old zone.
  InUtc() {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Puts back the saved TZ, or removes it when none was set, then calls tzset again so later tests
  // see the machine's own zone.
  ~InUtc() override {
    if (old_) setenv("TZ", old_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Empty when TZ was unset at construction, which tells the destructor to unset the variable
  // rather than restore it.
  std::optional<std::string> old_;
};

// One csv_text_field case: the raw text and the exact field expected in the CSV.
struct FieldCase {
  std::string text;
  std::string written;
};

// Lets gtest name a case by its input text, printed as a JSON string so newlines, CRs and tabs
// show escaped instead of breaking the output.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << json(c.text).dump(); }

class CsvFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFields, AreQuotedAsRfc4180AndFormulasNeverRun) {
  EXPECT_EQ(csv_text_field(GetParam().text), GetParam().written);
}

// A field is quoted only when it holds a comma, quote, CR or LF, with each inner quote doubled. A
// leading =, +, - or @, or a leading tab, gets an apostrophe prepended; when such a field also
// needs quoting, the apostrophe sits inside the quotes. "a=b" is untouched because only the first
// character counts. An empty text stays empty without quotes, and non-ASCII UTF-8 bytes pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvFields,
    ::testing::Values(FieldCase{"Write the intro", "Write the intro"}, FieldCase{"", ""},
                      FieldCase{"a, b", "\"a, b\""}, FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                      FieldCase{"two\nlines", "\"two\nlines\""}, FieldCase{"cr\rhere", "\"cr\rhere\""},
                      FieldCase{"Caf\xC3\xA9 \xF0\x9F\x8C\xB1", "Caf\xC3\xA9 \xF0\x9F\x8C\xB1"},
                      // What a spreadsheet would run as a formula shows as text.
                      FieldCase{"=1+2", "'=1+2"}, FieldCase{"+33 6", "'+33 6"}, FieldCase{"-2", "'-2"},
                      FieldCase{"@SUM(A1)", "'@SUM(A1)"}, FieldCase{"\tx", "'\tx"},
                      FieldCase{"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
                      FieldCase{"a=b", "a=b"}));

// Builds a completed task with fixed times and counters, then merges over on top so a test changes
// only the fields it names. update replaces top-level keys, so passing acceptedAt as null leaves
// the Started column blank.
json completed(const char* id, const char* title, double completed_at, json over = json::object()) {
  json task = {{"id", id},
               {"title", title},
               {"categoryId", nullptr},
               {"status", "completed"},
               {"createdAt", 1714554000000},   // 2024-05-01 09:00 UTC
               {"acceptedAt", 1714555800000},  // 09:30
               {"completedAt", completed_at},
               {"activeWorkMs", 1530000},  // 25.5 minutes
               {"postponeCount", 2},
               {"keepGoingCount", 1},
               {"events", json::array()}};
  task.update(over);
  return task;
}

using CompletedCsv = InUtc;

TEST_F(CompletedCsv, HasOneRowPerCompletedTaskOldestFirstWithItsProject) {
  // Only the two completed tasks give rows; the countdown task, the cancelled task and the bare
  // string are skipped. The completed tasks are listed newest first, so the output order comes
  // from completedAt and not from list order.
  const json document = {
      {"version", 1},
      {"activeTaskId", "t-now"},
      {"categories", {{{"id", "p1"}, {"name", "Work, mostly"}, {"color", "#7C9A82"}, {"createdAt", 1}}}},
      {"tasks",
       {completed("t2", "=cmd|' /C calc'!A0", 1714561200000.0, {{"categoryId", "p1"}, {"firstStep", "Open \"it\""}}),
        completed("t1", "Read", 1714557600000.0, {{"acceptedAt", nullptr}, {"categoryId", "gone"}}),
        {{"id", "t-now"}, {"title", "Not done"}, {"status", "countdown"}, {"createdAt", 1}},
        {{"id", "t-x"}, {"title", "Given up"}, {"status", "cancelled"}, {"createdAt", 1}},
        "not a task"}},
  };
  // t1 finishes 3600000 ms after its creation and t2 7200000 ms after, so t1's row comes first.
  // t1's category id matches no category, so its Project is empty, and its null acceptedAt leaves
  // Started empty. t2's project name is quoted for its comma. activeWorkMs 1530000 / 60000 gives
  // 25.5 focus minutes. Every line ends with CRLF.
  EXPECT_EQ(completed_tasks_csv(document),
            "Title,Project,First step,Created,Started,Completed,Focus minutes,Postpones,Keep-goings\r\n"
            "Read,,,2024-05-01 09:00,,2024-05-01 10:00,25.5,2,1\r\n"
            "'=cmd|' /C calc'!A0,\"Work, mostly\",\"Open \"\"it\"\"\",2024-05-01 09:00,2024-05-01 09:30,"
            "2024-05-01 11:00,25.5,2,1\r\n");
}

TEST_F(CompletedCsv, OfADocumentWithoutCompletedTasksIsTheHeaderAlone) {
  // A default document, a tasks value that is not an array, and a document that is not an object
  // all give just the header line.
  for (const json& document : {default_document(), json::parse(R"({"version": 1, "tasks": "odd"})"), json(3)})
    EXPECT_EQ(completed_tasks_csv(document),
              "Title,Project,First step,Created,Started,Completed,Focus minutes,Postpones,Keep-goings\r\n");
}

struct ImportCase {
  std::string name;
  std::string text;
  // The test checks that the refusal message contains this text, not that it matches it exactly.
  std::string refusal;  // part of it; empty: imported
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportFiles : public ::testing::TestWithParam<ImportCase> {};

// Writes the case text to a fresh file and reads it back. An accepted file must keep its single
// task, and a refused one must contain the expected fragment.
TEST_P(ImportFiles, AreReadOrRefusedWithTheReason) {
  TempFolder folder;
  const auto path = folder.path() / "in.json";
  write_text(path, GetParam().text);
  auto read = read_import_file(path);
  if (GetParam().refusal.empty()) {
    // Streams the refusal text when a file that should import is refused instead.
    ASSERT_TRUE(std::holds_alternative<json>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<json>(read)["tasks"].size(), 1u);
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_NE(std::get<std::string>(read).find(GetParam().refusal), std::string::npos) << std::get<std::string>(read);
  }
}

// A full export and a file starting with a UTF-8 byte order mark are accepted. Text that does not
// parse (CSV, empty, truncated) is "not JSON". Valid JSON of the wrong shape is "not an Ondaro
// data file": an array, a version given as a string or as 1.0, or tasks or categories that are not
// arrays. A version above 1 is refused as newer, and the message names the format number.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportFiles,
    ::testing::Values(
        ImportCase{"an_export", R"({"version": 1, "activeTaskId": null, "categories": [], "tasks": [{"id": "a"}]})", ""},
        ImportCase{"with_a_byte_order_mark", "\xEF\xBB\xBF{\"version\": 1, \"tasks\": [{}]}", ""},
        ImportCase{"not_json", "Title,Project\r\nRead,\r\n", "not JSON"},
        ImportCase{"empty", "", "not JSON"},
        ImportCase{"cut_short", R"({"version": 1, "tasks": [)", "not JSON"},
        ImportCase{"other_json", R"({"name": "package", "version": "1.0.0"})", "not an Ondaro data file"},
        ImportCase{"an_array", "[1, 2]", "not an Ondaro data file"},
        ImportCase{"version_as_text", R"({"version": "1", "tasks": []})", "not an Ondaro data file"},
        ImportCase{"version_1_0", R"({"version": 1.0, "tasks": []})", "not an Ondaro data file"},
        ImportCase{"tasks_not_a_list", R"({"version": 1, "tasks": {}})", "not an Ondaro data file"},
        ImportCase{"projects_not_a_list", R"({"version": 1, "tasks": [], "categories": 3})", "not an Ondaro data file"},
        ImportCase{"newer", R"({"version": 2, "items": []})", "newer version of Ondaro (data format 2)"}));

// A missing file gets a message starting with the fixed prefix; a folder path is also refused, but
// its wording is not checked.
TEST(ImportFiles, ThatCannotBeReadSaySo) {
  TempFolder folder;
  auto read = read_import_file(folder.path() / "missing.json");
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read).rfind("Could not read the file: ", 0), 0u);
  read = read_import_file(folder.path());
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
}

TEST(SetAside, CopiesTheMainFileByDateWithoutReplacingAnEarlierCopy) {
  TempFolder folder;
  const auto main = folder.path() / "ondaro-data.json";
  // The main file does not exist yet, so there is nothing to copy and nullopt comes back instead
  // of an error.
  EXPECT_EQ(std::get<0>(set_aside_before_import(main, "2024-05-01")), std::nullopt);  // nothing saved yet
  write_text(main, "first");
  auto first = set_aside_before_import(main, "2024-05-01");
  ASSERT_TRUE(std::holds_alternative<std::optional<std::filesystem::path>>(first));
  EXPECT_EQ(*std::get<0>(first), folder.path() / "ondaro-data.before-import-2024-05-01.json");
  write_text(main, "second");
  // The dated name is already taken, so -2 is appended. The first copy keeps "first", and the main
  // file itself is left as it is.
  auto second = set_aside_before_import(main, "2024-05-01");
  EXPECT_EQ(*std::get<0>(second), folder.path() / "ondaro-data.before-import-2024-05-01-2.json");
  EXPECT_EQ(read_text(*std::get<0>(first)), "first");
  EXPECT_EQ(read_text(*std::get<0>(second)), "second");
  EXPECT_EQ(read_text(main), "second");
}

// Writing over a longer existing file leaves only the new text, and the folder then holds just
// that one file, with no temporary or leftover file beside it.
TEST(ExportFile, ReplacesAnEarlierOneWholeAndLeavesNothingBesideIt) {
  TempFolder folder;
  const auto path = folder.path() / "out.csv";
  write_text(path, "old and longer text");
  EXPECT_EQ(write_export_file(path, "new"), std::nullopt);
  EXPECT_EQ(read_text(path), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  // A folder that cannot be written: the error, and nothing written.
  const auto missing = folder.path() / "no" / "out.csv";
  // A path in a folder that does not exist returns an error message and creates nothing.
  auto error = write_export_file(missing, "x");
  ASSERT_TRUE(error);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// ---- through the bridge -------------------------------------------------------

class ScriptedChooser : public FileChooser {
 public:
  // Answers handed out in order, one per choose call; nullopt stands for a cancelled dialog. Each
  // choose call needs an answer queued first.
  std::deque<std::optional<std::filesystem::path>> answers;
  // Records each request's purpose and suggested file name, so tests can check what the dialog was
  // offered.
  std::vector<std::pair<FilePurpose, std::string>> asked;
  void choose(FilePurpose purpose, const std::string& suggested,
              std::function<void(std::optional<std::filesystem::path>)> chosen) override {
    asked.emplace_back(purpose, suggested);
    auto answer = answers.front();
    answers.pop_front();
    // Calls back before choose returns, so a dispatch_later outcome is already filled in when the
    // fixture checks it.
    chosen(answer);
  }
};

class DataCommands : public ::testing::Test, protected testing::BridgeParts {
 protected:
  bridge::QuickCaptureInbox captures;
  ScriptedChooser chooser;
  // captures and chooser are declared before bridge, so they already exist when bridge is built
  // with pointers to them.
  bridge::CommandBridge bridge{state, bridge::Services{.store = store, .window = window, .tray = tray,
                                                       .notifier = notifier, .captures = &captures,
                                                       .files = &chooser}};

  // Queues one dialog answer, runs choose_file through dispatch_later and returns its parsed
  // result. The check right after relies on the callback having run already.
  json choose(const char* purpose, std::optional<std::filesystem::path> answer) {
    chooser.answers.push_back(std::move(answer));
    bridge::CommandOutcome outcome;
    bridge.dispatch_later("choose_file", {{"purpose", purpose}}, [&](bridge::CommandOutcome o) { outcome = o; });
    EXPECT_TRUE(outcome.ok) << outcome.error;
    return json::parse(outcome.result_json);
  }
  bridge::CommandOutcome call(std::string_view command, const json& args = json::object()) {
    // Also checks that the command does not wait for the user, since plain dispatch would not suit
    // one that does.
    EXPECT_FALSE(bridge::CommandBridge::waits_for_user(command));
    return bridge.dispatch(command, args);
  }
};

// choose gives the file's name and a "file" value that export_data takes in place of a path. The
// suggested name starts with ondaro-export-, and the exported text equals to_document_text of the
// saved document.
TEST_F(DataCommands, ExportWritesTheSavedDocumentToTheChosenFileOnce) {
  const json document = json::parse(R"({"version": 1, "activeTaskId": null, "categories": [],
                                        "tasks": [{"id": "a", "title": "Read", "status": "completed"}]})");
  ASSERT_EQ(store.save(document), std::nullopt);
  const auto out = folder.path() / "export.json";
  const json chosen = choose("export", out);
  EXPECT_EQ(chosen["name"], "export.json");
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].second.rfind("ondaro-export-", 0), 0u);
  auto outcome = call("export_data", {{"file", chosen["file"]}, {"kind", "json"}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(read_text(out), to_document_text(document));
  // The token served once; one for a CSV does not serve the whole document.
  EXPECT_FALSE(call("export_data", {{"file", chosen["file"]}, {"kind", "json"}}).ok);
  const json csv = choose("exportCsv", folder.path() / "done.csv");
  EXPECT_FALSE(call("export_data", {{"file", csv["file"]}, {"kind", "json"}}).ok);
  EXPECT_FALSE(call("export_data", {{"file", "/etc/passwd"}, {"kind", "csv"}}).ok);
}

// choose_file is marked as waiting for the user. A cancelled dialog gives a null result, plain
// dispatch of choose_file fails, and an unknown purpose fails with an error mentioning "purpose".
TEST_F(DataCommands, ACancelledDialogAnswersNullAndChoosingWaitsForTheUser) {
  EXPECT_TRUE(bridge::CommandBridge::waits_for_user("choose_file"));
  EXPECT_TRUE(choose("import", std::nullopt).is_null());
  EXPECT_FALSE(bridge.dispatch("choose_file", {{"purpose", "import"}}).ok);
  bridge::CommandOutcome outcome;
  bridge.dispatch_later("choose_file", {{"purpose", "everything"}}, [&](bridge::CommandOutcome o) { outcome = o; });
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.error.find("purpose"), std::string::npos);
}

// A refused file still gives a successful command, whose result carries "refused" instead of
// "document".
TEST_F(DataCommands, ImportReadsTheChosenFileOrSaysWhyNot) {
  const auto good = folder.path() / "good.json";
  write_text(good, R"({"version": 1, "tasks": [{"id": "a"}]})");
  auto outcome = call("read_import_file", {{"file", choose("import", good)["file"]}});
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(json::parse(outcome.result_json)["document"]["tasks"][0]["id"], "a");
  const auto newer = folder.path() / "newer.json";
  write_text(newer, R"({"version": 3, "tasks": []})");
  outcome = call("read_import_file", {{"file", choose("import", newer)["file"]}});
  ASSERT_TRUE(outcome.ok);
  EXPECT_NE(json::parse(outcome.result_json)["refused"].get<std::string>().find("newer version"), std::string::npos);
}

TEST_F(DataCommands, SetAsideCopiesTheSavedFileBesideTheBackup) {
  // With nothing saved yet the command returns null. After a save it returns the copy's path, in
  // the store file's folder, named with the before-import prefix and holding the same text.
  EXPECT_EQ(json::parse(call("set_aside_before_import").result_json), nullptr);
  ASSERT_EQ(store.save(default_document()), std::nullopt);
  auto outcome = call("set_aside_before_import");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  const std::filesystem::path kept = json::parse(outcome.result_json).get<std::string>();
  EXPECT_EQ(kept.parent_path(), std::filesystem::path(store.path()).parent_path());
  EXPECT_EQ(kept.filename().string().rfind("ondaro-data.before-import-", 0), 0u);
  EXPECT_EQ(read_text(kept), read_text(store.path()));
}

TEST_F(DataCommands, CapturesAreTakenOnceInTheOrderTheyCame) {
  // Each call returns everything pushed since the last call, in push order, and empties the inbox,
  // so a second call gets an empty array.
  EXPECT_EQ(json::parse(call("take_quick_captures").result_json), json::array());
  captures.push({{"title", "One"}});
  captures.push({{"title", "Two"}, {"delayMinutes", 20}});
  EXPECT_EQ(json::parse(call("take_quick_captures").result_json),
            json::parse(R"([{"title": "One"}, {"title": "Two", "delayMinutes": 20}])"));
  EXPECT_EQ(json::parse(call("take_quick_captures").result_json), json::array());
}

}  // namespace
}  // namespace ondaro::data
