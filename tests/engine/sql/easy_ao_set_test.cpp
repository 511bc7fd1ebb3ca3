/*
 * Checks TEasyAOUnion over two small memory tables: UNION, INTERSECT and EXCEPT with and without
 * DISTINCT, columns paired by position or by name (CORRESPONDING), and the error codes the
 * constructor raises. Each case builds fresh leaves from L() and R(), opens the operator and
 * compares its rows, sorted, as "n|s" strings. The constructor takes the left input, an optional
 * BY list, the distinct flag, the corresponding flag, the operation and the right input.
 */
#include "engine/sql/easy_ao_set.h"

#include "easy_ao_memory_fixture.h"

namespace hv {
namespace {

using testing::CodeOf;
using testing::Int;
using testing::Null;
using testing::Str;
using testing::Strings;

class EasyAOSetTest : public testing::EasyAOTest {
 protected:
  // l: n, s = (1,a) (2,b) (2,b) (NULL,n) (3,c); r: s, n = (b,2) (n,NULL) (d,4) (b,2).
  std::unique_ptr<TEasyAO> L(std::vector<TETblSelectListItem> items = {}) {
    auto op = Leaf(MakeTable("l", {{"n", kFtInteger}, {"s", kFtString, 10}},
                             {{Int(1), Str("a")},
                              {Int(2), Str("b")},
                              {Int(2), Str("b")},
                              {Null(kFtInteger), Str("n")},
                              {Int(3), Str("c")}}));
    TETblFields fields;
    for (auto& item : items) fields.push_back(std::move(item));
    // An empty item list selects every column of the table (n, s); the false argument leaves
    // DISTINCT off.
    op->ApplySelectList(std::move(fields), false);
    return op;
  }
  std::unique_ptr<TEasyAO> R(bool swapped = false) {
    auto op = Leaf(MakeTable("r", {{"s", kFtString, 30}, {"n", kFtInteger}},
                             {{Str("b"), Int(2)},
                              {Str("n"), Null(kFtInteger)},
                              {Str("d"), Int(4)},
                              {Str("b"), Int(2)}}));
    TETblFields fields;
    // Selecting n before s lines r's columns up with l's (n, s) for pairing by position; without
    // it r keeps its stored order (s, n).
    if (swapped) {
      fields.push_back(ColumnItem("", "n"));
      fields.push_back(ColumnItem("", "s"));
    }
    op->ApplySelectList(std::move(fields), false);
    return op;
  }
  static Strings Sorted(TEasyAO& op) {
    Strings rows = Rows(op);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(EasyAOSetTest, UnionIntersectExcept) {
  struct Case {
    int operation;
    bool distinct;
    Strings rows;
  };
  const Case cases[] = {
      {kSetUnion, false, {"1|a", "2|b", "2|b", "2|b", "2|b", "3|c", "4|d", "NULL|n", "NULL|n"}},
      {kSetUnion, true, {"1|a", "2|b", "3|c", "4|d", "NULL|n"}},
      {kSetIntersect, false, {"2|b", "2|b", "NULL|n"}},  // two NULLs are equal here
      {kSetIntersect, true, {"2|b", "NULL|n"}},
      {kSetExcept, false, {"1|a", "3|c"}},
      {kSetExcept, true, {"1|a", "3|c"}},
  };
  for (const Case& c : cases) {
    // R(true) pairs by position, since the corresponding flag is false and no BY list is given.
    TEasyAOUnion op(L(), nullptr, c.distinct, false, c.operation, R(true));
    op.Open(true);
    EXPECT_EQ(Sorted(op), c.rows) << c.operation << " distinct " << c.distinct;
  }
}

TEST_F(EasyAOSetTest, ColumnsPairedByPositionOrName) {
  // CORRESPONDING pairs (n, s) with (s, n) by name.
  {
    TEasyAOUnion op(L(), nullptr, false, true, kSetUnion, R());
    op.Open(true);
    EXPECT_EQ(Names(op), (Strings{"n", "s"}));
    // l declares s with size 10 and r with size 30; the result column takes 30.
    EXPECT_EQ(op.Columns()[1].Size, 30);  // the larger size
    // No DISTINCT here, so the count is 5 + 4 = 9.
    EXPECT_EQ(op.RecordCount(), 9);
  }
  {
    // "S" still matches column s; "missing" is named in the BY list yet only s comes out.
    TETblFields by;
    by.push_back(ColumnItem("", "S"));
    by.push_back(ColumnItem("", "missing"));
    TEasyAOUnion op(L(), &by, true, true, kSetUnion, R());
    op.Open(true);
    EXPECT_EQ(Names(op), (Strings{"s"}));
    // With DISTINCT, the two "b" rows of l and the two of r collapse into one.
    EXPECT_EQ(Sorted(op), (Strings{"a", "b", "c", "d", "n"}));
  }
}

TEST_F(EasyAOSetTest, Errors) {
  TETblFields none;
  none.push_back(ColumnItem("", "missing"));
  // A BY list that names no column of both inputs raises 37.
  EXPECT_EQ(CodeOf([&] { TEasyAOUnion(L(), &none, true, true, kSetUnion, R()); }), 37);
  auto other = Leaf(MakeTable("o", {{"x", kFtInteger}}, {}));
  other->ApplySelectList({}, false);
  // A one-column right input against the two-column left raises 36 when pairing by name.
  EXPECT_EQ(CodeOf([&] { TEasyAOUnion(L(), nullptr, true, true, kSetUnion, std::move(other)); }),
            36);
  // 7 is not one of the set operations; the constructor raises 40.
  EXPECT_EQ(CodeOf([&] { TEasyAOUnion(L(), nullptr, true, false, 7, R()); }), 40);
}

}  // namespace
}  // namespace hv
