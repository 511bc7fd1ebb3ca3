// The records area cache behind the record pages, and the write-behind log's runs of
// consecutive records that keep it up to date.
#include "engine/table/record_file_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/buffer_log.h"

namespace hv::testing {
namespace {

constexpr int32_t kHeader = 100;
constexpr int32_t kRec = 10;

std::vector<uint8_t> Rec(uint8_t fill) {
  return std::vector<uint8_t>(kRec, fill);
}

// A .dat file in memory: a header of kHeader bytes, then records of kRec bytes.
class TestFile {
 public:
  TestFile() : store_("cache"), file_(store_.OpenFile("t.dat", true, false, false)) {
    const std::vector<uint8_t> header(kHeader, 0xEE);
    file_->WriteBuffer(header);
  }
  TAbstractFile& File() { return *file_; }
  std::vector<uint8_t> Record(int32_t n) {
    std::vector<uint8_t> r(kRec);
    file_->Seek(kHeader + n * kRec, 0);
    file_->ReadBuffer(r);
    return r;
  }

 private:
  TMemoryPlainFileSystem store_;
  TAbstractFile* file_;
};

// A view of records in place stays valid while the cache is pinned, however many chunks are
// read meanwhile; unpinned, the chunks go when the budget is passed.
TEST(RecordFileCacheTest, PinnedViewsOutlastReadsBeyondTheBudget) {
  TestFile f;
  TRecordFileCache cache(kHeader, kRec, 1 << 16);  // about one chunk
  const int32_t per_chunk = cache.ChunkRecords();
  for (int32_t i = 0; i < 3 * per_chunk; ++i) f.File().WriteBuffer(Rec(static_cast<uint8_t>(i)));
  std::vector<uint8_t> out(kRec);
  for (const bool pinned : {true, false}) {
    SCOPED_TRACE(pinned ? "pinned" : "unpinned");
    cache.Clear();
    if (pinned) cache.Pin();
    const std::span<const uint8_t> view = cache.View(f.File(), 5, 3);
    ASSERT_EQ(view.size(), static_cast<size_t>(3 * kRec));
    EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.begin() + kRec), Rec(5));
    cache.Read(f.File(), per_chunk + 5, 1, out);      // a second chunk: past the budget
    cache.Read(f.File(), 2 * per_chunk + 5, 1, out);  // and a third
    EXPECT_EQ(out, Rec(static_cast<uint8_t>(2 * per_chunk + 5)));
    if (pinned) {
      EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.begin() + kRec), Rec(5));
      EXPECT_EQ(cache.HeldBytes(), 3 * static_cast<uint64_t>(per_chunk) * kRec);
      cache.Unpin();
    } else {
      EXPECT_EQ(cache.HeldBytes(), static_cast<uint64_t>(per_chunk) * kRec);  // dropped
    }
  }
  // A view ends with its chunk.
  EXPECT_EQ(cache.View(f.File(), per_chunk - 1, 5).size(), static_cast<size_t>(kRec));
}

TEST(RecordFileCacheTest, ReadsThroughChunksAndFollowsWrites) {
  TestFile f;
  for (uint8_t i = 0; i < 20; ++i) f.File().WriteBuffer(Rec(i));  // records 0..19
  TRecordFileCache cache(kHeader, kRec, 1 << 20);
  std::vector<uint8_t> out(3 * kRec);
  cache.Read(f.File(), 18, 3, out);  // the last two and one beyond the end of the file
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + kRec), Rec(18));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + kRec, out.begin() + 2 * kRec), Rec(19));
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 2 * kRec, out.end()), Rec(0)) << "zeros";

  // A write told to the cache shows; one behind its back does not until Clear.
  cache.Written(19, Rec(0x77));
  cache.Read(f.File(), 19, 1, std::span<uint8_t>(out).first(kRec));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + kRec), Rec(0x77));
  f.File().Seek(kHeader + 5 * kRec, 0);
  f.File().WriteBuffer(Rec(0x55));
  cache.Read(f.File(), 5, 1, std::span<uint8_t>(out).first(kRec));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + kRec), Rec(5));
  cache.Clear();
  cache.Read(f.File(), 5, 1, std::span<uint8_t>(out).first(kRec));
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + kRec), Rec(0x55));
}

TEST(RecordFileCacheTest, ABudgetBelowOneChunkStillReadsCorrectly) {
  TestFile f;
  for (uint8_t i = 0; i < 200; ++i) f.File().WriteBuffer(Rec(i));
  TRecordFileCache cache(kHeader, kRec, 1);  // every chunk drops the ones held
  std::vector<uint8_t> out(kRec);
  for (int32_t n : {150, 3, 199, 0, 77}) {
    cache.Read(f.File(), n, 1, out);
    EXPECT_EQ(out, Rec(static_cast<uint8_t>(n)));
  }
  EXPECT_LE(cache.HeldBytes(), static_cast<uint64_t>(cache.ChunkRecords()) * kRec);
}

