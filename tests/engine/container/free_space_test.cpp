/*
 * Drives TFreeSpaceManager over a TPageFileManager container and checks both its answers and what
 * it leaves in the page file header and on disk. Each test builds a container through
 * NewContainer, wraps it in a manager, allocates or frees pages with GetPages and FreePages, then
 * reads the bitmap state back through GAMBit, SGAMBit and IsPageFree. Several tests release the
 * container and open the same file again through Reopen, so a fresh manager must rebuild the same
 * state from the pages on disk. In the tests' layout, extent k holds pages 8k+1 to 8k+8, and pages
 * 1, 2 and 3 are the first PFS, GAM and SGAM pages.
 */
#include "engine/container/free_space.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>

#include "container_test_util.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ScratchDir;

// Creates a fresh container with the page size and extent size that PageLayoutForMode gives for
// mode; in_memory defaults to true, so tests that reopen the file or measure it pass false.
std::unique_ptr<TPageFileManager> NewContainer(const std::string& name, int mode,
                                               bool in_memory = true) {
  const TPageLayout l = PageLayoutForMode(mode);
  return std::make_unique<TPageFileManager>(name, kOpenModeCreate, "", "", "", in_memory,
                                            l.PageSize, l.ExtentPageCount);
}

// Opens an existing container file from disk with a 4096-byte page and an 8-page extent, the
// layout the dfmNormal tests below rely on; each use comes after the creating container has been
// released.
std::unique_ptr<TPageFileManager> Reopen(const std::string& name) {
  return std::make_unique<TPageFileManager>(name, 2, "", "", "", false, 4096, 8);
}

TEST(FreeSpaceTest, LayoutOfTheThreeModes) {
  struct Row {
    // Each row gives the bytes and extent coverage of one PFS and one GAM page for a mode: in
    // dfmNormal, 4064 PFS bytes at one bit per page cover 4064 extents of 8 pages, and 4064 GAM
    // bytes at one bit per extent cover 4064 × 8 = 32512.
    int mode, pb, xp, gb, xg;
  };
  ScratchDir dir;
  for (const Row& r :
       {Row{dfmCompact, 512, 2048, 512, 4096}, Row{dfmNormal, 4064, 4064, 4064, 32512},
        Row{dfmLarge, 8160, 4080, 8160, 65280}}) {
    auto pf = NewContainer(dir.File("c"), r.mode);
    TFreeSpaceManager fs(*pf);
    EXPECT_EQ(fs.PFSBytesPerPage(), r.pb) << r.mode;
    EXPECT_EQ(fs.ExtentsPerPFSPage(), r.xp) << r.mode;
    EXPECT_EQ(fs.GAMBytesPerPage(), r.gb) << r.mode;
    EXPECT_EQ(fs.ExtentsPerGAMPage(), r.xg) << r.mode;
  }
  // The first argument is the page size and the second the pages per extent: 3 pages per extent is
  // refused while 1 is accepted, and both a 2 MiB page and a 65536-page extent are refused.
  EXPECT_FALSE(TFreeSpaceManager::LayoutSupported(4096, 3));
  EXPECT_TRUE(TFreeSpaceManager::LayoutSupported(4096, 1));
  EXPECT_FALSE(TFreeSpaceManager::LayoutSupported(4096, 1 << 16));  // 256 MiB extents
  EXPECT_FALSE(TFreeSpaceManager::LayoutSupported(1 << 21, 8));
}

