// The rollback journal beside a container: what a change left behind is rolled back on disk by
// a writer and in memory by a reader, a new container never inherits an old journal, and only
// the outermost of nested changes commits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "container_test_util.h"
#include "engine/container/change_journal.h"
#include "engine/container/esfs_file.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t fill) {
  return std::vector<uint8_t>(n, fill);
}

void Put(TESingleFileSystem& fs, const std::string& path, const std::vector<uint8_t>& bytes) {
  const int32_t h = fs.FileOpen(path, kOpenModeCreate);
  ASSERT_GE(h, 0);
  ASSERT_EQ(fs.FileWrite(h, bytes), static_cast<int64_t>(bytes.size()));
  fs.FileClose(h);
}

std::vector<uint8_t> Get(TESingleFileSystem& fs, const std::string& path) {
  const int32_t h = fs.FileOpen(path, kFileModeRead);
  if (h < 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(fs.FileSeek(h, 0, 2)));
  fs.FileSeek(h, 0, 0);
  fs.FileRead(h, bytes);
  fs.FileClose(h);
  return bytes;
}

// Leaves `path` as a killed writer would: the change replacing a.bin written but not
// committed, its journal beside the file.
void InterruptedChange(const std::string& path) {
  {
    TESingleFileSystem fs(path, kOpenModeCreate, false, "", "", "", 544, 2);
    Put(fs, "a.bin", Bytes(5000, 1));
  }
  TESingleFileSystem fs(path, kFileModeReadWrite, false);
  fs.BeginChange();
  Put(fs, "a.bin", Bytes(9000, 2));
  // Stop at the container's sync: journal written and synced, pages written, no commit.
  int syncs = 0;
  SetDiskWriteHook([&](const TDiskWriteEvent& e) {
    if (e.kind == TDiskWriteEvent::kSync && e.path == path) ++syncs;
    return syncs == 0;
  });
  EXPECT_FALSE(fs.EndChange());
  SetDiskWriteHook({});
}

TEST(ChangeJournalTest, AWriterRollsBackAndRemovesTheJournalAReaderOnlyReadsTheOldState) {
  testing::ScratchDir dir;
  const std::string path = dir.File("c.edb");
  const std::string journal = TChangeJournal::PathFor(path);
  InterruptedChange(path);
  ASSERT_TRUE(std::filesystem::exists(journal));
  {
    TESingleFileSystem reader(path, kFileModeRead, false);
    EXPECT_TRUE(reader.PageFile().RolledBack());
    EXPECT_EQ(Get(reader, "a.bin"), Bytes(5000, 1));
  }
  EXPECT_TRUE(std::filesystem::exists(journal));  // a reader writes nothing
  {
    TESingleFileSystem writer(path, kFileModeReadWrite, false);
    EXPECT_TRUE(writer.PageFile().RolledBack());
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(Get(writer, "a.bin"), Bytes(5000, 1));
  }
  TESingleFileSystem again(path, kFileModeReadWrite, false);
  EXPECT_FALSE(again.PageFile().RolledBack());
  EXPECT_EQ(Get(again, "a.bin"), Bytes(5000, 1));
}

TEST(ChangeJournalTest, ANewContainerNeverInheritsAnOldJournal) {
  testing::ScratchDir dir;
  const std::string path = dir.File("c.edb");
  InterruptedChange(path);
  ASSERT_TRUE(std::filesystem::exists(TChangeJournal::PathFor(path)));
  {
    TESingleFileSystem fresh(path, kOpenModeCreate, false, "", "", "", 544, 2);
    Put(fresh, "b.bin", Bytes(700, 3));
  }
  EXPECT_FALSE(std::filesystem::exists(TChangeJournal::PathFor(path)));
  TESingleFileSystem fs(path, kFileModeReadWrite, false);
  EXPECT_FALSE(fs.PageFile().RolledBack());
  EXPECT_EQ(Get(fs, "b.bin"), Bytes(700, 3));
  EXPECT_FALSE(fs.FileExists("a.bin"));
}

TEST(ChangeJournalTest, OnlyTheOutermostChangeCommits) {
  testing::ScratchDir dir;
  const std::string path = dir.File("c.edb");
  {
    TESingleFileSystem fs(path, kOpenModeCreate, false, "", "", "", 544, 2);
    Put(fs, "a.bin", Bytes(3000, 1));
  }
  TESingleFileSystem fs(path, kFileModeReadWrite, false);
  int syncs = 0;  // of the container itself (a spill before a cut syncs only the journal)
  SetDiskWriteHook([&](const TDiskWriteEvent& e) {
    if (e.kind == TDiskWriteEvent::kSync && e.path == path) ++syncs;
    return true;
  });
  fs.BeginChange();
  fs.BeginChange();
  Put(fs, "a.bin", Bytes(3000, 2));
  const int32_t h = fs.FileOpen("a.bin", kFileModeReadWrite);
  EXPECT_TRUE(fs.FileFlush(h));  // inside a change: the container is not synced yet
  fs.FileClose(h);
  EXPECT_TRUE(fs.EndChange());
  EXPECT_EQ(syncs, 0);
  EXPECT_TRUE(fs.EndChange());
  EXPECT_GT(syncs, 0);
  SetDiskWriteHook({});
  EXPECT_FALSE(std::filesystem::exists(TChangeJournal::PathFor(path)));
}

}  // namespace
}  // namespace hv
