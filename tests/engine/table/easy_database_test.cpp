// Databases: opening directories, containers and memory, creating a missing container,
// passwords, shared managers, temporary databases found by name, property rules.
#include "engine/table/easy_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data_manager_fixture.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/single_file_system.h"
#include "engine/table/data_manager.h"
#include "engine/table/easy_session.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

using testing::MakeTempDir;
using testing::SampleFields;

// A dataset as the database sees it: acquires its database by name and releases it on close.
struct FakeDataset : TEasyDatabaseClient {
  // These are the three names handed to AcquireDatabase. Tests that leave session_name empty
  // expect to reach databases of TEasySession::Default().
  std::string session_name, database_name, file_name;
  TEasyDatabase* db = nullptr;
  // Counts how many times the database, not the test, closed this dataset.
  int closed_by_database = 0;

  void Open() {
    TEasySession& s = TEasySession::Resolve(session_name);
    // AcquireDatabase runs while this guard holds the session lock; the lock is released when Open
    // returns.
    TEasySessionLock guard(s);
    db = &s.AcquireDatabase(database_name, file_name, *this);
  }
  void Close() {
    // Repeated calls are harmless. db is cleared before ReleaseDataset, so any re-entry into Close
    // during the release finds null and returns.
    if (db == nullptr) return;
    TEasyDatabase* d = db;
    db = nullptr;
    d->ReleaseDataset(*this);
  }
  // Called by the database when it closes its datasets. It counts the call, then detaches through
  // Close.
  void CloseByDatabase() override {
    ++closed_by_database;
    Close();
  }
  // Releases the database if the test left the dataset attached.
  ~FakeDataset() override { Close(); }
};

// Returns 0 when f does not throw, the engine's native error code for ETblException, and -1 for
// any other exception.
int NativeCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const ETblException& e) {
    return e.NativeError();
  } catch (...) {
    return -1;
  }
  return 0;
}

// Returns what() of any std::exception, or an empty string when f does not throw. Exceptions of
// other types propagate.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

