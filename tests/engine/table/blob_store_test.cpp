/*
 * Runs TBLOBStore over an in-memory .bif and .bdf and checks what it stores and how it reports
 * errors. Values round-trip at every compression level, with and without encryption. 512-byte
 * blocks are taken from a free list of runs or appended at the end, a picture stream loses its
 * prefix, and a deleted record's slot is refilled by the last one. The saved header image has a
 * fixed byte layout. The remaining cases damage the data file or the image, or pass bad field and
 * record numbers, and compare the exact messages that come back, along with the block-overlap
 * report of CheckConsistency.
 */
#include "engine/table/blob_store.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "blob_test_support.h"
#include "engine/container/cipher.h"
#include "engine/table/crc32_text.h"

namespace hv {
namespace {

using blob_test::GetInt32At;
using blob_test::MessageOf;
using blob_test::PutInt32At;
using blob_test::RandomBytes;
using blob_test::TBLOBTable;
using blob_test::TextBytes;

// With the field types Integer, Memo, String and Blob, fields 1 and 3 are the two BLOB fields;
// field 2, a String, is refused as a BLOB further down.
constexpr int32_t kMemo = 1;
constexpr int32_t kBlob = 3;

// ---------------------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
  uint8_t level;
  bool encrypted;
};

class BLOBRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(BLOBRoundTrip, ValuesReadBackBeforeAndAfterReopen) {
  const RoundTripCase c = GetParam();
  // Unencrypted cases pass an empty password, so the encrypted cases are the only ones that rely
  // on a key.
  TBLOBTable t(c.level, c.encrypted, c.encrypted ? "Geheim\xE4" : "");
  std::mt19937 rng(7);
  // The sizes sit around the 512-byte block: 511 and 512 fill one block, while 513 spills into a
  // second. The 5000 text bytes compress, and the 3000 random bytes show a value that does not.
  const std::vector<std::vector<uint8_t>> values = {
      {0x42},          RandomBytes(rng, 511), RandomBytes(rng, 512), RandomBytes(rng, 513),
      TextBytes(5000), RandomBytes(rng, 3000)};
  // Slots must exist before values are written; writing to a slot past RecordCount raises "invalid
  // record number".
  for (size_t i = 0; i < values.size(); ++i) t.store->aaAddBLOBRecord();
  for (size_t i = 0; i < values.size(); ++i) {
    // Odd indexes go to Memo and even ones to Blob, so each record holds one value and its other
    // field must read empty.
    t.store->WriteBLOBValue(values[i], i % 2 ? kMemo : kBlob, static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(t.Read(i % 2 ? kMemo : kBlob, static_cast<int32_t>(i)), values[i]) << i;
    EXPECT_TRUE(t.Read(i % 2 ? kBlob : kMemo, static_cast<int32_t>(i)).empty()) << i;
    const BLOBHeaderType& h = t.store->Header(i % 2 ? kMemo : kBlob, static_cast<int32_t>(i));
    EXPECT_EQ(h.ValueSize, static_cast<int32_t>(values[i].size()));
    // The CRC text stored in the header is the CRC32Text of the value as given, so it is computed
    // before compression or encryption.
    EXPECT_EQ(h.CRCText(), CRC32Text(values[i]));
    if (c.level == 0) {
      EXPECT_EQ(h.StoredSize, h.ValueSize);  // encryption keeps the length
    }
  }
  if (c.level != 0) {
    // Text compresses at every level.
    EXPECT_LT(t.store->Header(kBlob, 4).StoredSize, 5000);
  }
  t.Reopen();
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(t.Read(i % 2 ? kMemo : kBlob, static_cast<int32_t>(i)), values[i]) << i;
  }
  EXPECT_TRUE(t.store->CheckConsistency().empty());
}

INSTANTIATE_TEST_SUITE_P(LevelsAndEncryption, BLOBRoundTrip,
                         ::testing::Values(RoundTripCase{0, false}, RoundTripCase{1, false},
                                           RoundTripCase{2, false}, RoundTripCase{3, false},
                                           RoundTripCase{0, true}, RoundTripCase{1, true},
                                           RoundTripCase{2, true}, RoundTripCase{3, true}));

// At level 0 with encryption, 100 bytes take one block, so the .bdf is exactly 512 bytes.
TEST(BLOBStore, EncryptedBlocksDifferFromPlainAndNeedThePassword) {
  TBLOBTable t(0, true, "pw");
  t.store->aaAddBLOBRecord();
  const std::vector<uint8_t> value = TextBytes(100);
  t.store->WriteBLOBValue(value, kMemo, 0);
  std::vector<uint8_t> on_disk = t.FileBytes(t.bdf);
  ASSERT_EQ(on_disk.size(), 512u);
  // Only the value's 100 bytes are kept; decrypting them with the same password alone gives back
  // the value, so the rest of the block is not needed to decrypt.
  on_disk.resize(100);
  EXPECT_NE(on_disk, value);
  DecryptBuffer("pw", on_disk);
  EXPECT_EQ(on_disk, value);

  // A wrong password decrypts to other bytes and fails the CRC check. An empty password is refused
  // outright, on writes as well as reads.
  t.store->SetPassword("other");
  EXPECT_EQ(MessageOf([&] { t.Read(kMemo, 0); }),
            "Error in TEasyDataManager.aaReadBLOBValue - crc error");
  t.store->SetPassword("");
  EXPECT_EQ(MessageOf([&] { t.Read(kMemo, 0); }),
            "Error in TEasyDataManager.aaReadBLOBValue - no password specified.");
  EXPECT_EQ(MessageOf([&] { t.store->WriteBLOBValue(value, kMemo, 0); }),
            "Error in TEasyDataManager.aaWriteBLOBValue - no password specified.");
}

TEST(BLOBStore, OneByteValueTakesOneBlock) {
  TBLOBTable t;
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(std::vector<uint8_t>{7}, kBlob, 0);
  EXPECT_EQ(t.store->TotalBlocks(), 1);
  EXPECT_EQ(t.bdf->GetSize(), 512);
  // Each part is a first block and a block count; one byte needs block 0 only.
  EXPECT_EQ(t.store->Header(kBlob, 0).parts, (std::vector<BLOBPartType>{{0, 1}}));
}

// ---------------------------------------------------------------------------------------
// Block allocation

TEST(BLOBStore, FreedBlocksAreReusedFromTheMostRecentlyFreedRun) {
  TBLOBTable t;
  for (int i = 0; i < 4; ++i) t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(3 * 512), kBlob, 0);  // blocks 0-2
  t.store->WriteBLOBValue(TextBytes(2 * 512), kBlob, 1);  // blocks 3-4
  t.store->WriteBLOBValue(TextBytes(100), kBlob, 2);      // block 5
  ASSERT_EQ(t.store->TotalBlocks(), 6);

