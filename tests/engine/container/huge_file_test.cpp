/*
 * Exercises TESFSHugeFile, a stream split across a chain of part files, and the TESFSMemoryFile
 * and TESFSDiskFile streams. Each part begins with a 280-byte header: bytes 0 to 7 hold a
 * signature, bytes 8 to 15 the part size as a little-endian 64-bit number, and from byte 16 on the
 * nul-terminated name of the next part, which is empty in the last one. A part carries the part
 * size minus 280 bytes of payload, so a part size of 1000 gives 720, and a 2000-byte stream fills
 * x, x1 and a last part of 560 + 280 = 840 bytes. Tests write a chain, close it, then reopen it,
 * damage its files or resize it and check the parts on disk.
 */
#include "engine/container/huge_file.h"

#include <gtest/gtest.h>
#include <sys/statfs.h>

#include <filesystem>
#include <numeric>

#include "container_test_util.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ReadAll;
using testing::ScratchDir;

// Gives deterministic test bytes; the seed lets two payloads of the same length differ.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + seed);
  return v;
}

// Reads the nul-terminated next-part name stored 16 bytes into the part header that starts at
// header_at.
std::string NextPartName(const std::vector<uint8_t>& file, size_t header_at = 0) {
  return std::string(reinterpret_cast<const char*>(file.data() + header_at + 16));
}

// Assembles the part size field from bytes 8 to 15 of a part file, least significant byte first.
int64_t PartSizeField(const std::vector<uint8_t>& file) {
  int64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= int64_t{file[8 + i]} << (8 * i);
  return v;
}

TEST(HugeFileTest, PartsChainGrowAndShrink) {
  ScratchDir dir;
  const std::string x = dir.File("x");
  const auto data = Pattern(2000);
  {
    TESFSHugeFile file(x, 1000, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    file.WriteBuffer(data);
    EXPECT_EQ(file.GetSize(), 2000);
    // 2000 bytes at 720 payload bytes per part need three parts.
    EXPECT_EQ(file.PartCount(), 3);
  }
  EXPECT_EQ(std::filesystem::file_size(x), 1000u);
  EXPECT_EQ(std::filesystem::file_size(x + "1"), 1000u);
  EXPECT_EQ(std::filesystem::file_size(x + "2"), 840u);
  EXPECT_EQ(NextPartName(ReadAll(x)), "x1");
  EXPECT_EQ(NextPartName(ReadAll(x + "1")), "x2");
  EXPECT_EQ(NextPartName(ReadAll(x + "2")), "");
  // Every part, the last one included, records the chain's part size of 1000, not its own length.
  EXPECT_EQ(PartSizeField(ReadAll(x + "2")), 1000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ReadAll(x + "1").data()), 8), "AAMVHFSS");

  {
    // The chain reopens with the part size of its first header, whatever is asked for.
    TESFSHugeFile file(x, 5000, false, false, false);
    ASSERT_TRUE(file.InternalOpen(false, false));
    EXPECT_EQ(file.PartSize(), 1000);
    EXPECT_EQ(file.GetSize(), 2000);
    std::vector<uint8_t> back(2000);
    file.ReadBuffer(back);
    EXPECT_EQ(back, data);
    // Reading across a part boundary from the middle.
    file.Seek(0, 700);
    std::vector<uint8_t> mid(50);
    file.ReadBuffer(mid);
    EXPECT_TRUE(std::equal(mid.begin(), mid.end(), data.begin() + 700));

    // Cutting to 100 bytes leaves only the first part, deletes x1 and x2, and moves the position
    // from 750 back to the new end.
    ASSERT_TRUE(file.SetSize(100));
    EXPECT_EQ(file.PartCount(), 1);
    EXPECT_EQ(file.GetPosition(), 100);
  }
  EXPECT_FALSE(std::filesystem::exists(x + "1"));
  EXPECT_FALSE(std::filesystem::exists(x + "2"));
  // The file holds 100 payload bytes plus the 280-byte header.
  EXPECT_EQ(std::filesystem::file_size(x), 380u);
  EXPECT_EQ(NextPartName(ReadAll(x)), "");

  {
    // Growing by SetSize fills every part before the last to the part size.
    TESFSHugeFile file(x, -1, false, false, false);
    ASSERT_TRUE(file.InternalOpen(false, false));
    // 1500 bytes need parts with 720, 720 and 60 payload bytes, so x2 ends at 60 + 280 = 340
    // bytes, and the first 100 bytes keep their old data.
    ASSERT_TRUE(file.SetSize(1500));
    EXPECT_EQ(file.PartCount(), 3);
    std::vector<uint8_t> head(100);
    file.Seek(0, 0);
    file.ReadBuffer(head);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
  }
  EXPECT_EQ(std::filesystem::file_size(x + "1"), 1000u);
  EXPECT_EQ(std::filesystem::file_size(x + "2"), 340u);
}

