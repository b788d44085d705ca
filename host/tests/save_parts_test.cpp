/*
 * Checks SaveParts, which joins a save sent as numbered slices (save id, index, count, text).
 * accept returns Incomplete until the last slice, then Complete with the joined text. Within one
 * save, slices must come in index order with the same count, and index 0 of a new save id replaces
 * an unfinished save. A slice that does not fit is Refused and drops the whole partial save, and
 * an optional constructor bound limits the joined text's size.
 */
#include "bridge/save_parts.h"

#include <gtest/gtest.h>

namespace ondaro::bridge {
namespace {

// Fields in SavePart's order: save id, index, count, text.
SavePart part(std::uint64_t save, std::size_t index, std::size_t count, std::string text) {
  return SavePart{save, index, count, std::move(text)};
}

// If the result is of the wrong kind, the helper records a failure and returns "", so the test
// continues to its other checks.
std::string complete_text(const SaveParts::Result& result) {
  EXPECT_TRUE(std::holds_alternative<SaveParts::Complete>(result));
  return std::holds_alternative<SaveParts::Complete>(result) ? std::get<SaveParts::Complete>(result).text : "";
}

std::string refusal(const SaveParts::Result& result) {
  EXPECT_TRUE(std::holds_alternative<SaveParts::Refused>(result));
  return std::holds_alternative<SaveParts::Refused>(result) ? std::get<SaveParts::Refused>(result).error : "";
}

TEST(SaveParts, PutsTheSlicesOfOneSaveTogetherInOrder) {
  SaveParts parts;
  EXPECT_TRUE(std::holds_alternative<SaveParts::Incomplete>(parts.accept(part(7, 0, 3, R"({"tasks":[)"))));
  EXPECT_TRUE(std::holds_alternative<SaveParts::Incomplete>(parts.accept(part(7, 1, 3, R"({"id":"a"})"))));
  EXPECT_EQ(complete_text(parts.accept(part(7, 2, 3, "]}"))), R"({"tasks":[{"id":"a"}]})");
  EXPECT_FALSE(parts.unfinished());
  // A save of a single slice is complete at once.
  EXPECT_EQ(complete_text(parts.accept(part(8, 0, 1, "{}"))), "{}");
}

TEST(SaveParts, ANewSaveReplacesAnUnfinishedOne) {
  SaveParts parts;
  parts.accept(part(1, 0, 3, "old "));
  parts.accept(part(1, 1, 3, "older "));
  // Index 0 of save 2 throws away the two slices of save 1 that were waiting.
  parts.accept(part(2, 0, 2, "new "));
  EXPECT_EQ(complete_text(parts.accept(part(2, 1, 2, "text"))), "new text");
}

TEST(SaveParts, ADroppedSaveCannotBeContinued) {
  SaveParts parts;
  parts.accept(part(1, 0, 2, "half"));
  // After drop, slice 1 of save 1 has no slice 0 before it, so it counts as out of order.
  parts.drop();
  EXPECT_EQ(refusal(parts.accept(part(1, 1, 2, "rest"))), "save part 1 of save 1 arrived out of order");
}

struct Disorder {
  const char* name;
  SavePart second;
  std::string error;
};

void PrintTo(const Disorder& d, std::ostream* os) { *os << d.name; }

class SavePartsDisorder : public ::testing::TestWithParam<Disorder> {};

// After a slice that does not fit, nothing of the save is kept: its later
// slices are refused too, and a new save starts clean.
TEST_P(SavePartsDisorder, IsRefusedAndDropsTheSave) {
  SaveParts parts;
  parts.accept(part(5, 0, 3, "a"));
  EXPECT_EQ(refusal(parts.accept(GetParam().second)), GetParam().error);
  EXPECT_FALSE(parts.unfinished());
  // Slice 2 of the refused save is still refused, showing nothing of save 5 was kept.
  EXPECT_EQ(refusal(parts.accept(part(5, 2, 3, "c"))), "save part 2 of save 5 arrived out of order");
  EXPECT_EQ(complete_text(parts.accept(part(6, 0, 1, "fresh"))), "fresh");
}

// Two kinds of error: a slice that is the wrong next one is "out of order", while an index at or
// past its count is "outside its save". With a count of 0 even index 0 is outside.
INSTANTIATE_TEST_SUITE_P(
    Slices, SavePartsDisorder,
    ::testing::Values(Disorder{"skipped", part(5, 2, 3, "c"), "save part 2 of save 5 arrived out of order"},
                      Disorder{"other save", part(4, 1, 3, "b"), "save part 1 of save 4 arrived out of order"},
                      Disorder{"other count", part(5, 1, 4, "b"), "save part 1 of save 5 arrived out of order"},
                      Disorder{"past the count", part(5, 3, 3, "d"), "save part 3 of 3 is outside its save"},
                      Disorder{"no count", part(5, 0, 0, ""), "save part 0 of 0 is outside its save"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(SaveParts, RefusesAWholeTextOverTheBound) {
  // With a bound of 10 bytes, 5 + 5 = 10 still fits, the eleventh byte passes the bound, and the
  // whole save is refused and dropped.
  SaveParts parts(10);
  parts.accept(part(1, 0, 3, "12345"));
  parts.accept(part(1, 1, 3, "67890"));
  EXPECT_EQ(refusal(parts.accept(part(1, 2, 3, "x"))), "the document is too large to save: its text passes 10 bytes");
  EXPECT_FALSE(parts.unfinished());
}

}  // namespace
}  // namespace ondaro::bridge
