/*
 * Tests the XDG autostart code: how the system and user autostart folders are chosen from the
 * environment, how the executable path is written into the Exec line, and which entries count as
 * switched off. It then drives XdgAutostart against temporary config folders. Each fixture test
 * builds the environment with env(), so the folder under test comes first in XDG_CONFIG_DIRS. Root
 * runs and non-root runs take different permission steps, and the checks under a read-only system
 * folder go through as_nobody.
 */
#include "autostart/xdg_autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <ostream>

#include "as_nobody.h"
#include "env_of.h"
#include "temp_folder.h"

namespace ondaro::autostart {
namespace {

namespace fs = std::filesystem;
using testing::as_nobody;
using testing::env_of;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// One environment and the folders it must resolve to; an empty user means no user folder can be
// derived.
struct FoldersCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::string system;
  std::optional<std::string> user;
};

void PrintTo(const FoldersCase& c, std::ostream* os) { *os << c.name; }

class Folders : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(Folders, FollowTheBaseDirectoryRules) {
  const auto folders = resolve_autostart_folders(env_of(GetParam().env));
  EXPECT_EQ(folders.system, GetParam().system);
  // The expected string is turned into a path so the two optionals compare as the same type.
  EXPECT_EQ(folders.user, GetParam().user ? std::optional<fs::path>(*GetParam().user) : std::nullopt);
}

// Only the first absolute entry of XDG_CONFIG_DIRS gives the system folder, e.g. "rel:/s2" gives
// /s2/autostart. A relative or empty value falls back to the default, and without HOME there is no
// user folder.
INSTANTIATE_TEST_SUITE_P(
    Environment, Folders,
    ::testing::Values(
        FoldersCase{"defaults", {{"HOME", "/home/u"}}, "/etc/xdg/autostart", "/home/u/.config/autostart"},
        FoldersCase{"set", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_CONFIG_DIRS", "/s1:/s2"}},
                    "/s1/autostart", "/c/autostart"},
        FoldersCase{"relative_ignored",
                    {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_CONFIG_DIRS", "rel:/s2"}},
                    "/s2/autostart", "/home/u/.config/autostart"},
        FoldersCase{"empty_ignored", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}, {"XDG_CONFIG_DIRS", ""}},
                    "/etc/xdg/autostart", "/h/.config/autostart"},
        FoldersCase{"no_home", {}, "/etc/xdg/autostart", std::nullopt}));

struct ExecCase {
  std::string path;
  std::string value;
};

void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.path; }

class ExecQuoting : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecQuoting, QuotesThenEscapesAsAString) { EXPECT_EQ(exec_argument(GetParam().path), GetParam().value); }

INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(ExecCase{"/usr/bin/ondaro", R"("/usr/bin/ondaro")"},
                      ExecCase{"/opt/My Apps/ondaro", R"("/opt/My Apps/ondaro")"},
                      ExecCase{"/opt/say \"hi\"/ondaro", R"("/opt/say \\"hi\\"/ondaro")"},
                      ExecCase{"/opt/back\\slash/ondaro", R"("/opt/back\\\\slash/ondaro")"},
                      ExecCase{"/opt/$HOME/`x`/ondaro", R"("/opt/\\$HOME/\\`x\\`/ondaro")"},
                      ExecCase{"/opt/100%/ondaro", R"("/opt/100%%/ondaro")"},
                      ExecCase{"/opt/caf\xc3\xa9/ondaro", "\"/opt/caf\xc3\xa9/ondaro\""},
                      ExecCase{"/opt/a\tb/ondaro", R"("/opt/a\tb/ondaro")"}));

struct OffCase {
  const char* name;
  std::string text;
  bool off;
};

void PrintTo(const OffCase& c, std::ostream* os) { *os << c.name; }

class SwitchedOff : public ::testing::TestWithParam<OffCase> {};

TEST_P(SwitchedOff, ReadsTheTwoMarkersOfTheEntryGroup) { EXPECT_EQ(switched_off(GetParam().text), GetParam().off); }

