// Reads served in place (a disk file mapped by its writer, a memory file) must never show
// stale or unchecked bytes: each case changes the file between two reads in one process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "container_test_util.h"
#include "engine/container/esfs_file.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

using testing::ScratchDir;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + i / 253);
  return v;
}

std::vector<uint8_t> Bytes(std::span<const uint8_t> s) {
  return {s.begin(), s.end()};
}

// Bytes [from, from + n) of Pattern(size, seed).
std::vector<uint8_t> Slice(size_t size, uint8_t seed, size_t from, size_t n) {
  const std::vector<uint8_t> all = Pattern(size, seed);
  return {all.begin() + static_cast<std::ptrdiff_t>(from),
          all.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

TEST(DiskFileViewTest, WriterSeesItsOwnChangesReadOnlyOpenerGetsNoView) {
  ScratchDir dir;
  const std::string path = dir.File("f");
  TESFSDiskFile writer(path, false, false);
  ASSERT_TRUE(writer.Open(true));
  writer.WriteBuffer(Pattern(10000, 1));
  EXPECT_EQ(Bytes(writer.View(100, 50)), Slice(10000, 1, 100, 50));
  // Overwritten after the view was taken: a new view shows the new bytes.
  writer.Seek(0, 100);
  writer.WriteBuffer(Pattern(50, 9));
  EXPECT_EQ(Bytes(writer.View(100, 50)), Pattern(50, 9));
  // Grown far beyond the first mapping (a sparse file): the end is viewed, the middle reads 0.
  const int64_t big = int64_t{200} << 20;
  ASSERT_TRUE(writer.SetSize(big));
  writer.Seek(0, big - 16);
  writer.WriteBuffer(Pattern(16, 5));
  EXPECT_EQ(Bytes(writer.View(big - 16, 16)), Pattern(16, 5));
  EXPECT_EQ(Bytes(writer.View(big / 2, 4)), std::vector<uint8_t>(4, 0));
  // Shrunk: nothing beyond the new end is viewed; an empty write truncates as well.
  ASSERT_TRUE(writer.SetSize(5000));
  EXPECT_TRUE(writer.View(4990, 11).empty());
  EXPECT_EQ(writer.View(4990, 10).size(), 10u);
  writer.Seek(0, 3000);
  writer.Write({});
  EXPECT_EQ(writer.GetSize(), 3000);
  EXPECT_TRUE(writer.View(2999, 2).empty());
  EXPECT_TRUE(writer.View(-1, 2).empty());

  // A read-only opener is never given a view (a writer could cut the file under a mapping)
  // and reads the writer's latest bytes.
  TESFSDiskFile reader(path, false, true);
  ASSERT_TRUE(reader.Open(false));
  EXPECT_TRUE(reader.View(0, 10).empty());
  writer.Seek(0, 0);
  writer.WriteBuffer(Pattern(10, 77));
  std::vector<uint8_t> got(10);
  reader.Seek(0, 0);
  reader.ReadBuffer(got);
  EXPECT_EQ(got, Pattern(10, 77));
  EXPECT_EQ(reader.GetSize(), 3000);
}

TEST(DiskFileViewTest, OneWriterAtATime) {
  ScratchDir dir;
  const std::string path = dir.File("f");
  {
    TESFSDiskFile first(path, false, false);
    ASSERT_TRUE(first.Open(true));
    EXPECT_TRUE(TESFSDiskFile::WriterLockHeld(path));
    TESFSDiskFile second(path, false, false);
    EXPECT_FALSE(second.Open(false));  // writes are denied to others
    TESFSDiskFile reader(path, false, true);
    EXPECT_TRUE(reader.Open(false));  // reading is not
    // Giving up writing (reopened read-only) lets another writer in.
    first.SetReadOnly(true);
    EXPECT_FALSE(TESFSDiskFile::WriterLockHeld(path));
    EXPECT_TRUE(second.Open(false));
  }
  EXPECT_FALSE(TESFSDiskFile::WriterLockHeld(path));
  EXPECT_FALSE(TESFSDiskFile::WriterLockHeld(dir.File("missing")));
}

TEST(DiskFileViewTest, MemoryFileViewFollowsItsContents) {
  TESFSMemoryFile m("m", false, false);
  ASSERT_TRUE(m.Open(true));
  m.WriteBuffer(Pattern(100, 3));
  EXPECT_EQ(Bytes(m.View(10, 5)), Slice(100, 3, 10, 5));
  EXPECT_TRUE(m.View(96, 5).empty());
  m.SetSize(20);
  EXPECT_TRUE(m.View(15, 6).empty());
  m.Close();
  EXPECT_TRUE(m.View(0, 1).empty());
}

// Container files read through FileRead after each kind of change, in every open mode.
struct ContainerCase {
  const char* name;
  bool in_memory;
  const char* password;
  int64_t part_size;  // -1: one part
};

class ContainerReadTest : public ::testing::TestWithParam<ContainerCase> {};

std::vector<uint8_t> ReadAt(TESingleFileSystem& fs, int32_t h, int64_t at, size_t n) {
  std::vector<uint8_t> out(n);
  fs.FileSeek(h, at, 0);
  out.resize(static_cast<size_t>(std::max<int64_t>(fs.FileRead(h, out), 0)));
  return out;
}

TEST_P(ContainerReadTest, ReadsFollowWritesResizesAndOtherFiles) {
  const ContainerCase c = GetParam();
  ScratchDir dir;
  const std::string name = dir.File("db.edb");
  TESingleFileSystem fs(name, kOpenModeCreate, c.in_memory, c.password, "", "", 544, 2,
                        c.part_size);
  const int32_t a = fs.FileOpen("a", kOpenModeCreate);
  const int32_t b = fs.FileOpen("b", kOpenModeCreate);
  std::vector<uint8_t> model = Pattern(3000, 1);
  ASSERT_EQ(fs.FileWrite(a, model), 3000);
  EXPECT_EQ(ReadAt(fs, a, 0, 3000), model);
  // Rewritten in the middle across pages: the next read has the new bytes.
  const std::vector<uint8_t> patch = Pattern(1500, 40);
  fs.FileSeek(a, 700, 0);
  ASSERT_EQ(fs.FileWrite(a, patch), 1500);
  std::copy(patch.begin(), patch.end(), model.begin() + 700);
  EXPECT_EQ(ReadAt(fs, a, 0, 3000), model);
  // Another file grows the container, then the first grows past its old end.
  ASSERT_EQ(fs.FileWrite(b, Pattern(20000, 9)), 20000);
  const std::vector<uint8_t> tail = Pattern(9000, 60);
  fs.FileSeek(a, 3000, 0);
  ASSERT_EQ(fs.FileWrite(a, tail), 9000);
  model.insert(model.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadAt(fs, a, 0, model.size()), model);
  EXPECT_EQ(ReadAt(fs, b, 19990, 100), Slice(20000, 9, 19990, 10));
  // Shrunk, the other file deleted (its pages released, the container may be cut), then
  // grown again: the old bytes beyond the cut read as zeros.
  ASSERT_EQ(fs.FileSetSize(a, 1000), 1000);
  fs.FileClose(b);
  ASSERT_TRUE(fs.DeleteFile("b"));
  ASSERT_EQ(fs.FileSetSize(a, 5000), 5000);
  model.resize(1000);
  model.resize(5000, 0);
  EXPECT_EQ(ReadAt(fs, a, 0, 6000), model);
  fs.FileClose(a);
}

// Flips one data byte of `page` in the disk file behind the container's back.
void DamagePage(const std::string& name, const ContainerCase& c, int32_t page) {
  const int64_t logical = int64_t{page} * 544 + kPageHeaderSize + 10;
  std::string part = name;
  int64_t physical = logical + kPartHeaderSize;
  if (c.part_size > 0) {
    const int64_t payload = c.part_size - kPartHeaderSize;
    if (logical / payload > 0) part += std::to_string(logical / payload);
    physical = logical % payload + kPartHeaderSize;
  }
  const int fd = ::open(part.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0) << part;
  uint8_t byte = 0;
  ASSERT_EQ(::pread(fd, &byte, 1, physical), 1);
  byte ^= 0x5A;
  ASSERT_EQ(::pwrite(fd, &byte, 1, physical), 1);
  ::close(fd);
}

TEST_P(ContainerReadTest, DamagedPageIsReportedNotCopied) {
  // A page is checked when it is first read, and again after the container writes it; a
  // page found sound and not written since is not checked again.
  const ContainerCase c = GetParam();
  if (c.in_memory) GTEST_SKIP() << "the damage is made in the disk file";
  ScratchDir dir;
  const std::string name = dir.File("db.edb");
  TESingleFileSystem fs(name, kOpenModeCreate, false, c.password, "", "", 544, 2, c.part_size);
  const int32_t h = fs.FileOpen("a", kOpenModeCreate);
  const int64_t ds = 544 - kPageHeaderSize;
  ASSERT_EQ(fs.FileWrite(h, Pattern(2000, 1)), 2000);
  ASSERT_EQ(ReadAt(fs, h, 0, 100).size(), 100u);  // the file is mapped by now
  TDIREntry entry = fs.Directory().ReadEntry(fs.Handle(h)->EntryNo);
  TIntegerArray pages;
  ASSERT_TRUE(fs.PageMaps().PagesOfRange(entry, false, 2000, 0, pages));
  ASSERT_GE(pages.Count(), 3);

  DamagePage(name, c, pages[1]);  // not read yet
  std::vector<uint8_t> out(2000);
  fs.FileSeek(h, 0, 0);
  EXPECT_EQ(fs.FileRead(h, out), ds);  // the first page still arrives
  EXPECT_EQ(fs.LastError(), kErrChecksum);

  // The third page, read sound, then written by the container and damaged after that.
  ASSERT_EQ(ReadAt(fs, h, 2 * ds, 50), Slice(2000, 1, static_cast<size_t>(2 * ds), 50));
  fs.FileSeek(h, 2 * ds, 0);
  ASSERT_EQ(fs.FileWrite(h, Pattern(20, 5)), 20);
  DamagePage(name, c, pages[2]);
  EXPECT_TRUE(ReadAt(fs, h, 2 * ds, 50).empty());
  EXPECT_EQ(fs.LastError(), kErrChecksum);
  fs.FileClose(h);
}

TEST_P(ContainerReadTest, ReadOnlyOpenReadsWhatWasWritten) {
  const ContainerCase c = GetParam();
  if (c.in_memory) GTEST_SKIP() << "an in-memory container is never read from disk again";
  ScratchDir dir;
  const std::string name = dir.File("db.edb");
  {
    TESingleFileSystem fs(name, kOpenModeCreate, false, c.password, "", "", 544, 2, c.part_size);
    const int32_t h = fs.FileOpen("a", kOpenModeCreate);
    ASSERT_EQ(fs.FileWrite(h, Pattern(7000, 4)), 7000);
    fs.FileClose(h);
  }
  TESingleFileSystem ro(name, kFileModeRead, false, c.password);
  const int32_t h = ro.FileOpen("a", kFileModeRead);
  EXPECT_EQ(ReadAt(ro, h, 0, 7000), Pattern(7000, 4));
  ro.FileClose(h);
}

INSTANTIATE_TEST_SUITE_P(Modes, ContainerReadTest,
                         ::testing::Values(ContainerCase{"Plain", false, "", -1},
                                           ContainerCase{"Encrypted", false, "secret", -1},
                                           ContainerCase{"Parts", false, "", 5000},
                                           ContainerCase{"EncryptedParts", false, "secret", 5000},
                                           ContainerCase{"InMemory", true, "", -1},
                                           ContainerCase{"InMemoryEncrypted", true, "secret", -1}),
                         [](const ::testing::TestParamInfo<ContainerCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace hv
