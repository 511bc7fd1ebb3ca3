// Key ranges of the table dataset's record condition: the records tested are those of the
// narrowest usable index range, the visible rows and their order stay those of the whole
// table tested record by record, and indexes that compare otherwise than the range's values
// (case-insensitive, descending, another type) are not used.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/table/data_source.h"
#include "engine/table/easy_table.h"
#include "engine/table/memory_dataset.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

using Strings = std::vector<std::string>;

TETblValue Int(int v) {
  TETblValue value;
  value.SetInteger(v);
  return value;
}

TETblValue Text(const std::string& v) {
  TETblValue value;
  value.SetString(v);
  return value;
}

TETblValue Float(double v) {
  TETblValue value;
  value.SetFloat(v);
  return value;
}

TRecordKeyRange Range(int32_t field, std::optional<TETblValue> low, std::optional<TETblValue> high,
                      bool low_inclusive = true, bool high_inclusive = true) {
  TRecordKeyRange r;
  r.StoredField = field;
  r.Low = std::move(low);
  r.High = std::move(high);
  r.LowInclusive = low_inclusive;
  r.HighInclusive = high_inclusive;
  return r;
}

// One record of the model.
struct Row {
  std::string titel;
  std::string art;
  std::optional<int> wieoft;
};

class EasyDatasetKeyRangeTest : public testing::EasyTableTest {
 protected:
  static constexpr int kRows = 400;

  // Each record gets a title from (i * 7919) % 10007, an art that changes every three records, and
  // a wieoft of i % 10, except every 17th record, which gets none. For example, i = 3 gives
  // "t23757", "Wii U" and 3, and i = 17 has a NULL wieoft.
  void SetUp() override {
    EasyTableTest::SetUp();
    static const char* const kArts[] = {"Wii", "Wii U", "wii", "WII", "PC"};
    TEasyTable& t = Cheat();
    for (int i = 0; i < kRows; ++i) {
      Row row;
      char titel[16];
      // Titles not in record order, so that the title order differs from the ID order.
      std::snprintf(titel, sizeof titel, "t%05d", (i * 7919) % 10007);
      row.titel = titel;
      // The art values cycle in blocks of three records: i = 0..2 get "Wii", 3..5 get "Wii U", and
      // so on until 15..17 get "Wii" again. Three of the five spellings differ from "Wii" only in
      // case, so case-sensitive and case-insensitive comparisons choose different records.
      row.art = kArts[(i / 3) % 5];
      if (i % 17 != 0) row.wieoft = i % 10;
      t.Append();
      t.FieldByName("Titel").SetAsString(row.titel);
      t.FieldByName("art").SetAsString(row.art);
      if (row.wieoft) t.FieldByName("wieoft").SetAsInteger(*row.wieoft);
      t.Post();
      rows_.push_back(row);
    }
    table_ = &t;
    wieoft_ = t.FieldByName("wieoft").Index();
    art_ = t.FieldByName("art").Index();
    // Ranges take stored field numbers, while ReadStoredValue in Condition takes the field index,
    // so both forms are kept for each field.
    wieoft_no_ = t.StoredFieldNo(wieoft_);
    art_no_ = t.StoredFieldNo(art_);
    titel_ = t.FieldByName("Titel").Index();
  }

  // The condition "wieoft between lo and hi and art = art" (an empty art: any), counting the
  // records it tests, with `ranges`.
  TRecordCondition Condition(int lo, int hi, std::string art, std::vector<TRecordKeyRange> ranges) {
    TEasyTable& t = *table_;
    // The condition decides visibility entirely by itself, so key ranges can only reduce which
    // records reach it and never change what is visible. Each call bumps tested_, and the size
    // check makes sure every call receives a whole raw record.
    TRecordCondition c([this, &t, lo, hi, art](int32_t phys, std::span<const uint8_t> record) {
      ++tested_;
      EXPECT_EQ(record.size(), static_cast<size_t>(t.DataManager()->Layout().RecSize()));
      const TETblValue w = t.ReadStoredValue(phys, wieoft_);
      if (w.IsNull() || w.AsInteger() < lo || w.AsInteger() > hi) return false;
      return art.empty() || t.ReadStoredValue(phys, art_).ToString() == art;
    });
    // The ranges are only offered to the condition; the table decides which one, if any, it uses.
    for (TRecordKeyRange& r : ranges) c.AddKeyRange(std::move(r));
    return c;
  }

  // The visible titles under `condition`; `tested` counts the records tested.
  Strings Visible(TRecordCondition condition, int& tested) {
    // tested_ is zeroed before the condition is installed, so the count covers the calls made both
    // by installing it and by the refresh.
    tested_ = 0;
    table_->SetRecordCondition(std::move(condition));
    table_->Refresh();
    Strings out = Titles(*table_);
    tested = tested_;
    return out;
  }

