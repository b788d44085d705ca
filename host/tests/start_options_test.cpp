/*
 * Tests how scan_start_args turns command-line words into a StartOptions record, and what the help
 * and version texts contain. A parameterized suite runs each argument list through the scanner and
 * compares four results: the request (run, help or version), whether to start hidden, whether
 * automation is on, and the handover for a copy that is already running. The text tests read only
 * help_text and version_text. The help check parses the usage block and the option lines below it
 * to make sure the two agree.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/start_options.h"
#include "app_config.h"

namespace ondaro {
namespace {

// Holds one expected outcome per argument list; handover defaults to show, so most cases leave it
// out.
struct CommandLineCase {
  std::vector<std::string_view> args;
  StartRequest request;
  bool hidden;
  bool automation;
  Handover handover = Handover::show;
};

// gtest prints a test parameter through a PrintTo overload it finds by argument-dependent lookup,
// so a failure names the arguments instead of dumping the struct's bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
  *os << "args:";
  for (auto a : c.args) *os << " '" << a << "'";
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, DecidesWhatTheStartDoes) {
  const CommandLineCase& c = GetParam();
  // The list holds only the arguments and no program name: in {"--help"} the first element alone
  // yields help.
  const StartOptions options = scan_start_args(c.args);
  EXPECT_EQ(options.request, c.request);
  EXPECT_EQ(options.hidden, c.hidden);
  EXPECT_EQ(options.automation, c.automation);
  EXPECT_EQ(options.handover, c.handover);
}

using R = StartRequest;
// The cases pin down these rules: only exact spellings count, "--" ends option scanning, the first
// of --help and --version wins while --hidden still applies beside --version, and the last of
// --show, --toggle and --quit picks the handover.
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
  // rfind starting at position 0 only tests whether the text begins with the usage prefix.
  EXPECT_EQ(help.rfind("Usage: ondaro ", 0), 0u) << help;
  for (std::string_view option : {"--hidden", "--help", "-h", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // The help text must end in a newline.
  EXPECT_EQ(help.back(), '\n');
}

// Every option the usage lines show has a line of its own below them: one
// that starts (after its indent) with the option, or with "-h, " before it.
TEST(CommandLineTexts, HelpDescribesEveryOptionItsUsageShows) {
  const std::string help = help_text();
  // The usage block ends at the first blank line, and descriptions begin at the newline after the
  // last "ondaro " that starts at or before that point.
  const auto usage_end = help.find("\n\n");
  const auto described_from = help.find('\n', help.rfind("ondaro ", usage_end));
  ASSERT_NE(described_from, std::string::npos);
  const std::string usage = help.substr(0, described_from);
  std::set<std::string> shown;
  // Each "--" in the usage lines starts an option name that runs over letters, digits and dashes;
  // for "[--hidden]" this collects "--hidden".
  for (std::size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < usage.size() && (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) ++end;
    shown.insert(usage.substr(at, end - at));
  }
  // At least 13 distinct options must be found, so a parse that finds nothing cannot pass
  // trivially.
  EXPECT_GE(shown.size(), 13u) << usage;
  std::istringstream lines(help.substr(described_from));
  std::set<std::string> described;
  for (std::string line; std::getline(lines, line);) {
    std::string_view rest(line);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    // After the indent, a leading "-h, " is skipped, so "  -h, --help" counts as describing
    // "--help".
    if (rest.starts_with("-h, ")) rest.remove_prefix(4);
    // If nothing was stripped, the line has no indent and is not an option line, even when it
    // starts with "--".
    if (!rest.starts_with("--") || rest.size() == line.size()) continue;  // not an indented option line
    // The name runs up to the first space; when there is none, find returns npos and substr takes
    // the rest of the line.
    described.insert(std::string(rest.substr(0, rest.find(' '))));
  }
  for (const std::string& option : shown) EXPECT_TRUE(described.contains(option)) << option << " is shown but not described";
}

TEST(CommandLineTexts, VersionIsTheBuiltInOne) {
  // The version text is the program name, the built-in version and a newline.
  EXPECT_EQ(version_text(), "ondaro " + std::string(config::kVersion) + "\n");
}

}  // namespace
}  // namespace ondaro