// Only Hidden=true or X-GNOME-Autostart-enabled=false inside [Desktop Entry] switch an entry off.
// Spaces around = and CRLF endings are tolerated. Comments, other groups and localised keys are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Entries, SwitchedOff,
    ::testing::Values(
        OffCase{"plain", "[Desktop Entry]\nType=Application\nExec=x\n", false},
        OffCase{"hidden", "[Desktop Entry]\nExec=x\nHidden=true\n", true},
        OffCase{"hidden_false", "[Desktop Entry]\nHidden=false\n", false},
        OffCase{"gnome_disabled", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", true},
        OffCase{"gnome_enabled", "[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", false},
        OffCase{"spaces_and_crlf", "[Desktop Entry]\r\nHidden = true\r\n", true},
        OffCase{"commented", "[Desktop Entry]\n# Hidden=true\n", false},
        OffCase{"other_group", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", false},
        OffCase{"localised_key", "[Desktop Entry]\nHidden[de]=true\n", false}));

// Temporary XDG_CONFIG_HOME and XDG_CONFIG_DIRS; the executable's folder has
// a space in its name.
class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(user_config());
    fs::create_directories(system_config());
  }

  fs::path user_config() const { return root.path() / "home" / ".config"; }
  fs::path system_config() const { return root.path() / "xdg"; }
  fs::path user_file() const { return user_config() / "autostart" / "ondaro.desktop"; }
  fs::path system_file() const { return system_config() / "autostart" / "ondaro.desktop"; }
  // The given folder is placed before /etc/xdg so it becomes the resolved system folder; HOME
  // matches the user config parent.
  data::EnvLookup env(const fs::path& system) const {
    return env_of({{"XDG_CONFIG_HOME", user_config().string()},
                   {"XDG_CONFIG_DIRS", system.string() + ":/etc/xdg"},
                   {"HOME", (root.path() / "home").string()}});
  }

  TempFolder root;
  const fs::path executable = "/opt/Ondaro App/ondaro";
  // The expected Exec line: the quoted path with its space, followed by --hidden.
  const std::string exec_line = "Exec=\"/opt/Ondaro App/ondaro\" --hidden\n";
};