  // Records with a NULL wieoft never count, which matches the condition rejecting a NULL value.
  int CountModel(int lo, int hi, const std::string& art) const {
    int n = 0;
    for (const Row& r : rows_)
      if (r.wieoft && *r.wieoft >= lo && *r.wieoft <= hi && (art.empty() || r.art == art)) ++n;
    return n;
  }

  TEasyTable* table_ = nullptr;
  std::vector<Row> rows_;
  int wieoft_ = -1, art_ = -1, titel_ = -1;
  int32_t wieoft_no_ = -2, art_no_ = -2;  // stored field numbers
  int tested_ = 0;
};

TEST_F(EasyDatasetKeyRangeTest, OnlyTheNarrowestRangeIsTestedInTheSameOrder) {
  struct Case {
    const char* what;
    const char* index;  // order
    int lo, hi;
    std::string art;
    std::function<std::vector<TRecordKeyRange>(const EasyDatasetKeyRangeTest&)> ranges;
    int tested;  // records tested; -1: every record
  };
  const int32_t wieoft = wieoft_no_, art = art_no_;
  // Records with art "Wii" but no wieoft lie inside the art range, so they are tested but then
  // rejected. The text case therefore expects these on top of CountModel(0, 9, "Wii"), which
  // covers every Wii record with a wieoft.
  int wii_without_wieoft = 0;
  for (const Row& r : rows_)
    if (r.art == "Wii" && !r.wieoft) ++wii_without_wieoft;
  // The expected counts follow from the bounds. [2, 5) tests wieoft 2 to 4, and (6, open) tests 7
  // to 9. A high bound alone tests only 0 and 1, never NULL keys. No record has 99, and low above
  // high is empty, so both test zero records. A Float or NULL bound, or no range at all, uses no
  // index, so every record is tested.
  const Case cases[] = {
      {"equal, over the order index", "@wieoft", 3, 3, "",
       [&](auto&) { return std::vector{Range(wieoft, Int(3), Int(3))}; }, CountModel(3, 3, "")},
      {"equal, over another index", "@Titel", 3, 3, "",
       [&](auto&) { return std::vector{Range(wieoft, Int(3), Int(3))}; }, CountModel(3, 3, "")},
      {"half-open range", "@ID", 2, 4, "",
       [&](auto&) { return std::vector{Range(wieoft, Int(2), Int(5), true, false)}; },
       CountModel(2, 4, "")},
      {"exclusive low bound, no high bound", "@Titel", 7, 100, "",
       [&](auto&) { return std::vector{Range(wieoft, Int(6), std::nullopt, false)}; },
       CountModel(7, 100, "")},
      {"high bound only (NULL keys are not tested)", "@Titel", -100, 1, "",
       [&](auto&) { return std::vector{Range(wieoft, std::nullopt, Int(1))}; },
       CountModel(-100, 1, "")},
      {"text: case-sensitive, not a prefix", "@Titel", 0, 9, "Wii",
       [&](auto&) { return std::vector{Range(art, Text("Wii"), Text("Wii"))}; },
       CountModel(0, 9, "Wii") + wii_without_wieoft},
      {"two ranges: the narrower one", "@Titel", 3, 3, "Wii",
       [&](auto&) {
         // The wieoft = 3 range holds fewer records than the "Wii" range, so only it is used and
         // the expected count is CountModel(3, 3, "").
         return std::vector{Range(art, Text("Wii"), Text("Wii")), Range(wieoft, Int(3), Int(3))};
       },
       CountModel(3, 3, "")},
      {"empty range", "@Titel", 99, 99, "",
       [&](auto&) { return std::vector{Range(wieoft, Int(99), Int(99))}; }, 0},
      {"low above high", "@wieoft", 5, 2, "",
       [&](auto&) { return std::vector{Range(wieoft, Int(5), Int(2))}; }, 0},
      {"value of another type: no index", "@Titel", 3, 3, "",
       [&](auto&) { return std::vector{Range(wieoft, Float(3), Float(3))}; }, -1},
      {"NULL value: no index", "@Titel", 3, 3, "",
       [&](auto&) { return std::vector{Range(wieoft, TETblValue(), TETblValue())}; }, -1},
      {"no range", "@Titel", 3, 3, "", [&](auto&) { return std::vector<TRecordKeyRange>{}; }, -1},
  };
  // Each case runs twice: without ranges, where every one of the kRows records is tested, and with
  // ranges. Both runs must show the same titles in the order of c.index, so a range changes only
  // how many records are tested.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_->SetIndexName(c.index);
    int plain_tested = 0, tested = 0;
    const Strings plain = Visible(Condition(c.lo, c.hi, c.art, {}), plain_tested);
    const Strings narrowed = Visible(Condition(c.lo, c.hi, c.art, c.ranges(*this)), tested);
    EXPECT_EQ(narrowed, plain);
    EXPECT_EQ(static_cast<int>(narrowed.size()), CountModel(c.lo, c.hi, c.art));
    EXPECT_EQ(plain_tested, kRows);
    EXPECT_EQ(tested, c.tested < 0 ? kRows : c.tested);
  }
}

