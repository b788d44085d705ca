// Something other than a regular file where the program reads or writes one:
// a directory, a FIFO, a link to a file elsewhere, a dangling link, a link to
// a device. Each gives its own answer at once, never an exception or a wait,
// and no write goes through a link. Every step runs in a child process with
// a deadline, so a step that blocks fails instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "autostart/xdg_autostart.h"
#include "data/data_store.h"
#include "data/document_text.h"
#include "data/file_io.h"
#include "env_of.h"
#include "in_child.h"
#include "temp_folder.h"

namespace ondaro {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::answer_within;
using testing::env_of;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

enum class Odd { kDirectory, kFifo, kLinkElsewhere, kDanglingLink, kLinkToDevice };

const char* odd_name(Odd odd) {
  switch (odd) {
    case Odd::kDirectory: return "directory";
    case Odd::kFifo: return "fifo";
    case Odd::kLinkElsewhere: return "link_elsewhere";
    case Odd::kDanglingLink: return "dangling_link";
    case Odd::kLinkToDevice: return "link_to_dev_null";
  }
  return "?";
}

// What lstat finds at `path`: "regular", "directory", "fifo", "link", "none".
std::string kind_at(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "none";
  if (S_ISREG(info.st_mode)) return "regular";
  if (S_ISDIR(info.st_mode)) return "directory";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISLNK(info.st_mode)) return "link";
  return "other";
}

std::string kind_of(Odd odd) {
  switch (odd) {
    case Odd::kDirectory: return "directory";
    case Odd::kFifo: return "fifo";
    default: return "link";
  }
}

// A folder with the odd things' far ends: a file elsewhere that must never
// change, and a name a dangling link points to that must never appear.
class OddFiles {
 protected:
  explicit OddFiles(std::string elsewhere_text) : elsewhere_text_(std::move(elsewhere_text)) {
    write_text(elsewhere(), elsewhere_text_);
  }

  fs::path elsewhere() const { return root.path() / "elsewhere"; }
  fs::path never_created() const { return root.path() / "never-created"; }

  void put(Odd odd, const fs::path& path) const {
    switch (odd) {
      case Odd::kDirectory:
        fs::create_directory(path);
        write_text(path / "inside", "kept");
        break;
      case Odd::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
      case Odd::kLinkElsewhere: fs::create_symlink(elsewhere(), path); break;
      case Odd::kDanglingLink: fs::create_symlink(never_created(), path); break;
      case Odd::kLinkToDevice: fs::create_symlink("/dev/null", path); break;
    }
  }

  // Nothing was written through a link, whatever the step did.
  void expect_far_ends_untouched() const {
    EXPECT_EQ(read_text(elsewhere()), elsewhere_text_) << "the file a link points to was written";
    EXPECT_EQ(kind_at(elsewhere()), "regular");
    EXPECT_EQ(kind_at(never_created()), "none") << "a dangling link's target was created";
    struct stat null_device {};
    ASSERT_EQ(::stat("/dev/null", &null_device), 0);
    EXPECT_TRUE(S_ISCHR(null_device.st_mode));
  }

  TempFolder root;

 private:
  std::string elsewhere_text_;
};

// ---- Reading and writing one file -----------------------------------------

struct FileCase {
  Odd odd;
  std::string read;   // the bytes, or "error: " and the refusal
  std::string write;  // "written", or the error text
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << odd_name(c.odd); }

const std::string kElsewhereDocument = R"({"version":1,"tasks":["elsewhere"]})";

class OneFile : public OddFiles, public ::testing::TestWithParam<FileCase> {
 protected:
  OneFile() : OddFiles(kElsewhereDocument) {}
  fs::path file() const { return root.path() / "file"; }
};

