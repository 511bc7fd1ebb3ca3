// A container on a volume that is full: growing it takes real space at once (no holes left
// for later writes to fail in), a full volume fails at allocation with -17 and the disk-full
// callback, and replacing a file that cannot be stored whole leaves the old one as it was.
// The full volume is the process's file size limit (RLIMIT_FSIZE): the kernel refuses to
// lengthen a file beyond it as it refuses a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "container_test_util.h"
#include "engine/container/file_replace.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

using testing::ReadAll;
using testing::ScratchDir;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + i / 253);
  return v;
}

std::vector<uint8_t> Contents(TESingleFileSystem& fs, const std::string& path) {
  const int32_t h = fs.FileOpen(path, kFileModeRead);
  if (h < 0) return {};
  std::vector<uint8_t> out(static_cast<size_t>(fs.FileSeek(h, 0, 2)));
  fs.FileSeek(h, 0, 0);
  EXPECT_EQ(fs.FileRead(h, out), static_cast<int64_t>(out.size()));
  fs.FileClose(h);
  return out;
}

std::vector<std::string> Names(TESingleFileSystem& fs) {
  std::vector<std::string> names;
  TESFSSearchRec rec;
  for (int r = fs.FindFirst("*", kFolderAttribute, rec); r == 0; r = fs.FindNext(rec))
    names.push_back(rec.FindData.FileName);
  fs.FindClose(rec);
  return names;
}

// For its lifetime, no file of the process may grow beyond `bytes`.
class VolumeFullBeyond {
 public:
  explicit VolumeFullBeyond(uint64_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~VolumeFullBeyond() { ::setrlimit(RLIMIT_FSIZE, &old_); }
  VolumeFullBeyond(const VolumeFullBeyond&) = delete;
  VolumeFullBeyond& operator=(const VolumeFullBeyond&) = delete;

 private:
  rlimit old_{};
};

class FullVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = dir_.File("c.edb");
    fs_ = std::make_unique<TESingleFileSystem>(name_, kOpenModeCreate, false);
    fs_->SetOnDiskFull([this](TESingleFileSystem&) { ++disk_full_calls_; });
    ASSERT_EQ(ReplaceFileContents(*fs_, "old.txt", old_), 0);
  }

  int64_t FileSize() const { return static_cast<int64_t>(std::filesystem::file_size(name_)); }

  ScratchDir dir_;
  std::string name_;
  std::unique_ptr<TESingleFileSystem> fs_;
  int disk_full_calls_ = 0;
  const std::vector<uint8_t> old_ = Pattern(5000, 1);
};

TEST_F(FullVolumeTest, GrowingTheContainerTakesItsSpaceAtOnce) {
  // A one-page file takes a whole extent; the pages of the extent nobody wrote yet are
  // allocated on the volume all the same.
  ASSERT_EQ(ReplaceFileContents(*fs_, "small", Pattern(100, 2)), 0);
  ASSERT_EQ(ReplaceFileContents(*fs_, "large", Pattern(300000, 3)), 0);
  fs_->PageFile().Flush();
  struct stat info {};
  ASSERT_EQ(::stat(name_.c_str(), &info), 0);
  EXPECT_GE(static_cast<int64_t>(info.st_blocks) * 512, static_cast<int64_t>(info.st_size));
}

TEST_F(FullVolumeTest, ReplacingAFileThatCannotBeStoredLeavesTheOldOne) {
  const std::vector<std::string> names = Names(*fs_);
  {
    const VolumeFullBeyond full(static_cast<uint64_t>(FileSize()) + 4096);
    for (const size_t size : {size_t{40000}, size_t{300000}}) {
      SCOPED_TRACE(size);
      EXPECT_EQ(ReplaceFileContents(*fs_, "old.txt", Pattern(size, 4)), kErrDiskFull);
      EXPECT_EQ(ReplaceFileContents(*fs_, "new.txt", Pattern(size, 5)), kErrDiskFull);
    }
  }
  EXPECT_EQ(disk_full_calls_, 4);
  EXPECT_EQ(Contents(*fs_, "old.txt"), old_);
  EXPECT_EQ(Names(*fs_), names);  // no new entry, no staged one left behind
  // Reopened from the disk: the same.
  fs_.reset();
  TESingleFileSystem again(name_, kFileModeReadWrite, false);
  EXPECT_EQ(Contents(again, "old.txt"), old_);
  EXPECT_EQ(Names(again), names);
  // With room again, the replacement goes through.
  EXPECT_EQ(ReplaceFileContents(again, "old.txt", Pattern(300000, 6)), 0);
  EXPECT_EQ(Contents(again, "old.txt"), Pattern(300000, 6));
  EXPECT_EQ(Names(again), names);
}

TEST_F(FullVolumeTest, AWriteThatNeedsMoreRoomFailsAtAllocationAndLeavesTheFileAsItWas) {
  const int32_t h = fs_->FileOpen("old.txt", kFileModeReadWrite);
  ASSERT_GE(h, 0);
  fs_->FileSeek(h, 0, 2);
  {
    const VolumeFullBeyond full(static_cast<uint64_t>(FileSize()) + 4096);
    EXPECT_EQ(fs_->FileWrite(h, Pattern(200000, 7)), 0);
    EXPECT_EQ(fs_->LastError(), kErrDiskFull);
  }
  EXPECT_EQ(disk_full_calls_, 1);
  fs_->FileClose(h);
  EXPECT_EQ(Contents(*fs_, "old.txt"), old_);
}

}  // namespace
}  // namespace hv