TEST_F(EasyDatasetKeyRangeTest, IndexesComparingOtherwiseAreNotUsed) {
  TEasyTable& t = *table_;
  // Only a case-insensitive index on art, only a descending one on wieoft.
  t.SetIndexName("@Titel");
  t.DeleteIndex("@art");
  t.DeleteIndex("@wieoft");
  // The expectation that tested equals kRows means neither range is served by an index whose
  // comparison differs from the range values'.
  t.AddIndex("WieoftDown", "wieoft", ixDescending);
  const struct {
    const char* what;
    int lo, hi;
    std::string art;
    TRecordKeyRange range;
  } cases[] = {
      {"case-insensitive index", 0, 9, "Wii", Range(art_no_, Text("Wii"), Text("Wii"))},
      {"descending index", 4, 6, "", Range(wieoft_no_, Int(4), Int(6))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int plain_tested = 0, tested = 0;
    const Strings plain = Visible(Condition(c.lo, c.hi, c.art, {}), plain_tested);
    const Strings narrowed = Visible(Condition(c.lo, c.hi, c.art, {c.range}), tested);
    EXPECT_EQ(narrowed, plain);
    EXPECT_EQ(static_cast<int>(narrowed.size()), CountModel(c.lo, c.hi, c.art));
    EXPECT_EQ(tested, kRows);
  }
}

TEST_F(EasyDatasetKeyRangeTest, SkipLimitDistinctFilterAndMasterStayAsWithoutRanges) {
  TEasyTable& t = *table_;
  // The range matches the condition's bounds of 2 to 6 exactly, so narrowing can drop only records
  // the condition would reject.
  const std::vector<TRecordKeyRange> ranges = {Range(wieoft_no_, Int(2), Int(6))};
  // Each setting, run with and without the range; the visible rows must agree.
  const auto compare = [&](const char* what, int expected_size) {
    SCOPED_TRACE(what);
    int plain_tested = 0, tested = 0;
    const Strings plain = Visible(Condition(2, 6, "", {}), plain_tested);
    const Strings narrowed = Visible(Condition(2, 6, "", ranges), tested);
    EXPECT_EQ(narrowed, plain);
    if (expected_size >= 0) EXPECT_EQ(static_cast<int>(narrowed.size()), expected_size);
    // Only an upper bound is checked: with a range, at most the records inside it are tested, and
    // skip and limit may stop the scan sooner.
    EXPECT_LE(tested, CountModel(2, 6, ""));
  };
  t.SetIndexName("@Titel");
  // Skip 3 and limit 10 leave exactly 10 rows because more than 13 records match.
  t.SetSkipLimit(3, 10);
  compare("skip and limit, another index", 10);
  t.SetIndexName("@wieoft");
  compare("skip and limit, the order index", 10);
  t.SetSkipLimit(0, -1);

  t.SetIndexName("@Titel");
  // The five art spellings are distinct values, and each has records with wieoft 2 to 6, so
  // distinct yields 5 rows.
  t.SetDistinctFields("art");
  compare("distinct", 5);
  t.SetDistinctFields("");

  // A filter on top (prefix compare: "Wii" also takes "Wii U").
  t.SetFilter("art = 'Wii'");
  t.SetFiltered(true);
  int wii = 0;
  for (const Row& r : rows_)
    if (r.wieoft && *r.wieoft >= 2 && *r.wieoft <= 6 && r.art.rfind("Wii", 0) == 0) ++wii;
  compare("filter", wii);
  t.SetFiltered(false);

  // A master link on art (the detail's order is its art index).
  TMemoryDataset master("systems");
  master.FieldDefs().Add("art", kFtString, 20);
  master.Open();
  master.AppendRecord({"PC"});
  master.AppendRecord({"Wii U"});
  master.First();
  TDataSource source(&master);
  // The detail is ordered by its art index so that the master field art can select records by key.
  t.SetIndexName("@art");
  t.SetMasterFields("art");
  t.SetMasterSource(&source);
  ASSERT_TRUE(t.MasterLinkActive());
  // The master's current record is first "PC" and then, after Next, "Wii U"; each must give the
  // same rows with and without the range.
  compare("master PC", CountModel(2, 6, "PC"));
  master.Next();
  compare("master Wii U", CountModel(2, 6, "Wii U"));
  t.SetMasterSource(nullptr);
}

}  // namespace
}  // namespace hv
