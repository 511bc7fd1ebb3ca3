// Records appended in bulk (RecordAppended) end up in every index exactly where inserting
// them one by one (RecordInserted) puts them, equal keys in the same order, whatever uses
// the indexes next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// Two copies of one table: `one` gets its records through RecordInserted, `bulk` through
// RecordAppended. Both have the same indexes.
class IndexAppendTest : public ::testing::Test {
 public:
  void SetUp() override { testing::PinLocale(); }

  void Make(const std::vector<TFieldDef>& defs) {
    one_table = std::make_unique<FakeIndexTable>(defs);
    bulk_table = std::make_unique<FakeIndexTable>(defs);
    one = std::make_unique<TIndexList>(*one_table);
    bulk = std::make_unique<TIndexList>(*bulk_table);
    for (TIndexList* list : {one.get(), bulk.get()}) {
      list->SetTickSource([] { return int64_t{0}; });
      list->SetRandom([seed = uint32_t{11}]() mutable { return seed++; });
      list->CreateAutomaticIndexes(true);
    }
  }
  // A temporary index on both lists.
  void AddIndex(const std::string& fields, const std::string& case_ins, const std::string& desc) {
    for (TIndexList* list : {one.get(), bulk.get()})
      list->CreateTemporaryIndex(fields, case_ins, desc);
  }

  void Insert(const FakeRecord& r) {
    one_table->Insert(*one, kCurrent, r);
    bulk_table->Insert(*bulk, kCurrent, r);
  }
  void Append(const FakeRecord& r) {
    one_table->Insert(*one, kCurrent, r);
    ++bulk_table->headers.header.ChangeCounter;
    bulk_table->Append(r);
    bulk->RecordAppended(kCurrent);
  }

  void ExpectSameIndexes() {
    ASSERT_EQ(one->Count(), bulk->Count());
    for (int32_t i = 0; i < one->Count(); ++i) {
      EXPECT_EQ(one->Array(i), bulk->Array(i)) << one->Header(i).IndexName;
      EXPECT_TRUE(bulk->IsBuilt(i));
    }
    EXPECT_EQ(bulk->PendingAppends(), 0);
  }

  static constexpr int32_t kCurrent = 1;
  std::unique_ptr<FakeIndexTable> one_table, bulk_table;
  std::unique_ptr<TIndexList> one, bulk;
};

// A Float or DateTime value of exactly these stored bytes.
TETblValue StoredDouble(TFieldType type, double v) {
  uint8_t bytes[8];
  std::memcpy(bytes, &v, 8);
  TETblValue value;
  value.SetRaw(type, bytes);
  return value;
}

// Titles with many repeats, case variants and NULLs; numbers with repeats and NULLs.
FakeRecord RandomRecord(std::mt19937& rng, int32_t id) {
  static const char* const kTitles[] = {"Doom", "doom", "DOOM",  "Myst", "Abe",
                                        "zork", "Zork", "Quake", "",     "Ys"};
  FakeRecord r;
  r.id = id;
  r.values = {Str(kTitles[rng() % 10]), rng() % 5 == 0 ? Null(kFtInteger) : Int(rng() % 4),
              Null(kFtMemo)};
  return r;
}

TEST_F(IndexAppendTest, AppendedRecordsLandWhereOneByOneInsertsPutThem) {
  // Records already there (none, a few while every index is still kept record by record,
  // many), then a bulk of appended ones, over the automatic indexes (case-insensitive and
  // case-sensitive titles, numbers) and indexes with descending fields and the record ID.
  struct Case {
    int before;
    int appended;
    bool falling_ids = false;  // record IDs not in the order of the records
  };
  const Case cases[] = {{0, 1},     {0, 12},   {5, 300},        {11, 1},
                        {40, 2000}, {0, 3000}, {30, 500, true}, {0, 40, true}};
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("before " + std::to_string(c.before) + ", appended " + std::to_string(c.appended) +
                 (c.falling_ids ? ", falling IDs" : ""));
    Make(IndexTestFields(20));
    AddIndex("Nummer;Titel", "Titel", "Nummer");
    AddIndex("Titel;ID", "", "ID");
    AddIndex("Nummer", "", "Nummer");
    std::mt19937 rng(seed++);
    int32_t id = 0;
    for (int i = 0; i < c.before; ++i) Insert(RandomRecord(rng, ++id));
    for (int i = 0; i < c.appended; ++i)
      Append(RandomRecord(rng, c.falling_ids ? 100000 - i : ++id));
    if (c.before + c.appended > 12) {
      EXPECT_GT(bulk->PendingAppends(), 0);
      // An index used takes the held-back records alone; the others still wait.
      bulk->Array(2);
      EXPECT_GT(bulk->PendingAppends(), 0);
      // They go in through one reading of every record (no index falls back to inserting
      // them one by one).
      const int64_t reads = bulk_table->key_reads;
      bulk->UpdateAllIndexes();
      EXPECT_EQ(bulk_table->key_reads - reads, c.before + c.appended);
      EXPECT_EQ(bulk->PendingAppends(), 0);
    }
    ExpectSameIndexes();
  }
}

