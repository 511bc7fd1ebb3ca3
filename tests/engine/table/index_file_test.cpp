// The <table>.idx file: layout in both name widths, loading, and rebuilding.
#include "engine/table/index_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// Reads the whole file into a vector sized by GetSize, after seeking to offset 0 because an
// earlier write leaves the position at the end. ReadBuffer is skipped for an empty file so no
// zero-length read is made.
std::vector<uint8_t> Contents(TAbstractFile& file) {
  std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
  file.Seek(0, 0);
  if (!bytes.empty()) file.ReadBuffer(bytes);
  return bytes;
}

// Overwrites the file from offset 0 and then sets its size to the byte count. Without SetSize, a
// shorter image such as the empty or 15-byte cases would keep the tail of the longer file stored
// before it.
void Store(TAbstractFile& file, const std::vector<uint8_t>& bytes) {
  file.Seek(0, 0);
  file.WriteBuffer(bytes);
  file.SetSize(static_cast<int32_t>(bytes.size()));
}

// Reads a T at a byte offset through memcpy, in host byte order and with no alignment needed. The
// caller must keep offset + sizeof(T) within the vector.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Eight records with IDs 10 to 17. The titles include case variants, "Myst" twice and an empty
// title (which Str stores as NULL), and Nummer runs 8 down to 1 with record 3 NULL. That gives
// every index repeats and NULLs to order.
class IndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    const char* titles[] = {"Myst", "doom", "Doom", "Abe", "quake", "Zork", "", "Myst"};
    for (int32_t i = 0; i < 8; ++i)
      table.Append(
          {i + 10, {Str(titles[i]), i == 3 ? Null(kFtInteger) : Int(8 - i), Null(kFtMemo)}});
    // Checked at offset 0 of every written file, and by StoredChangeCounter, to tell whether a
    // read rewrote the file.
    table.headers.header.ChangeCounter = 41;
    file = store.OpenFile("t.idx", true, false, false);
  }

  // Copies each index's array in list order so that two whole lists can be compared in one
  // expectation.
  std::vector<std::vector<int32_t>> Arrays(const TIndexList& list) {
    std::vector<std::vector<int32_t>> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.emplace_back(list.Array(i));
    return out;
  }

  FakeIndexTable table{IndexTestFields(30)};
  TMemoryPlainFileSystem store{"mem"};
  TAbstractFile* file = nullptr;
};

TEST_F(IndexFileTest, RoundTripInBothNameWidths) {
  struct Case {
    double version;
    size_t name_width;
    bool options;
  };
  // The version decides the layout: 4.5 gives 256-byte name slots, the lower versions 21-byte
  // ones, and 2.19 and 1.5 are written without the options byte.
  for (const Case c : {Case{4.5, 256, true}, Case{4.0, 21, true}, Case{2.2, 21, true},
                       Case{2.19, 21, false}, Case{1.5, 21, false}}) {
    SCOPED_TRACE(c.version);
    table.headers.header.Version = c.version;
    TIndexList list(table);
    list.CreateAutomaticIndexes(true);
    list.AddIndex("TwoKeys", "Nummer;Titel", "Titel", "Nummer", kIndexPrimary);
    list.WriteIndexFile(*file);
    const std::vector<uint8_t> bytes = Contents(*file);

    // Header and the layout of each index header.
    EXPECT_EQ(At<int32_t>(bytes, 0), 41);
    // The index count: the four automatic indexes plus "TwoKeys".
    EXPECT_EQ(At<int32_t>(bytes, 4), 5);
    EXPECT_EQ(At<double>(bytes, 8), c.version);
    size_t pos = kIndexFileHeaderSize;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const IndexHeaderType& h = list.Header(i);
      // Each name is a length byte followed by the characters, inside a slot of name_width bytes.
      EXPECT_EQ(bytes[pos], h.IndexName.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[pos + 1]), h.IndexName.size()),
                h.IndexName);
      pos += c.name_width;
      const auto k = static_cast<size_t>(At<int32_t>(bytes, pos));
      EXPECT_EQ(k, h.KeyFields.size());
      // Steps over the rest of the header, with k key fields. For k = 2 with options: 4 (count) +
      // 8 (fields) + 2 + 2 + 1 = 17 bytes.
      pos += 4 + 4 * k + 2 * ((k + 7) / 8) + 2 + (c.options ? 1 : 0);
    }
    // The arrays follow: 5 indexes × 8 records × 4 bytes = 160 bytes.
    EXPECT_EQ(bytes.size(), pos + 5 * 8 * 4);  // then five arrays of eight entries

    TIndexList loaded(table);
    const int64_t reads = table.key_reads;
    EXPECT_TRUE(loaded.ReadIndexFile(*file));
    // An unchanged key_reads shows the arrays came from the file and no record was read to sort
    // them.
    EXPECT_EQ(table.key_reads, reads) << "a matching file needs no sorting";
    ASSERT_EQ(loaded.Count(), list.Count());
    for (int32_t i = 0; i < list.Count(); ++i) {
      IndexHeaderType expected = list.Header(i);
      // Layouts without the options byte load IndexOptions as 0, so the expected header is
      // adjusted to match.
      if (!c.options) expected.IndexOptions = 0;
      EXPECT_EQ(loaded.Header(i), expected);
      EXPECT_TRUE(loaded.IsBuilt(i));
    }
    EXPECT_EQ(Arrays(loaded), Arrays(list));
    EXPECT_EQ(Contents(*file), bytes) << "reading leaves the file alone";
  }
}

