/*
 * Checks the manager that hands out shared plain-file-system stores by location and kind, and the
 * container store it makes. Container stores open only for files that CreateDatabase made. Each
 * location gets one container store regardless of letter case, and ReleasePFSHandle closes it
 * again. Disk, memory and temporary stores are made on first request and are not released that
 * way. Further tests cover concurrent lookups, a read-only file, replacing an existing container,
 * an in-memory container, and file operations inside a password-protected container.
 */
#include "engine/container/pfs_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "container_test_util.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/page_file.h"
#include "engine/container/single_file_system.h"

namespace hv {
namespace {

using testing::ErrorOf;
using testing::ScratchDir;

// Copies the characters of a string into a byte buffer for writing.
std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

TEST(PFSManagerTest, ContainerStoresAreSharedAndCreatedOnlyForExistingFiles) {
  ScratchDir dir;
  TPFSManager manager;
  const std::string db = dir.File("hintvault.edb");
  bool read_only = false;
  // A lookup never creates a container: for a file that does not exist yet the manager returns
  // null.
  EXPECT_EQ(manager.GetPFSHandle(db, "", dfmNormal, false, read_only, kStoreKindContainer),
            nullptr);
  EXPECT_FALSE(std::filesystem::exists(db));  // nothing created

  // CreateDatabase leaves the new container closed, so StoreCount stays zero until a handle is
  // requested.
  ASSERT_TRUE(manager.CreateDatabase(db, "pw", dfmNormal, false));
  EXPECT_EQ(manager.StoreCount(), 0u);  // created and closed again
  EXPECT_TRUE(std::filesystem::exists(db));

  // A wrong password and kind 7, which the manager does not make, both give null without leaving a
  // store behind.
  EXPECT_EQ(manager.GetPFSHandle(db, "wrong", dfmNormal, false, read_only, kStoreKindContainer),
            nullptr);
  EXPECT_EQ(manager.GetPFSHandle(db, "pw", dfmNormal, false, read_only, 7), nullptr);
  EXPECT_EQ(manager.StoreCount(), 0u);

  TAbstractPlainFileSystem* store =
      manager.GetPFSHandle(db, "pw", dfmNormal, false, read_only, kStoreKindContainer);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(read_only);
  EXPECT_EQ(store->Kind(), kStoreKindContainer);
  bool again_read_only = true;
  std::string upper = db;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  // The same store for the same location, however spelt; the read-only flag comes from it.
  EXPECT_EQ(manager.GetPFSHandle(db, "", dfmNormal, false, again_read_only, kStoreKindContainer),
            store);
  EXPECT_FALSE(again_read_only);
  // The upper-cased path finds the same store, while asking for a disk store at the container's
  // location finds none.
  EXPECT_EQ(manager.FindPFSHandle(upper, kStoreKindContainer), store);
  EXPECT_EQ(manager.FindPFSHandle(db, kStoreKindDisk), nullptr);

  // Releasing by the other spelling still closes the store.
  manager.ReleasePFSHandle(upper);
  EXPECT_EQ(manager.StoreCount(), 0u);
}

TEST(PFSManagerTest, ConcurrentCallersGetOneStore) {
  ScratchDir dir;
  TPFSManager manager;
  const std::string db = dir.File("shared.edb");
  ASSERT_TRUE(manager.CreateDatabase(db, "", dfmNormal, false));
  std::vector<TAbstractPlainFileSystem*> got(4, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    // Each thread writes only its own slot of got, which is why i is captured by value and the
    // vector needs no lock.
    threads.emplace_back([&, i] {
      bool read_only = false;
      got[i] = manager.GetPFSHandle(db, "", dfmNormal, false, read_only, kStoreKindContainer);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_NE(got[0], nullptr);
  // All four threads got the same pointer, and the manager's lock nesting is back to zero once
  // every call has returned.
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [&](auto* s) { return s == got[0]; }));
  EXPECT_EQ(manager.StoreCount(), 1u);
  EXPECT_EQ(manager.LockNesting(), 0);
}

TEST(PFSManagerTest, OtherKindsAreMadeOnDemand) {
  ScratchDir dir;
  TPFSManager manager;
  bool read_only = false;
  const std::string location = dir.Path().string();
  // Each kind is made on its first request and the same store is returned on the second.
  for (uint8_t kind : {kStoreKindDisk, kStoreKindMemory, kStoreKindTemporary}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TAbstractPlainFileSystem* store =
        manager.GetPFSHandle(location, "", dfmNormal, false, read_only, kind);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Kind(), kind);
    EXPECT_EQ(manager.GetPFSHandle(location, "", dfmNormal, false, read_only, kind), store);
  }
  EXPECT_EQ(manager.StoreCount(), 3u);
  manager.ReleasePFSHandle(location);  // only containers are released
  EXPECT_EQ(manager.StoreCount(), 3u);
}

TEST(PFSManagerTest, ReadOnlyAttributeIsHonoured) {
  ScratchDir dir;
  TPFSManager manager;
  const std::string db = dir.File("ro.edb");
  ASSERT_TRUE(manager.CreateDatabase(db, "", dfmCompact, false));
  // With the file read-only for everyone, the manager opens the container read-only and reports it
  // through read_only.
  ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
  bool read_only = false;
  // The cast holds because a container-kind request returns the container store, as the Kind check
  // in the first test shows.
  auto* store = static_cast<TESFSPlainFileSystem*>(
      manager.GetPFSHandle(db, "", dfmCompact, false, read_only, kStoreKindContainer));
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(read_only);
  EXPECT_TRUE(store->ReadOnly());
  EXPECT_TRUE(store->Container().PageFile().ReadOnly());
}

TEST(PFSManagerTest, CreateDatabaseReplacesAnExistingContainer) {
  ScratchDir dir;
  const std::string db = dir.File("old.edb");
  {
    // An old container spread over part files.
    TESingleFileSystem old(db, kOpenModeCreate, false, "", "", "", 544, 2, 1000);
    const int32_t handle = old.FileOpen("keep.dat", kOpenModeCreate);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(old.FileWrite(handle, Bytes("old contents")), 12);
    old.FileClose(handle);
    ASSERT_EQ(old.FileSetSize(old.FileOpen("big.dat", kOpenModeCreate), 3000), 3000);
  }
  ASSERT_TRUE(std::filesystem::exists(db + "2"));
  TPFSManager manager;
  bool read_only = false;
  auto* store = manager.GetPFSHandle(db, "", dfmCompact, false, read_only, kStoreKindContainer);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->FileExists("keep.dat"));
  // keep.dat is left open, so CreateDatabase has to release a store that still has an open file.
  store->OpenFile("keep.dat", false, false, false);

