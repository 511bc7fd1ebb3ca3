// Index maintenance under inserts, updates and deletes, compared with a sorted model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/index_list.h"
#include "tests/engine/table/index_fake_table.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

using testing::FakeIndexTable;
using testing::FakeRecord;
using testing::IndexTestFields;
using testing::Int;
using testing::Null;
using testing::Str;

// The model's order of one index, independent of the index code: the key of each record
// as a comparable tuple.
struct ModelKey {
  bool null = false;
  std::string text;
  int32_t number = 0;
};

class IndexMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    list.SetTickSource([this] { return now; });
  }

  FakeRecord RandomRecord(std::mt19937& rng) {
    static const char* const kTitles[] = {"Doom", "doom", "DOOM",  "Myst", "Abe",
                                          "zork", "Zork", "Quake", "",     "Ys"};
    FakeRecord r;
    r.id = ++last_id;
    r.values = {Str(kTitles[rng() % 10]), rng() % 7 == 0 ? Null(kFtInteger) : Int(rng() % 9 - 4),
                Null(kFtMemo)};
    return r;
  }

  // Each index lists every record exactly once, in the model's order of keys.
  void CheckAgainstModel(const char* when) {
    SCOPED_TRACE(when);
    list.UpdateAllIndexes();
    const size_t n = table.records.size();
    for (int32_t i = 0; i < list.Count(); ++i) {
      const std::vector<int32_t>& a = list.Array(i);
      ASSERT_EQ(a.size(), n) << list.Header(i).IndexName;
      std::vector<int32_t> sorted = a;
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 0; k < n; ++k) ASSERT_EQ(sorted[k], static_cast<int32_t>(k));
    }
    // @ID: record IDs strictly ascending.
    for (size_t k = 1; k < n; ++k)
      ASSERT_LT(table.records[static_cast<size_t>(list.Array(0)[k - 1])].id,
                table.records[static_cast<size_t>(list.Array(0)[k])].id);
    auto text_of = [&](int32_t p) { return table.records[static_cast<size_t>(p)].values[0]; };
    auto check_text = [&](int32_t index_no, bool ignore_case) {
      for (size_t k = 1; k < n; ++k) {
        const TETblValue a = text_of(list.Array(index_no)[k - 1]);
        const TETblValue b = text_of(list.Array(index_no)[k]);
        if (a.IsNull()) continue;  // NULL first
        ASSERT_FALSE(b.IsNull()) << list.Header(index_no).IndexName << " at " << k;
        const int c = ignore_case ? AnsiCompareText(a.ToString(), b.ToString())
                                  : AnsiCompareStr(a.ToString(), b.ToString());
        ASSERT_LE(c, 0) << list.Header(index_no).IndexName << " at " << k;
      }
    };
    check_text(list.FindIndex("@@Titel"), true);
    check_text(list.FindIndex("@Titel"), false);
    // Number descending, NULL last; equal numbers by record ID.
    const int32_t desc = list.FindIndex("NumDescId");
    for (size_t k = 1; k < n; ++k) {
      const FakeRecord& a = table.records[static_cast<size_t>(list.Array(desc)[k - 1])];
      const FakeRecord& b = table.records[static_cast<size_t>(list.Array(desc)[k])];
      if (b.values[1].IsNull()) {
        if (a.values[1].IsNull()) {
          ASSERT_LT(a.id, b.id);
        }
        continue;
      }
      ASSERT_FALSE(a.values[1].IsNull()) << "NULL must come last, at " << k;
      const int32_t x = a.values[1].AsInteger(), y = b.values[1].AsInteger();
      ASSERT_TRUE(x > y || (x == y && a.id < b.id)) << "at " << k;
    }
  }

  void Run(uint32_t seed, int steps, size_t max_records, int64_t tick_step) {
    std::mt19937 rng(seed);
    list.CreateAutomaticIndexes(true);
    list.AddIndex("NumDescId", "Nummer;ID", "", "Nummer", 0);
    const int32_t current = list.FindIndex("@Titel");
    TMemoryPlainFileSystem store("mem");
    TAbstractFile* file = store.OpenFile("t.idx", true, false, false);
    for (int step = 0; step < steps; ++step) {
      now += tick_step;
      const size_t n = table.records.size();
      const uint32_t op = rng() % 10;
      if (n < max_records && (n == 0 || op < 4)) {
        const int32_t pos = table.Insert(list, current, RandomRecord(rng));
        ASSERT_EQ(list.Array(current).at(static_cast<size_t>(pos)),
                  static_cast<int32_t>(table.records.size() - 1));
      } else if (op < 7 || n >= max_records) {
        if (op % 2 == 0 && n > 0) {
          const auto p = static_cast<int32_t>(rng() % n);
          const int32_t pos = table.Delete(list, current, p);
          if (static_cast<size_t>(p) < n - 1)
            ASSERT_EQ(list.Array(current).at(static_cast<size_t>(pos)), p);
          else
            ASSERT_EQ(pos, 0);
        } else {
          const auto p = static_cast<int32_t>(rng() % n);
          FakeRecord r = RandomRecord(rng);
          r.id = table.records[static_cast<size_t>(p)].id;
          const int32_t pos = table.Update(list, current, p, r);
          ASSERT_EQ(list.Array(current).at(static_cast<size_t>(pos)), p);
        }
      } else if (n > 0) {
        const auto p = static_cast<int32_t>(rng() % n);
        FakeRecord r = table.records[static_cast<size_t>(p)];
        r.values[1] = Int(r.values[1].IsNull() ? 0 : r.values[1].AsInteger() + 1);
        table.Update(list, current, p, r);  // Titel unchanged: current entry stays
      }
      if (step % 37 == 0) {
        CheckAgainstModel("during the run");
        // The file round trip gives the same arrays without sorting.
        list.WriteIndexFile(*file);
        TIndexList loaded(table);
        const int64_t reads = table.key_reads;
        ASSERT_TRUE(loaded.ReadIndexFile(*file));
        ASSERT_EQ(table.key_reads, reads);
        for (int32_t i = 0; i < list.Count(); ++i) ASSERT_EQ(loaded.Array(i), list.Array(i));
      }
    }
    CheckAgainstModel("at the end");
  }

  FakeIndexTable table{IndexTestFields(12)};
  TIndexList list{table};
  int64_t now = 100000;
  int32_t last_id = 0;
};