// With version 4.0 each name slot is 21 bytes. A 20-character name plus its length byte fills the
// slot exactly and is read back whole. Index 1 is the added one, after the single index that
// CreateAutomaticIndexes(false) makes.
TEST_F(IndexFileTest, NamesAreCutToTheOldWidth) {
  table.headers.header.Version = 4.0;
  TIndexList list(table);
  list.CreateAutomaticIndexes(false);
  list.AddIndex(std::string(20, 'n'), "Titel", "", "", 0);
  list.WriteIndexFile(*file);
  TIndexList loaded(table);
  loaded.ReadIndexFile(*file);
  EXPECT_EQ(loaded.Header(1).IndexName, std::string(20, 'n'));
}

TEST_F(IndexFileTest, AnotherChangeCounterRebuildsToTheSameOrder) {
  TIndexList list(table);
  list.CreateAutomaticIndexes(true);
  list.AddIndex("Down", "Titel", "", "Titel", 0);
  list.WriteIndexFile(*file);

  // The records change behind the file's back: the file's arrays no longer fit.
  table.records[0].values[0] = Str("Aaa");
  table.records[5].values[1] = Int(-40);
  // 42 no longer matches the 41 stored in the file, so the stored arrays are not trusted.
  table.headers.header.ChangeCounter = 42;

  TIndexList fresh(table);
  fresh.CreateAutomaticIndexes(true);
  fresh.AddIndex("Down", "Titel", "", "Titel", 0);

  TIndexList loaded(table);
  // The read still succeeds but sorts from the changed records, giving the fresh list's order
  // rather than the written list's.
  EXPECT_TRUE(loaded.ReadIndexFile(*file));
  EXPECT_EQ(Arrays(loaded), Arrays(fresh));
  EXPECT_NE(Arrays(loaded), Arrays(list));
  for (int32_t i = 0; i < loaded.Count(); ++i) EXPECT_TRUE(loaded.IsBuilt(i));
  int32_t counter = 0;
  ASSERT_TRUE(TIndexList::StoredChangeCounter(*file, counter));
  EXPECT_EQ(counter, 41) << "rebuilt indexes are written later (at close)";
}

// The temporary index sits before "ByTitel" in the list but is left out of the file. The loaded
// list therefore has one fewer index, and "ByTitel" moves from position 2 to position 1.
TEST_F(IndexFileTest, TemporaryIndexesAreNotWritten) {
  TIndexList list(table);
  list.CreateAutomaticIndexes(false);
  const std::string temp = list.CreateTemporaryIndex("Nummer", "", "Nummer");
  list.AddIndex("ByTitel", "Titel", "", "", 0);  // after the temporary one
  list.WriteIndexFile(*file);
  const std::vector<uint8_t> bytes = Contents(*file);
  EXPECT_EQ(At<int32_t>(bytes, 4), 2);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("$_IDX_"), std::string::npos);

  TIndexList loaded(table);
  EXPECT_TRUE(loaded.ReadIndexFile(*file));
  ASSERT_EQ(loaded.Count(), 2);
  EXPECT_FALSE(loaded.IndexExists(temp));
  // The arrays belong to the indexes written, not to the first two of the list.
  EXPECT_EQ(loaded.Array(1), list.Array(list.FindIndex("ByTitel")));
  EXPECT_EQ(loaded.Array(0), list.Array(0));
}

