/*
 * Exercises the single-file container through its handle API. It covers reads and writes across
 * pages and seeks with origin 0 from the start, 1 from the current position and 2 from the end. It
 * also covers sparse writes, truncation, handle numbering, passwords for the container and for
 * single files, in-memory and read-only opening, a full disk, and part files. Tests build
 * containers through the Create helper, which makes the fixture's db.edb either in memory or on
 * disk, and read contents back with ReadWhole. A parameterized test runs 1500 random operations
 * against a map of expected contents in three page layouts, then checks page accounting and
 * listing after reopening.
 */
#include "engine/container/single_file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "container_test_util.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ReadAll;
using testing::ScratchDir;

// seed + 31 * i alone repeats every 256 bytes; the i / 251 term adds one or two across any
// 256-byte step, so bytes 256 apart always differ and a page read from the wrong offset is
// noticed.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 31 + i / 251);
  return v;
}

// Sizes the file by seeking to the end with origin 2, rewinds, and reads it whole; a failed open
// is recorded as a test failure and gives an empty vector.
std::vector<uint8_t> ReadWhole(TESingleFileSystem& fs, const std::string& path) {
  const int32_t h = fs.FileOpen(path, kFileModeRead);
  EXPECT_GE(h, 0) << path;
  if (h < 0) return {};
  const int64_t size = fs.FileSeek(h, 0, 2);
  fs.FileSeek(h, 0, 0);
  std::vector<uint8_t> out(static_cast<size_t>(size));
  EXPECT_EQ(fs.FileRead(h, out), size) << path;
  fs.FileClose(h);
  return out;
}

class SingleFileSystemTest : public ::testing::Test {
 protected:
  // Defaults to an in-memory container without a password; tests that need the file on disk pass
  // false.
  std::unique_ptr<TESingleFileSystem> Create(std::string_view password = {},
                                             bool in_memory = true) {
    return std::make_unique<TESingleFileSystem>(name_, kOpenModeCreate, in_memory, password);
  }
  ScratchDir dir_;
  std::string name_ = dir_.File("db.edb");
};

TEST_F(SingleFileSystemTest, ReadAcrossAPageBoundary) {
  auto fs = Create();
  const int32_t h = fs->FileOpen("f", kOpenModeCreate);
  // Bytes 4060 to 4063 end the first page's 4064 data bytes and byte 4064 starts the second, so
  // the read below crosses the boundary.
  const std::vector<uint8_t> data = Pattern(4065, 3);
  ASSERT_EQ(fs->FileWrite(h, data), 4065);
  EXPECT_EQ(fs->FileSeek(h, 4060, 0), 4060);
  std::vector<uint8_t> got(10, 0xEE);
  // Only five bytes remain before the end, so the read is short and leaves the rest of the buffer
  // untouched.
  ASSERT_EQ(fs->FileRead(h, got), 5);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 5, data.begin() + 4060));
  EXPECT_EQ(got[5], 0xEE);
  EXPECT_EQ(fs->FileRead(h, got), 0);  // at the end
  // From the end, -1 lands on 4064; 10 more from the current position gives 4074, past the end,
  // which seeking allows.
  EXPECT_EQ(fs->FileSeek(h, -1, 2), 4064);
  EXPECT_EQ(fs->FileSeek(h, 10, 1), 4074);
}