  // Replacing also removes the old part files, and dfmNormal gives the new container 4096-byte
  // pages.
  ASSERT_TRUE(manager.CreateDatabase(db, "", dfmNormal, false));
  EXPECT_EQ(manager.StoreCount(), 0u);  // the open store was released, the new one closed
  EXPECT_FALSE(std::filesystem::exists(db + "1"));
  EXPECT_FALSE(std::filesystem::exists(db + "2"));
  store = manager.GetPFSHandle(db, "", dfmNormal, false, read_only, kStoreKindContainer);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->FileExists("keep.dat"));
  EXPECT_EQ(static_cast<TESFSPlainFileSystem*>(store)->Container().PageFile().PageSize(), 4096);

  // Creation failures give false.
  EXPECT_FALSE(manager.CreateDatabase(dir.File("no/such/folder.edb"), "", dfmNormal, false));
  // 9 is not a mode the manager accepts, so creation returns false.
  EXPECT_FALSE(manager.CreateDatabase(dir.File("bad-mode.edb"), "", 9, false));
}

TEST(PFSManagerTest, MemoryContainerStaysListed) {
  ScratchDir dir;
  TPFSManager manager;
  const std::string db = dir.File("mem.edb");
  // An in-memory container is created without touching disk, and releasing it writes nothing
  // either.
  ASSERT_TRUE(manager.CreateDatabase(db, "", dfmNormal, true));
  EXPECT_FALSE(std::filesystem::exists(db));
  bool read_only = false;
  auto* store = manager.GetPFSHandle(db, "", dfmNormal, true, read_only, kStoreKindContainer);
  ASSERT_NE(store, nullptr);
  store->OpenFile("a.dat", true, false, false)->WriteBuffer(Bytes("in memory"));
  EXPECT_TRUE(store->FileExists("a.dat"));
  manager.ReleasePFSHandle(db);
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST(ContainerStoreTest, FilesInsideTheContainer) {
  ScratchDir dir;
  TPFSManager manager;
  const std::string db = dir.File("files.edb");
  ASSERT_TRUE(manager.CreateDatabase(db, "secret", dfmNormal, false));
  bool read_only = false;
  TAbstractPlainFileSystem* store =
      manager.GetPFSHandle(db, "secret", dfmNormal, false, read_only, kStoreKindContainer);
  ASSERT_NE(store, nullptr);

  TAbstractFile* file = store->OpenFile("cheat.dat", true, false, false);
  std::vector<uint8_t> data(10000);
  // Multiplying by 7 and truncating to a byte gives a varying pattern, so a run of it can be
  // searched for in the raw file later.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  file->WriteBuffer(data);
  EXPECT_EQ(file->GetSize(), 10000);
  // Names are compared without regard to case, so CHEAT.dat is the file already open.
  EXPECT_EQ(ErrorOf([&] { store->OpenFile("CHEAT.dat", false, false, false); }),
            "TESFSPlainFileSystem.OpenFile - File \"CHEAT.dat\" is already open.");
  store->CloseFile(file);
  EXPECT_EQ(ErrorOf([&] { store->OpenFile("missing.dat", false, false, false); }),
            "Cannot open file \"missing.dat\"");

  store->OpenFile("cheat.idx", true, false, false);
  store->OpenFile("lager.dat", true, false, false);
  std::vector<std::string> names;
  // Names come back without the extension asked for, and cheat.idx is left out.
  store->GetFileNames(".dat", names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cheat", "lager"}));
  // An open file can be neither renamed nor deleted; both work once it is closed.
  EXPECT_FALSE(store->RenameFile("lager.dat", "lagerw.dat"));  // still open
  EXPECT_FALSE(store->DeleteFile("lager.dat"));
  store->CloseFile(store->FindOpenFile("lager.dat"));
  EXPECT_TRUE(store->RenameFile("lager.dat", "lagerw.dat"));
  EXPECT_TRUE(store->FileExists("lagerw.dat"));
  EXPECT_FALSE(store->FileExists("lager.dat"));
  EXPECT_TRUE(store->DeleteFile("lagerw.dat"));
  // Releasing closes the container, so the reopening below reads everything from disk.
  manager.ReleasePFSHandle(db);

  // Reopened: contents survive, encrypted on disk.
  store = manager.GetPFSHandle(db, "secret", dfmNormal, false, read_only, kStoreKindContainer);
  ASSERT_NE(store, nullptr);
  file = store->OpenFile("cheat.dat", false, false, false);
  std::vector<uint8_t> back(10000);
  file->Seek(0, 0);
  file->ReadBuffer(back);
  EXPECT_EQ(back, data);
  file->Seek(100, 0);
  // Switching to read-only reopens the file and keeps its position at 100.
  file->SetReadOnly(true);  // reopened at the same position
  EXPECT_EQ(file->GetPosition(), 100);
  manager.ReleasePFSHandle(db);
  const auto raw = testing::ReadAll(db);
  // No 48-byte run of the data appears in the raw file, so the pages are stored encrypted under
  // the password.
  EXPECT_EQ(std::search(raw.begin(), raw.end(), data.begin() + 16, data.begin() + 64), raw.end());
}

}  // namespace
}  // namespace hv