TEST_F(IndexFileTest, DamagedArraysAtTheSameCounterAreRebuilt) {
  TIndexList list(table);
  list.CreateAutomaticIndexes(true);
  list.WriteIndexFile(*file);
  const std::vector<uint8_t> good = Contents(*file);
  // Offset of the first array: four automatic indexes × 8 entries × 4 bytes back from the end.
  const size_t arrays = good.size() - 4 * 8 * 4;

  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);
  // The three damages are a file one byte short, the first array with entry 1 overwritten by entry
  // 0, and entry 2 of the first array pointing at record 99 when only 8 exist.
  std::vector<uint8_t> duplicate = good;  // record 0 twice in the first array
  std::memcpy(&duplicate[arrays + 4], &duplicate[arrays], 4);
  std::vector<uint8_t> out_of_range = good;
  out_of_range[arrays + 8] = 99;
  for (const auto& bytes : {cut, duplicate, out_of_range}) {
    Store(*file, bytes);
    TIndexList loaded(table);
    const int64_t reads = table.key_reads;
    EXPECT_TRUE(loaded.ReadIndexFile(*file));
    // A damaged array may be found only when it is first used (arrays of a matching file
    // are read lazily); either way the indexes come out sorted from the records.
    EXPECT_EQ(Arrays(loaded), Arrays(list));
    // A rise in key_reads shows that at least one index was sorted from the records instead of
    // taken from the file.
    EXPECT_GT(table.key_reads, reads);
  }
}

TEST_F(IndexFileTest, UnusableFilesRecreateTheAutomaticIndexes) {
  TIndexList list(table);
  list.CreateAutomaticIndexes(true);
  list.AddIndex("Extra", "Nummer", "", "", 0);
  list.WriteIndexFile(*file);
  const std::vector<uint8_t> good = Contents(*file);
  // One header with one key field in 256-byte name width: 256 + 4 + 4 + 5 = 269 bytes. From it,
  // +256 is the KeyFieldCount and +260 the first key field.
  constexpr size_t kOneKeyHeader = 256 + 4 + 4 + 1 + 1 + 1 + 1 + 1;
  const size_t header1 = kIndexFileHeaderSize + kOneKeyHeader;  // after "@ID"

  // A copy of the good image with a 4-byte value written at one offset.
  auto with = [&](size_t offset, int32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[offset], &value, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // A per_field case expects all four automatic indexes back; the other cases expect only "@ID".
    bool per_field;  // more than one "@" name was read before the fault
  };
  const std::vector<Case> cases = {
      {"empty", {}, false},
      {"15 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 15), false},
      {"count 0", with(4, 0), false},
      {"count negative", with(4, -3), false},
      {"first header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), false},
      {"KeyFieldCount 0 in the second", with(header1 + 256, 0), false},
      {"KeyFieldCount above (3+1)^2*10 in the fourth", with(header1 + 2 * kOneKeyHeader + 256, 161),
       true},
      {"key field beyond the fields", with(header1 + 256 + 4, 3), false},
      {"key field below -1", with(header1 + 256 + 4, -2), false},
      {"key field of a BLOB", with(header1 + 256 + 4, 2), false},
      {"more headers than stored", with(4, 9), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(*file, c.bytes);
    TIndexList loaded(table);
    // Every damaged file makes ReadIndexFile return false. The list then holds recreated automatic
    // indexes built from the records, and the file is rewritten.
    EXPECT_FALSE(loaded.ReadIndexFile(*file));
    std::vector<std::string> names;
    for (int32_t i = 0; i < loaded.Count(); ++i) names.push_back(loaded.Header(i).IndexName);
    if (c.per_field)
      EXPECT_EQ(names, (std::vector<std::string>{"@ID", "@@Titel", "@Titel", "@Nummer"}));
    else
      EXPECT_EQ(names, std::vector<std::string>{"@ID"});
    // Whichever indexes are recreated, their arrays match those of the list that was first
    // written.
    for (int32_t i = 0; i < loaded.Count(); ++i) EXPECT_EQ(loaded.Array(i), list.Array(i));
    // Rewritten: a second load finds it usable.
    TIndexList again(table);
    EXPECT_TRUE(again.ReadIndexFile(*file));
  }

  // Read-only tables keep the file as it is.
  Store(*file, with(4, 0));
  TIndexList read_only(table);
  // With the list read-only, the failed read recreates nothing in the file, so the damaged bytes
  // are left as they were.
  read_only.SetReadOnly(true);
  EXPECT_FALSE(read_only.ReadIndexFile(*file));
  EXPECT_EQ(Contents(*file), with(4, 0));
}

TEST_F(IndexFileTest, EmptyTableWritesHeadersOnly) {
  FakeIndexTable empty(IndexTestFields(30));
  TIndexList list(empty);
  list.CreateAutomaticIndexes(true);
  list.WriteIndexFile(*file);
  // With no records there are no array bytes: only the file header and four one-key headers of 269
  // bytes each.
  EXPECT_EQ(file->GetSize(), static_cast<int32_t>(kIndexFileHeaderSize + 4 * (256 + 13)));
  TIndexList loaded(empty);
  EXPECT_TRUE(loaded.ReadIndexFile(*file));
  EXPECT_EQ(loaded.Count(), 4);
  for (int32_t i = 0; i < loaded.Count(); ++i) {
    EXPECT_TRUE(loaded.IsBuilt(i));
    EXPECT_TRUE(loaded.Array(i).empty());
  }
}

}  // namespace
}  // namespace hv