TEST(HugeFileTest, PartNamesSkipExistingFilesAndCreateReplacesTheChain) {
  ScratchDir dir;
  const std::string x = dir.File("db.edb");
  testing::WriteAll(x + "1", {1, 2, 3});  // a stranger's file
  {
    // With a part size of 400, each part carries 120 bytes; because db.edb1 already exists, the
    // second and third parts are named db.edb2 and db.edb3.
    TESFSHugeFile file(x, 400, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    file.WriteBuffer(Pattern(300));  // payload 120 per part: 3 parts
  }
  EXPECT_EQ(NextPartName(ReadAll(x)), "db.edb2");
  EXPECT_EQ(NextPartName(ReadAll(x + "2")), "db.edb3");
  EXPECT_EQ(ReadAll(x + "1"), (std::vector<uint8_t>{1, 2, 3}));
  {
    // Creating over an existing chain deletes its parts and leaves the first file holding only its
    // 280-byte header; db.edb1 stays because the chain never named it.
    TESFSHugeFile file(x, 400, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    EXPECT_EQ(file.GetSize(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(x + "2"));
  EXPECT_FALSE(std::filesystem::exists(x + "3"));
  EXPECT_TRUE(std::filesystem::exists(x + "1"));  // not part of the chain
  EXPECT_EQ(std::filesystem::file_size(x), 280u);
}

TEST(HugeFileTest, MissingOrBrokenPartsEndTheChain) {
  ScratchDir dir;
  const std::string x = dir.File("x");
  {
    TESFSHugeFile file(x, 1000, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    file.WriteBuffer(Pattern(2000));
  }
  std::filesystem::remove(x + "2");
  {
    // Without x2 the chain is broken: a false second argument to InternalOpen makes the open fail
    // and leaves the file closed, while true accepts the chain up to x1, two parts of 720 bytes.
    TESFSHugeFile file(x, -1, false, false, true);
    EXPECT_FALSE(file.InternalOpen(false, false));
    EXPECT_FALSE(file.IsOpen());
  }
  {
    TESFSHugeFile file(x, -1, false, false, true);
    ASSERT_TRUE(file.InternalOpen(false, true));
    EXPECT_EQ(file.GetSize(), 1440);
    // A second open of a file that is already open throws.
    EXPECT_EQ(ErrorOf([&] { file.InternalOpen(false, true); }),
              "TESFSHugeFile.InternalOpen - File is already open.");
  }
  // A part before the last that is shorter than the part size ends the chain.
  std::filesystem::resize_file(x + "1", 900);
  {
    // x1, cut to 900 bytes, is shorter than the 1000-byte part size, so only x remains in the
    // chain: 720 bytes.
    TESFSHugeFile file(x, -1, false, false, true);
    ASSERT_TRUE(file.InternalOpen(false, true));
    EXPECT_EQ(file.GetSize(), 720);
  }
  // A first part without signature cannot be opened at all.
  auto bytes = ReadAll(x);
  bytes[0] = 'B';
  testing::WriteAll(x, bytes);
  TESFSHugeFile file(x, -1, false, false, true);
  EXPECT_FALSE(file.InternalOpen(false, true));
}

TEST(HugeFileTest, ChainThatLoopsOrLeavesItsFolderIsRefused) {
  ScratchDir dir;
  const std::string x = dir.File("x");
  {
    TESFSHugeFile file(x, 1000, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    file.WriteBuffer(Pattern(1500));
  }
  // x1's next-part name is replaced once by a name leading back to the first file and once by one
  // leaving the folder; both must make the open fail.
  for (const std::string next : {"x", "../x1"}) {
    auto part = ReadAll(x + "1");
    // Bytes 16 to 276 are cleared first so that no trace of the old name follows the new one.
    std::fill(part.begin() + 16, part.begin() + 277, 0);
    std::copy(next.begin(), next.end(), part.begin() + 16);
    testing::WriteAll(x + "1", part);
    TESFSHugeFile file(x, -1, false, false, true);
    EXPECT_FALSE(file.InternalOpen(false, false)) << next;
  }
}

TEST(HugeFileTest, SeekAndGaps) {
  ScratchDir dir;
  TESFSHugeFile file(dir.File("s"), 1000, false, true, false);
  ASSERT_TRUE(file.InternalOpen(true, false));
  file.WriteBuffer(Pattern(100));
  EXPECT_EQ(ErrorOf([&] { file.Seek(0, -1); }),
            "TESFSHugeFile.Seek - Offset < 0 from file beginning.");
  // Origin 2 counts from the end: 100 + 10 = 110, which lies beyond the data.
  EXPECT_EQ(file.Seek(2, 10), 110);
  const uint8_t one = 0x55;
  // Writing at 110 grows the stream to 111 bytes and fills bytes 100 to 109 with zeros.
  EXPECT_EQ(file.Write({&one, 1}), 1);
  EXPECT_EQ(file.GetSize(), 111);
  std::vector<uint8_t> gap(11);
  file.Seek(0, 100);
  file.ReadBuffer(gap);
  EXPECT_EQ(gap, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x55}));
  file.Seek(0, 200);
  std::vector<uint8_t> any(4);
  // Read starting beyond the end throws.
  EXPECT_EQ(ErrorOf([&] { file.Read(any); }), "TESFSHugeFile.Read - Stream read error.");
  file.Seek(0, 109);
  // From 109 only two of the four bytes exist, so ReadBuffer throws.
  EXPECT_EQ(ErrorOf([&] { file.ReadBuffer(any); }), "TESFSHugeFile.ReadBuffer - Stream read error");
  // A one-part chain has no part that can be deleted.
  EXPECT_EQ(ErrorOf([&] { file.DeleteLastPartFile(); }),
            "TESFSHugeFile.DeleteLastPartFile - No parts to delete.");
}

TEST(HugeFileTest, PartSizeLimits) {
  ScratchDir dir;
  // 380 is the smallest accepted part size; one byte less throws from the constructor.
  EXPECT_EQ(ErrorOf([&] { TESFSHugeFile(dir.File("p"), 379, false, true, false); }),
            "File part size is too small. Minimal part size is 380");
  EXPECT_EQ(ErrorOf([&] { TESFSHugeFile(dir.File("p"), 380, false, true, false); }), "");

  struct statfs info {};
  ASSERT_EQ(::statfs(dir.Path().c_str(), &info), 0);
  const int64_t detected = TESFSHugeFile::DetectPartSize(dir.File("new.edb"));
  // The expected result depends on the file system type that statfs reports for the scratch
  // folder; types not listed only need at least kDefaultPartSize.
  switch (static_cast<uint64_t>(info.f_type)) {
    case 0xEF53:
    case 0x58465342:
    case 0x9123683E:
    case 0x01021994:
    case 0x794C7630:
      EXPECT_EQ(detected, INT64_C(9223372036854775806));
      break;
    case 0x4D44:
      EXPECT_EQ(detected, INT64_C(4294967295));
      break;
    default:
      EXPECT_GE(detected, kDefaultPartSize);
  }
}

TEST(HugeFileTest, MemoryModeNeverTouchesTheDisk) {
  ScratchDir dir;
  const std::string x = dir.File("m");
  {
    TESFSHugeFile file(x, 1000, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    file.WriteBuffer(Pattern(1000));
  }
  const auto before = ReadAll(x);
  const auto before1 = ReadAll(x + "1");
  {
    // Opened with the third argument true, the chain is read from disk, but every later change
    // stays in memory.
    TESFSHugeFile file(x, -1, true, false, false);
    ASSERT_TRUE(file.InternalOpen(false, true));
    EXPECT_EQ(file.GetSize(), 1000);
    std::vector<uint8_t> back(1000);
    file.ReadBuffer(back);
    EXPECT_EQ(back, Pattern(1000));
    file.Seek(0, 0);
    // 3000 bytes at 720 per part need five parts: four of 720 bytes and one of 120.
    file.WriteBuffer(Pattern(3000, 9));  // grows to 5 parts in memory
    EXPECT_EQ(file.PartCount(), 5);
    ASSERT_TRUE(file.SetSize(10));
    EXPECT_EQ(file.PartCount(), 1);
  }
  // Neither disk file changed, and no x2 appeared, even though five parts and then a cut to one
  // existed in memory.
  EXPECT_EQ(ReadAll(x), before);
  EXPECT_EQ(ReadAll(x + "1"), before1);
  EXPECT_FALSE(std::filesystem::exists(x + "2"));
  // Creating in memory leaves an existing disk chain alone.
  TESFSHugeFile file(x, 1000, true, true, false);
  ASSERT_TRUE(file.InternalOpen(true, false));
  file.WriteBuffer(Pattern(10));
  EXPECT_EQ(ReadAll(x), before);
}

TEST(HugeFileTest, ReadOnlyStreamRefusesWrites) {
  ScratchDir dir;
  const std::string x = dir.File("r");
  {
    TESFSHugeFile file(x, 1000, false, true, false);
    ASSERT_TRUE(file.InternalOpen(true, false));
    file.WriteBuffer(Pattern(100));
  }
  TESFSHugeFile file(x, -1, false, false, true);
  ASSERT_TRUE(file.InternalOpen(false, false));
  // On the read-only stream, Write reports 0 bytes and SetSize fails before any part is created,
  // so x stays at 280 + 100 = 380 bytes.
  EXPECT_EQ(file.Write(Pattern(10)), 0);
  EXPECT_FALSE(file.SetSize(2000));
  EXPECT_FALSE(std::filesystem::exists(x + "1"));
  EXPECT_EQ(std::filesystem::file_size(x), 380u);
}

TEST(EsfsFileTest, MemoryFileAndSharing) {
  TESFSMemoryFile memory("m", false, false);
  // A memory file can only be created, so Open(false) throws.
  EXPECT_EQ(ErrorOf([&] { memory.Open(false); }),
            "TESFSMemoryFile.Open - File cannot be open, only creation is available.");
  ASSERT_TRUE(memory.Open(true));
  memory.WriteBuffer(Pattern(10));
  memory.SetReadOnly(true);  // flags of a memory file change without losing its contents
  EXPECT_EQ(memory.GetSize(), 10);
  memory.Seek(0, 4);
  memory.Write({});  // an empty write truncates at the position
  EXPECT_EQ(memory.GetSize(), 4);
  std::vector<uint8_t> five(5);
  memory.Seek(0, 0);
  // Only 4 bytes remain after the truncation, so reading 5 throws.
  EXPECT_EQ(ErrorOf([&] { memory.ReadBuffer(five); }),
            "TESFSAbstractFile.ReadBuffer - Stream read error");

  ScratchDir dir;
  const std::string path = dir.File("d");
  TESFSDiskFile exclusive(path, true, false);
  ASSERT_TRUE(exclusive.Open(true));
  TESFSDiskFile other(path, false, true);
  EXPECT_FALSE(other.Open(false));  // an exclusive opener allows nobody else
  exclusive.WriteBuffer(Pattern(20));
  exclusive.SetExclusive(false);  // reopened at the same position
  EXPECT_EQ(exclusive.GetPosition(), 20);
  EXPECT_TRUE(other.Open(false));
  EXPECT_EQ(other.GetSize(), 20);
  // Once opened, other reads the 20 bytes but its write is refused.
  EXPECT_EQ(ErrorOf([&] { other.WriteBuffer(Pattern(1)); }),
            "TESFSAbstractFile.WriteBuffer - Stream write error");
}

}  // namespace
}  // namespace hv