TEST_F(AutostartTest, WithoutASystemFolderTheUserScopeHoldsTheEntry) {
  write_text(root.path() / "plain-file", "x");  // the system folder cannot be created under a file
  // The system folder resolves to a place under a plain file, so only the user folder can take the
  // entry.
  XdgAutostart autostart(env(root.path() / "plain-file"), executable);
  EXPECT_FALSE(autostart.is_enabled());

  autostart.set_enabled(true);
  EXPECT_TRUE(autostart.is_enabled());
  ASSERT_TRUE(fs::exists(user_file()));
  const std::string entry = read_text(user_file());
  EXPECT_NE(entry.find(exec_line), std::string::npos) << entry;
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  // The entry is written with mode 0644; masking with perms::all drops any bits beyond the
  // permission bits.
  EXPECT_EQ(fs::status(user_file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // The user switches it off in the desktop's start-up settings.
  write_text(user_file(), entry + "Hidden=true\n");
  // A switched-off marker makes is_enabled false even though the user file exists.
  EXPECT_FALSE(autostart.is_enabled());
  write_text(user_file(), "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n");
  EXPECT_FALSE(autostart.is_enabled());

  autostart.set_enabled(true);
  EXPECT_TRUE(autostart.is_enabled());
  // Enabling again rewrites the entry exactly as first written, so the marker line added by hand
  // is gone.
  EXPECT_EQ(read_text(user_file()), entry);

  autostart.set_enabled(false);
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_FALSE(fs::exists(user_file()));
  // Disabling leaves no .tmp sibling behind.
  EXPECT_FALSE(fs::exists(user_file().string() + ".tmp"));
  autostart.set_enabled(false);  // nothing left to remove is no failure
  EXPECT_FALSE(autostart.is_enabled());
}

TEST_F(AutostartTest, TheEntryIsTheUsersEvenWhereTheSystemFolderIsWritable) {
  XdgAutostart autostart(env(system_config()), executable);
  autostart.set_enabled(true);
  EXPECT_TRUE(autostart.is_enabled());
  // A writable system folder is still not used; its autostart subfolder is not even created.
  EXPECT_FALSE(fs::exists(system_file().parent_path()));
  ASSERT_TRUE(fs::exists(user_file()));
  EXPECT_NE(read_text(user_file()).find(exec_line), std::string::npos);

  // Switched off by the user in the desktop's settings, then on again here.
  write_text(user_file(), "[Desktop Entry]\nHidden=true\n");
  EXPECT_FALSE(autostart.is_enabled());
  autostart.set_enabled(true);
  EXPECT_TRUE(autostart.is_enabled());
  // Re-enabling replaces the user's switched-off entry with one that is on.
  EXPECT_FALSE(switched_off(read_text(user_file())));

  autostart.set_enabled(false);
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_FALSE(fs::exists(user_file()));
  EXPECT_FALSE(fs::exists(system_file()));
}

TEST_F(AutostartTest, ASystemEntryFromAPackageIsSwitchedForThisUserAndNeverEdited) {
  // The packaged entry names a different path from the executable, yet it still counts as this
  // program's entry.
  const std::string packaged = *autostart_entry("/usr/bin/ondaro");
  fs::create_directories(system_file().parent_path());
  write_text(system_file(), packaged);
  XdgAutostart autostart(env(system_config()), executable);
  // A system entry alone, with no user entry, reads as enabled.
  EXPECT_TRUE(autostart.is_enabled());

  autostart.set_enabled(false);
  EXPECT_FALSE(autostart.is_enabled());
  // Disabling writes a switched-off user entry with the same file name, which shadows the system
  // one.
  EXPECT_TRUE(switched_off(read_text(user_file())));

  autostart.set_enabled(true);
  EXPECT_TRUE(autostart.is_enabled());
  EXPECT_NE(read_text(user_file()).find(exec_line), std::string::npos);
  // The system file is byte for byte the same as the packaged text.
  EXPECT_EQ(read_text(system_file()), packaged);
}

TEST_F(AutostartTest, APathThatIsNotUtf8WritesNothing) {
  // The byte 0xff is not valid UTF-8, so no entry is built and set_enabled(true) writes no file.
  XdgAutostart autostart(env(system_config()), "/opt/\xff/ondaro");
  autostart.set_enabled(true);
  EXPECT_FALSE(autostart.is_enabled());
  EXPECT_FALSE(fs::exists(system_file()));
  EXPECT_FALSE(fs::exists(user_file()));
}

TEST_F(AutostartTest, EntryPassesTheDesktopFileValidator) {
  // The validator path comes from the build; an empty value skips the test.
  const std::string validator = ONDARO_DESKTOP_FILE_VALIDATE;
  if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  for (const fs::path& path : {fs::path("/opt/Ondaro App/ondaro"), fs::path("/opt/we\"ird $dir\\100%/ondaro"),
                               fs::path("/usr/bin/ondaro")}) {
    auto entry = autostart_entry(path);
    ASSERT_TRUE(entry.has_value());
    const fs::path file = root.path() / "ondaro.desktop";
    write_text(file, *entry);
    // The file path is single-quoted for the shell, and stderr is merged so warnings reach the
    // captured output.
    const std::string command = validator + " '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << output;
    EXPECT_EQ(output, "") << path;
  }
}

// The system autostart folder exists and is not writable by others, while the user folders remain
// writable.
class ReadOnlySystemFolder : public AutostartTest {
 protected:
  void SetUp() override {
    AutostartTest::SetUp();
    fs::create_directories(system_file().parent_path());
    fs::create_directories(user_file().parent_path());
    // Everyone may pass through; only the user's folders are theirs to write.
    fs::permissions(root.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    // Under root the user folders are given owner and group 65534; otherwise they already belong
    // to the running user. The (void)! discards chown's result.
    if (::geteuid() == 0) {
      for (const auto& folder : {root.path() / "home", user_config(), user_config() / "autostart"})
        (void)!::chown(folder.c_str(), 65534, 65534);
    }
    // Mode 0755: only the folder's owner may write into it.
    fs::permissions(system_file().parent_path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec |
                                                     fs::perms::group_read | fs::perms::group_exec |
                                                     fs::perms::others_read | fs::perms::others_exec);
  }
};

TEST_F(ReadOnlySystemFolder, FallsBackToTheUserScope) {
  // Without root the running user owns the system folder, so their own write bit is removed as
  // well.
  if (::geteuid() != 0) fs::permissions(system_file().parent_path(), fs::perms::owner_write, fs::perm_options::remove);
  XdgAutostart autostart(env(system_config()), executable);
  const std::string report = as_nobody([&] {
    autostart.set_enabled(true);
    const bool on = autostart.is_enabled();
    autostart.set_enabled(false);
    // The report reads "on off" when enabling succeeds and the following disable takes effect.
    return std::string(on ? "on" : "off") + (autostart.is_enabled() ? " on" : " off");
  });
  EXPECT_EQ(report, "on off");
  EXPECT_FALSE(fs::exists(system_file()));
  // With no system entry, disabling removes the user file instead of writing a switched-off one.
  EXPECT_FALSE(fs::exists(user_file()));

  // Left on, the entry is the user's.
  EXPECT_EQ(as_nobody([&] {
              autostart.set_enabled(true);
              return std::string(autostart.is_enabled() ? "on" : "off");
            }),
            "on");
  EXPECT_FALSE(fs::exists(system_file()));
  EXPECT_NE(read_text(user_file()).find(exec_line), std::string::npos);
}

TEST_F(ReadOnlySystemFolder, ASystemEntryTheUserCannotRemoveIsSwitchedOffForThem) {
  // The system entry is written before the folder's write bit is removed.
  write_text(system_file(), *autostart_entry(executable));
  if (::geteuid() != 0) fs::permissions(system_file().parent_path(), fs::perms::owner_write, fs::perm_options::remove);
  XdgAutostart autostart(env(system_config()), executable);
  EXPECT_EQ(as_nobody([&] {
              const bool before = autostart.is_enabled();
              autostart.set_enabled(false);
              return std::string(before ? "on" : "off") + (autostart.is_enabled() ? " on" : " off");
            }),
            "on off");
  EXPECT_TRUE(fs::exists(system_file()));
  // Because the system entry cannot be removed, a switched-off user entry disables it for this
  // user only.
  EXPECT_TRUE(switched_off(read_text(user_file())));
}

}  // namespace
}  // namespace ondaro::autostart