TEST(BufferLogRunTest, ConsecutiveRecordsGoOutInOrderAndReachTheObserver) {
  TestFile dat;
  TMemoryPlainFileSystem blobs("blobs");
  TAbstractFile* bdf = blobs.OpenFile("t.bdf", true, false, false);
  TaaBufferLogArray log(&dat.File(), kHeader, kRec, bdf, 4, [] { return uint64_t{1}; });
  std::vector<int32_t> told;
  log.SetRecordWritten([&](int32_t n, std::span<const uint8_t>) { told.push_back(n); });
  // Records 0, 1, 2 with BLOB writes between them, then record 1 again and record 7.
  log.AddRecordWrite(0, Rec(1));
  log.AddBLOBWrite(std::vector<uint8_t>(4, 0xB1), {{0, 1}});
  log.AddRecordWrite(1, Rec(2));
  log.AddBLOBWrite(std::vector<uint8_t>(4, 0xB2), {{1, 1}});
  log.AddRecordWrite(2, Rec(3));
  log.AddRecordWrite(1, Rec(9));
  log.AddRecordWrite(7, Rec(7));
  log.FlushBuffers();
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(dat.Record(0), Rec(1));
  EXPECT_EQ(dat.Record(1), Rec(9)) << "the later write of record 1 wins";
  EXPECT_EQ(dat.Record(2), Rec(3));
  EXPECT_EQ(dat.Record(7), Rec(7));
  EXPECT_EQ(told, (std::vector<int32_t>{0, 1, 2, 1, 7}));
  std::vector<uint8_t> blocks(8);
  bdf->Seek(0, 0);
  bdf->ReadBuffer(blocks);
  EXPECT_EQ(blocks, (std::vector<uint8_t>{0xB1, 0xB1, 0xB1, 0xB1, 0xB2, 0xB2, 0xB2, 0xB2}));
}

TEST(BufferLogRunTest, AFailedBLOBWriteKeepsItAndLaterEntries) {
  TestFile dat;
  TaaBufferLogArray log(&dat.File(), kHeader, kRec, nullptr, 4, [] { return uint64_t{1}; });
  log.AddRecordWrite(0, Rec(1));
  log.AddBLOBWrite(std::vector<uint8_t>(4, 0xB1), {{0, 1}});  // no .bdf: fails
  log.AddRecordWrite(1, Rec(2));
  EXPECT_THROW(log.FlushBuffers(), std::runtime_error);
  EXPECT_EQ(log.Count(), 2u) << "the BLOB entry and the record after it stay";
  EXPECT_EQ(log.FindRecord(1).size(), static_cast<size_t>(kRec));
  EXPECT_TRUE(log.FindRecord(0).empty());
  EXPECT_EQ(dat.Record(0), Rec(1));
}

TEST(BufferLogRunTest, FindsTheNewestWriteOfEveryRecordThroughGrowthAndClears) {
  TestFile dat;
  TaaBufferLogArray log(&dat.File(), kHeader, kRec, nullptr, 4, [] { return uint64_t{1}; });
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::map<int32_t, uint8_t> model;  // record -> fill byte of its newest write
    for (int i = 0; i < 5000; ++i) {
      // Spread and clustered numbers, many written more than once; large numbers too.
      const int32_t n = i % 3 == 0 ? static_cast<int32_t>(random() % 2000)
                                   : static_cast<int32_t>(random() % 100000) * 977;
      const auto fill = static_cast<uint8_t>(random());
      log.AddRecordWrite(n, Rec(fill));
      model[n] = fill;
    }
    for (const auto& [n, fill] : model) {
      const std::span<const uint8_t> got = log.FindRecord(n);
      ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.end()), Rec(fill)) << "record " << n;
    }
    for (int32_t absent : {-1, 1, 2001, 977 * 100000 + 1}) {
      if (!model.count(absent)) EXPECT_TRUE(log.FindRecord(absent).empty()) << absent;
    }
    EXPECT_EQ(log.Count(), 5000u);
    log.Clear();
    EXPECT_TRUE(log.Empty());
    for (const auto& [n, fill] : model) ASSERT_TRUE(log.FindRecord(n).empty()) << n;
  }
  // Records larger than the log's pages of record bytes.
  constexpr int32_t kBig = 70000;
  TaaBufferLogArray big(&dat.File(), kHeader, kBig, nullptr, 4, [] { return uint64_t{1}; });
  for (int32_t n = 0; n < 3; ++n) big.AddRecordWrite(n, std::vector<uint8_t>(kBig, 0x10 + n));
  for (int32_t n = 0; n < 3; ++n) {
    const std::span<const uint8_t> got = big.FindRecord(n);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), std::vector<uint8_t>(kBig, 0x10 + n));
  }
}

// Through the storage manager: a table larger than the record pages, read in random order
// after changes of every kind, gives the records the changes left.
TEST_F(DataManagerTest, RecordsReadInAnyOrderAfterFlushesAndDeletes) {
  Create("big");
  TDataManagerClientSettings settings;
  settings.cache_enabled = false;  // the small layout: every miss goes to the loader
  ASSERT_EQ(Open("big", settings), 0);
  std::vector<SampleRow> expected;
  for (int32_t i = 0; i < 3000; ++i) {
    manager_->AddRecord(SampleRecord(*manager_, i + 1, "T" + std::to_string(i), i), 0);
    expected.push_back({i + 1, "T" + std::to_string(i), i});
    if (i % 700 == 0) manager_->FlushBuffers();
  }
  for (int32_t p : {5, 1000, 2999 - 3}) {
    manager_->aaDeleteRecord(0, p);
    expected[static_cast<size_t>(p)] = expected.back();
    expected.pop_back();
  }
  manager_->UpdateRecord(SampleRecord(*manager_, 4242, "changed", -1), 0, 17);
  expected[17] = {4242, "changed", -1};
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t k = 0; k < manager_->RecordCount(); ++k) {
      const int32_t p = (k * 7919) % manager_->RecordCount();
      ASSERT_EQ(ReadSample(*manager_, p), expected[static_cast<size_t>(p)]) << p;
    }
    manager_->FlushBuffers();
  }
  CloseAll();
  ASSERT_EQ(Open("big"), 0);
  EXPECT_EQ(AllRows(*manager_), expected);
}

}  // namespace
}  // namespace hv::testing