  // Writing an empty value frees the old blocks just as DeleteBLOBValue does.
  t.store->WriteBLOBValue({}, kBlob, 0);  // frees 0-2
  t.store->DeleteBLOBValue(kBlob, 1);     // frees 3-4, the most recent run
  // Runs are listed oldest first, so the most recently freed run is the last entry. FreePartCount
  // counts runs, not blocks.
  EXPECT_EQ(t.store->FreeList(), (std::vector<BLOBPartType>{{0, 3}, {3, 2}}));
  EXPECT_EQ(t.store->Header(kBlob, 0).PartCount(), 0);
  EXPECT_EQ(t.store->FileHeader().FreePartCount, 2);

  // One block: the front of the last run; the run shrinks.
  t.store->WriteBLOBValue(TextBytes(10), kMemo, 3);
  // Ten bytes need one block, which is taken from the front of the last run {3, 2}; that run
  // becomes {4, 1}.
  EXPECT_EQ(t.store->Header(kMemo, 3).parts, (std::vector<BLOBPartType>{{3, 1}}));
  EXPECT_EQ(t.store->FreeList(), (std::vector<BLOBPartType>{{0, 3}, {4, 1}}));

  // Five blocks: the last run whole, the one before whole, one block appended.
  const std::vector<uint8_t> big = TextBytes(5 * 512 - 7, 3);
  t.store->WriteBLOBValue(big, kMemo, 0);
  EXPECT_EQ(t.store->Header(kMemo, 0).parts, (std::vector<BLOBPartType>{{4, 1}, {0, 3}, {6, 1}}));
  EXPECT_TRUE(t.store->FreeList().empty());
  EXPECT_EQ(t.store->TotalBlocks(), 7);
  EXPECT_EQ(t.Read(kMemo, 0), big);

  // A run that covers the need exactly leaves the free list.
  t.store->DeleteBLOBValue(kBlob, 2);  // block 5
  // Exactly 512 bytes need one block, which the run {5, 1} covers whole, so the run is removed
  // instead of being left empty.
  t.store->WriteBLOBValue(TextBytes(512), kBlob, 2);
  EXPECT_EQ(t.store->Header(kBlob, 2).parts, (std::vector<BLOBPartType>{{5, 1}}));
  EXPECT_TRUE(t.store->FreeList().empty());
  EXPECT_TRUE(t.store->CheckConsistency().empty());
}

