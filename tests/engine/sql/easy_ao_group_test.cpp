/*
 * Tests TEasyAOGroupBy in two parts. Small fixed tables cover COUNT on empty input, grouped
 * aggregates, HAVING, a condition on the input, and construction and select-list errors. A
 * parameterised suite then generates up to 3000 rows, sorts them by the group key the way the
 * table's index "ix" would, and loads them. It checks the operator's rows against groups worked
 * out here by Expected. CountingRows counts every raw value the operator reads, so some cases also
 * bound how much reading the grouping may do.
 */
#include "engine/sql/easy_ao_group.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <tuple>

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
  // The five rows have art 2, 1, 2, NULL, 2 and rate 1.5, 2, NULL, 4, 0.5 under the alias "c".
  // With `empty` set, the table has the same columns and no rows.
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
  // A null field gives an empty GROUP BY list, which makes the whole input one group.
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
  // A whole-table COUNT over no rows still yields one row with 0. Grouped by art, the same empty
  // input yields no rows at all.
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
  // NULL art (Zork) forms its own group and comes first. Art 2 holds Doom, Anno and Doom, so
  // COUNT(*) is 3, but COUNT(rate) is 2 because Anno's rate is NULL, and MAX(Titel) is Doom.
  EXPECT_EQ(Rows(group), (Strings{"NULL|1|1|Zork", "1|1|1|Quake", "2|3|2|Doom"}));

  TEasyAOGroupBy having(Cheats(), By("Titel"));
  having.ApplySelectList(Items(ColumnItem("", "Titel"), ExpressionItem(Value("SUM(ID)"), "s")),
                         false);
  // A condition on the group operator acts on whole groups. Only Doom has more than one row, so
  // the result is SUM(ID) = 1 + 5 = 6.
  having.SetCondition(Condition("COUNT(*) > 1"));
  having.Open(true);
  EXPECT_EQ(Rows(having), (Strings{"Doom|6"}));
}

TEST_F(EasyAOGroupTest, WholeTableAggregatesUnderAnInputCondition) {
  auto input = Cheats();
  // This condition sits on the input, so it filters before grouping. Art 2 keeps IDs 1, 3 and 5,
  // giving a count of 3 and a minimum of 1.
  input->SetCondition(Condition("art = 2"));
  TEasyAOGroupBy group(std::move(input), By(nullptr));
  group.ApplySelectList(Items(ExpressionItem(Value("COUNT(*)")), ExpressionItem(Value("MIN(ID)"))),
                        false);
  group.Open(true);
  EXPECT_EQ(Rows(group), (Strings{"3|1"}));
}

TEST_F(EasyAOGroupTest, Errors) {
  // The three checks expect a code for an unknown GROUP BY column at construction, for a selected
  // column outside the GROUP BY, and for an unknown selected column.
  EXPECT_EQ(CodeOf([&] { TEasyAOGroupBy(Cheats(), By("nope")); }), 46);
  TEasyAOGroupBy group(Cheats(), By("art"));
  EXPECT_EQ(CodeOf([&] { group.ApplySelectList(Items(ColumnItem("", "Titel")), false); }), 49);
  TEasyAOGroupBy other(Cheats(), By("art"));
  EXPECT_EQ(CodeOf([&] { other.ApplySelectList(Items(ColumnItem("", "nope")), false); }), 33);
}

// ---- Groups of many rows: reference results and the number of row reads ----

// Rows already in the order of the table's index "ix" (as a table shows them through its
// index); every value read is counted in `reads` (the row set goes when the group
// operator is materialised).
class CountingRows : public TEasyAODataSetRows {
 public:
  CountingRows(TDataSet& dataset, int& reads)
      : TEasyAODataSetRows(dataset, "cheat"), reads_(reads) {}

 protected:
  // Every value the group operator reads passes through here and is counted, including reads made
  // while it searches for group bounds.
  void RawValue(int raw, int field, TETblValue& value) override {
    ++reads_;
    TEasyAODataSetRows::RawValue(raw, field, value);
  }
  // Reports that the storage order is usable. The test upholds this by loading rows already sorted
  // by the group key.
  bool StorageOrders() const override { return true; }

 private:
  // This is a reference into the test body, so the counter must outlive the row set.
  int& reads_;
};

