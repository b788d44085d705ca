#include <gtest/gtest.h>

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
  Handover handover = Handover::show;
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
  EXPECT_EQ(options.handover, c.handover);
}

using R = StartRequest;
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        // Starts.
        CommandLineCase{{}, R::run, false, false},
        CommandLineCase{{"--hidden"}, R::run, true, false},
        CommandLineCase{{"--automation"}, R::run, false, true},
        CommandLineCase{{"--automation", "--hidden"}, R::run, true, true},
        CommandLineCase{{"--hidden", "--hidden"}, R::run, true, false},
        // Words that are not options carry no meaning.
        CommandLineCase{{"notes.txt", "--hidden"}, R::run, true, false},
        CommandLineCase{{"-"}, R::run, false, false},
        CommandLineCase{{" --hidden"}, R::run, false, false},
        CommandLineCase{{""}, R::run, false, false},
        // After "--" nothing is an option.
        CommandLineCase{{"--", "--help", "--bogus"}, R::run, false, false},
        CommandLineCase{{"--", "--hidden"}, R::run, false, false},
        // Help and version.
        CommandLineCase{{"--help"}, R::help, false, false},
        CommandLineCase{{"-h"}, R::help, false, false},
        CommandLineCase{{"--version"}, R::version, false, false},
        CommandLineCase{{"--hidden", "--version"}, R::version, true, false},
        // The first of help and version decides.
        CommandLineCase{{"--version", "--help"}, R::version, false, false},
        CommandLineCase{{"--help", "--bogus"}, R::help, false, false},
        CommandLineCase{{"--bogus", "--help"}, R::help, false, false},
        // Other options, near misses included, are ignored: the app starts, and
        // only the exact "--hidden" hides it.
        CommandLineCase{{"--bogus", "-x"}, R::run, false, false},
        CommandLineCase{{"--Hidden"}, R::run, false, false},
        CommandLineCase{{"--hidden=1"}, R::run, false, false},
        CommandLineCase{{"-hidden"}, R::run, false, false},
        CommandLineCase{{"--HELP"}, R::run, false, false},
        CommandLineCase{{"-v"}, R::run, false, false},
        CommandLineCase{{"--hidden", "--other"}, R::run, true, false},
        // What is handed to a running copy: the last of --show and --toggle.
        CommandLineCase{{"--toggle"}, R::run, false, false, Handover::toggle},
        CommandLineCase{{"--show"}, R::run, false, false, Handover::show},
        CommandLineCase{{"--show", "--toggle"}, R::run, false, false, Handover::toggle},
        CommandLineCase{{"--toggle", "--show"}, R::run, false, false, Handover::show},
        CommandLineCase{{"--Toggle"}, R::run, false, false, Handover::show},
        CommandLineCase{{"--quit"}, R::run, false, false, Handover::quit},
        CommandLineCase{{"--quit", "--show"}, R::run, false, false, Handover::show},
        CommandLineCase{{"--quit=now"}, R::run, false, false, Handover::show},
        CommandLineCase{{"--", "--toggle"}, R::run, false, false, Handover::show}));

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

}  // namespace
}  // namespace ondaro
