/*
 * Tests the three plain file stores (on disk, in memory, and temporary on disk) through the
 * TAbstractFile objects they hand out. As the assertions show, OpenFile takes a name, then flags
 * to create, to open read-only and to open exclusive, and files go back through the store's
 * CloseFile. Names match without regard to case. The memory and temporary stores keep a closed
 * file and return the same object when it is reopened. Errors are checked by the exact message
 * ErrorOf captures from the throwing call.
 */
#include "engine/container/table_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "container_test_util.h"
#include "engine/container/plain_file_system.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ReadAll;
using testing::ScratchDir;

// Copies the characters of a string into bytes, so raw file contents can be written and compared.
std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// Rewinds and reads the whole file, leaving the position at its end; every Seek here passes origin
// 0 and an absolute offset.
std::string ReadText(TAbstractFile& file) {
  file.Seek(0, 0);
  // ReadBuffer must fill the whole buffer: the CopyFrom test shows a short read throws rather than
  // returning fewer bytes.
  std::vector<uint8_t> buffer(static_cast<size_t>(file.GetSize()));
  file.ReadBuffer(buffer);
  return {buffer.begin(), buffer.end()};
}

TEST(DiskStoreTest, OpenCloseAndNames) {
  ScratchDir dir;
  TDiskPlainFileSystem store(dir.Path().string());
  // Writing 5 bytes to a freshly created file leaves both size and position at 5.
  TAbstractFile* file = store.OpenFile("cheat.dat", true, false, false);
  file->WriteBuffer(Bytes("hello"));
  EXPECT_EQ(file->GetSize(), 5);
  EXPECT_EQ(file->GetPosition(), 5);
  // The other spelling of an open name is refused as already open, and the message carries the
  // full path of the spelling asked for.
  EXPECT_EQ(ErrorOf([&] { store.OpenFile("CHEAT.DAT", false, false, false); }),
            "TDiskPlainFileSystem.OpenFile - File \"" + store.FullPath("CHEAT.DAT") +
                "\" is already open.");
  store.CloseFile(file);
  EXPECT_EQ(store.OpenFileCount(), 0u);
  EXPECT_EQ(ReadAll(dir.File("cheat.dat")), Bytes("hello"));

  file = store.OpenFile("cheat.dat", false, false, false);
  EXPECT_EQ(ReadText(*file), "hello");
  file->Seek(2, 0);
  // Here that cuts the 5 bytes down to the current position, 2.
  file->Write({});  // an empty write truncates
  EXPECT_EQ(file->GetSize(), 2);
  // Growing moves the position to the new end, 10.
  file->SetSize(10);
  EXPECT_EQ(file->GetPosition(), 10);
  store.CloseFile(file);

  // Without the create flag a missing name fails to open; with it, a missing subdirectory fails to
  // create.
  EXPECT_EQ(ErrorOf([&] { store.OpenFile("missing.dat", false, false, false); }),
            "Cannot open file \"" + store.FullPath("missing.dat") + "\"");
  EXPECT_EQ(ErrorOf([&] { store.OpenFile("no/such/dir.dat", true, false, false); }),
            "Cannot create file \"" + store.FullPath("no/such/dir.dat") + "\"");

  store.OpenFile("cheat.idx", true, false, false);
  store.OpenFile("other.DAT", true, false, false);
  // A directory named like a data file must be neither listed nor reported as existing.
  std::filesystem::create_directory(dir.Path() / "folder.dat");
  // The stale entry shows GetFileNames clears the list first; names come back without the
  // extension, "other.DAT" matches ".dat" despite its case, and "cheat.idx" is left out.
  std::vector<std::string> names = {"stale"};
  store.GetFileNames(".dat", names);
  EXPECT_EQ(names, (std::vector<std::string>{"cheat", "other"}));

  EXPECT_TRUE(store.FileExists("cheat.dat"));
  EXPECT_FALSE(store.FileExists("folder.dat"));
  EXPECT_TRUE(store.RenameFile("cheat.dat", "renamed.dat"));
  EXPECT_FALSE(store.FileExists("cheat.dat"));
  EXPECT_TRUE(store.DeleteFile("renamed.dat"));
  // A missing source makes delete and rename return false rather than throw.
  EXPECT_FALSE(store.DeleteFile("renamed.dat"));
  EXPECT_FALSE(store.RenameFile("renamed.dat", "x.dat"));
}

