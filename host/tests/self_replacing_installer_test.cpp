/*
 * Checks SelfReplacingInstaller, which replaces the running program's file with a downloaded
 * release. stage makes a StagedRelease on the program's file system, either unnamed or as a hidden
 * file beside the program (the test parameter chooses). append writes pieces to it, read_pieces
 * and read_whole read it back, and put_in_place renames it over the program with the owner's read,
 * write and run bits added. A staged release dropped before put_in_place leaves no file. refusal
 * reports early when the program cannot be replaced: it sits in a package manager's tree, its path
 * is unknown, or its folder cannot be written. The later tests run the whole Updater on fake HTTP
 * against a real installer.
 */
#include "update/self_replacing_installer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "as_nobody.h"
#include "temp_folder.h"
#include "update/updater.h"
#include "update_fakes.h"

namespace ondaro::update {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// Sorted, so the checks do not depend on the order the directory is listed in.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  return st.st_mode & 07777;
}

// Stages `release` in pieces and puts it in place, as the updater does.
std::optional<std::string> install(UpdateInstaller& installer, std::string_view release) {
  auto staging = installer.stage();
  // With no release, the staging's error is the result.
  if (!staging.release) return staging.error;
  // Three-byte pieces, so the release is built from many appends; the first failing append ends
  // the install with its error.
  for (std::size_t at = 0; at < release.size(); at += 3)
    if (auto error = staging.release->append(release.substr(at, 3))) return error;
  return staging.release->put_in_place();
}

// Each case on both kinds of download file: unnamed until put in place (where
// the file system has them) and named from the start.
class InstallerTest : public ::testing::TestWithParam<bool> {
 protected:
  // true means the download file stays unnamed until it is put in place.
  bool unnamed() const { return GetParam(); }
  // chmod after writing gives the old program exactly the requested mode.
  fs::path program(mode_t mode = 0755, const std::string& text = "old program") {
    auto path = folder.path() / "ondaro";
    write_text(path, text);
    ::chmod(path.c_str(), mode);
    return path;
  }
  TempFolder folder;
};

TEST_P(InstallerTest, ReplacesTheProgramWholeAndKeepsItRunnable) {
  for (mode_t mode : {mode_t(0755), mode_t(0700), mode_t(0644)}) {
    auto path = program(mode);
    SelfReplacingInstaller installer(path, [] {}, unnamed());
    EXPECT_FALSE(installer.refusal());
    auto error = install(installer, std::string("new program\0with a NUL", 22));
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(read_text(path), std::string("new program\0with a NUL", 22));
    // mode | 0700 adds the owner's bits, so 0644 becomes 0744 and the program stays runnable,
    // while 0755 and 0700 are unchanged.
    EXPECT_EQ(mode_of(path), mode | 0700) << std::oct << mode;
    // No staged file is left beside the program.
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
  }
}

TEST_P(InstallerTest, TheRenameReplacesTheFileNotItsContents) {
  // A running program keeps its old file: the new one is a different file
  // put in its place, never the old one rewritten.
  auto path = program();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // This descriptor keeps the old file open across the replacement.
  const int held = ::open(path.c_str(), O_RDONLY);
  SelfReplacingInstaller installer(path, [] {}, unnamed());
  ASSERT_FALSE(install(installer, "new program"));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A different inode proves a new file was renamed in, rather than the old one being rewritten.
  EXPECT_NE(before.st_ino, after.st_ino);
  char buffer[32] = {};
  // 11 is the length of "old program", read through the descriptor opened before the install.
  EXPECT_EQ(::pread(held, buffer, sizeof buffer, 0), 11);
  EXPECT_STREQ(buffer, "old program");
  ::close(held);
}

// The download is written to the program's file system as it arrives, read
// back from there for the signature check, and only becomes the program when
// put in place; a release let go before that leaves nothing behind.
TEST_P(InstallerTest, AStagedReleaseIsOnDiskAndGoneUnlessPutInPlace) {
  auto path = program();
  SelfReplacingInstaller installer(path, [] {}, unnamed());
  // Over 200,000 bytes, so read_pieces has to deliver more than one piece (checked below through
  // largest_piece).
  const std::string release = "new program, " + std::string(200000, 'x') + " the end";
  {
    auto staging = installer.stage();
    ASSERT_TRUE(staging.release) << staging.error;
    for (std::size_t at = 0; at < release.size(); at += 4096)
      ASSERT_FALSE(staging.release->append(std::string_view(release).substr(at, 4096)));
    EXPECT_EQ(staging.release->size(), release.size());
    std::string pieces, whole;
    std::size_t largest_piece = 0;
    ASSERT_FALSE(staging.release->read_pieces([&](std::string_view piece) {
      pieces.append(piece);
      largest_piece = std::max(largest_piece, piece.size());
    }));
    ASSERT_FALSE(staging.release->read_whole([&](std::string_view bytes) { whole.append(bytes); }));
    EXPECT_EQ(pieces, release);
    EXPECT_EQ(whole, release);
    EXPECT_LT(largest_piece, release.size());
    // Not the program yet: beside it, hidden, or without a name at all.
    EXPECT_EQ(read_text(path), "old program");
    const auto names = names_in(folder.path());
    // Only the program and hidden staged files may appear; an unnamed staged file shows up under
    // no name.
    for (const auto& name : names) EXPECT_TRUE(name == "ondaro" || name.starts_with(".ondaro.update-")) << name;
    if (!unnamed()) {
      // A named staged file must be present beside the program while it is staged.
      EXPECT_EQ(names.size(), 2u);
    }
  }
  // When staging goes out of scope without put_in_place, its file is removed.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
  EXPECT_EQ(read_text(path), "old program");

  // An empty release reads back as empty.
  auto empty = installer.stage();
  ASSERT_TRUE(empty.release);
  std::vector<std::size_t> sizes;
  ASSERT_FALSE(empty.release->read_whole([&](std::string_view bytes) { sizes.push_back(bytes.size()); }));
  ASSERT_FALSE(empty.release->read_pieces([&](std::string_view bytes) { sizes.push_back(bytes.size()); }));
  // read_whole calls back once with zero bytes and read_pieces not at all, so a single 0 is
  // collected.
  EXPECT_EQ(sizes, std::vector<std::size_t>{0});
}