TEST_P(OneFile, IsReadOnlyWhenRegularAndWrittenAsANewFileInItsPlace) {
  put(GetParam().odd, file());
  const auto read = answer_within([&] {
    auto reading = data::read_regular_file(file());
    return reading.bytes ? *reading.bytes : "error: " + reading.error;
  });
  ASSERT_TRUE(read) << "reading did not answer in time";
  EXPECT_EQ(*read, GetParam().read);

  const auto written = answer_within([&] { return data::write_file_durably(file(), "new").value_or("written"); });
  ASSERT_TRUE(written) << "writing did not answer in time";
  EXPECT_EQ(*written, GetParam().write);
  if (*written == "written") {
    EXPECT_EQ(kind_at(file()), "regular");
    EXPECT_EQ(read_text(file()), "new");
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  } else {
    EXPECT_EQ(kind_at(file()), kind_of(GetParam().odd));
  }
  expect_far_ends_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    odd_files, OneFile,
    ::testing::Values(FileCase{Odd::kDirectory, "error: not a regular file (a directory)", "Is a directory"},
                      FileCase{Odd::kFifo, "error: not a regular file (a FIFO)", "written"},
                      // Read through, as a user's own link to their file; never written through.
                      FileCase{Odd::kLinkElsewhere, kElsewhereDocument, "written"},
                      FileCase{Odd::kDanglingLink, "error: No such file or directory", "written"},
                      FileCase{Odd::kLinkToDevice, "error: not a regular file (a character device)", "written"}),
    [](const auto& info) { return std::string(odd_name(info.param.odd)); });

// ---- The data store's four files ------------------------------------------

enum class Slot { kMain, kBackup, kTemp, kBackupTemp };

const char* slot_name(Slot slot) {
  switch (slot) {
    case Slot::kMain: return "main";
    case Slot::kBackup: return "backup";
    case Slot::kTemp: return "temp";
    case Slot::kBackupTemp: return "backup_temp";
  }
  return "?";
}

// Documents by letter: A in main, B in the backup, E elsewhere, N saved.
const json kA = {{"version", 1}, {"tasks", json::array({"A"})}};
const json kB = {{"version", 1}, {"tasks", json::array({"B"})}};
const json kE = {{"version", 1}, {"tasks", json::array({"E"})}};
const json kN = {{"version", 1}, {"tasks", json::array({"N"})}};

json document_named(char letter) {
  switch (letter) {
    case 'A': return kA;
    case 'B': return kB;
    case 'E': return kE;
    case 'N': return kN;
  }
  return data::default_document();
}

struct StoreCase {
  Slot slot;
  Odd odd;
  char loads;                     // the document a load gives; 'D' the default one
  std::optional<std::string> save;  // the save's error, none when it saves
  char backup_after;              // the backup's document after the save; '-' the odd thing is left
};

void PrintTo(const StoreCase& c, std::ostream* os) { *os << slot_name(c.slot) << "_" << odd_name(c.odd); }

class DataFiles : public OddFiles, public ::testing::TestWithParam<StoreCase> {
 protected:
  DataFiles() : OddFiles(data::to_document_text(kE)) { fs::create_directories(folder()); }

  fs::path folder() const { return root.path() / "Ondaro"; }
  fs::path path_of(Slot slot) const {
    switch (slot) {
      case Slot::kMain: return folder() / data::kMainFileName;
      case Slot::kBackup: return folder() / data::kBackupFileName;
      case Slot::kTemp: return folder() / data::kTempFileName;
      case Slot::kBackupTemp: return folder() / data::kBackupTempFileName;
    }
    return {};
  }

  data::DataStore store{env_of({{"APPDATA", root.path().string()}})};
};