TEST_F(SingleFileSystemTest, WriteAt10000OfAnEmptyFile) {
  auto fs = Create();
  const int32_t h = fs->FileOpen("f", kOpenModeCreate);
  // One byte at 10000 makes the file 10001 bytes, which rounds up to 3 data pages of 4064, and
  // everything before it reads as zeros.
  fs->FileSeek(h, 10000, 0);
  const uint8_t one = 0x5A;
  ASSERT_EQ(fs->FileWrite(h, std::span<const uint8_t>(&one, 1)), 1);
  const TDIREntry& e = fs->Directory().ReadEntry(fs->Directory().FindEntry("f"));
  EXPECT_EQ(e.FileSize, 10001);
  TIntegerArray *m, *d;
  fs->PageMaps().GetMaps(e, m, d);
  EXPECT_EQ(d->Count(), 3);
  fs->FileClose(h);
  std::vector<uint8_t> all = ReadWhole(*fs, "f");
  ASSERT_EQ(all.size(), 10001u);
  EXPECT_TRUE(std::all_of(all.begin(), all.end() - 1, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(all.back(), 0x5A);
}

// The stored pages of a file grown by a write beyond its end, byte for byte: the gap page
// holds plain zeros, the written pages the data with zeros around it (encrypted with the
// container key when there is one), and pages freed by a deleted file show none of their
// old bytes when a new file takes them.
TEST_F(SingleFileSystemTest, StoredPagesOfAGrownFileAreExact) {
  constexpr int32_t kData = 4064;
  for (const std::string_view password : {"", "pw"}) {
    SCOPED_TRACE(password);
    auto fs = Create(password);
    // The deleted file's five pages become free for f to take, so any stale bytes would show in
    // the page comparison below.
    int32_t h = fs->FileOpen("old", kOpenModeCreate);
    ASSERT_EQ(fs->FileWrite(h, Pattern(5 * kData, 9)), 5 * kData);
    fs->FileClose(h);
    ASSERT_TRUE(fs->DeleteFile("old"));
    h = fs->FileOpen("f", kOpenModeCreate);
    const std::vector<uint8_t> data = Pattern(5000, 1);
    // 5000 bytes at 6000 give 11000 bytes in three pages: page 0 (0 to 4063) is all gap, page 1
    // holds zeros up to 6000 then data, and page 2 holds the rest of the data and zeros after
    // 11000.
    fs->FileSeek(h, 6000, 0);
    ASSERT_EQ(fs->FileWrite(h, data), 5000);
    fs->FileClose(h);

    std::vector<uint8_t> plain(3 * kData, 0);
    std::copy(data.begin(), data.end(), plain.begin() + 6000);
    const TDIREntry& e = fs->Directory().ReadEntry(fs->Directory().FindEntry("f"));
    TIntegerArray *m, *d;
    fs->PageMaps().GetMaps(e, m, d);
    ASSERT_EQ(d->Count(), 3);
    TPageFileManager& pf = fs->PageFile();
    for (int32_t k = 0; k < 3; ++k) {
      std::vector<uint8_t> bytes(plain.begin() + k * kData, plain.begin() + (k + 1) * kData);
      TPageHeader hdr;
      hdr.LinkPageNo = -1;
      hdr.PageType = kPageTypeData;
      hdr.EncryptionType = k > 0 && !password.empty() ? 1 : 0;  // the gap page is never encrypted
      // The expected image follows the stored form: payload encrypted with the container key,
      // checksum over the stored bytes, the encoded header, then the payload.
      if (hdr.EncryptionType == 1) pf.ContainerKey()->EncryptBuffer(bytes);
      hdr.DataChecksum = ComputeChecksum(0, bytes);
      std::vector<uint8_t> image(kPageHeaderSize + kData);
      hdr.Encode(std::span<uint8_t, kPageHeaderSize>(image.data(), kPageHeaderSize));
      std::copy(bytes.begin(), bytes.end(), image.begin() + kPageHeaderSize);
      std::vector<uint8_t> stored(image.size());
      // Reads the raw page straight from the stream at page number times page size, without the
      // file system's own decoding.
      pf.Stream().Seek(0, int64_t{(*d)[k]} * pf.PageSize());
      ASSERT_EQ(pf.Stream().Read(stored), static_cast<int64_t>(stored.size()));
      EXPECT_EQ(stored, image) << "page " << k;
    }
    // ReadWhole stops at the file size, so only the first 11000 bytes of plain are compared.
    EXPECT_EQ(ReadWhole(*fs, "f"), std::vector<uint8_t>(plain.begin(), plain.begin() + 11000));
  }
}

TEST_F(SingleFileSystemTest, CreateEmptiesAClosedFileAndRefusesAnOpenOne) {
  auto fs = Create();
  int32_t h = fs->FileOpen("f", kOpenModeCreate);
  ASSERT_EQ(fs->FileWrite(h, Pattern(9000, 1)), 9000);
  // An open file cannot be recreated and keeps its 9000 bytes.
  EXPECT_EQ(fs->FileCreate("f"), kErrInUse);
  EXPECT_EQ(fs->FileSeek(h, 0, 2), 9000);
  fs->FileClose(h);
  const int32_t first_map =
      fs->Directory().ReadEntry(fs->Directory().FindEntry("f")).FirstMapPageNo;
  // Opening a closed file in create mode empties it and frees its old map page.
  h = fs->FileOpen("f", kOpenModeCreate);
  ASSERT_GE(h, 0);
  EXPECT_EQ(fs->FileSeek(h, 0, 1), 0);
  EXPECT_EQ(fs->FileSeek(h, 0, 2), 0);
  EXPECT_TRUE(fs->FreeSpace().IsPageFree(first_map));
  EXPECT_FALSE(fs->DeleteFile("f"));  // open
  fs->FileClose(h);
  EXPECT_TRUE(fs->DeleteFile("f"));
  EXPECT_FALSE(fs->DeleteFile("f"));
  EXPECT_EQ(fs->FileOpen("f", kFileModeReadWrite), -1);
}

TEST_F(SingleFileSystemTest, HandlesAreNeverReusedAndUnknownHandlesAreHarmless) {
  auto fs = Create();
  // Handles count up from 0 and a closed number is never handed out again, so the calls on handle
  // 0 below act on nothing.
  EXPECT_EQ(fs->FileOpen("a", kOpenModeCreate), 0);
  fs->FileClose(0);
  EXPECT_EQ(fs->FileOpen("a", kFileModeReadWrite), 1);
  EXPECT_EQ(fs->FileOpen("a", kFileModeReadWrite), 2);
  std::vector<uint8_t> buf(4);
  // Read, write and seek on an unknown handle return 0, while FileSetSize reports
  // kErrUnknownHandle.
  EXPECT_EQ(fs->FileRead(0, buf), 0);
  EXPECT_EQ(fs->FileWrite(0, buf), 0);
  EXPECT_EQ(fs->FileSeek(0, 5, 0), 0);
  EXPECT_EQ(fs->FileSetSize(0, 5), kErrUnknownHandle);
  fs->FileClose(0);
  EXPECT_EQ(fs->OpenHandleCount(), 2);
  // No entry has this name, so opening it without create mode gives -1.
  EXPECT_EQ(fs->FileOpen("folder", kFileModeReadWrite), -1);
}

TEST_F(SingleFileSystemTest, ShrinkingThenGrowingReadsZeros) {
  auto fs = Create();
  const int32_t h = fs->FileOpen("f", kOpenModeCreate);
  ASSERT_EQ(fs->FileWrite(h, Pattern(3000, 9)), 3000);
  // Growing back exposes bytes 100 to 2999 of the same page, and they must read as zeros rather
  // than the old pattern, so the shrink has to clear the rest of the kept page.
  ASSERT_EQ(fs->FileSetSize(h, 100), 100);
  ASSERT_EQ(fs->FileSetSize(h, 3000), 3000);
  fs->FileSeek(h, 0, 0);
  std::vector<uint8_t> got(3000);
  ASSERT_EQ(fs->FileRead(h, got), 3000);
  const std::vector<uint8_t> head = Pattern(100, 9);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + 100, got.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(SingleFileSystemTest, PasswordsOfTheContainer) {
  {
    auto fs = Create("secret", false);
    EXPECT_TRUE(fs->IsEncrypted());
    const int32_t h = fs->FileOpen("plain.txt", kOpenModeCreate);
    const std::string text = "a clearly recognisable sentence in the data page";
    ASSERT_EQ(
        fs->FileWrite(h, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
        static_cast<int64_t>(text.size()));
  }
  const std::vector<uint8_t> disk = ReadAll(name_);
  // Neither the data nor the file name shows in the raw container, so the directory is encrypted
  // along with the data pages.
  for (const std::string needle : {"recognisable", "plain.txt"}) {
    EXPECT_EQ(std::search(disk.begin(), disk.end(), needle.begin(), needle.end()), disk.end())
        << needle;
  }
  EXPECT_TRUE(TESingleFileSystem::IsEncrypted(name_));
  EXPECT_TRUE(TESingleFileSystem::CheckPassword(name_, "secret"));
  // Passwords are matched exactly: a change of case fails, and so does an empty password.
  EXPECT_FALSE(TESingleFileSystem::CheckPassword(name_, "Secret"));
  EXPECT_FALSE(TESingleFileSystem::CheckPassword(name_, ""));
  // A wrong password throws from the constructor, with the container's file name in the message.
  EXPECT_EQ(
      ErrorOf([&] { TESingleFileSystem fs(name_, kFileModeReadWrite, false, "wrong"); }),
      "TESingleFileSystem.Create - invalid password specified, file name = \"" + name_ + "\"");
  {
    TESingleFileSystem fs(name_, kFileModeRead, false, "secret");
    // File names inside the container are matched without regard to case.
    const std::vector<uint8_t> back = ReadWhole(fs, "PLAIN.TXT");
    EXPECT_EQ(std::string(back.begin(), back.end()),
              "a clearly recognisable sentence in the data page");
  }
  // Creating never checks a password.
  TESingleFileSystem fresh(name_, kOpenModeCreate, false, "other");
  EXPECT_FALSE(fresh.FileExists("plain.txt"));
  // Without a password the container is plain, and any password opens it.
  {
    TESingleFileSystem plain(dir_.File("plain.edb"), kOpenModeCreate, false);
    EXPECT_FALSE(plain.IsEncrypted());
  }
  EXPECT_TRUE(TESingleFileSystem::CheckPassword(dir_.File("plain.edb"), "anything"));
}

TEST_F(SingleFileSystemTest, FilePasswordPrompt) {
  auto fs = Create();
  // The file gets its own password, stored with a question and answer.
  const int32_t h = fs->FileOpen("locked", kOpenModeCreate, "pw", "question?", "answer");
  ASSERT_GE(h, 0);
  ASSERT_EQ(fs->FileWrite(h, Pattern(5000, 4)), 5000);
  fs->FileClose(h);
  // Without a password handler the prompt counts as cancelled, so the open fails.
  EXPECT_EQ(fs->FileOpen("locked", kFileModeRead), -1);  // no prompt: cancelled
  std::vector<std::string> answers = {"nope", "pw"};
  int asked = 0;
  // The handler hands out the next answer on each call and cancels once the list is used up.
  fs->SetOnPassword(
      [&](TESingleFileSystem&, const std::string& path, std::string& pw, bool& cancel) {
        EXPECT_EQ(path, "locked");
        if (asked >= static_cast<int>(answers.size())) {
          cancel = true;
          return;
        }
        pw = answers[static_cast<size_t>(asked++)];
      });
  // wrong and then nope fail and pw succeeds, so the handler ran twice and the handle now holds a
  // file key.
  const int32_t h2 = fs->FileOpen("locked", kFileModeRead, "wrong");
  ASSERT_GE(h2, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(fs->Handle(h2)->FileKey.has_value());
  // asked is already 2, so the handler cancels this time.
  EXPECT_EQ(fs->FileOpen("locked", kFileModeRead), -1);  // the prompt is cancelled this time
  std::vector<uint8_t> got(5000);
  EXPECT_EQ(fs->FileRead(h2, got), 5000);
  EXPECT_EQ(got, Pattern(5000, 4));
}

TEST_F(SingleFileSystemTest, InMemoryContainerNeverWritesToDisk) {
  {
    auto fs = Create({}, false);
    const int32_t h = fs->FileOpen("kept", kOpenModeCreate);
    ASSERT_EQ(fs->FileWrite(h, Pattern(6000, 2)), 6000);
  }
  const std::vector<uint8_t> before = ReadAll(name_);
  {
    TESingleFileSystem mem(name_, kOpenModeCreate, true);  // exists: opened, not replaced
    EXPECT_EQ(ReadWhole(mem, "kept"), Pattern(6000, 2));
    const int32_t h = mem.FileOpen("new", kOpenModeCreate);
    ASSERT_EQ(mem.FileWrite(h, Pattern(50000, 7)), 50000);
    EXPECT_TRUE(mem.DeleteFile("kept"));
    mem.FileFlush(h);
  }
  // Writes, a delete and a flush in the in-memory container leave the file on disk byte for byte
  // as it was.
  EXPECT_EQ(ReadAll(name_), before);
}

TEST_F(SingleFileSystemTest, ReadOnlyContainerRefusesChanges) {
  {
    auto fs = Create({}, false);
    fs->FileCreate("f");
  }
  const std::vector<uint8_t> before = ReadAll(name_);
  // Opened for reading only, so every change below is refused and the file on disk stays
  // unchanged.
  TESingleFileSystem fs(name_, kFileModeRead, false);
  const int32_t h = fs.FileOpen("f", kFileModeRead);
  ASSERT_GE(h, 0);
  // A refused write returns 0 bytes and leaves the reason in LastError, while FileSetSize and
  // FileCreate return it directly.
  EXPECT_EQ(fs.FileWrite(h, Pattern(10, 1)), 0);
  EXPECT_EQ(fs.LastError(), kErrReadOnly);
  EXPECT_EQ(fs.FileSetSize(h, 10), kErrReadOnly);
  EXPECT_EQ(fs.FileCreate("g"), kErrReadOnly);
  EXPECT_FALSE(fs.RenameFile("f", "g"));
  fs.FileClose(h);
  EXPECT_FALSE(fs.DeleteFile("f"));
  EXPECT_EQ(ReadAll(name_), before);
}

TEST_F(SingleFileSystemTest, FullDiskIsReportedNotSwallowed) {
  auto fs = Create({}, false);
  int calls = 0;
  fs->SetOnDiskFull([&](TESingleFileSystem&) { ++calls; });
  const int32_t h = fs->FileOpen("f", kOpenModeCreate);
  ASSERT_EQ(fs->FileWrite(h, Pattern(20000, 5)), 20000);
  // Flushing first puts the 20000 bytes on disk, so the limit below blocks only what follows.
  fs->FileFlush(h);

  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit lim = old;
  // Lets the file grow by only two 4096-byte pages; with SIGXFSZ ignored, a write past the limit
  // fails with an error instead of ending the process.
  lim.rlim_cur = static_cast<rlim_t>(ReadAll(name_).size() + 2 * 4096);
  ::setrlimit(RLIMIT_FSIZE, &lim);
  const int64_t wrote = fs->FileWrite(h, Pattern(400000, 6));
  const int err = fs->LastError();
  const int64_t resized = fs->FileSetSize(h, 900000);
  const int32_t created = fs->FileCreate("g");  // fits in the directory page
  ::setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_EQ(wrote, 0);
  EXPECT_EQ(err, kErrDiskFull);
  EXPECT_EQ(resized, kErrDiskFull);
  EXPECT_GE(created, 0);
  // The disk-full handler ran once for the failed write and once for the failed resize, and not
  // for the create.
  EXPECT_EQ(calls, 2);
  fs->FileClose(h);
  // Closing and reopening shows that the failed operations left the data already written intact.
  fs.reset();
  TESingleFileSystem again(name_, kFileModeReadWrite, false);
  EXPECT_EQ(ReadWhole(again, "f"), Pattern(20000, 5));
  EXPECT_TRUE(again.FileExists("g"));
}

TEST_F(SingleFileSystemTest, ContainerSpreadOverPartFiles) {
  {
    // 544-byte pages, 2-page extents and a last argument of 20000 make 100000 bytes spill into
    // part files named db.edb1, db.edb2 and so on.
    TESingleFileSystem fs(name_, kOpenModeCreate, false, "", "", "", 544, 2, 20000);
    const int32_t h = fs.FileOpen("big", kOpenModeCreate);
    ASSERT_EQ(fs.FileWrite(h, Pattern(100000, 8)), 100000);
  }
  EXPECT_TRUE(std::filesystem::exists(name_ + "1"));
  EXPECT_TRUE(std::filesystem::exists(name_ + "5"));
  {
    TESingleFileSystem fs(name_, kFileModeReadWrite, false);
    EXPECT_EQ(ReadWhole(fs, "big"), Pattern(100000, 8));
    EXPECT_TRUE(fs.DeleteFile("big"));  // the released tail is cut off, parts and all
  }
  EXPECT_FALSE(std::filesystem::exists(name_ + "1"));
  TESingleFileSystem fs(name_, kFileModeReadWrite, false);
  EXPECT_FALSE(fs.FileExists("big"));
  // The caption wraps the path in quotes after "Password for" and leaves backslashes as they are.
  EXPECT_EQ(PasswordPromptCaption("a\\b"), "Password for \"a\\b\"");
}

// Random operations over many files, checked against a model and after reopening.
struct RoundTripCase {
  // mode picks the page layout through PageLayoutForMode; an empty password gives a plain
  // container.
  int mode;
  const char* password;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, RandomOperationsMatchAModel) {
  ScratchDir dir;
  const std::string name = dir.File("r.edb");
  const TPageLayout layout = PageLayoutForMode(GetParam().mode);
  const std::string password = GetParam().password;
  std::map<std::string, std::vector<uint8_t>> model;
  // A fixed seed makes every run perform the same operations, so a failure can be repeated.
  std::mt19937 rng(20261212);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> names = {"a.dat",      "b.idx",      "C.bif",        "d.bdf",
                                          "sub\\e.dat", "sub\\F.dat", "sub\\deep\\g", "h",
                                          "i.tmp",      "J.x"};
  auto key = [&](const std::string& n) {  // the model's key: names are case-insensitive
    std::string k = n;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
  };

  auto verify = [&](TESingleFileSystem& fs) {
    for (const auto& [n, bytes] : model) ASSERT_EQ(ReadWhole(fs, n), bytes) << n;
    // Every page in use belongs to a bitmap, the directory or a live file.
    int64_t expected = static_cast<int64_t>(fs.FreeSpace().PFSPages().size()) +
                       2 * static_cast<int64_t>(fs.FreeSpace().GAMPages().size()) +
                       static_cast<int64_t>(fs.Directory().Pages().size());
    const TDIRArray& t = fs.Directory().Table();
    for (int32_t i = 0; i < t.ItemCount(); ++i) {
      const TDIREntry& e = t.ReadItem(i);
      // Deleted entries and files with no map own no pages.
      if (e.Deleted || e.FirstMapPageNo == -1) continue;
      TIntegerArray *m, *d;
      fs.PageMaps().GetMaps(e, m, d);
      expected += m->Count() + d->Count();
    }
    int64_t used = 0;
    for (int32_t p = 1; p < fs.PageFile().Header().PageCount; ++p)
      used += !fs.FreeSpace().IsPageFree(p);
    EXPECT_EQ(used, expected);
  };

  {
    TESingleFileSystem fs(name, kOpenModeCreate, false, password, "", "", layout.PageSize,
                          layout.ExtentPageCount);
    // The folders must exist before names under sub can be created.
    fs.Directory().ForceDirectories("sub\\deep");
    for (int step = 0; step < 1500; ++step) {
      const std::string& n = names[static_cast<size_t>(pick(static_cast<int>(names.size())))];
      const bool exists = model.count(key(n)) != 0;
      switch (pick(6)) {
        case 0:
          ASSERT_GE(fs.FileCreate(n), 0);
          model[key(n)].clear();
          break;
        case 1:
        case 2: {  // write somewhere, possibly past the end
          if (!exists) break;
          auto& bytes = model[key(n)];
          const int32_t h = fs.FileOpen(n, kFileModeReadWrite);
          ASSERT_GE(h, 0);
          // The position may lie up to 2999 bytes past the end, so writes also make gaps, which
          // the model fills with zeros.
          const int64_t pos = pick(static_cast<int>(bytes.size()) + 3000);
          const std::vector<uint8_t> chunk =
              Pattern(static_cast<size_t>(pick(9000)), static_cast<uint8_t>(step));
          fs.FileSeek(h, pos, 0);
          ASSERT_EQ(fs.FileWrite(h, chunk), static_cast<int64_t>(chunk.size()));
          // A chunk of length zero changes neither the file nor the model, even when the position
          // is past the end.
          if (!chunk.empty()) {
            if (bytes.size() < pos + chunk.size())
              bytes.resize(static_cast<size_t>(pos) + chunk.size(), 0);
            std::copy(chunk.begin(), chunk.end(), bytes.begin() + pos);
          }
          fs.FileClose(h);
          break;
        }
        case 3: {
          if (!exists) break;
          const int32_t h = fs.FileOpen(n, kFileModeReadWrite);
          // One time in three the file is emptied; otherwise it is resized to anything below 40000
          // bytes, growing with zeros or shrinking.
          const int64_t size = pick(3) == 0 ? 0 : pick(40000);
          ASSERT_EQ(fs.FileSetSize(h, size), size);
          model[key(n)].resize(static_cast<size_t>(size), 0);
          fs.FileClose(h);
          break;
        }
        case 4:
          // Deleting succeeds exactly when the model has the file.
          EXPECT_EQ(fs.DeleteFile(n), exists);
          model.erase(key(n));
          break;
        case 5: {
          const std::string& to = names[static_cast<size_t>(pick(static_cast<int>(names.size())))];
          // Renaming works only onto a free name or onto the same name spelt differently, and the
          // model then moves the contents.
          const bool ok = exists && (model.count(key(to)) == 0 || key(to) == key(n));
          EXPECT_EQ(fs.RenameFile(n, to), ok) << n << " -> " << to;
          if (ok) {
            auto bytes = std::move(model[key(n)]);
            model.erase(key(n));
            model[key(to)] = std::move(bytes);
          }
          break;
        }
      }
      // The file just changed reads as the model says.
      if (const auto it = model.find(key(n)); it != model.end()) {
        ASSERT_EQ(ReadWhole(fs, n), it->second) << "step " << step;
      }
      // The full check reads every file, so it runs only every 300 steps, step 0 included.
      if (step % 300 == 0) verify(fs);
    }
    verify(fs);
  }
  // Reopening from disk checks that everything survives closing.
  TESingleFileSystem again(name, kFileModeReadWrite, false, password);
  verify(again);
  // Listing shows exactly the model's files.
  size_t listed = 0;
  for (const char* folder : {"", "sub\\", "sub\\deep\\"}) {
    TESFSSearchRec rec;
    // FindFirst and FindNext return 0 while entries remain, and rec.Name is relative to the
    // folder, so the folder is prefixed for the model lookup.
    for (int r = again.FindFirst(std::string(folder) + "*", 0, rec); r == 0;
         r = again.FindNext(rec)) {
      EXPECT_EQ(model.count(key(folder + rec.Name)), 1u) << rec.Name;
      ++listed;
    }
  }
  EXPECT_EQ(listed, model.size());
  // Deleting everything releases every file page and cuts the file.
  for (const auto& [n, bytes] : std::map(model)) ASSERT_TRUE(again.DeleteFile(n));
  model.clear();
  verify(again);
}

// Each layout runs once, and only the normal one has a container password.
INSTANTIATE_TEST_SUITE_P(Modes, RoundTripTest,
                         ::testing::Values(RoundTripCase{dfmCompact, ""},
                                           RoundTripCase{dfmNormal, "pass word"},
                                           RoundTripCase{dfmLarge, ""}));

}  // namespace
}  // namespace hv
