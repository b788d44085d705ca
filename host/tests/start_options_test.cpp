#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/start_options.h"
#include "app_config.h"

namespace ondaro {
namespace {

struct CommandLineCase {
  std::vector<std::string_view> args;
  StartRequest request;
  bool hidden;
  bool automation;
  std::string_view unknown;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << "args:";
  for (auto a : c.args) *os << " '" << a << "'";
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, DecidesWhatTheStartDoes) {
  const CommandLineCase& c = GetParam();
  const StartOptions options = scan_start_args(c.args);
  EXPECT_EQ(options.request, c.request);
  EXPECT_EQ(options.hidden, c.hidden);
  EXPECT_EQ(options.automation, c.automation);
  EXPECT_EQ(options.unknown_option, c.unknown);
}

using R = StartRequest;
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        // Starts.
        CommandLineCase{{}, R::run, false, false, ""},
        CommandLineCase{{"--hidden"}, R::run, true, false, ""},
        CommandLineCase{{"--automation"}, R::run, false, true, ""},
        CommandLineCase{{"--automation", "--hidden"}, R::run, true, true, ""},
        CommandLineCase{{"--hidden", "--hidden"}, R::run, true, false, ""},
        // Words that are not options carry no meaning.
        CommandLineCase{{"notes.txt", "--hidden"}, R::run, true, false, ""},
        CommandLineCase{{"-"}, R::run, false, false, ""},
        CommandLineCase{{" --hidden"}, R::run, false, false, ""},
        CommandLineCase{{""}, R::run, false, false, ""},
        // After "--" nothing is an option.
        CommandLineCase{{"--", "--help", "--bogus"}, R::run, false, false, ""},
        CommandLineCase{{"--", "--hidden"}, R::run, false, false, ""},
        // Help and version.
        CommandLineCase{{"--help"}, R::help, false, false, ""},
        CommandLineCase{{"-h"}, R::help, false, false, ""},
        CommandLineCase{{"--version"}, R::version, false, false, ""},
        CommandLineCase{{"--hidden", "--version"}, R::version, true, false, ""},
        // The first of help, version and an unknown option decides.
        CommandLineCase{{"--version", "--help"}, R::version, false, false, ""},
        CommandLineCase{{"--help", "--bogus"}, R::help, false, false, ""},
        CommandLineCase{{"--bogus", "--help"}, R::usage_error, false, false, "--bogus"},
        CommandLineCase{{"--bogus", "-x"}, R::usage_error, false, false, "--bogus"},
        // Only the exact spelling is an option; near misses are errors.
        CommandLineCase{{"--Hidden"}, R::usage_error, false, false, "--Hidden"},
        CommandLineCase{{"--hidden=1"}, R::usage_error, false, false, "--hidden=1"},
        CommandLineCase{{"-hidden"}, R::usage_error, false, false, "-hidden"},
        CommandLineCase{{"--HELP"}, R::usage_error, false, false, "--HELP"},
        CommandLineCase{{"-v"}, R::usage_error, false, false, "-v"},
        CommandLineCase{{"--hidden", "--other"}, R::usage_error, true, false, "--other"}));

TEST(CommandLineTexts, HelpNamesEveryOptionForUsers) {
  const std::string help = help_text();
  EXPECT_EQ(help.rfind("Usage: ondaro ", 0), 0u) << help;
  for (std::string_view option : {"--hidden", "--help", "-h", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_EQ(help.back(), '\n');
}

TEST(CommandLineTexts, VersionIsTheBuiltInOne) {
  EXPECT_EQ(version_text(), "ondaro " + std::string(config::kVersion) + "\n");
}

TEST(CommandLineTexts, UsageErrorNamesTheOptionAndStaysShort) {
  const std::string text = usage_error_text("--bogus");
  EXPECT_EQ(text.rfind("ondaro: unknown option '--bogus'\n", 0), 0u) << text;
  EXPECT_NE(text.find("Usage: ondaro "), std::string::npos);
  EXPECT_NE(text.find("ondaro --help"), std::string::npos);
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(kUsageErrorStatus, 2);
}

}  // namespace
}  // namespace ondaro