TEST_P(InstallerTest, AFailedRenameLeavesNothingBehind) {
  // A folder where the program should be: the rename cannot replace it.
  auto path = folder.path() / "ondaro";
  // A directory sits at the program's path, so the rename fails with "Is a directory", and the
  // staged file is removed again.
  fs::create_directory(path);
  SelfReplacingInstaller installer(path, [] {}, unnamed());
  auto error = install(installer, "new program");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "cannot put the update in place of " + path.string() + ": Is a directory");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_P(InstallerTest, AMissingProgramFileFails) {
  // The program's file does not exist, so the install fails with "cannot read" and nothing is
  // created in the folder.
  SelfReplacingInstaller installer(folder.path() / "gone", [] {}, unnamed());
  auto error = install(installer, "new program");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "cannot read " + (folder.path() / "gone").string() + ": No such file or directory");
  EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST_P(InstallerTest, AnUnwritableFolderIsRefusedAndCannotBeWritten) {
  // The folder is made read-only for the check and made writable again right after as_nobody
  // returns, before any check runs, so the folder can be removed afterwards.
  auto path = program(0755);
  ::chmod(folder.path().c_str(), 0555);
  // Root writes anywhere: try as an ordinary user.
  const std::string seen = testing::as_nobody([&] {
    SelfReplacingInstaller installer(path, [] {}, unnamed());
    auto refusal = installer.refusal();
    // The kind is turned into a prefix, so a single string comparison covers the kind, the refusal
    // text and the install error.
    std::string text = refusal ? (refusal->kind == InstallRefusal::Kind::ReadOnly ? "read-only: " : "other: ") + refusal->text
                               : "no refusal";
    return text + "\n" + install(installer, "new program").value_or("no error");
  });
  ::chmod(folder.path().c_str(), 0755);
  // The refusal names the folder and the errno text, and the install fails already at staging with
  // "cannot write the update beside".
  EXPECT_EQ(seen, "read-only: cannot replace " + path.string() + ": its folder " + folder.path().string() +
                      " cannot be written (Permission denied)\n" + "cannot write the update beside " + path.string() +
                      ": Permission denied");
  EXPECT_EQ(read_text(path), "old program");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
}

// Counts how large the staged download grows while it is written.
class MeasuringInstaller : public UpdateInstaller {
 public:
  // Forwards every call to the real installer, and wraps each staged release in Measured, which
  // records in largest the greatest size seen after any append.
  explicit MeasuringInstaller(UpdateInstaller& real) : real_(real) {}
  std::optional<InstallRefusal> refusal() override { return real_.refusal(); }
  Staging stage() override {
    auto staging = real_.stage();
    if (staging.release) staging.release = std::make_unique<Measured>(std::move(staging.release), largest);
    return staging;
  }
  void restart() override { real_.restart(); }
  std::uint64_t largest = 0;

 private:
  class Measured : public StagedRelease {
   public:
    Measured(std::unique_ptr<StagedRelease> real, std::uint64_t& largest) : real_(std::move(real)), largest_(largest) {}
    std::optional<std::string> append(std::string_view piece) override {
      auto error = real_->append(piece);
      // The size is taken even when append fails, so bytes written before a failure still count.
      largest_ = std::max(largest_, real_->size());
      return error;
    }
    std::uint64_t size() const override { return real_->size(); }
    std::optional<std::string> read_pieces(const Take& take) override { return real_->read_pieces(take); }
    std::optional<std::string> read_whole(const Take& take) override { return real_->read_whole(take); }
    std::optional<std::string> put_in_place() override { return real_->put_in_place(); }

   private:
    std::unique_ptr<StagedRelease> real_;
    // This refers to the MeasuringInstaller's largest, so a Measured release must not outlive it.
    std::uint64_t& largest_;
  };
  UpdateInstaller& real_;
};