TEST(BLOBStore, ReplacingAValueGrowsTheDataFileByItsBlockCount) {
  TBLOBTable t;
  t.store->aaAddBLOBRecord();
  // 1100 bytes at level 0 need ceil(1100 / 512) = 3 blocks.
  const std::vector<uint8_t> value = TextBytes(1100);  // 3 blocks
  for (int round = 1; round <= 3; ++round) {
    t.store->WriteBLOBValue(value, kBlob, 0);
    // Each write lands in three new blocks at the end and the free list stays empty, so the file
    // is 1536 bytes after round 1 and 4608 after round 3.
    EXPECT_EQ(t.bdf->GetSize(), round * 3 * 512);
    EXPECT_TRUE(t.store->FreeList().empty());
  }
  EXPECT_EQ(t.Read(kBlob, 0), value);
}

// ---------------------------------------------------------------------------------------
// Picture header

TEST(BLOBStore, PictureHeaderIsStripped) {
  TBLOBTable t;
  t.store->aaAddBLOBRecord();
  // The stream is an 8-byte prefix of 1, 0, 0, 1 and a 32-bit 12, followed by a 12-byte bitmap
  // starting with "BM". Only the bitmap is stored, so ValueSize is 12.
  std::vector<uint8_t> bitmap = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0};
  std::vector<uint8_t> stream = {0x01, 0x00, 0x00, 0x01, 12, 0, 0, 0};
  stream.insert(stream.end(), bitmap.begin(), bitmap.end());
  EXPECT_TRUE(TBLOBStore::IsStreamGraphic(stream));
  t.store->WriteBLOBValue(stream, kBlob, 0);
  EXPECT_EQ(t.Read(kBlob, 0), bitmap);
  EXPECT_EQ(t.store->Header(kBlob, 0).ValueSize, 12);

  struct Case {
    std::vector<uint8_t> bytes;
    bool graphic;
  };
  // Each case differs from the first in one place, its length, the marker byte at index 3, or the
  // case of the "M", so each one exercises a single check; the first also shows that a zero in the
  // length bytes is accepted.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0, 0, 0, 'B', 'M'}, true},   // the shortest picture stream
      {{1, 0, 0, 1, 0, 0, 0, 0, 'B'}, false},       // too short
      {{1, 0, 0, 2, 0, 0, 0, 0, 'B', 'M'}, false},  // other marker
      {{1, 0, 0, 1, 0, 0, 0, 0, 'B', 'm'}, false},  // not a bitmap
  };
  for (const Case& c : cases) EXPECT_EQ(TBLOBStore::IsStreamGraphic(c.bytes), c.graphic);
  // A stream that is not a picture keeps every byte.
  t.store->WriteBLOBValue(cases[2].bytes, kBlob, 0);
  EXPECT_EQ(t.Read(kBlob, 0), cases[2].bytes);
}

// ---------------------------------------------------------------------------------------
// Record slots and saving