TEST_F(IndexAppendTest, HeldBackRecordsGoInBeforeAnyOtherUseOfTheIndexes) {
  // Each use of the list after a bulk of appends sees the records in place.
  struct Use {
    const char* name;
    std::function<void(IndexAppendTest&, std::mt19937&)> run;
  };
  const Use uses[] = {
      {"insert", [](IndexAppendTest& t, std::mt19937& rng) { t.Insert(RandomRecord(rng, 9999)); }},
      {"update",
       [](IndexAppendTest& t, std::mt19937& rng) {
         const FakeRecord r = RandomRecord(rng, 9999);
         t.one_table->Update(*t.one, kCurrent, 20, r);
         t.bulk_table->Update(*t.bulk, kCurrent, 20, r);
       }},
      {"delete",
       [](IndexAppendTest& t, std::mt19937&) {
         t.one_table->Delete(*t.one, kCurrent, 3);
         t.bulk_table->Delete(*t.bulk, kCurrent, 3);
       }},
      {"key search",
       [](IndexAppendTest& t, std::mt19937&) {
         const TIndexKey key = t.bulk_table->SearchKey(*t.bulk, 2, {Str("Doom")});
         EXPECT_EQ(t.bulk->FindKey(key, 2, true, false), t.one->FindKey(key, 2, true, false));
         EXPECT_EQ(t.bulk->FindKey(key, 2, true, true), t.one->FindKey(key, 2, true, true));
       }},
      {"record position",
       [](IndexAppendTest& t, std::mt19937&) {
         EXPECT_EQ(t.bulk->RecordPosition(3, 150), t.one->RecordPosition(3, 150));
       }},
      {"new index",
       [](IndexAppendTest& t, std::mt19937&) { t.AddIndex("Titel;Nummer", "", "Titel"); }},
      {"append after another use",
       [](IndexAppendTest& t, std::mt19937& rng) {
         EXPECT_EQ(t.bulk->RecordPosition(1, 5), t.one->RecordPosition(1, 5));
         for (int i = 0; i < 50; ++i) t.Append(RandomRecord(rng, 10000 + i));
       }},
  };
  for (const Use& use : uses) {
    SCOPED_TRACE(use.name);
    Make(IndexTestFields(20));
    std::mt19937 rng(77);
    for (int i = 0; i < 200; ++i) Append(RandomRecord(rng, i + 1));
    ASSERT_GT(bulk->PendingAppends(), 0);
    use.run(*this, rng);
    ExpectSameIndexes();
  }
}

TEST_F(IndexAppendTest, KeysWithoutATotalOrderAreInsertedOneByOne) {
  // A NaN compares equal to every number, date-times within a fraction of a millisecond are
  // equal: such keys cannot be grouped by sorting, and still land where inserts put them.
  const std::vector<TFieldDef> defs = {
      {"ID", kFtAutoInc, 0, false}, {"Wert", kFtFloat, 0, false}, {"Zeit", kFtDateTime, 0, false}};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double base = 63'800'000'000'000.0;  // a date-time in milliseconds
  Make(defs);
  std::mt19937 rng(5);
  for (int32_t id = 1; id <= 400; ++id) {
    FakeRecord r;
    r.id = id;
    // The first records (those inserted one by one in any case) have ordinary keys.
    const bool odd = id > 20;
    const unsigned pick = rng() % 6;
    TETblValue wert =
        StoredDouble(kFtFloat, odd && pick == 0 ? nan : static_cast<double>(pick % 3));
    if (rng() % 7 == 0) wert.SetNull(kFtFloat);
    // Steps of half a millisecond, else of 3 ms.
    const TETblValue zeit =
        StoredDouble(kFtDateTime, base + static_cast<double>(rng() % 5) * (odd ? 0.5 : 3.0));
    r.values = {wert, zeit};
    Append(r);
  }
  ExpectSameIndexes();
}

}  // namespace
}  // namespace hv
