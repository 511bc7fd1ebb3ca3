/*
 * Tests TEasyAOTable, the leaf over one dataset, and TEasyAOTableExpr, which computes columns over
 * its input, against a five-row "cheat" table. Cases cover select lists with aliases, table parts
 * and stars, reading hidden columns, TOP ranges, ordering through the table's own "@" index or a
 * temporary one, DISTINCT, conditions that must be boolean and materialised computed columns. Each
 * test makes a fresh table with Cheats, sets the select list, condition, order and range, then
 * calls Open before reading rows.
 */
#include "engine/sql/easy_ao_table.h"

#include "easy_ao_memory_fixture.h"

namespace hv {
namespace {

using testing::CodeOf;
using testing::Int;
using testing::Null;
using testing::Str;
using testing::Strings;

class EasyAOTableTest : public testing::EasyAOTest {
 protected:
  // cheat: ID, Titel, art; five rows out of title order.
  TMemoryDataset& Cheats(bool automatic_indexes) {
    std::vector<std::pair<std::string, std::string>> indexes;
    // With these indexes present, ordering by ID or Titel ascending can use the stored index
    // instead of building one.
    if (automatic_indexes) indexes = {{"@ID", "ID"}, {"@Titel", "Titel"}};
    return MakeTable("cheat", {{"ID", kFtInteger}, {"Titel", kFtString, 101}, {"art", kFtInteger}},
                     {{Int(1), Str("Quake"), Int(1)},
                      {Int(2), Str("Doom"), Int(2)},
                      {Int(3), Str("half-Life"), Int(1)},
                      {Int(4), Str("Anno"), Null(kFtInteger)},
                      {Int(5), Str("Zork"), Int(2)}},
                     indexes);
  }
};

TEST_F(EasyAOTableTest, SelectAllShowsEveryColumnWithoutCopying) {
  TMemoryDataset& cheats = Cheats(false);
  auto op = Leaf(cheats, "c");
  op->ApplySelectList({}, false);
  op->Open(true);
  EXPECT_TRUE(op->Materialized());
  EXPECT_TRUE(op->SingleTable());
  // The result's field definitions are the dataset's own object, so the rows were not copied.
  EXPECT_EQ(&op->ResultTable()->Fields(), &cheats.FieldDefs());  // the table itself
  EXPECT_EQ(Names(*op), (Strings{"ID", "Titel", "art"}));
  EXPECT_EQ(Rows(*op).size(), 5u);
}

TEST_F(EasyAOTableTest, SelectListOrderAliasesAndTableParts) {
  auto op = Leaf(Cheats(false), "c");
  // The column name matches Titel regardless of letter case, and the table part may be the alias
  // "c" or the table name "cheat".
  op->ApplySelectList(Items(ColumnItem("c", "titel", "name"), ColumnItem("cheat", "ID")), false);
  op->SetCondition(Condition("art = 2"));
  op->Open(true);
  EXPECT_EQ(Names(*op, true), (Strings{"name", "ID"}));
  // art = 2 holds for IDs 2 and 5, listed in stored order.
  EXPECT_EQ(Rows(*op), (Strings{"Doom|2", "Zork|5"}));

  // t.* under the alias; x.* and unknown columns fail.
  auto star = Leaf(Cheats(false), "t");
  star->ApplySelectList(Items(ColumnItem("t", "*")), false);
  EXPECT_EQ(Names(*star), (Strings{"ID", "Titel", "art"}));
  EXPECT_EQ(CodeOf([&] {
              // "x" is neither the alias nor the table name: 14; an unknown column name gives 33.
              Leaf(Cheats(false), "t")->ApplySelectList(Items(ColumnItem("x", "*")), false);
            }),
            14);
  EXPECT_EQ(
      CodeOf([&] { Leaf(Cheats(false))->ApplySelectList(Items(ColumnItem("", "nope")), false); }),
      33);
}

TEST_F(EasyAOTableTest, ReadingHiddenOrMissingColumns) {
  auto op = Leaf(Cheats(false));
  op->ApplySelectList(Items(ColumnItem("", "Titel")), false);
  op->Open(true);
  op->First();
  TETblValue v;
  // With the second argument false a hidden column raises 16; index 7 lies beyond the three
  // columns and raises 41 even when hidden ones are allowed.
  EXPECT_EQ(CodeOf([&] { op->ColumnValue(0, false, v); }), 16);  // ID is hidden
  EXPECT_EQ(CodeOf([&] { op->ColumnValue(7, true, v); }), 41);
  op->ColumnValue(0, true, v);
  EXPECT_EQ(v.AsInteger(), 1);
}

// TOP n, m: at most n rows from the m-th (1-based).
TEST_F(EasyAOTableTest, TopRanges) {
  struct Case {
    int start, limit;
    bool ordered;
    Strings titles;
  };
  // Unordered ranges count in stored order: start 3, limit 2 gives rows 3 and 4; start 4, limit 10
  // gets only the two rows left.
  const Case cases[] = {
      {-1, 3, false, {"Quake", "Doom", "half-Life"}},
      {3, 2, false, {"half-Life", "Anno"}},
      {-1, 0, false, {}},
      {4, 10, false, {"Anno", "Zork"}},
      {3, 2, true, {"half-Life", "Quake"}},  // the 3rd and 4th rows in title order
      {-1, 0, true, {}},
  };
  for (const Case& c : cases) {
    auto op = Leaf(Cheats(true));
    op->ApplySelectList(Items(ColumnItem("", "Titel")), false);
    if (c.ordered) op->SetOrder("Titel", "", "");
    op->SetRange(c.start, c.limit);
    op->Open(true);
    EXPECT_EQ(Rows(*op), c.titles) << c.start << "," << c.limit << " ordered " << c.ordered;
  }
}

TEST_F(EasyAOTableTest, OrderByTitelUsesTheAutomaticIndexElseATemporaryOne) {
  // Locale order puts the lowercase "half-Life" between Doom and Quake rather than after Zork.
  const Strings in_order = {"Anno", "Doom", "half-Life", "Quake", "Zork"};  // locale order
  {
    auto op = Leaf(Cheats(true));
    op->ApplySelectList(Items(ColumnItem("", "titel")), false);
    op->SetOrder("titel", "", "");
    op->Open(true);
    // "titel" in lower case still finds the automatic "@Titel" index.
    EXPECT_EQ(op->ResultTable()->IndexName(), "@Titel");
    EXPECT_EQ(Rows(*op), in_order);
  }
  {
    auto op = Leaf(Cheats(false));
    op->ApplySelectList(Items(ColumnItem("", "titel")), false);
    op->SetOrder("titel", "", "");
    op->Open(true);
    // Without a stored index a temporary one is made, with a name starting "$_IDX_".
    EXPECT_EQ(op->ResultTable()->IndexName().rfind("$_IDX_", 0), 0u)
        << op->ResultTable()->IndexName();
    EXPECT_EQ(Rows(*op), in_order);
  }
  {
    // Descending: not the ascending automatic index.
    auto op = Leaf(Cheats(true));
    op->ApplySelectList(Items(ColumnItem("", "art"), ColumnItem("", "ID")), false);
    // art descending then ID ascending, with NULL art last: 2|2, 2|5, 1|1, 1|3, NULL|4.
    op->SetOrder("art;ID", "art", "");
    op->Open(true);
    EXPECT_NE(op->ResultTable()->IndexName(), "@ID");
    EXPECT_EQ(Rows(*op), (Strings{"2|2", "2|5", "1|1", "1|3", "NULL|4"}));
  }
}

TEST_F(EasyAOTableTest, DistinctKeepsOneRowPerCombination) {
  auto op = Leaf(Cheats(false));
  op->ApplySelectList(Items(ColumnItem("", "art")), true);
  op->SetOrder("art", "", "");
  op->Open(true);
  EXPECT_EQ(op->DistinctFields(), "art");
  // One row per art value, NULL first in ascending order.
  EXPECT_EQ(Rows(*op), (Strings{"NULL", "1", "2"}));
}

TEST_F(EasyAOTableTest, ConditionMustBeBoolean) {
  auto root = Leaf(Cheats(false));
  root->ApplySelectList({}, false);
  root->SetCondition(Condition("art"));
  root->Open(true);
  // On the leaf, a non-boolean condition fails only when rows are read, with 54; below the same
  // condition under TEasyAOTableExpr fails at Open with 47.
  EXPECT_EQ(CodeOf([&] { root->RecordCount(); }), 54);

  auto input = Leaf(Cheats(false));
  input->SetCondition(Condition("art"));
  auto expr = std::make_unique<TEasyAOTableExpr>(std::move(input));
  expr->ApplySelectList({}, false);
  EXPECT_EQ(CodeOf([&] { expr->Open(true); }), 47);
}

TEST_F(EasyAOTableTest, ComputedColumnsAreMaterialised) {
  auto expr = std::make_unique<TEasyAOTableExpr>(Leaf(Cheats(false), "c"));
  expr->ApplySelectList(Items(ColumnItem("c", "ID"), ExpressionItem(Value("ID * 10 + art"), "v"),
                              ExpressionItem(Value("UPPER(Titel)"))),
                        false);
  // ID 5 (Zork) drops out here.
  expr->SetCondition(Condition("ID < 5"));
  // v descending: 31, 22, 11, then Anno's NULL, since art is NULL there and so is ID * 10 + art.
  expr->SetOrder("v", "v", "");
  expr->Open(true);
  EXPECT_FALSE(expr->SingleTable());
  const Strings names = Names(*expr);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1], "v");
  // An expression without an alias gets a generated name starting "Expr".
  EXPECT_EQ(names[2].rfind("Expr", 0), 0u) << names[2];
  EXPECT_EQ(Rows(*expr), (Strings{"3|31|HALF-LIFE", "2|22|DOOM", "1|11|QUAKE", "4|NULL|ANNO"}));
  // The computed result lives in a new table named with an "@TABLE" prefix, while column 0 keeps
  // the display name ID.
  EXPECT_EQ(expr->ResultTable()->TableName().rfind("@TABLE", 0), 0u);
  EXPECT_EQ(expr->ResultTable()->DisplayName(0), "ID");
}

}  // namespace
}  // namespace hv