TEST_F(IndexMaintenanceTest, RandomChangesOnALargerTable) {
  Run(20261212, 1500, 60, 2000);
}

TEST_F(IndexMaintenanceTest, RandomChangesOnASmallTableInBursts) {
  // At most 10 records and every change in the same millisecond: after 100 changes only
  // the current index is kept; the others are sorted again when used.
  Run(4711, 600, 10, 0);
}

TEST_F(IndexMaintenanceTest, DeletingRecordZeroOfThreeMovesTheLastRecord) {
  list.CreateAutomaticIndexes(true);
  for (int32_t i = 0; i < 3; ++i) {
    FakeRecord r{++last_id, {Str(i == 1 ? "b" : (i == 0 ? "c" : "a")), Int(i), Null(kFtMemo)}};
    table.Insert(list, 0, r);
  }
  const int32_t titel = list.FindIndex("@Titel");
  ASSERT_EQ(list.Array(titel), (std::vector<int32_t>{2, 1, 0}));
  // Record 2 ("a") moves into slot 0: its entry, first in @Titel, now says 0.
  EXPECT_EQ(table.Delete(list, titel, 0), 0);
  EXPECT_EQ(list.Array(titel), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(list.Array(0), (std::vector<int32_t>{1, 0}));  // IDs 2 and 3
  // Deleting the last record moves nothing.
  EXPECT_EQ(table.Delete(list, titel, 1), 0);
  EXPECT_EQ(list.Array(titel), std::vector<int32_t>{0});
}

TEST_F(IndexMaintenanceTest, MaintainIndexesNowStopsAfterABurstOf100) {
  int results = 0;
  for (int i = 0; i < 101; ++i) results += list.MaintainIndexesNow() ? 1 : 0;  // 0..100
  EXPECT_EQ(results, 101);
  EXPECT_FALSE(list.MaintainIndexesNow());
  now += 999;
  EXPECT_FALSE(list.MaintainIndexesNow());
  now += 1000;  // a pause restarts the count
  EXPECT_TRUE(list.MaintainIndexesNow());
}

TEST_F(IndexMaintenanceTest, BurstsOnSmallTablesUnbuildTheOtherIndexes) {
  list.CreateAutomaticIndexes(true);
  const int32_t current = list.FindIndex("@Titel");
  for (int i = 0; i < 101; ++i) list.MaintainIndexesNow();
  table.Insert(list, current, {++last_id, {Str("x"), Int(1), Null(kFtMemo)}});
  for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.IsBuilt(i), i == current) << i;
  EXPECT_EQ(list.Array(current), std::vector<int32_t>{0});
  EXPECT_EQ(list.FindKey(table.SearchKey(list, 0, {TETblValue()}, last_id), 0, true, false), 0);
  EXPECT_TRUE(list.IsBuilt(0));
}

TEST_F(IndexMaintenanceTest, IndexesLeftUnbuiltAreSortedOnceTheTableGrows) {
  list.CreateAutomaticIndexes(true);
  list.AddIndex("NumDescId", "Nummer;ID", "", "Nummer", 0);
  const int32_t current = list.FindIndex("@Titel");
  std::mt19937 rng(99);
  for (int i = 0; i < 101; ++i) list.MaintainIndexesNow();
  // Up to 10 records before the change, bursts only keep the current index.
  for (int i = 0; i < 11; ++i) table.Insert(list, current, RandomRecord(rng));
  EXPECT_FALSE(list.IsBuilt(0));
  // With more than 10 records every index is sorted first, then all are kept.
  for (int i = 0; i < 5; ++i) {
    const int64_t reads = table.key_reads;
    const int32_t pos = table.Insert(list, current, RandomRecord(rng));
    EXPECT_EQ(list.Array(current).at(static_cast<size_t>(pos)),
              static_cast<int32_t>(table.records.size() - 1));
    for (int32_t k = 0; k < list.Count(); ++k) EXPECT_TRUE(list.IsBuilt(k));
    if (i == 0) {
      // Each unbuilt index sorted once: one key read per record and index, plus searches.
      EXPECT_LT(table.key_reads - reads, 12 * list.Count() + 20) << table.key_reads - reads;
    }
  }
  CheckAgainstModel("after growing");
}

}  // namespace
}  // namespace hv