// The directory may tell case apart; the store does not.
TEST(DiskStoreTest, NamesDenoteFilesIgnoringCase) {
  ScratchDir dir;
  TDiskPlainFileSystem store(dir.Path().string());
  // Leaves an empty file on disk under exactly this spelling.
  store.CloseFile(store.OpenFile("Cheat.dat", true, false, false));
  EXPECT_TRUE(store.FileExists("CHEAT.DAT"));
  // Creating under another spelling reuses that file, so the bytes land in "Cheat.dat" and no
  // second file appears.
  TAbstractFile* file = store.OpenFile("cheat.DAT", true, false, false);
  file->WriteBuffer(Bytes("one file"));
  store.CloseFile(file);
  EXPECT_EQ(ReadAll(dir.File("Cheat.dat")), Bytes("one file"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "cheat.DAT"));
  // a name that only changes the case renames the file to that spelling
  EXPECT_TRUE(store.RenameFile("CHEAT.dat", "cheat.dat"));
  std::vector<std::string> names;
  store.GetFileNames(".dat", names);
  EXPECT_EQ(names, (std::vector<std::string>{"cheat"}));
  // The source spelling need not match the file's, and the result is found by FileExists under any
  // case.
  EXPECT_TRUE(store.RenameFile("CHEAT.DAT", "Other.dat"));
  EXPECT_TRUE(store.FileExists("other.dat"));
  // creating under another spelling reuses the existing file
  store.CloseFile(store.OpenFile("OTHER.dat", true, false, false));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Other.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "OTHER.dat"));
  EXPECT_TRUE(store.DeleteFile("other.DAT"));
  EXPECT_FALSE(store.FileExists("Other.dat"));
  // files made outside in two spellings: the exact one wins, else the first in byte order
  std::ofstream(dir.Path() / "b.dat") << "lower";
  std::ofstream(dir.Path() / "B.dat") << "upper";
  // The exact spelling "b.dat" exists, so it is the one opened.
  file = store.OpenFile("b.dat", false, false, false);
  EXPECT_EQ(ReadText(*file), "lower");
  store.CloseFile(file);
  // Neither file is spelled "b.DAT", so the first in byte order wins: 'B' (0x42) sorts before 'b'
  // (0x62), giving "B.dat".
  file = store.OpenFile("b.DAT", false, false, false);
  EXPECT_EQ(ReadText(*file), "upper");
  store.CloseFile(file);
}

TEST(DiskStoreTest, ReadOnlyFallbackAndReopen) {
  ScratchDir dir;
  TDiskPlainFileSystem store(dir.Path().string());
  // Created with the exclusive flag set.
  TAbstractFile* file = store.OpenFile("t.dat", true, false, true);
  file->WriteBuffer(Bytes("0123456789"));
  file->Seek(4, 0);
  file->SetExclusive(false);  // closed and reopened at the same position
  EXPECT_TRUE(file->IsOpen());
  EXPECT_EQ(file->GetPosition(), 4);
  // Switching to read-only also keeps position 4, after which a write fails with the stream error.
  file->SetReadOnly(true);
  EXPECT_EQ(file->GetPosition(), 4);
  EXPECT_EQ(ErrorOf([&] { file->WriteBuffer(Bytes("x")); }),
            "TAbstractFile.WriteBuffer - Stream write error");
  store.CloseFile(file);

  // An exclusive opener keeps everyone else out.
  TAbstractFile* exclusive = store.OpenFile("t.dat", false, false, true);
  // A second store has its own table of open names, so it gets the plain "Cannot open" error, not
  // the "already open" one.
  TDiskPlainFileSystem other(dir.Path().string());
  EXPECT_EQ(ErrorOf([&] { other.OpenFile("t.dat", false, false, false); }),
            "Cannot open file \"" + other.FullPath("t.dat") + "\"");
  store.CloseFile(exclusive);
}

TEST(DiskStoreTest, FileWithoutWritePermissionOpensReadOnly) {
  // The super-user is not bound by file permissions, so the fallback could not be seen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  ScratchDir dir;
  TDiskPlainFileSystem store(dir.Path().string());
  // The opened file is not kept; FindOpenFile looks it up again by name to close it.
  store.OpenFile("t.dat", true, false, false)->WriteBuffer(Bytes("0123456789"));
  store.CloseFile(store.FindOpenFile("t.dat"));
  ::chmod(dir.File("t.dat").c_str(), 0444);
  TAbstractFile* file = store.OpenFile("t.dat", false, false, false);
  EXPECT_TRUE(file->ReadOnly());  // fell back to reading
  EXPECT_EQ(ReadText(*file), "0123456789");
  store.CloseFile(file);
  // Creating needs writing, and there is no read-only fallback for it.
  EXPECT_EQ(ErrorOf([&] { store.OpenFile("t.dat", true, false, false); }),
            "Cannot create file \"" + store.FullPath("t.dat") + "\"");
}

