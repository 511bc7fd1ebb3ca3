#include "engine/table/records_array.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/table/sorted_int_array.h"

namespace hv {
namespace {

constexpr int32_t kRecSize = 8;
constexpr uint64_t kPlentyOfMemory = 1ull << 34;

// Records as the file and the write-behind log hold them: record n starts with n.
struct FakeStore {
  std::vector<std::vector<uint8_t>> records;
  int loads = 0;

  explicit FakeStore(int count) {
    for (int i = 0; i < count; ++i) Add(i);
  }
  void Add(int32_t tag) { records.push_back(Record(tag)); }
  static std::vector<uint8_t> Record(int32_t tag) {
    std::vector<uint8_t> r(kRecSize, 0xAB);
    std::memcpy(r.data(), &tag, 4);
    return r;
  }
  TRecordLoader Loader() {
    return [this](int32_t first, int32_t count, std::span<uint8_t> out) {
      ++loads;
      ASSERT_EQ(out.size(), static_cast<size_t>(count) * kRecSize);
      for (int32_t i = 0; i < count; ++i) {
        std::memcpy(out.data() + i * kRecSize, records.at(first + i).data(), kRecSize);
      }
    };
  }
};

int32_t Tag(std::span<const uint8_t> record) {
  int32_t tag = 0;
  std::memcpy(&tag, record.data(), 4);
  return tag;
}

std::string Thrown(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST(RecordsArray, LayoutChoice) {
  const struct {
    int32_t records;
    int32_t setting;
    bool force_small;
    uint64_t memory;
    bool large;
    int32_t capacity;
  } cases[] = {
      {1000, 1000, false, kPlentyOfMemory, true, 334},
      {1000, -1, false, kPlentyOfMemory, true, 334},
      {0, 1000, false, kPlentyOfMemory, true, 334},
      {16700, 1000, false, kPlentyOfMemory, true, 334},  // exactly 50 pages
      {16701, 1000, false, kPlentyOfMemory, false, 1},
      {1000, 1000, true, kPlentyOfMemory, false, 1},
      {30, 1000, false, 3 * kRecSize * 30, true, 334},  // a third of memory holds the table
      {31, 1000, false, 3 * kRecSize * 30, false, 1},
      {10, 30, false, kPlentyOfMemory, true, 11},
  };
  for (const auto& c : cases) {
    FakeStore store(c.records);
    const TaaRecordsArray cache(kRecSize, c.records, {c.setting, c.force_small, c.memory},
                                store.Loader());
    EXPECT_EQ(cache.LargeLayout(), c.large) << c.records << " records";
    EXPECT_EQ(cache.PageCapacity(), c.capacity) << c.records << " records";
    EXPECT_EQ(cache.SlotCount(), c.large ? 50 : 25);
  }
}

TEST(RecordsArray, ReadsPagesOnDemand) {
  FakeStore store(1000);
  TaaRecordsArray cache(kRecSize, 1000, {1000, false, kPlentyOfMemory}, store.Loader());
  EXPECT_EQ(store.loads, 1);  // the last page, where appends go
  EXPECT_EQ(cache.PageInSlot(cache.LastSlot()), 2);
  for (int32_t n : {0, 5, 333, 334, 999, 500, 1}) EXPECT_EQ(Tag(cache.GetRecordPtr(n)), n);
  EXPECT_EQ(store.loads, 3);  // pages 0 and 1 besides the last one
  EXPECT_EQ(Thrown([&] { cache.GetRecordPtr(1000); }),
            "TRecordsPage.GetRecordPtr - Cannot find record");
}

TEST(RecordsArray, SlotChoiceFollowsLockAndAgeRules) {
  FakeStore store(100);
  uint64_t now = 1000;
  TaaRecordsArray cache(kRecSize, 100, {1000, true, kPlentyOfMemory}, store.Loader(),
                        [&] { return now; });
  ASSERT_FALSE(cache.LargeLayout());
  EXPECT_EQ(cache.LastSlot(), 0);  // record 99
  for (int32_t n = 0; n < 24; ++n) {
    now = 1000 + n;
    cache.GetRecordPtr(n);  // slot n + 1
  }
  now = 1040;
  cache.GetRecordPtr(0);  // slot 1 used again
  // All slots were used within 100 ms: the first unlocked slot is taken, even though it
  // was used last.
  now = 1050;
  cache.GetRecordPtr(24);
  EXPECT_EQ(cache.PageInSlot(1), 24);
  // Later, the slot used longest ago is taken, but never a locked one nor the last page.
  now = 5000;
  cache.LockRecordPage(1);  // slot 2, tick 1001: the oldest
  cache.GetRecordPtr(25);
  EXPECT_EQ(cache.PageInSlot(3), 25);  // slot 3 (tick 1002) is the oldest unlocked one
  EXPECT_EQ(cache.PageInSlot(2), 1);
  EXPECT_EQ(cache.PageInSlot(0), 99);
  cache.UnlockRecordPage(1);
  EXPECT_EQ(Thrown([&] { cache.UnlockRecordPage(1); }),
            "TaaRecordsArray.UnlockRecordPage - Page is already unloaded.");
  EXPECT_EQ(Thrown([&] { cache.LockRecordPage(60); }),
            "TaaRecordsArray.LockRecordPage - Page is already unloaded.");
}

TEST(RecordsArray, EveryPageLocked) {
  FakeStore store(100);
  TaaRecordsArray cache(kRecSize, 100, {1000, true, kPlentyOfMemory}, store.Loader());
  for (int32_t n = 0; n < 24; ++n) {
    cache.GetRecordPtr(n);
    cache.LockRecordPage(n);
  }
  EXPECT_EQ(Thrown([&] { cache.GetRecordPtr(50); }),
            "TaaRecordsArray.GetPageToUse - There are no free pages.");
  cache.UnlockRecordPage(7);
  EXPECT_EQ(Tag(cache.GetRecordPtr(50)), 50);
}

TEST(RecordsArray, AppendsFillTheLastPageAndSwitchLayoutWhenTooBig) {
  // Setting 3: pages of 2 records, at most 100 records in the large layout.
  FakeStore store(0);
  TaaRecordsArray cache(kRecSize, 0, {3, false, kPlentyOfMemory}, store.Loader());
  ASSERT_TRUE(cache.LargeLayout());
  ASSERT_EQ(cache.PageCapacity(), 2);
  for (int32_t n = 0; n < 100; ++n) {
    store.Add(n);
    cache.AppendRecord(FakeStore::Record(n));
  }
  EXPECT_TRUE(cache.LargeLayout());
  EXPECT_EQ(cache.PageInSlot(cache.LastSlot()), 49);
  for (int32_t n = 0; n < 100; ++n) ASSERT_EQ(Tag(cache.GetRecordPtr(n)), n);
  EXPECT_EQ(store.loads, 0);  // everything stayed cached
  // The switch happens before the new record reaches the file: it must not be read back.
  cache.AppendRecord(FakeStore::Record(100));
  EXPECT_FALSE(cache.LargeLayout());
  EXPECT_EQ(Tag(cache.GetRecordPtr(100)), 100);
  store.Add(100);
  EXPECT_EQ(cache.RecordCount(), 101);
  for (int32_t n : {100, 0, 57}) EXPECT_EQ(Tag(cache.GetRecordPtr(n)), n);
}

TEST(RecordsArray, DeleteMovesTheLastRecordIntoTheHole) {
  FakeStore store(3);
  TaaRecordsArray cache(kRecSize, 3, {3, false, kPlentyOfMemory}, store.Loader());
  cache.MoveLastInto(0);  // delete record 0 of three
  EXPECT_EQ(cache.RecordCount(), 2);
  EXPECT_EQ(Tag(cache.GetRecordPtr(0)), 2);
  EXPECT_EQ(Tag(cache.GetRecordPtr(1)), 1);
  // Record 2 was alone on page 1: that page is released, page 0 is the last again.
  EXPECT_EQ(cache.PageInSlot(cache.LastSlot()), 0);
  cache.MoveLastInto(1);  // delete of the last record moves nothing
  EXPECT_EQ(cache.RecordCount(), 1);
  EXPECT_EQ(Tag(cache.GetRecordPtr(0)), 2);
  cache.DropLastRecord();
  EXPECT_EQ(cache.RecordCount(), 0);
  EXPECT_EQ(Thrown([&] { cache.DropLastRecord(); }),
            "TRecordsPage.DeleteLastRecord - Page is already empty.");
  store.records = {FakeStore::Record(7)};
  cache.AppendRecord(FakeStore::Record(7));
  EXPECT_EQ(Tag(cache.GetRecordPtr(0)), 7);
}

TEST(RecordsArray, LastPageReloadedWhenNeeded) {
  // Small layout: one record per page, the emptied last page's predecessor is not cached.
  FakeStore store(40);
  TaaRecordsArray cache(kRecSize, 40, {1000, true, kPlentyOfMemory}, store.Loader());
  store.records.pop_back();
  cache.DropLastRecord();
  EXPECT_EQ(cache.LastSlot(), -1);
  store.Add(40);
  cache.AppendRecord(FakeStore::Record(40));
  EXPECT_EQ(Tag(cache.GetRecordPtr(38)), 38);
  EXPECT_EQ(Tag(cache.GetRecordPtr(39)), 40);
}

TEST(RecordsPage, InconsistentRequests) {
  TRecordsPage page(kRecSize);
  page.SetMaxRecordCount(2);
  FakeStore store(10);
  EXPECT_EQ(Thrown([&] { page.ReadRecords(0, 3, store.Loader()); }),
            "TRecordsPage.ReadRecords - Cannot read so many records.");
  page.ReadRecords(1, 1, store.Loader());  // records 2
  EXPECT_EQ(Tag(page.GetRecordPtr(2)), 2);
  EXPECT_EQ(Thrown([&] { page.GetRecordPtr(3); }),
            "TRecordsPage.GetRecordPtr - Cannot find record");
  page.AppendRecord(FakeStore::Record(3));
  EXPECT_EQ(Thrown([&] { page.AppendRecord(FakeStore::Record(4)); }),
            "TRecordsPage.AppendRecord - Page overflow.");
  std::vector<uint8_t> out(3 * kRecSize);
  EXPECT_EQ(Thrown([&] { page.CopyRecords(1, 1, out); }),
            "TRecordsPage.CopyRecords - StartRecNo is not in this page.");
  EXPECT_EQ(Thrown([&] { page.CopyRecords(3, 2, out); }),
            "TRecordsPage.CopyRecords - Copy more records than available.");
  page.CopyRecords(2, 2, out);
  EXPECT_EQ(Tag(std::span<const uint8_t>(out).subspan(kRecSize)), 3);
  page.DeleteLastRecord();
  page.DeleteLastRecord();
  EXPECT_EQ(Thrown([&] { page.DeleteLastRecord(); }),
            "TRecordsPage.DeleteLastRecord - Page is already empty.");
  EXPECT_EQ(Thrown([&] { page.SetMaxRecordCount(-1); }),
            "TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
}

TEST(SortedIntArray, MapAndDeleteMessages) {
  TaaSortedIntArray map;
  EXPECT_EQ(Thrown([&] { map.Delete(1); }), "TaaSortedIntArray.Delete - no elements in array!");
  map.Insert(5, 50);
  map.Insert(-2, 20);
  map.Insert(5, 51);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.Find(5), 51);
  EXPECT_EQ(map.Find(6), -1);
  EXPECT_EQ(Thrown([&] { map.Delete(7); }),
            "TaaSortedIntArray.Delete - element not found, key = 7, itemCount = 2!");
  map.Delete(-2);
  EXPECT_EQ(map.Find(-2, -9), -9);
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// Random appends, updates, deletes and reads against a plain model, with the store kept
// up to date as the write-behind log keeps the file: no record may be lost, duplicated or
// read stale, whatever the layout, page size and eviction order.
TEST(RecordsArray, RandomOperationsMatchAModel) {
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    const int32_t initial = static_cast<int32_t>(random() % 60);
    const int32_t setting = static_cast<int32_t>(3 + random() % 40);
    const bool force_small = round % 3 == 0;
    FakeStore store(initial);
    std::vector<int32_t> model(static_cast<size_t>(initial));
    for (int32_t i = 0; i < initial; ++i) model[static_cast<size_t>(i)] = i;
    uint64_t now = 0;
    TaaRecordsArray cache(kRecSize, initial, {setting, force_small, kPlentyOfMemory},
                          store.Loader(), [&] { return now += random() % 80; });
    int32_t next_tag = 100000;
    for (int step = 0; step < 1500; ++step) {
      const int op = static_cast<int>(random() % 10);
      const int32_t count = static_cast<int32_t>(model.size());
      if (random() % 250 == 0) {
        // The table emptied: every record at once.
        cache.DropAllRecords();
        store.records.clear();
        model.clear();
      } else if (op < 4 || count == 0) {
        // As the table does it: into the cache first, then into the log.
        const int32_t tag = next_tag++;
        cache.AppendRecord(FakeStore::Record(tag));
        store.records.push_back(FakeStore::Record(tag));
        model.push_back(tag);
      } else if (op < 6) {
        const int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        const int32_t last = count - 1;
        cache.MoveLastInto(n);
        store.records[static_cast<size_t>(n)] = store.records[static_cast<size_t>(last)];
        store.records.pop_back();
        model[static_cast<size_t>(n)] = model[static_cast<size_t>(last)];
        model.pop_back();
      } else if (op < 7) {
        const int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        const int32_t tag = next_tag++;
        cache.GetRecordPtr(n);
        cache.LockRecordPage(n);
        std::memcpy(cache.GetRecordPtr(n).data(), &tag, 4);
        cache.UnlockRecordPage(n);
        std::memcpy(store.records[static_cast<size_t>(n)].data(), &tag, 4);
        model[static_cast<size_t>(n)] = tag;
      } else {
        const int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(count));
        ASSERT_EQ(Tag(cache.GetRecordPtr(n)), model[static_cast<size_t>(n)])
            << "round " << round << " step " << step;
      }
      ASSERT_EQ(cache.RecordCount(), static_cast<int32_t>(model.size()));
    }
    for (size_t n = 0; n < model.size(); ++n) {
      ASSERT_EQ(Tag(cache.GetRecordPtr(static_cast<int32_t>(n))), model[n]) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace hv