// The release URL never ends, so the download has to stop at the configured bound, and the partial
// file must not remain.
TEST_P(InstallerTest, ADownloadWithoutEndIsCutAtTheBoundAndLeavesNothing) {
  auto path = program();
  SelfReplacingInstaller real(path, [] {}, unnamed());
  MeasuringInstaller installer(real);
  testing::FakeHttp http;
  http.answers[testing::kEndpoint] = {std::nullopt, 200, testing::manifest("9.9.9")};
  http.endless.insert(testing::kReleaseUrl);
  UpdateConfig config{testing::kEndpoint, testing::base64(testing::kKeyA), "0.1.0", "linux-x86_64"};
  // 4 * 1024 * 1024 = 4,194,304 bytes, which the error text shows as "4 MiB".
  config.max_release_bytes = 4 * 1024 * 1024;
  Updater updater(config, http, installer);

  auto result = updater.install_update();
  EXPECT_EQ(result.kind, InstallResult::Kind::Failed);
  EXPECT_EQ(result.error, "could not download the update: the answer is larger than 4 MiB");
  // Written to the file right up to the bound, and not a byte past it.
  EXPECT_EQ(installer.largest, config.max_release_bytes);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
  EXPECT_EQ(read_text(path), "old program");
}

// Full path: the manifest for 9.9.9 is newer than 0.1.0, the release is downloaded and checked
// against kKeyA, put in place, and the restart callback runs once.
TEST_P(InstallerTest, AVerifiedDownloadIsInstalledFromItsFile) {
  auto path = program();
  int restarts = 0;
  SelfReplacingInstaller installer(path, [&] { ++restarts; }, unnamed());
  testing::FakeHttp http;
  http.answers[testing::kEndpoint] = {std::nullopt, 200, testing::manifest("9.9.9")};
  http.answers[testing::kReleaseUrl] = {std::nullopt, 200, testing::kMessage};
  Updater updater({testing::kEndpoint, testing::base64(testing::kKeyA), "0.1.0", "linux-x86_64"}, http, installer);
  auto result = updater.install_update();
  EXPECT_EQ(result.kind, InstallResult::Kind::Restarting) << result.error;
  EXPECT_EQ(read_text(path), testing::kMessage);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
}

// "/usr//bin" still counts as inside the tree and "/usr/../tmp" does not, so paths are matched
// after their ".." and doubled slashes are resolved, and "/usrx" shows the match is by whole path
// parts. The two-argument constructor is used here.
TEST(InstallerRefusal, ThePackageManagersFilesAreNotReplaced) {
  for (const char* path : {"/usr/bin/ondaro", "/usr/local/bin/ondaro", "/usr/lib/ondaro/ondaro", "/usr//bin/ondaro",
                           "/snap/ondaro/12/bin/ondaro", "/nix/store/abc-ondaro/bin/ondaro"}) {
    EXPECT_TRUE(in_package_managers_tree(path)) << path;
    auto refusal = SelfReplacingInstaller(path, [] {}).refusal();
    ASSERT_TRUE(refusal) << path;
    EXPECT_EQ(refusal->kind, InstallRefusal::Kind::PackageManaged) << path;
    EXPECT_EQ(refusal->text,
              "Ondaro was installed by the system's package manager; update it through the package manager");
  }
  for (const char* path : {"/opt/ondaro/ondaro", "/home/me/.local/bin/ondaro", "/usrx/ondaro", "/tmp/usr/ondaro",
                           "/usr/../tmp/ondaro"})
    EXPECT_FALSE(in_package_managers_tree(path)) << path;
  // An empty path gives the Other kind, as does a program whose folder does not exist.
  auto unknown = SelfReplacingInstaller("", [] {}).refusal();
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->kind, InstallRefusal::Kind::Other);
  EXPECT_EQ(unknown->text, "cannot find the running program's file");
  auto no_folder = SelfReplacingInstaller("/nonexistent-ondaro-folder/ondaro", [] {}).refusal();
  ASSERT_TRUE(no_folder);
  EXPECT_EQ(no_folder->kind, InstallRefusal::Kind::Other);
}

TEST_P(InstallerTest, AWritableFolderOutsideThePackageManagersTreeIsNotRefused) {
  EXPECT_FALSE(SelfReplacingInstaller(program(), [] {}, unnamed()).refusal());
}

// The parameter names test cases Unnamed (true) or Named (false).
INSTANTIATE_TEST_SUITE_P(DownloadFiles, InstallerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Unnamed" : "Named"; });

TEST(InstallerRestart, AsksTheEventLoopThroughItsCallback) {
  int asked = 0;
  // A path under /opt lies outside the package managers' tree; restart only has to call the
  // callback once.
  SelfReplacingInstaller installer("/opt/ondaro/ondaro", [&] { ++asked; });
  installer.restart();
  EXPECT_EQ(asked, 1);
}

TEST(RunningExecutable, IsThisTestProgram) {
  // running_executable gives an absolute path to a regular file named after this test binary.
  auto path = running_executable();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "ondaro_update_tests");
  EXPECT_TRUE(fs::is_regular_file(path));
}

}  // namespace
}  // namespace ondaro::update