enum class Shape {
  kCount,            // art, COUNT(*) ... GROUP BY art
  kCountHaving,      // the same, HAVING COUNT(*) > 2
  kCountExpression,  // art, COUNT(*) * 2 + 1 ... GROUP BY art
  kMixed,            // art, COUNT(*), COUNT(rate), SUM(ID), MIN(ID), MAX(rate) ... GROUP BY art
  kTwoColumns,       // art, k, COUNT(*) ... GROUP BY art, k
  kText,             // Titel, COUNT(*), SUM(ID) ... GROUP BY Titel
  kReal,             // rate, COUNT(*) ... GROUP BY rate
  kWhole,            // COUNT(*)
  kWholeMixed,       // COUNT(*), COUNT(rate), SUM(ID)
};

struct ManyRowsCase {
  const char* name;
  Shape shape;
  int rows;
  int art_values;    // art drawn from 0 .. art_values - 1
  int null_percent;  // share of NULL art values
  // Examples: SixGroupsAndNulls allows 7 * 40 reads, for six art values plus the NULL group at 40
  // each. WholeTable and EmptyTable allow 0.
  int max_reads;     // bound on the values read by the group operator; -1 none
};

struct GeneratedRow {
  int id;
  std::optional<int> art;
  std::optional<int> k;
  std::string titel;
  std::optional<double> rate;
};

std::vector<GeneratedRow> GenerateRows(const ManyRowsCase& c) {
  // The seed depends on the case's size, so each case is reproducible. For example, 3000 rows and
  // 6 art values give a seed of 93006.
  std::mt19937 rng(static_cast<uint32_t>(c.rows * 31 + c.art_values));
  std::vector<GeneratedRow> rows;
  for (int i = 1; i <= c.rows; ++i) {
    GeneratedRow r;
    r.id = i;
    // A draw below null_percent leaves art NULL, so 100 makes every art NULL and 0 none. For a
    // NULL art the generator is not drawn for art, which shifts the later draws.
    if (static_cast<int>(rng() % 100) >= c.null_percent) {
      r.art = static_cast<int>(rng() % static_cast<uint32_t>(c.art_values));
    }
    // k is NULL in about one row in ten and otherwise 0, 1 or 2.
    if (rng() % 10 != 0) r.k = static_cast<int>(rng() % 3);
    // The title is one letter from a to e, so the text groups stay few and large.
    r.titel = std::string(1, static_cast<char>('a' + rng() % 5));
    // Every 7th ID has a NULL rate. The others get (i % 11) * 0.5; for example, ID 13 gets 1.
    if (i % 7 != 0) r.rate = (i % 11) * 0.5;
    rows.push_back(std::move(r));
  }
  return rows;
}

// The GROUP BY columns of a shape, as names and as the sort key of a row (NULL first).
std::vector<std::string> GroupFields(Shape shape) {
  switch (shape) {
    case Shape::kTwoColumns:
      return {"art", "k"};
    case Shape::kText:
      return {"Titel"};
    case Shape::kReal:
      return {"rate"};
    case Shape::kWhole:
    case Shape::kWholeMixed:
      return {};
    default:
      return {"art"};
  }
}

using SortKey =
    std::tuple<std::optional<int>, std::optional<int>, std::string, std::optional<double>>;

// The slots a shape does not group on hold fixed values, so tuple comparison decides only by the
// group columns. For the whole-table shapes, every key is equal and all rows fall into one group.
SortKey KeyOf(Shape shape, const GeneratedRow& r) {
  switch (shape) {
    case Shape::kTwoColumns:
      return {r.art, r.k, "", std::nullopt};
    case Shape::kText:
      return {std::nullopt, std::nullopt, r.titel, std::nullopt};
    case Shape::kReal:
      return {std::nullopt, std::nullopt, "", r.rate};
    case Shape::kWhole:
    case Shape::kWholeMixed:
      return {};
    default:
      return {r.art, std::nullopt, "", std::nullopt};
  }
}

std::string Text(const std::optional<int>& v) {
  return v ? std::to_string(*v) : "NULL";
}
std::string Text(const std::optional<double>& v) {
  return v ? testing::Flt(*v).ToString() : "NULL";
}