TEST(BLOBStore, DeletedRecordTakesTheLastSlotAndFreesItsValues) {
  TBLOBTable t;
  for (int i = 0; i < 3; ++i) t.store->aaAddBLOBRecord();
  // Each 600-byte value needs two blocks: record 0 holds 0-1, record 1 holds 2-3 and record 2
  // holds 4-5.
  for (int i = 0; i < 3; ++i) t.store->WriteBLOBValue(TextBytes(600, i), kMemo, i);
  // Deleting record 0 frees its run {0, 2}, and record 2 moves into slot 0.
  t.store->DeleteBLOBRecord(0);
  EXPECT_EQ(t.store->RecordCount(), 2);
  EXPECT_EQ(t.Read(kMemo, 0), TextBytes(600, 2));  // the former record 2
  EXPECT_EQ(t.Read(kMemo, 1), TextBytes(600, 1));
  EXPECT_EQ(t.store->FreeList(), (std::vector<BLOBPartType>{{0, 2}}));
  t.Reopen();
  // After reopening, the map holds one entry for each of the two remaining records, and the freed
  // run survives the save.
  EXPECT_EQ(t.store->BLOBMap(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(t.Read(kMemo, 0), TextBytes(600, 2));
  EXPECT_EQ(t.store->FreeList(), (std::vector<BLOBPartType>{{0, 2}}));
}

TEST(BLOBStore, ImageLayoutAsSaved) {
  TBLOBTable t;
  for (int i = 0; i < 2; ++i) t.store->aaAddBLOBRecord();
  // 1500 bytes at level 0 fill blocks 0-2. The 10-byte Memo value then takes block 3, and deleting
  // it leaves the run {3, 1}.
  t.store->WriteBLOBValue(TextBytes(1500), kBlob, 1);  // 3 blocks, one part
  t.store->WriteBLOBValue(TextBytes(10), kMemo, 0);
  t.store->DeleteBLOBValue(kMemo, 0);  // free list {3, 1}
  t.store->SaveBLOBHeaders();
  const std::vector<uint8_t> image = t.BifImage();
  // The image is a 24-byte file header, 32 bytes for each of the four headers (2 records by 2 BLOB
  // fields), one 8-byte part entry and one 8-byte free run: 168 bytes.
  ASSERT_EQ(image.size(), 24u + 4 * 32 + 8 + 8);
  // The file header holds, in order, the block size, the free run count, the BLOB field count, the
  // record count, and a double at bytes 16-23.
  EXPECT_EQ(GetInt32At(image, 0), 512);
  EXPECT_EQ(GetInt32At(image, 4), 1);  // FreePartCount
  EXPECT_EQ(GetInt32At(image, 8), 2);  // BLOBFieldCount
  EXPECT_EQ(GetInt32At(image, 12), 2);
  EXPECT_EQ(image[23], 0x40);  // 4.5 as a little-endian double: 00 .. 12 40
  EXPECT_EQ(image[22], 0x12);
  // Record 1, second BLOB field (Blob): header 3.
  const size_t h3 = 24 + 3 * 32;
  // Within a header, offset 0 holds the part count and offset 4 the image offset of the part list,
  // here 152, right after the headers. Offset 12 holds the value size, and offset 16 a length byte
  // of 8 followed by the eight CRC characters.
  EXPECT_EQ(GetInt32At(image, h3), 1);
  EXPECT_EQ(GetInt32At(image, h3 + 4), 24 + 4 * 32);
  EXPECT_EQ(GetInt32At(image, h3 + 12), 1500);
  EXPECT_EQ(image[h3 + 16], 8);
  EXPECT_EQ(std::string(image.begin() + h3 + 17, image.begin() + h3 + 25),
            CRC32Text(TextBytes(1500)));
  // The part list follows the headers, and the free runs end the image.
  EXPECT_EQ(GetInt32At(image, 24 + 4 * 32), 0);  // part {0, 3}
  EXPECT_EQ(GetInt32At(image, 24 + 4 * 32 + 4), 3);
  EXPECT_EQ(GetInt32At(image, image.size() - 8), 3);  // free run {3, 1}
  EXPECT_EQ(GetInt32At(image, image.size() - 4), 1);
  // The .bif is the image length and the compressed image, nothing more.
  const std::vector<uint8_t> bif = t.FileBytes(t.bif);
  EXPECT_EQ(GetInt32At(bif, 0), static_cast<int32_t>(image.size()));
  // 0x78 0x01 is the zlib header written at the fastest compression level.
  EXPECT_EQ(bif[4], 0x78);  // zlib stream at level 1
  EXPECT_EQ(bif[5], 0x01);
}

TEST(BLOBStore, AllRecordsDeletedLeavesEmptyDataFileAndHeaderOnlyImage) {
  TBLOBTable t;
  for (int i = 0; i < 3; ++i) t.store->aaAddBLOBRecord();
  for (int i = 0; i < 3; ++i) t.store->WriteBLOBValue(TextBytes(900, i), kBlob, i);
  t.store->SaveBLOBHeaders();
  ASSERT_GT(t.bdf->GetSize(), 0);
  // Deleting slot 0, then slot 1, then slot 0 keeps every index inside the shrinking count of 3, 2
  // and then 1.
  for (int i = 2; i >= 0; --i) t.store->DeleteBLOBRecord(i % 2 == 0 ? 0 : i);
  ASSERT_EQ(t.store->RecordCount(), 0);
  t.store->SaveBLOBHeaders();
  // Saving with no records leaves the .bdf at zero bytes and the image as a bare 24-byte header,
  // with no free runs and no records.
  EXPECT_EQ(t.bdf->GetSize(), 0);
  const std::vector<uint8_t> image = t.BifImage();
  ASSERT_EQ(image.size(), 24u);
  EXPECT_EQ(GetInt32At(image, 4), 0);
  EXPECT_EQ(GetInt32At(image, 12), 0);
  // The next value starts the data file afresh.
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(10), kBlob, 0);
  EXPECT_EQ(t.store->Header(kBlob, 0).parts, (std::vector<BLOBPartType>{{0, 1}}));
  EXPECT_EQ(t.bdf->GetSize(), 512);
}

TEST(BLOBStore, MatchRecordCountDeletesOrAddsSlots) {
  TBLOBTable t;
  for (int i = 0; i < 4; ++i) t.store->aaAddBLOBRecord();
  for (int i = 0; i < 4; ++i) t.store->WriteBLOBValue(TextBytes(10, i), kBlob, i);
  // MatchRecordCount returns false when the count already matches and true when it added or
  // removed slots.
  EXPECT_FALSE(t.store->MatchRecordCount(4));
  EXPECT_TRUE(t.store->MatchRecordCount(2));
  EXPECT_EQ(t.store->RecordCount(), 2);
  // Each 10-byte value uses one block, so dropping records 2 and 3 frees blocks 2 and 3, which are
  // kept as two runs.
  EXPECT_EQ(t.store->FreeList().size(), 2u);  // the values of records 2 and 3
  EXPECT_EQ(t.Read(kBlob, 1), TextBytes(10, 1));
  EXPECT_TRUE(t.store->MatchRecordCount(5));
  EXPECT_EQ(t.store->RecordCount(), 5);
  EXPECT_TRUE(t.Read(kBlob, 4).empty());
}

TEST(BLOBStore, ReadFlushesHeldWritesAndSavesHeadersFirst) {
  // The held log keeps written blocks in memory until FlushPendingWrites, so neither file grows on
  // a write.
  TBLOBTable t(1, false, "", /*held_log=*/true);
  t.store->aaAddBLOBRecord();
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(700), kMemo, 1);
  EXPECT_EQ(t.bdf->GetSize(), 0);  // still in the log
  EXPECT_EQ(t.bif->GetSize(), 0);
  // A read of an empty value touches no blocks and flushes nothing.
  EXPECT_TRUE(t.Read(kMemo, 0).empty());  // no value: nothing flushed
  EXPECT_EQ(t.held.flushes, 0);
  // A read that needs blocks flushes the held writes once and saves the headers before reading,
  // which is why both files now have content.
  EXPECT_EQ(t.Read(kMemo, 1), TextBytes(700));
  EXPECT_EQ(t.held.flushes, 1);
  EXPECT_GT(t.bdf->GetSize(), 0);
  EXPECT_GT(t.bif->GetSize(), 0);
}