TEST(FreeSpaceTest, FirstAllocationsUniformExtentReleaseAndTrim) {
  ScratchDir dir;
  auto pf = NewContainer(dir.File("c"), dfmNormal, false);
  TFreeSpaceManager fs(*pf);
  TIntegerArray got;

  // The first allocation creates extent 0: pages 1 to 3 become bitmap pages, page 4 is handed out,
  // and PageCount reaches 1 + 8 = 9.
  ASSERT_TRUE(fs.GetPages(1, 1, got, false));
  EXPECT_EQ(got, (TIntegerArray{4}));
  EXPECT_EQ(pf->Header().PageCount, 9);
  EXPECT_EQ(pf->Header().PFSPageCount, 1);
  EXPECT_EQ(pf->Header().GAMPageCount, 1);
  // Extent 0 is no longer free, so its GAM bit is clear, but its remaining free pages keep it in
  // the SGAM as a mixed extent.
  EXPECT_FALSE(fs.GAMBit(0));
  EXPECT_TRUE(fs.SGAMBit(0));
  for (int p : {1, 2, 3, 4}) EXPECT_FALSE(fs.IsPageFree(p)) << p;
  for (int p : {5, 6, 7, 8}) EXPECT_TRUE(fs.IsPageFree(p)) << p;

  // Uniform: the shared extent 0 is skipped, extent 1 is taken whole.
  ASSERT_TRUE(fs.GetPages(8, 9, got, true));
  EXPECT_EQ(got, (TIntegerArray{9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(pf->Header().PageCount, 17);
  EXPECT_FALSE(fs.GAMBit(1));
  EXPECT_FALSE(fs.SGAMBit(1));

  // A page in the middle of an owned extent: GAM/SGAM unchanged, found again only by a hint
  // into its extent.
  fs.FreePages(TIntegerArray{12});
  EXPECT_FALSE(fs.GAMBit(1));
  EXPECT_FALSE(fs.SGAMBit(1));
  // Without a hint into extent 1, the freed page 12 is not found; the next free page of mixed
  // extent 0, page 5, is returned instead.
  ASSERT_TRUE(fs.GetPages(1, 1, got, false));
  EXPECT_EQ(got, (TIntegerArray{5}));
  ASSERT_TRUE(fs.GetPages(1, 12, got, false));
  EXPECT_EQ(got, (TIntegerArray{12}));

  // Releasing all of extent 1 frees the extent and cuts the file; PageCount stays.
  fs.FreePages(TIntegerArray{9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_TRUE(fs.GAMBit(1));
  EXPECT_EQ(fs.FreeExtentCount(), 1);
  // The stream drops back to the nine pages up to the end of extent 0, while PageCount stays at
  // 17; the allocation after reopening depends on this.
  EXPECT_EQ(pf->StreamSize(), 9 * 4096);
  EXPECT_EQ(pf->Header().PageCount, 17);

  // The bitmaps on disk say the same after reopening.
  pf.reset();
  auto again = Reopen(dir.File("c"));
  TFreeSpaceManager fs2(*again);
  EXPECT_TRUE(fs2.GAMBit(1));
  EXPECT_TRUE(fs2.SGAMBit(0));
  EXPECT_FALSE(fs2.IsPageFree(4));
  // Page 5 was taken by the single-page allocation above, and that state reached the disk.
  EXPECT_FALSE(fs2.IsPageFree(5));
  EXPECT_TRUE(fs2.IsPageFree(6));
  EXPECT_EQ(fs2.FreeExtentCount(), 1);
  EXPECT_EQ(fs2.MixedExtentCount(), 1);
  // A page beyond the physical end is handed out and written again.
  ASSERT_TRUE(fs2.GetPages(8, 9, got, true));
  // Extent 1 is reused even though the file was cut before it, so page 9 starts again beyond the
  // stream's end.
  EXPECT_EQ(got[0], 9);
}

TEST(FreeSpaceTest, NewPfsPageAtThe4065thExtent) {
  ScratchDir dir;
  {
    auto pf = NewContainer(dir.File("big"), dfmNormal, false);
    TFreeSpaceManager fs(*pf);
    TIntegerArray got;
    ASSERT_TRUE(fs.GetPages(1, 1, got, false));
    // Extent 0 was taken by the first call, so this request fills extents from 1 onward; extent
    // 4064 is the first one beyond the 4064 extents the first PFS page covers, so its first page,
    // 1 + 4064 × 8 = 32513, becomes the second PFS page and is not handed out.
    ASSERT_TRUE(fs.GetPages(4064 * 8, 9, got, true));
    EXPECT_EQ(fs.PFSPages(), (std::vector<int32_t>{1, 1 + 4064 * 8}));
    EXPECT_EQ(pf->Header().PFSPageCount, 2);
    EXPECT_EQ(pf->Header().GAMPageCount, 1);
    EXPECT_FALSE(fs.IsPageFree(1 + 4064 * 8));
    // Sharing its extent with a bitmap page puts extent 4064 in the SGAM.
    EXPECT_TRUE(fs.SGAMBit(4064));
    EXPECT_EQ(got.IndexOf(1 + 4064 * 8), -1);
    EXPECT_TRUE(fs.IsBitmapPage(1 + 4064 * 8));
  }
  auto pf = Reopen(dir.File("big"));
  TFreeSpaceManager fs(*pf);
  EXPECT_EQ(fs.PFSPages().size(), 2u);
  EXPECT_FALSE(fs.IsPageFree(1 + 4064 * 8));
  EXPECT_TRUE(fs.IsPageFree(2 + 4064 * 8));
}

TEST(FreeSpaceTest, HeaderCountsTooSmallAreRefused) {
  ScratchDir dir;
  {
    auto pf = NewContainer(dir.File("c"), dfmNormal, false);
    TFreeSpaceManager fs(*pf);
    TIntegerArray got;
    ASSERT_TRUE(fs.GetPages(1, 1, got, false));
  }
  // Each header count is zeroed in turn and saved, so a new manager must refuse the file because
  // that count times the page size no longer covers the extent count; the value is then restored
  // so the next row starts from a valid header.
  for (auto [field, message] :
       {std::pair{&TESFSHeader::PFSPageCount,
                  "TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!"},
        std::pair{&TESFSHeader::GAMPageCount,
                  "TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!"}}) {
    auto pf = Reopen(dir.File("c"));
    const int32_t keep = pf->Header().*field;
    pf->Header().*field = 0;
    pf->SaveHeader();
    EXPECT_EQ(ErrorOf([&] { TFreeSpaceManager fs(*pf); }), message);
    pf->Header().*field = keep;
    pf->SaveHeader();
  }
}

TEST(FreeSpaceTest, UnreadableBitmapPagesAreNamedByTheirGamPage) {
  ScratchDir dir;
  const std::string name = dir.File("c");
  {
    auto pf = NewContainer(name, dfmNormal, false);
    TFreeSpaceManager fs(*pf);
    TIntegerArray got;
    ASSERT_TRUE(fs.GetPages(1, 1, got, false));
  }
  // good is the whole file after one allocation; each row damages one bitmap page in a fresh copy
  // of it.
  const std::vector<uint8_t> good = testing::ReadAll(name);
  // A failing SGAM page 3 is reported with pageNo = 2, the number of its GAM page.
  const std::pair<int, const char*> rows[] = {
      {1, "TFreeSpaceManager.LoadPFS - can not load page, pageNo = 1"},
      {2, "TFreeSpaceManager.LoadGAM - can not load page, pageNo = 2"},
      {3, "TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = 2"},
  };
  for (const auto& [page, message] : rows) {
    std::vector<uint8_t> bad = good;
    // The container header takes 280 bytes and each page has 32 bytes before its data, so page 1's
    // first data byte lies at 280 + 4096 + 32 = 4408.
    bad[280 + static_cast<size_t>(page) * 4096 + 32] ^= 0x01;  // first data byte: checksum fails
    testing::WriteAll(name, bad);
    auto pf = Reopen(name);
    EXPECT_EQ(ErrorOf([&] { TFreeSpaceManager fs(*pf); }), message);
  }
}

TEST(FreeSpaceTest, GrowthFailureLeavesNothingBehind) {
  ScratchDir dir;
  auto pf = NewContainer(dir.File("c"), dfmNormal, false);
  TFreeSpaceManager fs(*pf);
  TIntegerArray got;
  ASSERT_TRUE(fs.GetPages(1, 1, got, false));
  const int64_t size = pf->StreamSize();

  // The volume is "full" just above the current size.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit lim = old;
  lim.rlim_cur = static_cast<rlim_t>(size + 280 + 4096);
  ::setrlimit(RLIMIT_FSIZE, &lim);
  // 5000 pages need 625 new extents, far more than one page of room, so growth has to fail.
  const bool grown = fs.GetPages(5000, 9, got, true);
  ::setrlimit(RLIMIT_FSIZE, &old);

  // After the failure, got is empty and the counts, the header and the free extent count match the
  // state before the call.
  EXPECT_FALSE(grown);
  EXPECT_TRUE(got.Empty());
  EXPECT_EQ(fs.ExtentCount(), 1);
  EXPECT_EQ(pf->Header().PageCount, 9);
  EXPECT_EQ(pf->Header().PFSPageCount, 1);
  EXPECT_EQ(fs.FreeExtentCount(), 0);
  // Still usable afterwards, and consistent on disk.
  ASSERT_TRUE(fs.GetPages(1, 1, got, false));
  EXPECT_EQ(got, (TIntegerArray{5}));
  pf.reset();
  auto again = Reopen(dir.File("c"));
  TFreeSpaceManager fs2(*again);
  EXPECT_FALSE(fs2.IsPageFree(5));
  EXPECT_TRUE(fs2.IsPageFree(6));
}

}  // namespace
}  // namespace hv