// Main holds A and the backup B, but for the slot under test; a backup is
// only read with main missing, so then there is no main.
TEST_P(DataFiles, GiveTheirOwnAnswerAndNeverWriteThroughALink) {
  const StoreCase& c = GetParam();
  if (c.slot != Slot::kMain && c.slot != Slot::kBackup) write_text(path_of(Slot::kMain), data::to_document_text(kA));
  if (c.slot != Slot::kBackup) write_text(path_of(Slot::kBackup), data::to_document_text(kB));
  put(c.odd, path_of(c.slot));

  const auto loaded = answer_within([&] { return store.load().dump(); });
  ASSERT_TRUE(loaded) << "loading did not answer in time";
  EXPECT_EQ(*loaded, document_named(c.loads).dump());

  const auto saved = answer_within([&] { return store.save(kN).value_or("saved"); });
  ASSERT_TRUE(saved) << "saving did not answer in time";
  EXPECT_EQ(*saved, c.save.value_or("saved"));

  if (c.save) {
    EXPECT_EQ(store.load(), document_named(c.loads)) << "a failed save changes nothing a load gives";
  } else {
    EXPECT_EQ(kind_at(path_of(Slot::kMain)), "regular");
    EXPECT_EQ(read_text(path_of(Slot::kMain)), data::to_document_text(kN));
    EXPECT_EQ(store.load(), kN);
  }
  if (c.backup_after == '-') {
    EXPECT_EQ(kind_at(path_of(Slot::kBackup)), kind_of(c.odd));
  } else {
    EXPECT_EQ(kind_at(path_of(Slot::kBackup)), "regular");
    EXPECT_EQ(read_text(path_of(Slot::kBackup)), data::to_document_text(document_named(c.backup_after)));
  }
  expect_far_ends_untouched();
}

const std::string kIsADirectory = "Is a directory";

INSTANTIATE_TEST_SUITE_P(
    odd_files, DataFiles,
    ::testing::Values(
        // An unusable main is passed over for the backup and never becomes it;
        // a directory cannot be replaced by the save's rename.
        StoreCase{Slot::kMain, Odd::kDirectory, 'B', kIsADirectory, 'B'},
        StoreCase{Slot::kMain, Odd::kFifo, 'B', std::nullopt, 'B'},
        StoreCase{Slot::kMain, Odd::kLinkElsewhere, 'E', std::nullopt, 'E'},
        StoreCase{Slot::kMain, Odd::kDanglingLink, 'B', std::nullopt, 'B'},
        StoreCase{Slot::kMain, Odd::kLinkToDevice, 'B', std::nullopt, 'B'},
        // Main missing: the backup is read, and left as it is by the save.
        StoreCase{Slot::kBackup, Odd::kDirectory, 'D', std::nullopt, '-'},
        StoreCase{Slot::kBackup, Odd::kFifo, 'D', std::nullopt, '-'},
        StoreCase{Slot::kBackup, Odd::kLinkElsewhere, 'E', std::nullopt, '-'},
        StoreCase{Slot::kBackup, Odd::kDanglingLink, 'D', std::nullopt, '-'},
        StoreCase{Slot::kBackup, Odd::kLinkToDevice, 'D', std::nullopt, '-'},
        // A stale temporary file is replaced by a new one.
        StoreCase{Slot::kTemp, Odd::kDirectory, 'A', kIsADirectory, 'A'},
        StoreCase{Slot::kTemp, Odd::kFifo, 'A', std::nullopt, 'A'},
        StoreCase{Slot::kTemp, Odd::kLinkElsewhere, 'A', std::nullopt, 'A'},
        StoreCase{Slot::kTemp, Odd::kDanglingLink, 'A', std::nullopt, 'A'},
        StoreCase{Slot::kTemp, Odd::kLinkToDevice, 'A', std::nullopt, 'A'},
        // A failed backup copy does not fail the save.
        StoreCase{Slot::kBackupTemp, Odd::kDirectory, 'A', std::nullopt, 'B'},
        StoreCase{Slot::kBackupTemp, Odd::kFifo, 'A', std::nullopt, 'A'},
        StoreCase{Slot::kBackupTemp, Odd::kLinkElsewhere, 'A', std::nullopt, 'A'},
        StoreCase{Slot::kBackupTemp, Odd::kDanglingLink, 'A', std::nullopt, 'A'},
        StoreCase{Slot::kBackupTemp, Odd::kLinkToDevice, 'A', std::nullopt, 'A'}),
    [](const auto& info) { return std::string(slot_name(info.param.slot)) + "_" + odd_name(info.param.odd); });

