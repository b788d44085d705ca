#include "bridge/save_parts.h"

#include <gtest/gtest.h>

namespace ondaro::bridge {
namespace {

SavePart part(std::uint64_t save, std::size_t index, bool last, std::string text) {
  return SavePart{save, index, last, std::move(text)};
}

std::string complete_text(const SaveParts::Result& result) {
  EXPECT_TRUE(std::holds_alternative<SaveParts::Complete>(result));
  return std::holds_alternative<SaveParts::Complete>(result) ? std::get<SaveParts::Complete>(result).text : "";
}

std::string refusal(const SaveParts::Result& result) {
  EXPECT_TRUE(std::holds_alternative<SaveParts::Refused>(result));
  return std::holds_alternative<SaveParts::Refused>(result) ? std::get<SaveParts::Refused>(result).error : "";
}

TEST(SaveParts, PutsThePartsOfOneSaveTogetherInOrder) {
  SaveParts parts;
  EXPECT_TRUE(std::holds_alternative<SaveParts::Incomplete>(parts.accept(part(7, 0, false, R"({"tasks":[)"))));
  EXPECT_TRUE(std::holds_alternative<SaveParts::Incomplete>(parts.accept(part(7, 1, false, R"({"id":"a"})"))));
  EXPECT_EQ(complete_text(parts.accept(part(7, 2, true, "]}"))), R"({"tasks":[{"id":"a"}]})");
  EXPECT_FALSE(parts.unfinished());
  // A save of a single part is complete at once.
  EXPECT_EQ(complete_text(parts.accept(part(8, 0, true, "{}"))), "{}");
}

TEST(SaveParts, ANewSaveReplacesAnUnfinishedOne) {
  SaveParts parts;
  parts.accept(part(1, 0, false, "old "));
  parts.accept(part(1, 1, false, "older "));
  parts.accept(part(2, 0, false, "new "));
  EXPECT_EQ(complete_text(parts.accept(part(2, 1, true, "text"))), "new text");
}

TEST(SaveParts, ADroppedSaveCannotBeContinued) {
  SaveParts parts;
  parts.accept(part(1, 0, false, "half"));
  parts.drop();
  EXPECT_EQ(refusal(parts.accept(part(1, 1, true, "rest"))), "save part 1 of save 1 arrived out of order");
}

struct Disorder {
  const char* name;
  SavePart second;
  std::string error;
};

void PrintTo(const Disorder& d, std::ostream* os) { *os << d.name; }

class SavePartsDisorder : public ::testing::TestWithParam<Disorder> {};

// After a part that does not fit, nothing of the save is kept: its later
// parts are refused too, and a new save starts clean.
TEST_P(SavePartsDisorder, IsRefusedAndDropsTheSave) {
  SaveParts parts;
  parts.accept(part(5, 0, false, "a"));
  EXPECT_EQ(refusal(parts.accept(GetParam().second)), GetParam().error);
  EXPECT_FALSE(parts.unfinished());
  EXPECT_EQ(refusal(parts.accept(part(5, 2, true, "c"))), "save part 2 of save 5 arrived out of order");
  EXPECT_EQ(complete_text(parts.accept(part(6, 0, true, "fresh"))), "fresh");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SavePartsDisorder,
    ::testing::Values(Disorder{"skipped", part(5, 2, false, "c"), "save part 2 of save 5 arrived out of order"},
                      Disorder{"other save", part(4, 1, false, "b"), "save part 1 of save 4 arrived out of order"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(SaveParts, RefusesAWholeTextOverTheBound) {
  SaveParts parts(10);
  parts.accept(part(1, 0, false, "12345"));
  parts.accept(part(1, 1, false, "67890"));
  EXPECT_EQ(refusal(parts.accept(part(1, 2, true, "x"))), "bridge message is too large");
  EXPECT_FALSE(parts.unfinished());
}

struct Label {
  const char* query;
  std::optional<SavePart> part;  // text left empty
};

void PrintTo(const Label& l, std::ostream* os) { *os << '"' << l.query << '"'; }

class SavePartLabels : public ::testing::TestWithParam<Label> {};

TEST_P(SavePartLabels, AreReadStrictly) {
  const auto read = read_save_part_label(GetParam().query);
  ASSERT_EQ(read.has_value(), GetParam().part.has_value());
  if (!read) return;
  EXPECT_EQ(read->save, GetParam().part->save);
  EXPECT_EQ(read->index, GetParam().part->index);
  EXPECT_EQ(read->last, GetParam().part->last);
  EXPECT_EQ(read->text, "");
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SavePartLabels,
    ::testing::Values(Label{"save=3&index=0", part(3, 0, false, "")},
                      Label{"index=12&last=1&save=18446744073709551615", part(18446744073709551615u, 12, true, "")},
                      Label{"", std::nullopt}, Label{"save=3", std::nullopt}, Label{"index=0", std::nullopt},
                      Label{"save=3&index=x", std::nullopt}, Label{"save=-3&index=0", std::nullopt},
                      Label{"save=+3&index=0", std::nullopt}, Label{"save=3&index=", std::nullopt},
                      Label{"save=3&index=0&index=1", std::nullopt}, Label{"save=3&index=0&count=2", std::nullopt},
                      Label{"save=3&index=0&last=0", std::nullopt}, Label{"save=3&index=0&", std::nullopt},
                      Label{"save=18446744073709551616&index=0", std::nullopt},
                      Label{"save=3&index=0 ", std::nullopt}, Label{"save=3;index=0", std::nullopt}));

}  // namespace
}  // namespace ondaro::bridge