class EasyDatabaseTest : public ::testing::Test {
 protected:
  // Each test gets its own directory. TearDown removes it through an error_code so that a failed
  // removal does not throw.
  void SetUp() override {
    testing::PinLocale();
    dir_ = MakeTempDir();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

  // Creates table `name` through the database's store and reports whether it exists.
  static bool MakeTable(TEasyDatabase& db, const std::string& name) {
    // The manager is taken on the database's store, so the table lands in whatever backs it: a
    // directory, a container or memory.
    TEasyDataManager* m = aaGetDataManager(name, &db.Store());
    m->CreateTable(SampleFields(false), {}, {});
    const bool exists = m->TableExists();
    aaReleaseDataManager(m);
    return exists;
  }
  static bool HasTable(TEasyDatabase& db, const std::string& name) {
    TEasyDataManager* m = aaGetDataManager(name, &db.Store());
    const bool exists = m->TableExists();
    aaReleaseDataManager(m);
    return exists;
  }

  std::string dir_;
};

TEST_F(EasyDatabaseTest, MissingContainerIsCreatedAndKeepsItsTables) {
  const std::string file = File("new.edb");
  {
    TEasyDatabase db;
    db.SetDatabaseName("newdb");
    db.SetDatabaseFileName(file);
    db.Open();
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(db.Encrypted());
    ASSERT_TRUE(MakeTable(db, "cheat"));
    db.Close();
    EXPECT_FALSE(db.Connected());
    // No manager remains for the file once its only database has closed.
    EXPECT_EQ(TEasyDatabaseManager::FindDatabaseManager(file), nullptr);
  }
  TEasyDatabase again;
  again.SetDatabaseName("again");
  again.SetDatabaseFileName(file);
  again.Open();
  // A second database opening the same container file finds the table made by the first.
  EXPECT_TRUE(HasTable(again, "cheat"));
}

TEST_F(EasyDatabaseTest, PasswordOfAnEncryptedContainer) {
  const std::string file = File("secret.edb");
  {
    TEasyDatabase db;
    db.SetDatabaseName("s1");
    db.SetDatabaseFileName(file);
    // A password set before the first open makes the newly created container encrypted.
    db.SetPassword("right");
    db.Open();
    EXPECT_TRUE(db.Encrypted());
    EXPECT_EQ(db.Password(), "right");
  }
  TEasyDatabase wrong;
  wrong.SetDatabaseName("s2");
  wrong.SetDatabaseFileName(file);
  wrong.SetPassword("wrong");
  // A wrong password gets the same message as a damaged file, and the failed open leaves no
  // manager behind.
  EXPECT_EQ(Message([&] { wrong.Open(); }),
            "TEasyDatabase.Open - Invalid password or corrupted database file.");
  EXPECT_FALSE(wrong.Connected());
  EXPECT_EQ(TEasyDatabaseManager::FindDatabaseManager(file), nullptr);

  // The same path opened by a second database while the first is connected: the second
  // must know the password as well.
  TEasyDatabase right;
  right.SetDatabaseName("s3");
  right.SetDatabaseFileName(file);
  right.SetPassword("right");
  right.Open();
  EXPECT_EQ(Message([&] { wrong.Open(); }),
            "TEasyDatabase.Open - Invalid password or corrupted database file.");
  // The refused open did not join the manager; only the database named right is counted.
  EXPECT_EQ(TEasyDatabaseManager::FindDatabaseManager(file)->DatabaseCount(), 1u);
  wrong.SetPassword("right");
  wrong.Open();
  // Both databases share one store once the password matches.
  EXPECT_EQ(&wrong.Store(), &right.Store());
}

TEST_F(EasyDatabaseTest, PlainContainerClearsThePassword) {
  const std::string file = File("plain.edb");
  // Created with an empty password, so the container is not encrypted; opening it then resets
  // Password to "".
  ASSERT_TRUE(TPFSManager::Instance().CreateDatabase(file, {}, dfmNormal, false));
  TEasyDatabase db;
  db.SetDatabaseName("plain");
  db.SetDatabaseFileName(file);
  db.SetPassword("anything");
  db.Open();
  EXPECT_FALSE(db.Encrypted());
  EXPECT_EQ(db.Password(), "");
}

TEST_F(EasyDatabaseTest, DamagedContainerIsReportedAsSuch) {
  const std::string file = File("junk.edb");
  // 5000 bytes of 'x' are not a container, and this is reported with the same message as a wrong
  // password.
  std::ofstream(file) << std::string(5000, 'x');
  TEasyDatabase db;
  db.SetDatabaseName("junk");
  db.SetDatabaseFileName(file);
  EXPECT_EQ(Message([&] { db.Open(); }),
            "TEasyDatabase.Open - Invalid password or corrupted database file.");
  EXPECT_FALSE(db.Connected());
}

TEST_F(EasyDatabaseTest, CreateDatabaseMessages) {
  TEasyDatabase db;
  db.SetDatabaseName("c");
  // A blank file name is checked before anything else.
  EXPECT_EQ(Message([&] { db.CreateDatabase(); }), "DatabaseFileName property is blank.");
  const std::string missing_folder = dir_ + "/nofolder/x.edb";
  db.SetDatabaseFileName(missing_folder);
  EXPECT_EQ(Message([&] { db.CreateDatabase(); }),
            "TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" +
                missing_folder + "\" as the directory \"" + dir_ + "/nofolder\" does not exist");
  // Open on a missing file goes through CreateDatabase, so it fails with the same message.
  EXPECT_EQ(Message([&] { db.Open(); }),
            "TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" +
                missing_folder + "\" as the directory \"" + dir_ + "/nofolder\" does not exist");
  db.SetDatabaseFileName(File("c.edb"));
  db.CreateDatabase();
  EXPECT_TRUE(std::filesystem::exists(File("c.edb")));
  db.Open();
  EXPECT_EQ(Message([&] { db.CreateDatabase(); }), "CreateDatabase error. Database is connected.");

  // Datasets on the path of another (unconnected) database component.
  FakeDataset ds;
  ds.database_name = "c";
  ds.Open();
  TEasyDatabase other;
  other.SetDatabaseName("c2");
  // "C.EDB" differs from "c.edb" only in case, yet it is refused because a dataset is connected on
  // that path. Paths are compared without regard to case.
  other.SetDatabaseFileName(File("C.EDB"));
  EXPECT_EQ(Message([&] { other.CreateDatabase(); }),
            "TEasyDatabaseManager.CreateDatabase - Some datasets are connected.");
}

TEST_F(EasyDatabaseTest, DirectoryAndMemoryDatabases) {
  TEasyDatabase dir_db;
  // A name that is an existing directory makes a directory database, whose tables are files named
  // <table>.dat.
  dir_db.SetDatabaseName(dir_);
  dir_db.Open();
  EXPECT_EQ(dir_db.DirectoryPath(), dir_);
  ASSERT_TRUE(MakeTable(dir_db, "plain"));
  EXPECT_TRUE(std::filesystem::exists(File("plain.dat")));
  dir_db.Close();

  TEasyDatabase gone;
  gone.SetDatabaseName(dir_ + "/nothere");
  EXPECT_EQ(Message([&] { gone.Open(); }),
            "TEasyDatabase.Open - Directory \"" + dir_ + "/nothere\" doesn't exist.");

  TEasyDatabase unnamed;
  // With neither a name nor a file name, Open raises native error 1081.
  EXPECT_EQ(NativeCode([&] { unnamed.Open(); }), 1081);

  TEasyDatabase mem;
  // The name "memory" selects a memory store, so nothing is written to the directory.
  mem.SetDatabaseName("memory");
  mem.Open();
  ASSERT_TRUE(MakeTable(mem, "inmem"));
  EXPECT_FALSE(std::filesystem::exists(File("inmem.dat")));
  EXPECT_TRUE(HasTable(mem, "inmem"));
}

TEST_F(EasyDatabaseTest, SamePathSharesOneManagerAndInMemoryMustAgree) {
  const std::string file = File("shared.edb");
  TEasyDatabase a, b, c;
  a.SetDatabaseName("a");
  a.SetDatabaseFileName(file);
  b.SetDatabaseName("b");
  // A differently cased path still shares the manager that a opened.
  b.SetDatabaseFileName(File("SHARED.edb"));
  c.SetDatabaseName("c");
  c.SetDatabaseFileName(file);
  c.SetInMemory(true);
  a.Open();
  b.Open();
  EXPECT_EQ(a.Manager(), b.Manager());
  EXPECT_EQ(a.Manager()->DatabaseCount(), 2u);
  // c asks for in-memory mode while the manager is open on disk, so it is refused.
  EXPECT_EQ(Message([&] { c.Open(); }),
            "TEasyDatabaseManager.ConnectDatabase - database is already open with other "
            "in-memory mode value.");
  a.Close();
  EXPECT_NE(TEasyDatabaseManager::FindDatabaseManager(file), nullptr);
  // The manager and its container handle live until the last database on the path closes.
  b.Close();
  EXPECT_EQ(TEasyDatabaseManager::FindDatabaseManager(file), nullptr);
  EXPECT_EQ(TPFSManager::Instance().FindPFSHandle(file, kStoreKindContainer), nullptr);
  // With no manager left, c can open the path in its own mode.
  c.Open();  // alone now
  EXPECT_TRUE(c.Manager()->InMemory());
}

TEST_F(EasyDatabaseTest, ReadOnlyContainerMakesEveryDatabaseOnItReadOnly) {
  const std::string file = File("ro.edb");
  ASSERT_TRUE(TPFSManager::Instance().CreateDatabase(file, {}, dfmNormal, false));
  // With the file read-only, a database opening it becomes read-only. b's flag changes only when b
  // connects to the same manager.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  TEasyDatabase a, b;
  a.SetDatabaseName("ro_a");
  a.SetDatabaseFileName(file);
  b.SetDatabaseName("ro_b");
  b.SetDatabaseFileName(file);
  a.Open();
  EXPECT_TRUE(a.ReadOnly());
  EXPECT_FALSE(b.ReadOnly());
  b.Open();
  EXPECT_TRUE(b.ReadOnly());
  // Clearing ReadOnly on a connected database raises 1080.
  EXPECT_EQ(NativeCode([&] { b.SetReadOnly(false); }), 1080);
}

TEST_F(EasyDatabaseTest, InMemoryContainerNeverTouchesTheDisk) {
  const std::string file = File("mem.edb");
  TEasyDatabase db;
  db.SetDatabaseName("m");
  db.SetDatabaseFileName(file);
  db.SetInMemory(true);
  db.Open();
  ASSERT_TRUE(MakeTable(db, "t"));
  // With InMemory set, the file is not created even after a table is made.
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EasyDatabaseTest, ClosingADatabaseClosesItsDatasetsLastFirst) {
  TEasyDatabase db;
  db.SetDatabaseName("owned");
  db.SetDatabaseFileName(File("owned.edb"));
  std::vector<int> order;
  // Records its id before closing, so the test can see the order of closing.
  struct Ordered : FakeDataset {
    std::vector<int>* order;
    int id;
    void CloseByDatabase() override {
      order->push_back(id);
      FakeDataset::CloseByDatabase();
    }
  };
  Ordered d1, d2;
  d1.order = d2.order = &order;
  d1.id = 1;
  d2.id = 2;
  // "OWNED" finds the database "owned", since names match regardless of case.
  d1.database_name = d2.database_name = "OWNED";
  d1.Open();
  d2.Open();
  EXPECT_EQ(d1.db, &db);
  EXPECT_EQ(db.RefCount(), 2);
  EXPECT_EQ(db.Manager()->DatasetCount(), 2u);
  db.Close();
  // Datasets are closed in the reverse of the order they were opened.
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(d1.db, nullptr);
  EXPECT_EQ(db.RefCount(), 0);
  // A user database stays open after its last dataset when KeepConnection is on (default)...
  d1.Open();
  d1.Close();
  EXPECT_TRUE(db.Connected());
  // ... and closes without it.
  db.SetKeepConnection(false);
  d1.Open();
  d1.Close();
  EXPECT_FALSE(db.Connected());
  // The datasets found a user database, so no temporary database was made.
  EXPECT_EQ(TEasySession::Default().TemporaryDatabaseCount(), 0u);
}

TEST_F(EasyDatabaseTest, TwoDatasetsShareATemporaryDatabaseFreedAfterBothClose) {
  TEasySession session;
  session.SetSessionName("TempShare");
  session.SetKeepConnections(false);
  FakeDataset d1, d2;
  // "tempshare" resolves to the session named "TempShare", again regardless of case.
  d1.session_name = d2.session_name = "tempshare";
  d1.database_name = "tmp";
  d2.database_name = "TMP";
  d1.file_name = d2.file_name = File("tmp.edb");
  d1.Open();
  d2.Open();
  // No database named tmp exists, so the session creates one temporary database and both datasets
  // share it. It takes its KeepConnection from the session's KeepConnections (off here).
  ASSERT_EQ(d1.db, d2.db);
  EXPECT_TRUE(d1.db->Temporary());
  EXPECT_FALSE(d1.db->KeepConnection());
  EXPECT_EQ(d1.db->RefCount(), 2);
  EXPECT_EQ(session.TemporaryDatabaseCount(), 1u);
  d1.Close();
  EXPECT_EQ(session.TemporaryDatabaseCount(), 1u);
  EXPECT_TRUE(d2.db->Connected());
  d2.Close();
  // The temporary database is freed on the last release, together with its manager.
  EXPECT_EQ(session.TemporaryDatabaseCount(), 0u);
  EXPECT_TRUE(session.Databases().empty());
  EXPECT_EQ(TEasyDatabaseManager::FindDatabaseManager(File("tmp.edb")), nullptr);

  // With KeepConnections the temporary database stays until the session deactivates.
  session.SetKeepConnections(true);
  d1.Open();
  d1.Close();
  EXPECT_EQ(session.TemporaryDatabaseCount(), 1u);
  d2.Open();
  // Deactivating the session closes the attached datasets through CloseByDatabase and frees the
  // kept temporary database.
  session.Deactivate();
  EXPECT_EQ(d2.closed_by_database, 1);
  EXPECT_EQ(d2.db, nullptr);
  EXPECT_EQ(session.TemporaryDatabaseCount(), 0u);
}

TEST_F(EasyDatabaseTest, DatasetWithoutNameFindsAnUnnamedDatabaseByFileAndMemoryByName) {
  TEasySession session;
  session.SetSessionName("Unnamed");
  FakeDataset d;
  d.session_name = "Unnamed";
  d.file_name = File("byfile.edb");
  d.Open();
  TEasyDatabase* first = d.db;
  // With no database name, the temporary database stays unnamed. A second dataset finds it by file
  // path, in any case.
  EXPECT_TRUE(first->Temporary());
  EXPECT_EQ(first->DatabaseName(), "");
  FakeDataset e;
  e.session_name = "Unnamed";
  e.file_name = File("BYFILE.edb");
  e.Open();
  EXPECT_EQ(e.db, first);

  FakeDataset m;
  m.session_name = "Unnamed";
  m.database_name = "Memory";
  m.Open();
  EXPECT_TRUE(m.db->InMemory());
  // "Memory" selects a memory store in any case.
  EXPECT_EQ(m.db->Manager()->Kind(), kStoreKindMemory);
}

TEST_F(EasyDatabaseTest, FailedOpenOfATemporaryDatabaseLeavesNothing) {
  TEasySession session;
  session.SetSessionName("FailTemp");
  FakeDataset d;
  d.session_name = "FailTemp";
  d.database_name = "nothing_like_a_dir";
  EXPECT_EQ(Message([&] { d.Open(); }),
            "TEasyDatabase.Open - Directory \"nothing_like_a_dir\" doesn't exist.");
  EXPECT_EQ(session.TemporaryDatabaseCount(), 0u);
}

TEST_F(EasyDatabaseTest, PropertyRules) {
  TEasyDatabase db;
  db.SetDatabaseName("rules");
  db.SetDatabaseFileName(File("rules.edb"));
  db.Open();
  // While connected, changing the name, file name or session raises 1080.
  EXPECT_EQ(NativeCode([&] { db.SetDatabaseName("other"); }), 1080);
  EXPECT_EQ(NativeCode([&] { db.SetDatabaseFileName(File("x.edb")); }), 1080);
  EXPECT_EQ(NativeCode([&] { db.SetSessionName("x"); }), 1080);
  db.Close();
  // Asking a closed database for its store raises 1083.
  EXPECT_EQ(NativeCode([&] { db.Store(); }), 1083);

  // A name another database of the session has: refused, unless that one is an unused
  // temporary database, which is freed.
  TEasyDatabase twin;
  // twin is in the default session, where "rules" exists, even though closed, so the name clashes
  // regardless of case.
  EXPECT_EQ(NativeCode([&] { twin.SetDatabaseName("RULES"); }), 1080);
  // OpenDatabase makes a temporary database that no dataset uses. Giving twin its name frees it
  // instead of refusing.
  TEasySession::Default().OpenDatabase("tempname", File("tempname.edb"));
  ASSERT_EQ(TEasySession::Default().TemporaryDatabaseCount(), 1u);
  twin.SetDatabaseName("TempName");
  EXPECT_EQ(TEasySession::Default().TemporaryDatabaseCount(), 0u);
  EXPECT_EQ(twin.DatabaseName(), "TempName");

  // A DatabaseFileName given after a directory name makes it a container database.
  TEasyDatabase d;
  d.SetDatabaseName(dir_);
  EXPECT_EQ(d.DirectoryPath(), dir_);
  // Setting a file name after a directory name clears DirectoryPath, so the database opens as a
  // container.
  d.SetDatabaseFileName(File("d.edb"));
  EXPECT_EQ(d.DirectoryPath(), "");
  d.Open();
  EXPECT_EQ(d.Manager()->Kind(), kStoreKindContainer);

  TEasyDatabase bad;
  bad.SetDatabaseName("badsession");
  bad.SetSessionName("NoSuchSession");
  bad.SetDatabaseFileName(File("bad.edb"));
  // An unknown session name raises 1072, and the message carries the code as 01072.
  EXPECT_EQ(NativeCode([&] { bad.Open(); }), 1072);
  EXPECT_EQ(Message([&] { bad.Open(); }),
            "Invalid session name 'NoSuchSession' - Native error: 01072");
}

TEST_F(EasyDatabaseTest, ManagerOfAnotherSessionRaises1084) {
  const std::string file = File("sess.edb");
  TEasySession s2;
  s2.SetSessionName("Second1084");
  TEasyDatabase a, b;
  a.SetDatabaseName("a");
  a.SetDatabaseFileName(file);
  b.SetDatabaseName("b");
  b.SetSessionName("second1084");
  b.SetDatabaseFileName(file);
  a.Open();
  // The file's manager belongs to a's default session, so b, in another session, gets 1084 and
  // stays unconnected.
  EXPECT_EQ(NativeCode([&] { b.Open(); }), 1084);
  EXPECT_FALSE(b.Connected());
  a.Close();
  // Once a closes, the manager is gone and b can open the file. "second1084" resolved to s2.
  b.Open();
  EXPECT_EQ(&b.Session(), &s2);
}

TEST_F(EasyDatabaseTest, DestroyingAnOpenDatabaseClosesItsDatasets) {
  // d is declared before db, so it outlives it. db's destructor closes d once through
  // CloseByDatabase and frees the manager.
  FakeDataset d;
  {
    TEasyDatabase db;
    db.SetDatabaseName("short");
    db.SetDatabaseFileName(File("short.edb"));
    d.database_name = "short";
    d.Open();
    EXPECT_EQ(d.db, &db);
  }
  EXPECT_EQ(d.db, nullptr);
  EXPECT_EQ(d.closed_by_database, 1);
  EXPECT_EQ(TEasyDatabaseManager::FindDatabaseManager(File("short.edb")), nullptr);
}

}  // namespace
}  // namespace hv