// The expected rows, worked out here row by row.
Strings Expected(Shape shape, const std::vector<GeneratedRow>& sorted) {
  struct Totals {
    const GeneratedRow* first = nullptr;
    int64_t count = 0, rates = 0, id_sum = 0;
    int id_min = 0;
    std::optional<double> rate_max;
  };
  std::vector<Totals> groups;
  for (const GeneratedRow& r : sorted) {
    if (groups.empty() || KeyOf(shape, *groups.back().first) != KeyOf(shape, r)) {
      // id_min starts at the first row's ID rather than 0, so std::min gives the true minimum.
      groups.push_back({&r, 0, 0, 0, r.id, std::nullopt});
    }
    Totals& t = groups.back();
    ++t.count;
    t.id_sum += r.id;
    t.id_min = std::min(t.id_min, r.id);
    if (r.rate) {
      ++t.rates;
      // value_or(*r.rate) makes the first non-NULL rate the starting maximum.
      t.rate_max = std::max(t.rate_max.value_or(*r.rate), *r.rate);
    }
  }
  const bool whole = GroupFields(shape).empty();
  // A whole-table shape over no rows still gets one group with count 0. That group's `first` is
  // null, but only the shapes without group columns use it, and they never read `first`.
  if (whole && groups.empty()) groups.push_back({});
  Strings out;
  for (const Totals& t : groups) {
    const std::string n = std::to_string(t.count);
    // SUM over no rows is NULL, unlike COUNT. For example, WholeEmptyTable expects "0|0|NULL".
    const std::string sum = t.count ? std::to_string(t.id_sum) : "NULL";
    switch (shape) {
      case Shape::kCount:
        out.push_back(Text(t.first->art) + "|" + n);
        break;
      case Shape::kCountHaving:
        // HAVING is applied here by dropping groups of two rows or fewer.
        if (t.count > 2) out.push_back(Text(t.first->art) + "|" + n);
        break;
      case Shape::kCountExpression:
        // For example, a group of 4 rows gives 4 * 2 + 1 = 9.
        out.push_back(Text(t.first->art) + "|" + std::to_string(t.count * 2 + 1));
        break;
      case Shape::kMixed:
        out.push_back(Text(t.first->art) + "|" + n + "|" + std::to_string(t.rates) + "|" + sum +
                      "|" + std::to_string(t.id_min) + "|" + Text(t.rate_max));
        break;
      case Shape::kTwoColumns:
        out.push_back(Text(t.first->art) + "|" + Text(t.first->k) + "|" + n);
        break;
      case Shape::kText:
        out.push_back(t.first->titel + "|" + n + "|" + sum);
        break;
      case Shape::kReal:
        out.push_back(Text(t.first->rate) + "|" + n);
        break;
      case Shape::kWhole:
        out.push_back(n);
        break;
      case Shape::kWholeMixed:
        out.push_back(n + "|" + std::to_string(t.rates) + "|" + sum);
        break;
    }
  }
  return out;
}

class EasyAOGroupManyRowsTest : public EasyAOGroupTest,
                                public ::testing::WithParamInterface<ManyRowsCase> {
 protected:
  // The column order of each select list must match the order in which Expected joins the values
  // for that shape.
  TETblFields SelectList(Shape shape) {
    auto e = [&](const char* sql) { return ExpressionItem(Value(sql)); };
    switch (shape) {
      case Shape::kCount:
      case Shape::kCountHaving:
        return Items(ColumnItem("", "art"), e("COUNT(*)"));
      case Shape::kCountExpression:
        return Items(ColumnItem("", "art"), e("COUNT(*) * 2 + 1"));
      case Shape::kMixed:
        return Items(ColumnItem("", "art"), e("COUNT(*)"), e("COUNT(rate)"), e("SUM(ID)"),
                     e("MIN(ID)"), e("MAX(rate)"));
      case Shape::kTwoColumns:
        return Items(ColumnItem("", "art"), ColumnItem("", "k"), e("COUNT(*)"));
      case Shape::kText:
        return Items(ColumnItem("", "Titel"), e("COUNT(*)"), e("SUM(ID)"));
      case Shape::kReal:
        return Items(ColumnItem("", "rate"), e("COUNT(*)"));
      case Shape::kWhole:
        return Items(e("COUNT(*)"));
      case Shape::kWholeMixed:
        return Items(e("COUNT(*)"), e("COUNT(rate)"), e("SUM(ID)"));
    }
    return {};
  }
};

