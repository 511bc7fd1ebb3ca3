/*
 * Checks the page map kept for each file inside a single-file container. Map pages hold the file's
 * data page numbers as 4-byte entries and are chained through their header link. They grow and
 * shrink with the file's size. The fixture opens one file in a fresh in-memory container. Each
 * test resizes or writes that file, then reads the map and data page lists back through GetMaps
 * and the raw map pages through the page file, with expected errors caught by ErrorOf and compared
 * by message.
 */
#include "engine/container/page_map.h"

#include <gtest/gtest.h>

#include <memory>

#include "container_test_util.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ScratchDir;

class PageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_ = std::make_unique<TESingleFileSystem>(dir_.File("c.edb"), kOpenModeCreate, true);
    handle_ = fs_->FileOpen("f.dat", kOpenModeCreate);
    ASSERT_GE(handle_, 0);
  }
  // Reread on each call, since resizing changes the entry's size and first map page.
  TDIREntry Entry() { return fs_->Directory().ReadEntry(fs_->Directory().FindEntry("f.dat")); }
  // Copies the lists GetMaps points to, so the test compares its own snapshot even after later
  // resizing.
  void Maps(TIntegerArray& map, TIntegerArray& data) {
    TIntegerArray *m = nullptr, *d = nullptr;
    fs_->PageMaps().GetMaps(Entry(), m, d);
    map = *m;
    data = *d;
  }

  ScratchDir dir_;
  std::unique_ptr<TESingleFileSystem> fs_;
  int32_t handle_ = -1;
};

TEST_F(PageMapTest, FileOf4065BytesAndItsShrinking) {
  // One byte more than a page's 4064 data bytes, so the file needs two data pages under one map
  // page.
  std::vector<uint8_t> bytes(4065, 7);
  ASSERT_EQ(fs_->FileWrite(handle_, bytes), 4065);
  TIntegerArray map, data;
  Maps(map, data);
  ASSERT_EQ(map.Count(), 1);
  ASSERT_EQ(data.Count(), 2);
  // The map page lists exactly the two data pages, the rest is zero.
  std::vector<uint8_t> raw(4064);
  TPageHeader hdr;
  ASSERT_TRUE(fs_->PageFile().ReadPage(map[0], hdr, raw));
  EXPECT_EQ(hdr.PageType, kPageTypeUFPM);
  // -1 ends the map chain: a single map page has no successor.
  EXPECT_EQ(hdr.LinkPageNo, -1);
  EXPECT_EQ(static_cast<int32_t>(testing::U32At(raw, 0)), data[0]);
  EXPECT_EQ(static_cast<int32_t>(testing::U32At(raw, 4)), data[1]);
  EXPECT_EQ(testing::U32At(raw, 8), 0u);

  // Dropping to exactly one page of data frees the second data page and clears its slot at offset
  // 4, as checked below.
  ASSERT_EQ(fs_->FileSetSize(handle_, 4064), 4064);
  EXPECT_TRUE(fs_->FreeSpace().IsPageFree(data[1]));
  EXPECT_FALSE(fs_->FreeSpace().IsPageFree(data[0]));
  ASSERT_TRUE(fs_->PageFile().ReadPage(map[0], hdr, raw));
  EXPECT_EQ(testing::U32At(raw, 4), 0u);

  // Truncating to zero frees the map page as well and leaves the entry with no map, so GetMaps on
  // it throws.
  ASSERT_EQ(fs_->FileSetSize(handle_, 0), 0);
  EXPECT_EQ(Entry().FirstMapPageNo, -1);
  EXPECT_TRUE(fs_->FreeSpace().IsPageFree(map[0]));
  EXPECT_TRUE(fs_->FreeSpace().IsPageFree(data[0]));
  // Origin 1 is relative to the current position, so this reports the position, which was pulled
  // back to the new end.
  EXPECT_EQ(fs_->FileSeek(handle_, 0, 1), 0);
  EXPECT_EQ(ErrorOf([&] {
              TIntegerArray *m, *d;
              fs_->PageMaps().GetMaps(Entry(), m, d);
            }),
            "TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
}

TEST_F(PageMapTest, The1017thDataPageAddsASecondMapPage) {
  // A 4064-byte map page at 4 bytes per entry has 1016 slots, so 1016 data pages still fit in one
  // map page.
  ASSERT_EQ(fs_->FileSetSize(handle_, 1016LL * 4064), 1016LL * 4064);
  TIntegerArray map, data;
  Maps(map, data);
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(data.Count(), 1016);
  // One byte more needs a 1017th data page, whose number becomes the first entry of a new chained
  // map page.
  ASSERT_EQ(fs_->FileSetSize(handle_, 1016LL * 4064 + 1), 1016LL * 4064 + 1);
  Maps(map, data);
  ASSERT_EQ(map.Count(), 2);
  EXPECT_EQ(data.Count(), 1017);
  TPageHeader hdr;
  std::vector<uint8_t> raw(4064);
  ASSERT_TRUE(fs_->PageFile().ReadPage(map[0], hdr, raw));
  EXPECT_EQ(hdr.LinkPageNo, map[1]);
  ASSERT_TRUE(fs_->PageFile().ReadPage(map[1], hdr, raw));
  EXPECT_EQ(hdr.LinkPageNo, -1);
  EXPECT_EQ(static_cast<int32_t>(testing::U32At(raw, 0)), data[1016]);
  // Growing past one extent takes whole extents: the data pages run on without gaps.
  EXPECT_EQ(data[1016] - data[1008], 8);
  // The lists read back from disk equal the cached ones.
  fs_->FileClose(handle_);
  const std::string name = dir_.File("c2.edb");
  {
    // Built on disk (third argument false) rather than in memory, so the reopening below reads the
    // maps from stored pages.
    TESingleFileSystem disk(name, kOpenModeCreate, false);
    const int32_t h = disk.FileOpen("f", kOpenModeCreate);
    ASSERT_EQ(disk.FileSetSize(h, 1017LL * 4064), 1017LL * 4064);
    TIntegerArray *m, *d;
    disk.PageMaps().GetMaps(disk.Directory().ReadEntry(0), m, d);
    map = *m;
    data = *d;
  }
  TESingleFileSystem again(name, 2, false);
  TIntegerArray *m, *d;
  again.PageMaps().GetMaps(again.Directory().ReadEntry(0), m, d);
  EXPECT_EQ(*m, map);
  EXPECT_EQ(*d, data);
}

TEST_F(PageMapTest, CorruptChainsRaise) {
  std::vector<uint8_t> bytes(3 * 4064, 1);
  ASSERT_EQ(fs_->FileWrite(handle_, bytes), 3 * 4064);
  // Only the copy gets the bad first map page; the real entry e stays valid for the AppendPages
  // call.
  TDIREntry e = Entry();
  TDIREntry other = e;
  other.FirstMapPageNo = 0;  // page 0 is the header
  EXPECT_EQ(ErrorOf([&] {
              TIntegerArray *m, *d;
              fs_->PageMaps().GetMaps(other, m, d);
            }),
            "TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
  // A page count of zero is refused before anything is appended.
  EXPECT_EQ(ErrorOf([&] { fs_->PageMaps().AppendPages(e, 0, true); }),
            "TUserFilePageMapManager.AppendPages - PageCount <= 0.");
  // A default entry has no map, so deleting pages from its end fails.
  TDIREntry none;
  EXPECT_EQ(ErrorOf([&] { fs_->PageMaps().DeletePagesFromEOF(none, 1); }),
            "TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
}

}  // namespace
}  // namespace hv