TEST(MemoryStoreTest, FilesLiveAsLongAsTheStore) {
  TMemoryPlainFileSystem store("mem");
  // A memory file exists only once created, so a plain open of an unknown name throws.
  EXPECT_EQ(ErrorOf([&] { store.OpenFile("a.dat", false, false, false); }),
            "TMemoryFile.Open - File cannot be open, only creation is available.");
  TAbstractFile* file = store.OpenFile("a.dat", true, false, false);
  file->WriteBuffer(Bytes("abcdef"));
  store.CloseFile(file);
  // Reopened under another case with the read-only flag: the same object comes back, rewound, and
  // takes the new flag.
  TAbstractFile* again = store.OpenFile("A.DAT", false, true, false);
  EXPECT_EQ(again, file);  // the same object, contents kept
  EXPECT_EQ(again->GetPosition(), 0);
  EXPECT_TRUE(again->ReadOnly());
  EXPECT_EQ(ReadText(*again), "abcdef");
  EXPECT_EQ(store.OpenFile("a.dat", true, false, false)->GetSize(), 0);  // create empties it

  store.OpenFile("b.DAT", true, false, false);
  store.OpenFile("c.idx", true, false, false);
  std::vector<std::string> names;
  store.GetFileNames(".dat", names);
  // Unlike the disk store, names come back as first spelled, extension included.
  EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.DAT"}));
  EXPECT_TRUE(store.FileExists("B.dat"));
  EXPECT_FALSE(store.RenameFile("b.dat", "c.idx"));  // would give two files one name
  EXPECT_TRUE(store.RenameFile("b.dat", "d.idx"));
  EXPECT_TRUE(store.FileExists("d.idx"));
  // "b.dat" is gone after the rename, so there is nothing to rename.
  EXPECT_FALSE(store.RenameFile("b.dat", "e.dat"));
  EXPECT_TRUE(store.DeleteFile("d.idx"));
  EXPECT_FALSE(store.DeleteFile("d.idx"));
  // Left are a.dat and c.idx, counted even though a.dat was closed once; the deleted d.idx no
  // longer counts.
  EXPECT_EQ(store.OpenFileCount(), 2u);
}

TEST(MemoryStoreTest, GapsAndRegrownBytesReadAsZeros) {
  TMemoryPlainFileSystem store("mem");
  TAbstractFile* file = store.OpenFile("a.dat", true, false, false);
  // A one-character string holding a zero byte, used to spell out the expected gaps.
  const std::string z(1, '\0');
  file->WriteBuffer(Bytes("abcdefgh"));
  file->SetSize(3);  // cut, then grown again: what was cut off does not come back
  file->SetSize(6);
  EXPECT_EQ(ReadText(*file), "abc" + z + z + z);
  file->Seek(9, 0);  // a write past the end leaves a gap of zeros
  file->WriteBuffer(Bytes("xy"));
  // From size 6, the write at 9 fills bytes 6 to 8 with zeros and gives size 11.
  EXPECT_EQ(ReadText(*file), "abc" + z + z + z + z + z + z + "xy");
  file->SetSize(4);
  file->Seek(6, 0);
  file->WriteBuffer(Bytes("q"));
  // Cut to "abc" plus one zero, then "q" at 6 zero-fills bytes 4 and 5, giving size 7.
  EXPECT_EQ(ReadText(*file), "abc" + z + z + z + "q");
  file->Seek(2, 0);  // over the end without a gap
  file->WriteBuffer(Bytes("CDEFGHIJ"));
  // Eight bytes from 2 overwrite the old bytes 2 to 6 and extend the file to 10.
  EXPECT_EQ(ReadText(*file), "abCDEFGHIJ");
}

