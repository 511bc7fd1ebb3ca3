// A table large enough that its BLOB header image is kept between opens: every reopen must
// see the headers as the .bif holds them now, whatever an earlier open saw.
#include <gtest/gtest.h>

#include <vector>

#include "blob_test_support.h"
#include "engine/table/blob_store.h"

namespace hv {
namespace {

using blob_test::TBLOBTable;
using blob_test::TextBytes;

constexpr int32_t kMemo = 1;
constexpr int32_t kBlob = 3;
constexpr int32_t kRecords = 12000;  // 24 000 headers: an image of about 770 KB

TEST(BLOBHeaderReload, ReopenSeesTheCurrentHeaders) {
  TBLOBTable t;
  for (int32_t r = 0; r < kRecords; ++r) t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(700, 1), kMemo, 10);
  t.store->WriteBLOBValue(TextBytes(90, 2), kBlob, 11000);
  t.Reopen();
  EXPECT_EQ(t.Read(kMemo, 10), TextBytes(700, 1));
  EXPECT_EQ(t.Read(kBlob, 11000), TextBytes(90, 2));
  const std::vector<uint8_t> first_bif = t.FileBytes(t.bif);

  // Changed, larger and smaller, one value deleted, one record deleted: the next open reads
  // the new image, not the one seen before.
  t.store->WriteBLOBValue(TextBytes(3000, 3), kMemo, 10);
  t.store->WriteBLOBValue(TextBytes(5, 4), kBlob, 11000);
  t.store->WriteBLOBValue(TextBytes(40, 5), kMemo, kRecords - 1);
  t.store->DeleteBLOBRecord(20);  // the last record moves into slot 20
  t.Reopen();
  EXPECT_EQ(t.store->RecordCount(), kRecords - 1);
  EXPECT_EQ(t.Read(kMemo, 10), TextBytes(3000, 3));
  EXPECT_EQ(t.Read(kBlob, 11000), TextBytes(5, 4));
  EXPECT_EQ(t.Read(kMemo, 20), TextBytes(40, 5));
  EXPECT_TRUE(t.store->CheckConsistency().empty());

  // The earlier file put back: its headers again (its blocks are still in the .bdf).
  const std::vector<uint8_t> second_bif = t.FileBytes(t.bif);
  t.PutFileBytes(t.bif, first_bif);
  t.store = t.MakeStore();
  t.store->LoadBLOBHeaders();
  EXPECT_EQ(t.store->RecordCount(), kRecords);
  EXPECT_EQ(t.Read(kMemo, 10), TextBytes(700, 1));
  EXPECT_TRUE(t.Read(kMemo, 20).empty());
  t.PutFileBytes(t.bif, second_bif);
  t.store = t.MakeStore();
  t.store->LoadBLOBHeaders();
  EXPECT_EQ(t.Read(kMemo, 10), TextBytes(3000, 3));  // in two parts
  // Read from the image seen before without taking the rest of it: each field of each record
  // still finds its own value, and a write afterwards keeps the others.
  EXPECT_EQ(t.Read(kBlob, 11000), TextBytes(5, 4));
  EXPECT_EQ(t.Read(kMemo, 20), TextBytes(40, 5));
  EXPECT_TRUE(t.Read(kBlob, 20).empty());
  EXPECT_TRUE(t.Read(kMemo, 11000).empty());
  t.store->WriteBLOBValue(TextBytes(60, 7), kBlob, 20);
  EXPECT_EQ(t.Read(kMemo, 10), TextBytes(3000, 3));
  EXPECT_EQ(t.Read(kBlob, 20), TextBytes(60, 7));
  EXPECT_EQ(t.Read(kMemo, 20), TextBytes(40, 5));
  EXPECT_TRUE(t.store->CheckConsistency().empty());

  // Opened from a file seen before and saved, appended to or written at once, without a
  // read first: nothing of the headers is lost.
  t.store = t.MakeStore();
  t.store->LoadBLOBHeaders();
  t.store->SaveBLOBHeaders();
  t.store = t.MakeStore();
  t.store->LoadBLOBHeaders();
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(77, 6), kBlob, 0);
  t.Reopen();
  EXPECT_EQ(t.store->RecordCount(), kRecords);
  EXPECT_EQ(t.Read(kMemo, 10), TextBytes(3000, 3));
  EXPECT_EQ(t.Read(kMemo, 20), TextBytes(40, 5));
  EXPECT_EQ(t.Read(kBlob, 0), TextBytes(77, 6));
  EXPECT_TRUE(t.store->CheckConsistency().empty());

  // A damaged copy of a file seen before is refused, not served from what was seen.
  std::vector<uint8_t> damaged = second_bif;
  damaged[damaged.size() / 2] ^= 0xFF;
  t.PutFileBytes(t.bif, damaged);
  t.store = t.MakeStore();
  EXPECT_THROW(
      {
        t.store->LoadBLOBHeaders();
        t.Read(kMemo, 10);  // the image behind its file header is read when first needed
      },
      std::runtime_error);
}

}  // namespace
}  // namespace hv
