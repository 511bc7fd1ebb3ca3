#include "engine/sql/easy_ao_group.h"

#include "easy_ao_memory_fixture.h"

namespace hv {
namespace {

using testing::CodeOf;
using testing::Flt;
using testing::Int;
using testing::Null;
using testing::Str;
using testing::Strings;

class EasyAOGroupTest : public testing::EasyAOTest {
 protected:
  std::unique_ptr<TEasyAO> Cheats(bool empty = false) {
    std::vector<std::vector<TETblValue>> rows;
    if (!empty) {
      rows = {{Int(1), Str("Doom"), Int(2), Flt(1.5)},
              {Int(2), Str("Quake"), Int(1), Flt(2)},
              {Int(3), Str("Anno"), Int(2), Null(kFtFloat)},
              {Int(4), Str("Zork"), Null(kFtInteger), Flt(4)},
              {Int(5), Str("Doom"), Int(2), Flt(0.5)}};
    }
    return Leaf(
        MakeTable(
            "cheat",
            {{"ID", kFtInteger}, {"Titel", kFtString, 20}, {"art", kFtInteger}, {"rate", kFtFloat}},
            rows),
        "c");
  }
  static TETblFields By(const char* field) {
    TETblFields by;
    if (field) by.push_back(ColumnItem("", field));
    return by;
  }
};

TEST_F(EasyAOGroupTest, CountOnAnEmptyTable) {
  TEasyAOGroupBy all(Cheats(true), By(nullptr));
  all.ApplySelectList(Items(ExpressionItem(Value("COUNT(*)"), "n")), false);
  all.Open(true);
  EXPECT_EQ(Rows(all), (Strings{"0"}));

  TEasyAOGroupBy grouped(Cheats(true), By("art"));
  grouped.ApplySelectList(Items(ColumnItem("", "art"), ExpressionItem(Value("COUNT(*)"), "n")),
                          false);
  grouped.Open(true);
  EXPECT_EQ(grouped.RecordCount(), 0);
}

TEST_F(EasyAOGroupTest, GroupsWithAggregatesAndHaving) {
  TEasyAOGroupBy group(Cheats(), By("art"));
  group.ApplySelectList(
      Items(ColumnItem("c", "art"), ExpressionItem(Value("COUNT(*)"), "n"),
            ExpressionItem(Value("COUNT(rate)"), "r"), ExpressionItem(Value("MAX(Titel)"), "m")),
      false);
  group.Open(true);
  EXPECT_EQ(Rows(group), (Strings{"NULL|1|1|Zork", "1|1|1|Quake", "2|3|2|Doom"}));

  TEasyAOGroupBy having(Cheats(), By("Titel"));
  having.ApplySelectList(Items(ColumnItem("", "Titel"), ExpressionItem(Value("SUM(ID)"), "s")),
                         false);
  having.SetCondition(Condition("COUNT(*) > 1"));
  having.Open(true);
  EXPECT_EQ(Rows(having), (Strings{"Doom|6"}));
}

TEST_F(EasyAOGroupTest, WholeTableAggregatesUnderAnInputCondition) {
  auto input = Cheats();
  input->SetCondition(Condition("art = 2"));
  TEasyAOGroupBy group(std::move(input), By(nullptr));
  group.ApplySelectList(Items(ExpressionItem(Value("COUNT(*)")), ExpressionItem(Value("MIN(ID)"))),
                        false);
  group.Open(true);
  EXPECT_EQ(Rows(group), (Strings{"3|1"}));
}

TEST_F(EasyAOGroupTest, Errors) {
  EXPECT_EQ(CodeOf([&] { TEasyAOGroupBy(Cheats(), By("nope")); }), 46);
  TEasyAOGroupBy group(Cheats(), By("art"));
  EXPECT_EQ(CodeOf([&] { group.ApplySelectList(Items(ColumnItem("", "Titel")), false); }), 49);
  TEasyAOGroupBy other(Cheats(), By("art"));
  EXPECT_EQ(CodeOf([&] { other.ApplySelectList(Items(ColumnItem("", "nope")), false); }), 33);
}

}  // namespace
}  // namespace hv
