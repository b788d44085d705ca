#include "update/self_replacing_installer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "temp_folder.h"

namespace ondaro::update {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

class InstallerTest : public ::testing::Test {
 protected:
  fs::path program(mode_t mode = 0755, const std::string& text = "old program") {
    auto path = folder.path() / "ondaro";
    write_text(path, text);
    ::chmod(path.c_str(), mode);
    return path;
  }
  TempFolder folder;
};

TEST_F(InstallerTest, ReplacesTheProgramWholeAndKeepsItRunnable) {
  for (mode_t mode : {mode_t(0755), mode_t(0700), mode_t(0644)}) {
    auto path = program(mode);
    SelfReplacingInstaller installer(path, [] {});
    EXPECT_FALSE(installer.refusal());
    auto error = installer.install(std::string("new program\0with a NUL", 22));
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(read_text(path), std::string("new program\0with a NUL", 22));
    EXPECT_EQ(mode_of(path), mode | 0700) << std::oct << mode;
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
  }
}

TEST_F(InstallerTest, TheRenameReplacesTheFileNotItsContents) {
  // A running program keeps its old file: the new one is a different file
  // put in its place, never the old one rewritten.
  auto path = program();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const int held = ::open(path.c_str(), O_RDONLY);
  SelfReplacingInstaller installer(path, [] {});
  ASSERT_FALSE(installer.install("new program"));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  char buffer[32] = {};
  EXPECT_EQ(::pread(held, buffer, sizeof buffer, 0), 11);
  EXPECT_STREQ(buffer, "old program");
  ::close(held);
}

TEST_F(InstallerTest, AFailedRenameLeavesNothingBehind) {
  // A folder where the program should be: the rename cannot replace it.
  auto path = folder.path() / "ondaro";
  fs::create_directory(path);
  SelfReplacingInstaller installer(path, [] {});
  auto error = installer.install("new program");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "cannot put the update in place of " + path.string() + ": Is a directory");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
  EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(InstallerTest, AMissingProgramFileFails) {
  SelfReplacingInstaller installer(folder.path() / "gone", [] {});
  auto error = installer.install("new program");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "cannot read " + (folder.path() / "gone").string() + ": No such file or directory");
  EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST_F(InstallerTest, AnUnwritableFolderFailsWithTheSystemsTextAndChangesNothing) {
  auto path = program(0755);
  ::chmod(folder.path().c_str(), 0555);
  // Root writes anywhere: try as an ordinary user in a child process.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    SelfReplacingInstaller installer(path, [] {});
    const std::string error = installer.install("new program").value_or("no error");
    (void)!::write(pipe_fds[1], error.data(), error.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string error;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(error, "cannot write the update beside " + path.string() + ": Permission denied");
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(read_text(path), "old program");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ondaro"});
}

TEST(InstallerRefusal, ThePackageManagersFilesAreNotReplaced) {
  for (const char* path : {"/usr/bin/ondaro", "/usr/local/bin/ondaro", "/usr/lib/ondaro/ondaro", "/usr//bin/ondaro"}) {
    auto refusal = SelfReplacingInstaller(path, [] {}).refusal();
    ASSERT_TRUE(refusal) << path;
    EXPECT_EQ(*refusal, "Ondaro was installed by the system's package manager; update it through the package manager");
  }
  for (const char* path : {"/opt/ondaro/ondaro", "/home/me/.local/bin/ondaro", "/usrx/ondaro", "/tmp/usr/ondaro"})
    EXPECT_FALSE(SelfReplacingInstaller(path, [] {}).refusal()) << path;
  EXPECT_EQ(SelfReplacingInstaller("", [] {}).refusal(), "cannot find the running program's file");
}

TEST(InstallerRestart, AsksTheEventLoopThroughItsCallback) {
  int asked = 0;
  SelfReplacingInstaller installer("/opt/ondaro/ondaro", [&] { ++asked; });
  installer.restart();
  EXPECT_EQ(asked, 1);
}

TEST(RunningExecutable, IsThisTestProgram) {
  auto path = running_executable();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "ondaro_update_tests");
  EXPECT_TRUE(fs::is_regular_file(path));
}

}  // namespace
}  // namespace ondaro::update