// Writes, cuts and growths over several 64 KB chunks, against a plain byte vector. The chunks
// come back from earlier files filled with 0xAA, so any byte the file fails to clear shows.
TEST(MemoryStoreTest, ContentsOverManyChunksMatchAModel) {
  TMemoryPlainFileSystem store("mem");
  {
    // 600 KB spans ten 64 KB chunks (600 / 64 = 9.375).
    TAbstractFile* dirty = store.OpenFile("dirty.dat", true, false, false);
    dirty->WriteBuffer(std::vector<uint8_t>(600 * 1024, 0xAA));
    dirty->Close();
  }
  TAbstractFile* file = store.OpenFile("a.dat", true, false, false);
  std::vector<uint8_t> model;
  // A fixed seed replays the same 400 steps on every run, so a reported step number reproduces.
  std::mt19937 rng(7);
  // The buffer starts filled with 0x55 so bytes the file never wrote are caught. The expected
  // count is clamped to what the model holds past from: with 100 bytes, from 90 and count 20 give
  // 10, and from 105 gives 0.
  auto check_range = [&](int32_t from, int32_t count, int step) {
    file->Seek(from, 0);
    std::vector<uint8_t> got(static_cast<size_t>(count), 0x55);
    const int32_t read = file->Read(got);
    const int32_t expected =
        std::max(0, std::min<int32_t>(count, static_cast<int32_t>(model.size()) - from));
    ASSERT_EQ(read, expected) << "step " << step;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + read, model.begin() + from))
        << "step " << step << " from " << from;
  };
  for (int step = 0; step < 400; ++step) {
    const uint32_t op = rng() % 10;
    if (op < 6) {  // write somewhere up to a little past the end
      // The start reaches up to 100000 bytes past the end, so many writes leave gaps.
      const auto at = static_cast<int32_t>(rng() % (model.size() + 100000));
      std::vector<uint8_t> bytes(1 + rng() % 140000);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      file->Seek(at, 0);
      ASSERT_EQ(file->Write(bytes), static_cast<int32_t>(bytes.size()));
      // The model grows with zeros, as the file must fill a gap.
      if (model.size() < at + bytes.size()) model.resize(at + bytes.size(), 0);
      std::copy(bytes.begin(), bytes.end(), model.begin() + at);
    } else if (op < 8) {  // cut or grow
      // Up to 150000 past the end, so cuts and growths both occur.
      const auto size = static_cast<int32_t>(rng() % (model.size() + 150000));
      file->SetSize(size);
      model.resize(static_cast<size_t>(size), 0);
    } else {
      const auto from = static_cast<int32_t>(rng() % (model.size() + 10));
      check_range(from, static_cast<int32_t>(1 + rng() % 200000), step);
    }
    // After every step the sizes must agree, whatever the operation was.
    ASSERT_EQ(file->GetSize(), static_cast<int32_t>(model.size())) << "step " << step;
  }
  // A final comparison of everything, marked as step -1.
  check_range(0, static_cast<int32_t>(model.size()), -1);
}

TEST(TemporaryStoreTest, FilesStayUntilTheStoreGoes) {
  ScratchDir dir;
  const std::string path = dir.File("tmp1.dat");
  {
    TTemporaryPlainFileSystem store(dir.Path().string());
    TAbstractFile* file = store.OpenFile("tmp1.dat", true, false, false);
    file->WriteBuffer(Bytes("temp"));
    store.CloseFile(file);
    EXPECT_TRUE(std::filesystem::exists(path));
    // As in the memory store, the closed file is the same object, rewound to 0.
    TAbstractFile* again = store.OpenFile("tmp1.dat", false, false, false);
    EXPECT_EQ(again, file);
    EXPECT_EQ(again->GetPosition(), 0);
    EXPECT_EQ(ReadText(*again), "temp");

    store.OpenFile("tmp2.dat", true, false, false);
    // Deleting removes the file from the directory at once, not when the store goes.
    EXPECT_TRUE(store.DeleteFile("tmp2.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("tmp2.dat")));

    // Renaming an open temporary file keeps its contents under the new name.
    EXPECT_TRUE(store.RenameFile("tmp1.dat", "kept.dat"));
    EXPECT_EQ(ReadAll(dir.File("kept.dat")), Bytes("temp"));
    // Left open with a byte in it; leaving the block destroys the store.
    store.OpenFile("tmp3.dat", true, false, false)->WriteBuffer(Bytes("x"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("tmp3.dat")));  // deleted with its store
  EXPECT_TRUE(std::filesystem::exists(dir.File("kept.dat")));
}

TEST(AbstractFileTest, CopyFrom) {
  TMemoryPlainFileSystem store("copy");
  TAbstractFile* source = store.OpenFile("s", true, false, false);
  std::vector<uint8_t> big(150000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
  source->WriteBuffer(big);
  TAbstractFile* target = store.OpenFile("t", true, false, false);
  // A count of 0 copies the whole source from its start and returns the number of bytes copied.
  EXPECT_EQ(target->CopyFrom(*source, 0), 150000);  // all of it, from its start
  EXPECT_EQ(target->GetSize(), 150000);
  target->Seek(0, 0);
  std::vector<uint8_t> back(150000);
  target->ReadBuffer(back);
  EXPECT_EQ(back, big);

  // A nonzero count copies from the source's current position, so 10 bytes from 100 leave it at
  // 110.
  source->Seek(100, 0);
  target->SetSize(0);
  EXPECT_EQ(target->CopyFrom(*source, 10), 10);
  EXPECT_EQ(target->GetSize(), 10);
  EXPECT_EQ(source->GetPosition(), 110);
  // Only 150000 - 149995 = 5 bytes remain, so asking for 10 throws the read error instead of
  // copying short.
  source->Seek(149995, 0);
  EXPECT_EQ(ErrorOf([&] { target->CopyFrom(*source, 10); }),
            "TAbstractFile.ReadBuffer - Stream read error");
}

}  // namespace
}  // namespace hv
