/*
 * Tests TEasyAOJoin over in-memory tables. A and B are five-row inputs keyed by a.ID = b.aid, with
 * a repeated key on both sides, a NULL key on each side and keys found on one side only. Run
 * builds a join of a given type, applies an optional condition and returns the rows sorted, so the
 * checks do not depend on output order. The other tests cover an unmatched left row, joins on NULL
 * keys, unique naming of same-named columns across nested joins, reversed key pairs, a natural
 * join, order with a range, and the codes raised for malformed keys and ambiguous conditions.
 */
#include "engine/sql/easy_ao_join.h"

#include "easy_ao_memory_fixture.h"

namespace hv {
namespace {

using testing::CodeOf;
using testing::Int;
using testing::Null;
using testing::Str;
using testing::Strings;

class EasyAOJoinTest : public testing::EasyAOTest {
 protected:
  // a: ID, name; b: ID, aid, what. Keys: a.ID = b.aid.
  std::unique_ptr<TEasyAO> A(const std::string& alias = "a") {
    // The IDs in a run 3, 1, NULL, 2, 1, so ID 1 occurs twice.
    return Leaf(MakeTable("ta", {{"ID", kFtInteger}, {"name", kFtString, 20}},
                          {{Int(3), Str("three")},
                           {Int(1), Str("one")},
                           {Null(kFtInteger), Str("nil")},
                           {Int(2), Str("two")},
                           {Int(1), Str("uno")}}),
                alias);
  }
  std::unique_ptr<TEasyAO> B(const std::string& alias = "b") {
    // The aid values in b run 1, NULL, 1, 4, 3. No row in a has ID 4, and no row in b has aid 2.
    return Leaf(MakeTable("tb", {{"ID", kFtInteger}, {"aid", kFtInteger}, {"what", kFtString, 20}},
                          {{Int(10), Int(1), Str("x")},
                           {Int(11), Null(kFtInteger), Str("null key")},
                           {Int(12), Int(1), Str("y")},
                           {Int(13), Int(4), Str("orphan")},
                           {Int(14), Int(3), Str("z")}}),
                alias);
  }
  Strings Run(int type, const std::string& condition = {}) {
    auto join = std::make_unique<TEasyAOJoin>(A(), Keys({{"a", "ID"}}), Keys({{"b", "aid"}}), false,
                                              type, B());
    if (!condition.empty()) join->SetCondition(Condition(condition));
    join->ApplySelectList(Items(ColumnItem("a", "name"), ColumnItem("b", "what")), false);
    join->Open(true);
    Strings rows = Rows(*join);
    // The rows are sorted here because a join's output order is not what these checks test.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(EasyAOJoinTest, JoinTypes) {
  // a.ID 1 appears twice on both sides: every pair; NULL keys never join.
  EXPECT_EQ(Run(kJoinInner), (Strings{"one|x", "one|y", "three|z", "uno|x", "uno|y"}));
  // A left join adds "nil" (NULL key) and "two" (no aid 2), each with a NULL right side. A right
  // join adds "null key" and "orphan" (aid 4) in the same way.
  EXPECT_EQ(Run(kJoinLeft),
            (Strings{"nil|NULL", "one|x", "one|y", "three|z", "two|NULL", "uno|x", "uno|y"}));
  EXPECT_EQ(Run(kJoinRight), (Strings{"NULL|null key", "NULL|orphan", "one|x", "one|y", "three|z",
                                      "uno|x", "uno|y"}));
  EXPECT_EQ(Run(kJoinFull), (Strings{"NULL|null key", "NULL|orphan", "nil|NULL", "one|x", "one|y",
                                     "three|z", "two|NULL", "uno|x", "uno|y"}));
  // The condition removes both pairs with "y", leaving three rows.
  EXPECT_EQ(Run(kJoinInner, "b.what <> 'y'"), (Strings{"one|x", "three|z", "uno|x"}));
  // A cross join pairs every row with every row: 5 * 5 = 25.
  EXPECT_EQ(Run(kJoinCross).size(), 25u);
}

TEST_F(EasyAOJoinTest, LeftJoinWithoutMatchGivesTheLeftRowOnce) {
  auto left = Leaf(
      MakeTable("cheat", {{"ID", kFtInteger}, {"Titel", kFtString, 20}}, {{Int(7), Str("Doom")}}));
  auto right = Leaf(MakeTable("lager", {{"ID", kFtInteger}, {"note", kFtString, 20}},
                              {{Int(8), Str("other")}, {Int(9), Str("more")}}));
  TEasyAOJoin join(std::move(left), Keys({{"cheat", "ID"}}), Keys({{"lager", "ID"}}), false,
                   kJoinLeft, std::move(right));
  join.ApplySelectList({}, false);
  join.Open(true);
  // An empty select list gives every column of both inputs. The right table's ID becomes ID_1 to
  // keep the names unique.
  EXPECT_EQ(Names(join), (Strings{"ID", "Titel", "ID_1", "note"}));
  EXPECT_EQ(Rows(join), (Strings{"7|Doom|NULL|NULL"}));
}

TEST_F(EasyAOJoinTest, NullKeysOnBothSidesNeverJoin) {
  auto left = Leaf(MakeTable("l", {{"k", kFtInteger}}, {{Null(kFtInteger)}, {Null(kFtInteger)}}));
  auto right = Leaf(MakeTable("r", {{"k", kFtInteger}}, {{Null(kFtInteger)}, {Null(kFtInteger)}}));
  TEasyAOJoin inner(std::move(left), Keys({{"l", "k"}}), Keys({{"r", "k"}}), false, kJoinInner,
                    std::move(right));
  inner.ApplySelectList({}, false);
  inner.Open(true);
  // With two NULL keys on each side, the inner join yields no rows.
  EXPECT_EQ(inner.RecordCount(), 0);

  auto l2 = Leaf(MakeTable("l", {{"k", kFtInteger}}, {{Null(kFtInteger)}, {Null(kFtInteger)}}));
  auto r2 = Leaf(MakeTable("r", {{"k", kFtInteger}}, {{Null(kFtInteger)}}));
  TEasyAOJoin full(std::move(l2), Keys({{"l", "k"}}), Keys({{"r", "k"}}), false, kJoinFull,
                   std::move(r2));
  full.ApplySelectList({}, false);
  full.Open(true);
  // The full join pads each unmatched row: 2 left plus 1 right, giving 3 rows of NULLs.
  EXPECT_EQ(Rows(full), (Strings{"NULL|NULL", "NULL|NULL", "NULL|NULL"}));
}

TEST_F(EasyAOJoinTest, ThreeTablesWithIdNameTheirColumnsUniquely) {
  auto t1 = Leaf(MakeTable("t1", {{"ID", kFtInteger}}, {{Int(1)}, {Int(2)}}));
  auto t2 = Leaf(MakeTable("t2", {{"ID", kFtInteger}}, {{Int(2)}, {Int(1)}}));
  auto t3 = Leaf(MakeTable("t3", {{"ID", kFtInteger}}, {{Int(1)}}));
  auto inner = std::make_unique<TEasyAOJoin>(
      std::move(t1), Keys({{"t1", "ID"}}), Keys({{"t2", "ID"}}), false, kJoinInner, std::move(t2));
  // The outer join's left key names t1, which sits inside the inner join.
  TEasyAOJoin outer(std::move(inner), Keys({{"t1", "ID"}}), Keys({{"t3", "ID"}}), false, kJoinInner,
                    std::move(t3));
  outer.ApplySelectList({}, false);
  outer.Open(true);
  // The columns from t1, t2 and t3 are expected to be named ID, ID_1 and ID_12.
  EXPECT_EQ(Names(outer), (Strings{"ID", "ID_1", "ID_12"}));
  EXPECT_EQ(Rows(outer), (Strings{"1|1|1"}));
}

TEST_F(EasyAOJoinTest, ReversedKeysNaturalAndUsing) {
  // ON b.aid = a.ID: the pair is turned round.
  TEasyAOJoin reversed(A(), Keys({{"b", "aid"}}), Keys({{"a", "ID"}}), false, kJoinInner, B());
  reversed.ApplySelectList(Items(ColumnItem("b", "ID")), false);
  reversed.SetOrder("ID_1", "", "");  // b.ID is the join's ID_1
  reversed.Open(true);
  EXPECT_EQ(Rows(reversed), (Strings{"10", "10", "12", "12", "14"}));

  auto l = Leaf(MakeTable("l", {{"k", kFtInteger}, {"v", kFtString, 5}},
                          {{Int(1), Str("a")}, {Int(2), Str("b")}}));
  auto r = Leaf(MakeTable("r", {{"K", kFtInteger}, {"w", kFtString, 5}},
                          {{Int(2), Str("c")}, {Int(3), Str("d")}}));
  // With empty key lists and the natural flag, l.k and r.K are matched by name despite the case,
  // and only the value 2 appears on both sides.
  TEasyAOJoin natural(std::move(l), {}, {}, true, kJoinInner, std::move(r));
  natural.ApplySelectList({}, false);
  natural.Open(true);
  EXPECT_EQ(Rows(natural), (Strings{"2|b|2|c"}));
}

TEST_F(EasyAOJoinTest, OrderAndTopOnTheJoinResult) {
  auto join = std::make_unique<TEasyAOJoin>(A(), Keys({{"a", "ID"}}), Keys({{"b", "aid"}}), false,
                                            kJoinInner, B());
  join->ApplySelectList(Items(ColumnItem("b", "what"), ColumnItem("a", "name")), false);
  // "what" is listed as descending, so the ordered rows read z|three, y|one, y|uno, x|one, x|uno.
  // The range from the 2nd row for 3 rows yields the expected three.
  join->SetOrder("what;name", "what", "");
  join->SetRange(2, 3);
  join->Open(true);
  EXPECT_EQ(Rows(*join), (Strings{"y|one", "y|uno", "x|one"}));

  // Without an order the range is cut while the rows are copied, counting rows that pass
  // the condition.
  auto cut = std::make_unique<TEasyAOJoin>(A(), Keys({{"a", "ID"}}), Keys({{"b", "aid"}}), false,
                                           kJoinInner, B());
  cut->ApplySelectList(Items(ColumnItem("b", "what")), false);
  cut->SetCondition(Condition("b.what <> 'x'"));
  // Without an order, the range is applied while rows are copied. Rows y, y, z pass the condition,
  // and from the 2nd row only two remain.
  cut->SetRange(2, 5);
  cut->Open(true);
  EXPECT_EQ(cut->RecordCount(), 2);  // y, y, z pass; from the 2nd
}

TEST_F(EasyAOJoinTest, KeyErrors) {
  EXPECT_EQ(CodeOf([&] {
              // In order, the checks expect a code for two left keys against one right key, for an
              // unknown key column, for an unqualified key in both inputs, for a right key taken
              // from the left input, and for no keys on a join that is not natural.
              TEasyAOJoin(A(), Keys({{"a", "ID"}, {"a", "name"}}), Keys({{"b", "aid"}}), false,
                          kJoinInner, B());
            }),
            6);
  EXPECT_EQ(CodeOf([&] {
              TEasyAOJoin(A(), Keys({{"a", "nope"}}), Keys({{"b", "aid"}}), false, kJoinInner, B());
            }),
            20);
  EXPECT_EQ(CodeOf([&] {  // unqualified ID is in both inputs
              TEasyAOJoin(A(), Keys({{"a", "ID"}}), Keys({{"", "ID"}}), false, kJoinInner, B());
            }),
            21);
  EXPECT_EQ(CodeOf([&] {
              TEasyAOJoin(A(), Keys({{"a", "ID"}}), Keys({{"a", "name"}}), false, kJoinInner, B());
            }),
            27);
  EXPECT_EQ(CodeOf([&] { TEasyAOJoin(A(), {}, {}, false, kJoinInner, B()); }), 22);
  // An unqualified column both inputs have is ambiguous for a condition; its unique name is
  // not.
  for (const auto& [condition, code] :
       {std::pair<const char*, int>{"ID = 10", 2108}, {"ID_1 = 10", 0}, {"b.ID = 10", 0}}) {
    EXPECT_EQ(
        CodeOf([&] {
          TEasyAOJoin join(A(), Keys({{"a", "ID"}}), Keys({{"b", "aid"}}), false, kJoinInner, B());
          join.SetCondition(Condition(condition));
          join.ApplySelectList({}, false);
          join.Open(true);
          EXPECT_EQ(join.RecordCount(), 2);
        }),
        code)
        << condition;
  }
}

}  // namespace
}  // namespace hv