TEST_P(EasyAOGroupManyRowsTest, MatchesRowByRowGrouping) {
  const ManyRowsCase& c = GetParam();
  std::vector<GeneratedRow> rows = GenerateRows(c);
  // stable_sort keeps rows with equal keys in ID order, and std::nullopt sorting first matches the
  // operator putting NULL groups first.
  std::stable_sort(rows.begin(), rows.end(), [&](const GeneratedRow& a, const GeneratedRow& b) {
    return KeyOf(c.shape, a) < KeyOf(c.shape, b);  // std::nullopt sorts first
  });
  std::vector<std::vector<TETblValue>> values;
  for (const GeneratedRow& r : rows) {
    // The table's column order is ID, art, k, Titel, rate, and each NULL is typed to its column.
    values.push_back({Int(r.id), r.art ? Int(*r.art) : Null(kFtInteger),
                      r.k ? Int(*r.k) : Null(kFtInteger), Str(r.titel),
                      r.rate ? Flt(*r.rate) : Null(kFtFloat)});
  }
  const std::vector<std::string> by_fields = GroupFields(c.shape);
  std::string index_fields;
  // The group fields are joined with ";", which gives "art;k" for kTwoColumns.
  for (const std::string& f : by_fields) index_fields += (index_fields.empty() ? "" : ";") + f;
  std::vector<std::pair<std::string, std::string>> indexes;
  // Only the whole-table shapes get no index, since they have no group key to order by.
  if (!by_fields.empty()) indexes.push_back({"ix", index_fields});
  TMemoryDataset& table = MakeTable("cheat",
                                    {{"ID", kFtInteger},
                                     {"art", kFtInteger},
                                     {"k", kFtInteger},
                                     {"Titel", kFtString, 20},
                                     {"rate", kFtFloat}},
                                    values, indexes);
  int reads = 0;
  auto input =
      std::make_unique<TEasyAOTable>(std::make_unique<CountingRows>(table, reads), "cheat", "c");
  TETblFields by;
  for (const std::string& f : by_fields) by.push_back(ColumnItem("", f));
  TEasyAOGroupBy group(std::move(input), std::move(by));
  group.ApplySelectList(SelectList(c.shape), false);
  if (c.shape == Shape::kCountHaving) group.SetCondition(Condition("COUNT(*) > 2"));
  group.Open(true);
  EXPECT_EQ(Rows(group), Expected(c.shape, rows));
  // A bound of -1 turns the read check off for that case.
  if (c.max_reads >= 0) {
    EXPECT_LE(reads, c.max_reads);
  }
}

// Large groups of an integer column are found by search: a bounded number of reads.
INSTANTIATE_TEST_SUITE_P(
    Shapes, EasyAOGroupManyRowsTest,
    ::testing::Values(ManyRowsCase{"OneGroup", Shape::kCount, 3000, 1, 0, 40},
                      ManyRowsCase{"SixGroupsAndNulls", Shape::kCount, 3000, 6, 10, 7 * 40},
                      ManyRowsCase{"AllNull", Shape::kCount, 500, 4, 100, 40},
                      ManyRowsCase{"MostlySingleRows", Shape::kCount, 400, 1000, 5, -1},
                      ManyRowsCase{"RunsOfOneToThree", Shape::kCount, 400, 200, 0, -1},
                      ManyRowsCase{"Having", Shape::kCountHaving, 600, 250, 10, -1},
                      ManyRowsCase{"CountInAnExpression", Shape::kCountExpression, 2000, 5, 10,
                                   6 * 40},
                      ManyRowsCase{"OtherAggregates", Shape::kMixed, 2000, 6, 10, -1},
                      ManyRowsCase{"OtherAggregatesSmallGroups", Shape::kMixed, 300, 150, 10, -1},
                      ManyRowsCase{"TwoColumns", Shape::kTwoColumns, 2000, 4, 10, 1000},
                      ManyRowsCase{"TextColumn", Shape::kText, 500, 1, 0, -1},
                      ManyRowsCase{"RealColumn", Shape::kReal, 500, 1, 0, -1},
                      ManyRowsCase{"WholeTable", Shape::kWhole, 3000, 1, 0, 0},
                      ManyRowsCase{"WholeTableMixed", Shape::kWholeMixed, 300, 1, 0, -1},
                      ManyRowsCase{"WholeEmptyTable", Shape::kWholeMixed, 0, 1, 0, -1},
                      ManyRowsCase{"EmptyTable", Shape::kMixed, 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<ManyRowsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hv