TEST(BLOBStore, OldUncompressedImageIsReadAndWritten) {
  TBLOBTable t;
  // At table version 1.2 the .bif holds the image bare, with no length prefix and no compression.
  t.settings.table_version = 1.2;
  t.store = t.MakeStore();
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(100), kBlob, 0);
  t.store->SaveBLOBHeaders();
  // One record gives 2 headers of 32 bytes and one part entry for the 100-byte value, with no free
  // runs: 96 bytes.
  EXPECT_EQ(t.bif->GetSize(), 24 + 2 * 32 + 8);  // the bare image
  t.Reopen();
  EXPECT_EQ(t.Read(kBlob, 0), TextBytes(100));
}

// ---------------------------------------------------------------------------------------
// Damaged files and errors

TEST(BLOBStore, DamagedDataFileGivesCrcOrSizeErrors) {
  struct Case {
    uint8_t level;
    bool encrypted;
    std::string message_start;
  };
  const Case cases[] = {
      {0, false, "Error in TEasyDataManager.aaReadBLOBValue - crc error"},
      {0, true, "Error in TEasyDataManager.aaReadBLOBValue - crc error"},
      {1, false,
       "Error in TEasyDataManager.aaReadBLOBValue - aaDecompress decompressing error! "
       "mode = 1, k = "},
  };
  for (const Case& c : cases) {
    TBLOBTable t(c.level, c.encrypted, "pw");
    t.store->aaAddBLOBRecord();
    t.store->WriteBLOBValue(TextBytes(2000), kBlob, 0);
    std::vector<uint8_t> bdf = t.FileBytes(t.bdf);
    // Flipping bytes 2-39 damages the first block. At level 0, plain or encrypted, the CRC check
    // catches it; at level 1 decompression fails first, so only the start of that message is
    // fixed.
    for (size_t i = 2; i < 40; ++i) bdf[i] ^= 0x5A;
    t.PutFileBytes(t.bdf, bdf);
    // out starts non-empty to show that a failed read clears it.
    std::vector<uint8_t> out = {1, 2, 3};
    const std::string message = MessageOf([&] { t.store->ReadBLOBValue(out, kBlob, 0); });
    EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
    EXPECT_TRUE(out.empty());  // a failed read leaves the stream empty
  }
}

