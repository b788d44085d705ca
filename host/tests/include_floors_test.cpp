// The host's folders stand in floors; a file includes only its own folder
// and the floors below it, so no folder leans on one built over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. The loose files at the top of src/ are placed by name.
const std::map<std::string, int>& floors() {
  static const std::map<std::string, int> table = {
      {"app_config.h", 0},
      {"data", 1}, {"assets", 1}, {"keys", 1},
      {"platform", 2},
      {"shared", 3},
      {"update", 4}, {"autostart", 4}, {"shortcut", 4},
      {"bridge", 5},
      {"app", 6},
      {"gtk", 7},
      {"main.cpp", 8},
  };
  return table;
}

// The folder of a path under src/ ("bridge/save_queue.h" -> "bridge"), or
// the file's own name when it lies at the top.
std::string room_of(const std::string& path) {
  const auto slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

struct Include {
  std::string file;
  int line;
  std::string target;
};

std::vector<Include> project_includes(const fs::path& root) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
      std::smatch match;
      if (std::regex_search(text, match, quoted)) found.push_back({file, line, match[1]});
    }
  }
  return found;
}

TEST(IncludeFloors, EveryFolderAndTopFileHasAFloor) {
  for (const auto& entry : fs::directory_iterator(ONDARO_HOST_SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(floors().contains(name)) << name << " stands on no floor: give it one in this test";
  }
}

TEST(IncludeFloors, EveryIncludeBetweenFoldersPointsDown) {
  const auto includes = project_includes(ONDARO_HOST_SOURCE_DIR);
  ASSERT_GT(includes.size(), 100u) << "the sources were not found";
  for (const Include& include : includes) {
    const std::string from = room_of(include.file);
    const std::string to = room_of(include.target);
    // A header beside its source, or one generated into the build.
    if (!floors().contains(to) || from == to) continue;
    ASSERT_TRUE(floors().contains(from)) << include.file;
    EXPECT_LT(floors().at(to), floors().at(from))
        << include.file << ":" << include.line << " includes " << include.target << ", on floor "
        << floors().at(to) << ", from floor " << floors().at(from);
  }
}

}  // namespace
