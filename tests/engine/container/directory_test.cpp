/*
 * Tests the directory layer of the single-file container: name pattern matching, the 512-byte
 * on-disk entry, how entries fill and chain directory pages, path lookup, searches through
 * FindFirst, FindNext and FindClose, rename and delete rules, access-time stamping, and refusal of
 * corrupt directory headers. Most tests go through TESingleFileSystem and then inspect its
 * TDIRManager and page file directly. CorruptCountsAndChainsAreRefused edits the header through a
 * bare TPageFileManager before reopening, and ArrayErrors drives TDIRArray alone.
 */
#include "engine/container/directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "container_test_util.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ScratchDir;

// Takes the page size and extent page count from the layout for `mode` and creates a fresh
// container at `name`.
std::unique_ptr<TESingleFileSystem> NewFs(const std::string& name, int mode = dfmNormal) {
  const TPageLayout l = PageLayoutForMode(mode);
  return std::make_unique<TESingleFileSystem>(name, kOpenModeCreate, true, "", "", "", l.PageSize,
                                              l.ExtentPageCount);
}

TEST(FilePatternTest, MatchesAsTheDirectoryDoes) {
  struct Row {
    const char* name;
    const char* pattern;
    bool match;
  };
  // Matching ignores letter case, also for Windows-1252 accented letters; an empty pattern matches
  // nothing, "*" matches the empty name, and "*.*" also matches names without a dot.
  const Row rows[] = {
      {"table.dat", "*.DAT", true},
      {"ab", "?b", true},
      {"abc", "?b", false},
      {"abc", "*.*", true},
      {"noext", "*.*", true},
      {"a", "a*", true},
      {"abc", "*c", true},
      {"abc", "*b", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"x", "", false},
      {"", "*", true},
      {"a.b.c", "*.c", true},
      {"\xE9t\xE9", "\xC9T\xC9", true},  // é / É in Windows-1252
      {"[x]", "{X}", true},
      {"a1", "A!", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
  };
  // "[x]" matching "{X}" shows that the case fold also pairs '[' with '{', while '!' and '1' stay
  // apart; the last row gives the stars many placements over a name with no 'c' and must still
  // come out false.
  for (const Row& r : rows) {
    EXPECT_EQ(MatchesFilePattern(r.name, r.pattern), r.match) << r.name << " ~ " << r.pattern;
  }
}

TEST(DirectoryTest, EntryRoundTripsThrough512Bytes) {
  TDIREntry e;
  e.FirstMapPageNo = 77;
  e.FileSize = 0x123456789ALL;
  e.CreationTime = 1, e.LastWriteTime = 2, e.LastAccessTime = 3;
  e.Attributes = 16;
  e.ParentID = 5;
  e.PasswordRecord[0] = 0xAB;
  e.IsFolder = 1, e.HasPassword = 1;
  e.FileName = std::string(300, 'n');
  std::array<uint8_t, kDIREntrySize> raw{};
  // Encode writes the name from offset 224, cut to 259 bytes plus a zero terminator, and the
  // password record from offset 48.
  e.Encode(raw);
  EXPECT_EQ(raw[224 + 258], 'n');
  EXPECT_EQ(raw[224 + 259], 0);  // at most 259 characters and a terminator
  EXPECT_EQ(raw[48], 0xAB);
  EXPECT_EQ(raw[220], 1);
  const TDIREntry d = TDIREntry::Decode(raw);
  // A 40-bit size survives the round trip, so FileSize is stored wider than 32 bits.
  EXPECT_EQ(d.FileSize, e.FileSize);
  EXPECT_EQ(d.ParentID, 5);
  EXPECT_EQ(d.FileName, std::string(259, 'n'));
  EXPECT_EQ(d.FirstMapPageNo, 77);
}

TEST(DirectoryTest, SecondPageAtTheEighthEntryAndSlotReuse) {
  ScratchDir dir;
  auto fs = NewFs(dir.File("c.edb"));
  // Seven entries fill the first directory page; the eighth forces a second page, which the first
  // page's LinkPageNo then points to.
  for (int i = 0; i < 7; ++i) ASSERT_GE(fs->FileCreate("f" + std::to_string(i) + ".dat"), 0);
  EXPECT_EQ(fs->PageFile().Header().DIRPageCount, 1);
  ASSERT_GE(fs->FileCreate("b.dat"), 0);
  // h refers to the live header, so the check after the delete and re-create reads the current
  // counts.
  const TESFSHeader& h = fs->PageFile().Header();
  EXPECT_EQ(h.DIRPageCount, 2);
  EXPECT_EQ(h.DIRItemCount, 8);
  const auto& pages = fs->Directory().Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(h.FirstDIRPageNo, pages[0]);
  TPageHeader first;
  std::span<uint8_t> none;
  // An empty data span and a null pointer read only the page header.
  ASSERT_TRUE(fs->PageFile().ReadPage(pages[0], first, none, nullptr, 0));
  EXPECT_EQ(first.LinkPageNo, pages[1]);

  // Deleting frees b.dat's slot and the next create reuses it, so the item count stays 8 instead
  // of growing.
  const int32_t b = fs->Directory().FindEntry("b.dat");
  ASSERT_TRUE(fs->DeleteFile("b.dat"));
  EXPECT_EQ(fs->Directory().FindEntry("b.dat"), kErrNoName);
  ASSERT_GE(fs->FileCreate("a.dat"), 0);
  EXPECT_EQ(fs->Directory().FindEntry("a.dat"), b);
  EXPECT_EQ(h.DIRItemCount, 8);
}

TEST(DirectoryTest, LookupResults) {
  ScratchDir dir;
  auto fs = NewFs(dir.File("c.edb"));
  TDIRManager& d = fs->Directory();
  ASSERT_GE(d.CreateFolder("x"), 0);
  d.ForceDirectories("z/deep");
  ASSERT_GE(fs->FileCreate("z\\y"), 0);
  const int32_t x = d.FindEntry("x");
  const int32_t y = d.FindEntry("z\\y");
  ASSERT_GE(y, 0);
  struct Row {
    const char* path;
    int32_t expected;
  };
  // Lookup takes either separator and ignores case, and the root itself is -1. ".." climbs one
  // level and stays put at the root. A trailing separator is allowed, but two separators in a row
  // give kErrNoName. A missing name inside an existing folder, as x\y, gives kErrNotInFolder,
  // while a missing name at the root gives kErrNoName.
  const Row rows[] = {
      {"x\\y", kErrNotInFolder},
      {"nothing", kErrNoName},
      {"", kErrNoName},
      {"\\", -1},
      {"/", -1},
      {"\\z\\y", y},
      {"/Z/Y", y},
      {"z\\\\y", kErrNoName},
      {"z\\..\\x", x},
      {"..\\x", x},
      {"x\\", x},
      {"z/deep/../y", y},
  };
  for (const Row& r : rows) EXPECT_EQ(d.FindEntry(r.path), r.expected) << r.path;
  EXPECT_TRUE(d.FolderExists("z\\deep"));
  // "." counts as an existing folder, while a path to a file does not.
  EXPECT_TRUE(d.FolderExists("."));
  EXPECT_FALSE(d.FolderExists("z\\y"));
  // FileCreate makes no missing folders, unlike RenameFile below.
  EXPECT_EQ(fs->FileCreate("missing\\f"), kErrNoName);
}

TEST(DirectoryTest, FindFirstNextClose) {
  ScratchDir dir;
  auto fs = NewFs(dir.File("c.edb"));
  for (const char* n : {"table.dat", "b.idx", "Alpha.DAT"}) ASSERT_GE(fs->FileCreate(n), 0);
  fs->Directory().CreateFolder("folder.dat");
  ASSERT_GE(fs->FileCreate("folder.dat\\inner.dat"), 0);

  // Collects names until FindNext stops returning 0, then checks that a closed search answers
  // kErrFindClosed.
  auto list = [&](const std::string& pattern, uint32_t attr) {
    std::vector<std::string> names;
    TESFSSearchRec rec;
    for (int r = fs->FindFirst(pattern, attr, rec); r == 0; r = fs->FindNext(rec)) {
      names.push_back(rec.Name);
    }
    fs->FindClose(rec);
    EXPECT_EQ(fs->FindNext(rec), kErrFindClosed);
    return names;
  };
  // Results come in case-insensitive name order, not creation order; attribute 16 adds folders,
  // and a folder prefix limits the search to that folder.
  EXPECT_EQ(list("*.DAT", 0), (std::vector<std::string>{"Alpha.DAT", "table.dat"}));
  EXPECT_EQ(list("*.dat", 16), (std::vector<std::string>{"Alpha.DAT", "folder.dat", "table.dat"}));
  EXPECT_EQ(list("folder.dat\\*", 0), (std::vector<std::string>{"inner.dat"}));
  TESFSSearchRec rec;
  // No match gives kErrNoMoreFiles, while a missing folder gives kErrNoName.
  EXPECT_EQ(fs->FindFirst("*.zip", 0, rec), kErrNoMoreFiles);
  EXPECT_EQ(fs->FindFirst("nowhere\\*", 0, rec), kErrNoName);

  // The record carries size, attributes and times.
  const int32_t h = fs->FileOpen("b.idx", 2);
  std::vector<uint8_t> bytes(70000, 1);
  fs->FileWrite(h, bytes);
  fs->FileClose(h);
  ASSERT_EQ(fs->FindFirst("b.idx", 0, rec), 0);
  EXPECT_EQ(rec.Size, 70000);
  EXPECT_EQ(rec.FindData.FileSize, 70000);
  EXPECT_EQ(rec.Attr, 0u);
  EXPECT_NE(rec.Time, 0);
  // Times count 100-nanosecond units, so one two-second step is 20,000,000 of them.
  EXPECT_EQ(rec.FindData.LastWriteTime % 20000000, 0);  // two-second resolution
}

TEST(DirectoryTest, RenameRules) {
  ScratchDir dir;
  auto fs = NewFs(dir.File("c.edb"));
  ASSERT_GE(fs->FileCreate("Data.tbl"), 0);
  ASSERT_GE(fs->FileCreate("other.tbl"), 0);
  EXPECT_TRUE(fs->RenameFile("Data.tbl", "DATA.TBL"));  // only the letter case differs
  TESFSSearchRec rec;
  // The case-insensitive lookup finds the renamed file and reports the new spelling.
  ASSERT_EQ(fs->FindFirst("data.tbl", 0, rec), 0);
  EXPECT_EQ(rec.Name, "DATA.TBL");
  EXPECT_FALSE(fs->RenameFile("DATA.TBL", "other.tbl"));  // target exists
  EXPECT_FALSE(fs->RenameFile("none.tbl", "x.tbl"));      // source missing
  const int32_t h = fs->FileOpen("other.tbl", 2);
  EXPECT_FALSE(fs->RenameFile("other.tbl", "x.tbl"));  // open
  fs->FileClose(h);
  EXPECT_TRUE(fs->RenameFile("other.tbl", "sub\\dir\\x.tbl"));  // missing folders are made
  EXPECT_TRUE(fs->Directory().FolderExists("sub\\dir"));
  EXPECT_GE(fs->Directory().FindEntry("sub\\dir\\x.tbl"), 0);
  EXPECT_FALSE(fs->FileExists("other.tbl"));
  EXPECT_FALSE(fs->RenameFile("sub", "sub\\dir\\sub"));  // a folder never moves below itself
  EXPECT_FALSE(fs->DeleteFile("sub"));                   // nor is it deleted while it holds entries
  // Names are stored in Windows-1252 and come back as UTF-8.
  EXPECT_TRUE(fs->RenameFile("DATA.TBL", "Grüße.tbl"));
  ASSERT_EQ(fs->FindFirst("GRÜßE.TBL", 0, rec), 0);
  EXPECT_EQ(rec.Name, "Grüße.tbl");
  const int32_t g = fs->Directory().FindEntry("Grüße.tbl");
  ASSERT_GE(g, 0);
  // The stored entry holds Windows-1252 bytes, where ü and ß are the single bytes 0xFC and 0xDF.
  EXPECT_EQ(fs->Directory().ReadEntry(g).FileName,
            "Gr\xFC\xDF"
            "e.tbl");
}

TEST(DirectoryTest, OpeningStampsTheAccessTimeOncePerStep) {
  // The access time has two-second steps: the first open in a step writes it, a second
  // open in the same step writes nothing.
  ScratchDir dir;
  const std::string name = dir.File("db.edb");
  TESingleFileSystem fs(name, kOpenModeCreate, false, "", "", "", 4096, 8);
  fs.FileClose(fs.FileOpen("a", kOpenModeCreate));
  const int32_t entry = fs.Directory().FindEntry("a");
  ASSERT_GE(entry, 0);
  TDIREntry e = fs.Directory().ReadEntry(entry);
  // A stale value of 3 makes the first open in the loop write the current step.
  e.LastAccessTime = 3;
  fs.Directory().WriteItem(entry, e);
  // When the clock crosses a two-second step between the two opens, the loop retries up to three
  // times; after that the checks run anyway.
  for (int attempt = 0;; ++attempt) {
    const int64_t step = FileTimeNow();
    fs.FileClose(fs.FileOpen("a", 2));
    const auto written = std::filesystem::last_write_time(name);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fs.FileClose(fs.FileOpen("a", 2));
    if (FileTimeNow() != step && attempt < 3) continue;  // a step passed in between
    EXPECT_EQ(fs.Directory().ReadEntry(entry).LastAccessTime, step);
    // An unchanged modification time of the container shows that the second open wrote nothing to
    // disk.
    EXPECT_TRUE(std::filesystem::last_write_time(name) == written);
    break;
  }
}

TEST(DirectoryTest, CorruptCountsAndChainsAreRefused) {
  ScratchDir dir;
  const std::string name = dir.File("c.edb");
  {
    TESingleFileSystem fs(name, kOpenModeCreate, false);
    for (int i = 0; i < 9; ++i) ASSERT_GE(fs.FileCreate("f" + std::to_string(i)), 0);
  }
  // Opens the container through a bare TPageFileManager, applies `change` and saves the header,
  // without going through the directory's load checks.
  auto patch = [&](auto change) {
    TPageFileManager pf(name, 2, "", "", "", false, 4096, 8);
    change(pf);
    pf.SaveHeader();
  };
  // Nine entries span more than one directory page; `good` keeps the intact bytes so each
  // corruption starts from the same file.
  const std::vector<uint8_t> good = testing::ReadAll(name);
  // An item count of 100 does not fit the recorded directory pages, and opening throws with this
  // message.
  patch([](TPageFileManager& pf) { pf.Header().DIRItemCount = 100; });
  EXPECT_EQ(ErrorOf([&] { TESingleFileSystem fs(name, 2, true); }),
            "TDIRManager.Load - invalid directory counts in the container header.");
  testing::WriteAll(name, good);
  // A chain that loops back to its first page.
  int32_t first = 0;
  patch([&](TPageFileManager& pf) {
    first = pf.Header().FirstDIRPageNo;
    TPageHeader hdr;
    std::span<uint8_t> none;
    ASSERT_TRUE(pf.ReadPage(first, hdr, none, nullptr, 0));
    // Linking the first page to itself makes the chain loop, so the load stops at that page number
    // and throws.
    hdr.LinkPageNo = first;
    ASSERT_TRUE(pf.WritePage(first, hdr, none, nullptr, 0));
  });
  EXPECT_EQ(ErrorOf([&] { TESingleFileSystem fs(name, 2, true); }),
            "TDIRManager.Load - can not load page, pageNo = " + std::to_string(first));
}

TEST(DirectoryTest, ArrayErrors) {
  TDIRArray a;
  // An empty array rejects any index, and SetSize below the current count is refused with both
  // numbers in the message.
  EXPECT_EQ(ErrorOf([&] { a.ReadItem(0); }), "TDIRArray.ReadItem - invalid itemNo = 0");
  EXPECT_EQ(ErrorOf([&] { a.UpdateItem(3, TDIREntry{}); }),
            "TDIRArray.UpdateItem - invalid itemNo = 3");
  TDIREntry e;
  e.FileName = "a";
  a.AddItem(e);
  a.AddItem(e);
  EXPECT_EQ(ErrorOf([&] { a.SetSize(1); }),
            "TDIRArray.SetSize - newSize < itemCount error.  newSize = 1 itemCount = 2");
  // A deleted item keeps its slot but leaves the name index: one indexed item remains, the lookup
  // returns only index 1, and slot 0 is the first free one.
  e.Deleted = 1;
  a.UpdateItem(0, e);
  EXPECT_EQ(a.IndexedCount(), 1);
  EXPECT_EQ(a.FindByName("A"), (std::vector<int32_t>{1}));
  EXPECT_EQ(a.FirstDeleted(), 0);
}

}  // namespace
}  // namespace hv