TEST(BLOBStore, RecordedSizeDifferingFromTheValueIsReported) {
  struct Case {
    uint8_t level;
    std::string message;
  };
  // The value is 2000 text bytes; the image claims 2001.
  for (const Case& c : {Case{1,
                             "Error in TEasyDataManager.aaReadBLOBValue - decompressing "
                             "error! mode = 1, k = 2000, tSize = 2001, hSize = "},
                        Case{0,
                             "Error in TEasyDataManager.aaReadBLOBValue - decompressing "
                             "error! mode = 0, k = 2000, tSize = 2001, hSize = 2000"}}) {
    TBLOBTable t(c.level);
    t.store->aaAddBLOBRecord();
    t.store->WriteBLOBValue(TextBytes(2000), kBlob, 0);
    t.store->SaveBLOBHeaders();
    std::vector<uint8_t> image = t.BifImage();
    // Offset 24 + 32 is header 1, the Blob of record 0, and offset 12 within it is the value size,
    // changed from 2000 to 2001.
    PutInt32At(image, 24 + 32 + 12, 2001);
    t.PutBifImage(image);
    t.store = t.MakeStore();
    t.store->LoadBLOBHeaders();
    const std::string message = MessageOf([&] { t.Read(kBlob, 0); });
    // rfind(prefix, 0) == 0 checks only the start, because the level-1 message ends with a size
    // that depends on the compressed data.
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

TEST(BLOBStore, CrcOfLengthZeroOrChangedFails) {
  TBLOBTable t;
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(50), kBlob, 0);
  t.store->SaveBLOBHeaders();
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<uint8_t> image = t.BifImage();
    // Header 1's CRC starts at offset 16 with its length byte, so crc + 3 is the third CRC
    // character.
    const size_t crc = 24 + 32 + 16;
    if (variant == 0) image[crc] = 0;       // stored length 0
    if (variant == 1) image[crc + 3] ^= 1;  // one character changed
    // A fresh table receives the intact .bdf and the altered image, so only the CRC differs.
    TBLOBTable u;
    u.PutFileBytes(u.bdf, t.FileBytes(t.bdf));
    u.PutBifImage(image);
    u.store = u.MakeStore();
    u.store->LoadBLOBHeaders();
    EXPECT_EQ(MessageOf([&] { u.Read(kBlob, 0); }),
              "Error in TEasyDataManager.aaReadBLOBValue - crc error")
        << variant;
  }
}