// ---- The autostart entry ----------------------------------------------------

enum class EntrySlot { kEntry, kTemp };

struct EntryCase {
  EntrySlot slot;
  Odd odd;
  bool on_before;  // what is_enabled answers with the odd thing in place
  bool on_after;   // after switching it on
  std::string left_after_off;  // what is at the entry's name after switching it off
};

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << (c.slot == EntrySlot::kEntry ? "entry_" : "temp_") << odd_name(c.odd);
}

const std::string kOtherEntry = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";

// Only the user's folder can take the entry: the system one would have to
// be made under a plain file.
class AutostartEntry : public OddFiles, public ::testing::TestWithParam<EntryCase> {
 protected:
  AutostartEntry() : OddFiles(kOtherEntry) {
    fs::create_directories(user_folder());
    write_text(root.path() / "plain-file", "x");
  }

  fs::path user_folder() const { return root.path() / "config" / "autostart"; }
  fs::path entry() const { return user_folder() / "ondaro.desktop"; }
  fs::path temp() const { return user_folder() / "ondaro.desktop.tmp"; }

  autostart::XdgAutostart autostart{env_of({{"XDG_CONFIG_HOME", (root.path() / "config").string()},
                                            {"XDG_CONFIG_DIRS", (root.path() / "plain-file").string()}}),
                                    "/opt/ondaro/ondaro"};
};

std::string on_or_off(bool on) { return on ? "on" : "off"; }

TEST_P(AutostartEntry, ReadsAsUnusableAndIsNeverWrittenThrough) {
  const EntryCase& c = GetParam();
  put(c.odd, c.slot == EntrySlot::kEntry ? entry() : temp());

  auto step = [&](auto&& fn) {
    const auto answer = answer_within([&] { return on_or_off(fn()); });
    EXPECT_TRUE(answer) << "the step did not answer in time";
    return answer.value_or("<hung>");
  };
  EXPECT_EQ(step([&] { return autostart.is_enabled(); }), on_or_off(c.on_before));
  EXPECT_EQ(step([&] {
              autostart.set_enabled(true);
              return autostart.is_enabled();
            }),
            on_or_off(c.on_after));
  if (c.on_after) {
    EXPECT_EQ(kind_at(entry()), "regular");
    EXPECT_EQ(read_text(entry()), *autostart::autostart_entry("/opt/ondaro/ondaro"));
  }
  EXPECT_EQ(step([&] {
              autostart.set_enabled(false);
              return autostart.is_enabled();
            }),
            "off");
  EXPECT_EQ(kind_at(entry()), c.left_after_off);
  expect_far_ends_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    odd_files, AutostartEntry,
    ::testing::Values(
        // A directory can be neither read nor replaced nor removed.
        EntryCase{EntrySlot::kEntry, Odd::kDirectory, false, false, "directory"},
        EntryCase{EntrySlot::kEntry, Odd::kFifo, false, true, "none"},
        // A link to another entry is read through, then replaced.
        EntryCase{EntrySlot::kEntry, Odd::kLinkElsewhere, true, true, "none"},
        EntryCase{EntrySlot::kEntry, Odd::kDanglingLink, false, true, "none"},
        EntryCase{EntrySlot::kEntry, Odd::kLinkToDevice, false, true, "none"},
        EntryCase{EntrySlot::kTemp, Odd::kDirectory, false, false, "none"},
        EntryCase{EntrySlot::kTemp, Odd::kFifo, false, true, "none"},
        EntryCase{EntrySlot::kTemp, Odd::kLinkElsewhere, false, true, "none"},
        EntryCase{EntrySlot::kTemp, Odd::kDanglingLink, false, true, "none"},
        EntryCase{EntrySlot::kTemp, Odd::kLinkToDevice, false, true, "none"}),
    [](const auto& info) {
      return std::string(info.param.slot == EntrySlot::kEntry ? "entry_" : "temp_") + odd_name(info.param.odd);
    });

}  // namespace
}  // namespace ondaro