TEST(BLOBStore, UnusableImagesFailToLoad) {
  TBLOBTable good;
  good.store->aaAddBLOBRecord();
  good.store->WriteBLOBValue(TextBytes(1000), kBlob, 0);
  good.store->SaveBLOBHeaders();
  const std::vector<uint8_t> image = good.BifImage();
  // The .bif used here has one record with two headers, so the image is 24 + 64 bytes of headers
  // followed by the 8-byte part list at offset 88.
  const std::string damaged = "Table is corrupted - blob headers are damaged. TableName = t";
  const std::string undecodable =
      "Table is corrupted - blob headers cannot be decompressed. TableName = t";

  // A damaged file header fails the load itself; damage behind it is found when the
  // headers are first needed, by whatever needs them, and again at every later use.
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    std::string message;
    bool at_load;
  };
  // Offsets below 24 damage the file header, which is checked at load. The rest damage header 1 or
  // its part list, which is only checked on first use. For example, 1000 free runs need 8000
  // bytes, far more than the image holds, and 1025 bytes cannot fit in the 2 blocks (1024 bytes)
  // that hold 1000 text bytes.
  const Case cases[] = {
      {"block size 0", 0, 0, damaged, true},
      {"negative free count", 4, -1, damaged, true},
      {"free list larger than the image", 4, 1000, damaged, true},
      {"other BLOB field count", 8, 3, damaged, true},
      {"more records than headers", 12, 5, damaged, true},
      {"part list inside the headers", 24 + 32 + 4, 30, damaged, false},
      {"part list past the image", 24 + 32 + 4, 1 << 30, damaged, false},
      {"negative part count", 24 + 32, -2, damaged, false},
      {"stored size beyond its blocks", 24 + 32 + 8, 1025, damaged, false},
      {"negative first block", 24 + 64, -1, damaged, false},
      {"block past 2 GB", 24 + 64, 1 << 23, damaged, false},
  };
  const std::vector<std::pair<const char*, std::function<void(TBLOBStore&)>>> uses = {
      {"read",
       [](TBLOBStore& s) {
         std::vector<uint8_t> out;
         s.ReadBLOBValue(out, kBlob, 0);
       }},
      {"write", [](TBLOBStore& s) { s.WriteBLOBValue(TextBytes(10), kBlob, 0); }},
      {"add a slot", [](TBLOBStore& s) { s.aaAddBLOBRecord(); }},
      {"save", [](TBLOBStore& s) { s.SaveBLOBHeaders(); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = image;
    PutInt32At(bad, c.at, c.value);
    good.PutBifImage(bad);
    // Each use runs twice on the same store, to show that the failure is raised again and not
    // replaced by a loaded result.
    for (const auto& [use_name, use] : uses) {
      auto store = good.MakeStore();
      const std::string at_load = MessageOf([&] { store->LoadBLOBHeaders(); });
      EXPECT_EQ(at_load, c.at_load ? c.message : "(no exception)") << c.what;
      if (c.at_load) continue;
      EXPECT_EQ(MessageOf([&] { use(*store); }), c.message) << c.what << ", " << use_name;
      EXPECT_EQ(MessageOf([&] { use(*store); }), c.message) << c.what << ", again " << use_name;
    }
  }
  // The image the manager expects another record count of is loaded (and checked) at once.
  {
    std::vector<uint8_t> bad = image;
    PutInt32At(bad, 24 + 32, -2);
    good.PutBifImage(bad);
    auto store = good.MakeStore();
    // When the record count passed in differs from the image's count of 1, the headers are loaded
    // and checked at once, so the damaged part count fails the load; with a matching count the
    // damage is not found yet.
    EXPECT_EQ(MessageOf([&] { store->LoadBLOBHeaders(2); }), damaged);
    store = good.MakeStore();
    EXPECT_EQ(MessageOf([&] { store->LoadBLOBHeaders(1); }), "(no exception)");
  }

  // The cases are an empty file, a length of fewer than 4 bytes, a payload that is not zlib, and a
  // length of 0x7FFFFFFF in front of a truncated stream; each one gives the same "cannot be
  // decompressed" message.
  const std::vector<std::vector<uint8_t>> files = {
      {},                                 // empty file
      {24, 0, 0},                         // short length
      {24, 0, 0, 0, 1, 2, 3, 4, 5},       // not a zlib stream
      {0xFF, 0xFF, 0xFF, 0x7F, 0x78, 1},  // absurd image length
  };
  for (const auto& f : files) {
    good.PutFileBytes(good.bif, f);
    auto store = good.MakeStore();
    EXPECT_EQ(MessageOf([&] { store->LoadBLOBHeaders(); }), undecodable);
  }

  // Table version 2.0 is refused at load, and only the start of that message is compared.
  good.settings.table_version = 2.0;
  auto store = good.MakeStore();
  EXPECT_EQ(MessageOf([&] {
              store->LoadBLOBHeaders();
            }).rfind("Unsupported table format. Contact us at ", 0),
            0u);
}

TEST(BLOBStore, FieldAndRecordErrors) {
  TBLOBTable t;
  t.store->aaAddBLOBRecord();
  std::vector<uint8_t> out;
  const std::vector<uint8_t> v = {1};
  // Field numbers 9, -1 and 4 are outside the four fields. Field 2 exists but is a String, so it
  // gets its own message and never reaches a BLOB header.
  EXPECT_EQ(MessageOf([&] { t.store->ReadBLOBValue(out, 9, 0); }),
            "Error in TEasyDataManager.ReadBLOBValue - 0 pointer to pFieldHeader, fieldNum = .9");
  EXPECT_EQ(MessageOf([&] { t.store->WriteBLOBValue(v, -1, 0); }),
            "Error in TEasyDataManager.WriteBLOBValue - 0 pointer to pFieldHeader, fieldNum = .-1");
  EXPECT_EQ(MessageOf([&] { t.store->DeleteBLOBValue(4, 0); }),
            "Error in TEasyDataManager.DeleteBLOBValue - 0 pointer to pFieldHeader, fieldNum = .4");
  // A field that is not a BLOB never reaches another field's value.
  EXPECT_EQ(MessageOf([&] { t.store->WriteBLOBValue(v, 2, 0); }),
            "Error in TEasyDataManager.WriteBLOBValue - field is not a BLOB field, fieldNum = 2");
  // Record 1 does not exist while RecordCount is 1. DeleteBLOBRecord reports the same problem
  // under a message with a different prefix.
  EXPECT_EQ(MessageOf([&] { t.store->WriteBLOBValue(v, kBlob, 1); }),
            "Error in TEasyDataManager.WriteBLOBValue - invalid record number, PhysRecNo = 1, "
            "RecordCount = 1");
  EXPECT_EQ(MessageOf([&] { t.store->DeleteBLOBRecord(1); }),
            "TEasyDataManager.DeleteBLOBRecord - invalid record number, PhysRecNo = 1, "
            "RecordCount = 1");

  TBLOBTable empty;  // no slots: every value reads empty
  out = {1};
  // A table with no slots reads every value as empty and clears out, instead of reporting a bad
  // record number.
  empty.store->ReadBLOBValue(out, kBlob, 0);
  EXPECT_TRUE(out.empty());
}

TEST(BLOBStore, CompressionAndVersionErrors) {
  // Level 9 makes the compression step fail, so the header is left with no parts and nothing is
  // stored.
  TBLOBTable t(9);  // no such level
  t.store->aaAddBLOBRecord();
  EXPECT_EQ(MessageOf([&] { t.store->WriteBLOBValue(TextBytes(10), kBlob, 0); }),
            "Error in TEasyDataManager.aaWriteBLOBValue - aaCompress compressing error! mode = 9, "
            "tSize = 10, hSize = 0");
  EXPECT_EQ(t.store->Header(kBlob, 0).PartCount(), 0);  // nothing stored

  TBLOBTable old(1);
  old.store->aaAddBLOBRecord();
  old.store->WriteBLOBValue(TextBytes(10), kBlob, 0);
  // Lowering the table version after a level-1 write makes reading that value fail with a version
  // message.
  old.store->SetTableVersion(2.1);
  EXPECT_EQ(MessageOf([&] { old.Read(kBlob, 0); }),
            "Error in TEasyDataManager.aaReadBLOBValue - table version too old. Try to open it "
            "by EasyTable version 2.20");
}

TEST(BLOBStore, ConsistencyCheckFindsSharedBlocks) {
  TBLOBTable t;
  for (int i = 0; i < 2; ++i) t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(1500), kBlob, 0);  // blocks 0-2
  t.store->WriteBLOBValue(TextBytes(10), kBlob, 1);    // block 3
  t.store->SaveBLOBHeaders();
  EXPECT_TRUE(t.store->CheckConsistency().empty());
  std::vector<uint8_t> image = t.BifImage();
  // Point record 1's part at block 1, inside record 0's run.
  const int32_t offset = GetInt32At(image, 24 + 3 * 32 + 4);
  PutInt32At(image, static_cast<size_t>(offset), 1);
  t.PutBifImage(image);
  t.store = t.MakeStore();
  t.store->LoadBLOBHeaders();
  const std::vector<std::string> problems = t.store->CheckConsistency();
  ASSERT_EQ(problems.size(), 1u);
  // The report numbers BLOB fields from 0 among the BLOB fields, so "field 1" is the Blob field,
  // field number 3.
  EXPECT_EQ(problems[0], "blocks 1..1 used by record 0 BLOB field 1 and record 1 BLOB field 1");
}

TEST(BLOBStore, NewBlocksNeverLandInsideBlocksTheImageRefersTo) {
  TBLOBTable t;
  t.store->aaAddBLOBRecord();
  t.store->aaAddBLOBRecord();
  t.store->WriteBLOBValue(TextBytes(1500), kBlob, 0);  // blocks 0-2
  t.store->SaveBLOBHeaders();
  // Cutting the .bdf to one block while the image still refers to blocks 0-2 shows that
  // TotalBlocks comes from the headers, so the next value goes to block 3.
  t.bdf->SetSize(512);  // the data file lost its tail
  t.store = t.MakeStore();
  t.store->LoadBLOBHeaders();
  EXPECT_EQ(t.store->TotalBlocks(), 3);
  t.store->WriteBLOBValue(TextBytes(10), kBlob, 1);
  EXPECT_EQ(t.store->Header(kBlob, 1).parts, (std::vector<BLOBPartType>{{3, 1}}));
}

}  // namespace
}  // namespace hv
