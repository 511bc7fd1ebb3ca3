// The storage manager of a table: record operations with dense physical numbers, the
// write-behind log and its flushing, encryption, opening results and the stores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "data_manager_fixture.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"
#include "engine/table/crc32_text.h"
#include "engine/table/table_read_error.h"

namespace hv::testing {
namespace {

// Tests the storage manager of one table against the fixture's sample table. Records keep dense
// physical slots 0..RecordCount() - 1, a delete fills its hole with the last record, and every
// index stays a permutation of those slots. Writes go through a write-behind log whose flushing
// depends on a test clock, limits on entry count and memory, the auto-flush switch and a timer
// thread; the .dat file is read straight from disk to see what has reached it. Further tests cover
// encrypted records with their CRC, the results of ConnectDataset, shared managers, conversion of
// old tables and the memory, temporary, directory and container stores.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the bytes on disk past the manager, so only flushed data is seen; a missing file gives
  // an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AddRows(TEasyDataManager& m, const std::vector<SampleRow>& rows) {
  // Every row is added with index 0; the returned positions are not used.
  for (const SampleRow& r : rows) m.AddRecord(SampleRecord(m, r.id, r.titel, r.zahl), 0);
}

// Every index lists each record exactly once.
void ExpectIndexesArePermutations(TEasyDataManager& m) {
  // Indexes are updated first so the arrays reflect every change; the message names the index
  // whose array has a missing or repeated slot.
  m.Indexes().UpdateAllIndexes();
  for (int32_t i = 0; i < m.Indexes().Count(); ++i) {
    std::vector<int32_t> a = m.Indexes().Array(i);
    std::sort(a.begin(), a.end());
    std::vector<int32_t> expected(static_cast<size_t>(m.RecordCount()));
    for (size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<int32_t>(k);
    EXPECT_EQ(a, expected) << m.Indexes().Header(i).IndexName;
  }
}

TEST_F(DataManagerTest, CreatedTableOpensEmptyWithAutomaticIndexes) {
  Create("cheat");
  ASSERT_EQ(Open("cheat"), 0);
  EXPECT_EQ(manager_->RecordCount(), 0);
  EXPECT_EQ(manager_->Header().AutoIncFieldName, "ID");
  EXPECT_EQ(manager_->Header().TableFlags, kTableFlagsAutoInc);
  // Four indexes come without being asked for: one on ID, one on each data field, and an "@@" one
  // on the string field.
  ASSERT_EQ(manager_->Indexes().Count(), 4);
  EXPECT_EQ(manager_->Indexes().Header(0).IndexName, "@ID");
  EXPECT_EQ(manager_->Indexes().Header(1).IndexName, "@@Titel");
  EXPECT_EQ(manager_->Indexes().Header(2).IndexName, "@Titel");
  EXPECT_EQ(manager_->Indexes().Header(3).IndexName, "@Zahl");
  // Lookup ignores case ("titel" finds Titel at 0); ID is not a data field and gives -1, an
  // unknown name gives -2, or throws when the second argument is true.
  EXPECT_EQ(manager_->InternalGetFieldNo("titel", false), 0);
  EXPECT_EQ(manager_->InternalGetFieldNo("id", false), -1);
  EXPECT_EQ(manager_->InternalGetFieldNo("nope", false), -2);
  EXPECT_THROW(
      {
        try {
          manager_->InternalGetFieldNo("nope", true);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(),
                       "Error in TEasyDataManager.InternalGetFieldNo - field \"nope\" not found!");
          throw;
        }
      },
      std::runtime_error);
  // Without a Memo field no BLOB data file is created.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_) / "cheat.bdf"));
}

TEST_F(DataManagerTest, DeletingRecordZeroOfThreeMovesTheLastIntoSlotZero) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  AddRows(*manager_, {{1, "a", 10}, {2, "b", 20}, {3, "c", 30}});
  // Deleting slot 0 of three moves the record from slot 2 into slot 0, so the rows read 3 then 2.
  manager_->aaDeleteRecord(0, 0);
  const std::vector<SampleRow> expected = {{3, "c", 30}, {2, "b", 20}};
  EXPECT_EQ(AllRows(*manager_), expected);
  ExpectIndexesArePermutations(*manager_);
  CloseAll();
  ASSERT_EQ(Open("t"), 0);
  // The same order after a reopen shows the move reached the file, not just the cache.
  EXPECT_EQ(AllRows(*manager_), expected);
  ExpectIndexesArePermutations(*manager_);
}

TEST_F(DataManagerTest, DeletingTheLastRecordLogsNothingAndShrinksAtTheFlush) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  AddRows(*manager_, {{1, "a", 10}, {2, "b", 20}, {3, "c", 30}});
  manager_->FlushBuffers();
  ASSERT_EQ(manager_->PendingWrites(), 0u);
  const int64_t before = DiskFileSize("t.dat");
  // Deleting the last slot moves no record, so no log entry is made.
  const int32_t position = manager_->aaDeleteRecord(0, 2);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(manager_->PendingWrites(), 0u);
  // The file keeps its length until the flush, which cuts exactly one record: from three records
  // to two.
  EXPECT_EQ(DiskFileSize("t.dat"), before);
  manager_->FlushBuffers();
  EXPECT_EQ(DiskFileSize("t.dat"), before - manager_->Layout().RecSize());
  const std::vector<SampleRow> expected = {{1, "a", 10}, {2, "b", 20}};
  EXPECT_EQ(AllRows(*manager_), expected);
}

TEST_F(DataManagerTest, LastAutoIncFollowsOnlyEqualOrHigherIds) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  struct Case {
    int32_t id;
    int32_t last_after;
  };
  // LastAutoInc traced: 5 sets 5; 3 is lower and leaves 5; 5 is equal and leaves 5; 9 raises to 9;
  // -4 leaves 9; 10 raises to 10.
  const Case cases[] = {{5, 5}, {3, 5}, {5, 5}, {9, 9}, {-4, 9}, {10, 10}};
  for (const Case& c : cases) {
    manager_->AddRecord(SampleRecord(*manager_, c.id, "x", 0), 0);
    EXPECT_EQ(manager_->Header().LastAutoInc, c.last_after) << "insert " << c.id;
  }
  // An update carrying a higher RecordID raises it as well.
  manager_->UpdateRecord(SampleRecord(*manager_, 12, "y", 1), 0, 1);
  EXPECT_EQ(manager_->Header().LastAutoInc, 12);
  CloseAll();
  // The value survives a reopen, so it is written to the table header.
  ASSERT_EQ(Open("t"), 0);
  EXPECT_EQ(manager_->Header().LastAutoInc, 12);
}

TEST_F(DataManagerTest, UpdateChangesTheCachedRecordAndTheIndexes) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  AddRows(*manager_, {{1, "b", 10}, {2, "c", 20}, {3, "d", 30}});
  // Each update raises ChangeCounter by exactly one.
  const int32_t counter = manager_->Header().ChangeCounter;
  // Index 2 is @Titel: "a" moves the record to the front.
  const int32_t pos = manager_->UpdateRecord(SampleRecord(*manager_, 3, "a", 31), 2, 2);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(manager_->Header().ChangeCounter, counter + 1);
  EXPECT_EQ(ReadSample(*manager_, 2), (SampleRow{3, "a", 31}));
  CloseAll();
  ASSERT_EQ(Open("t"), 0);
  EXPECT_EQ(ReadSample(*manager_, 2), (SampleRow{3, "a", 31}));
  // After the reopen the @Titel array starts with slot 2, the record now titled "a".
  EXPECT_EQ(manager_->Indexes().Array(2).front(), 2);
}

TEST_F(DataManagerTest, EncryptedRecordsAreStoredEncryptedWithTheirCrc) {
  TCreateTableOptions options;
  options.encrypted = true;
  options.password = "geheim";
  Create("t", options);
  TDataManagerClientSettings client;
  client.password = "geheim";
  ASSERT_EQ(Open("t", client), 0);
  AddRows(*manager_, {{1, "Klartext", 4711}});
  // The clear bytes are copied out while the table is open, since the comparison happens after
  // CloseAll.
  std::vector<uint8_t> clear(manager_->GetRecordPtr(0).begin(), manager_->GetRecordPtr(0).end());
  const int64_t at = manager_->Layout().RecordPosition(0);
  const TRecordLayout layout = manager_->Layout();
  CloseAll();
  const std::vector<uint8_t> file = ReadWholeFile(dir_ + "/t.dat");
  // The file holds the header and exactly one record, so closing wrote the record.
  ASSERT_EQ(file.size(), static_cast<size_t>(at + layout.RecSize()));
  std::span<const uint8_t> stored(file.data() + at, static_cast<size_t>(layout.RecSize()));
  // Only the data part is encrypted: it differs from the clear bytes, while the stored CRC is that
  // of the clear data part and the RecordID reads back as 1.
  EXPECT_FALSE(std::equal(clear.begin(), clear.begin() + layout.DataSize(), stored.begin()));
  EXPECT_EQ(layout.GetRecordCRC(stored),
            CRC32Text(layout.DataPart(std::span<const uint8_t>(clear))));
  EXPECT_EQ(layout.GetRecordID(stored), 1);
  ASSERT_EQ(Open("t", client), 0);
  EXPECT_EQ(ReadSample(*manager_, 0), (SampleRow{1, "Klartext", 4711}));
}

TEST_F(DataManagerTest, PasswordResults) {
  TCreateTableOptions options;
  options.encrypted = true;
  options.password = "pw";
  Create("empty", options);
  Create("full", options);
  TDataManagerClientSettings right;
  right.password = "pw";
  ASSERT_EQ(Open("full", right), 0);
  AddRows(*manager_, {{1, "a", 1}});
  CloseAll();

  struct Case {
    const char* table;
    const char* password;
    int result;
  };
  // Right password gives 0, a wrong one kOpenInvalidPassword, none kOpenNoPassword; the empty
  // table accepts "x", a password it was not created with, and a missing table gives
  // kOpenTableMissing.
  const Case cases[] = {
      {"full", "pw", 0},
      {"full", "wrong", kOpenInvalidPassword},
      {"full", "", kOpenNoPassword},
      {"empty", "x", 0},
      {"empty", "", kOpenNoPassword},
      {"missing", "pw", kOpenTableMissing},
  };
  for (const Case& c : cases) {
    TDataManagerClientSettings client;
    client.password = c.password;
    EXPECT_EQ(Open(c.table, client), c.result) << c.table << " / " << c.password;
    CloseAll();
  }
  // Every failed open released its manager and every successful one was closed, so no manager is
  // left.
  EXPECT_EQ(DataManagerCount(), 0u);
}

TEST_F(DataManagerTest, SecondDatasetWithAnotherPasswordFails) {
  TCreateTableOptions options;
  options.encrypted = true;
  options.password = "pw";
  Create("t", options);
  TDataManagerClientSettings client;
  client.password = "pw";
  ASSERT_EQ(Open("t", client), 0);
  TDataManagerClientSettings other;
  other.password = "PW";
  try {
    // Another password on an already open manager throws instead of returning a code; "PW" differs
    // from "pw", so the comparison is case-sensitive.
    manager_->ConnectDataset(other);
    FAIL() << "connect succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TEasyDataManager.ConnectDataset - Inavlid password for table \"t\"");
  }
  EXPECT_EQ(manager_->DatasetCount(), 1u);
  TDataManagerClientSettings same;
  same.password = "pw";
  // The same password joins the existing manager as a second dataset.
  EXPECT_EQ(manager_->ConnectDataset(same), 0);
  EXPECT_EQ(manager_->DatasetCount(), 2u);
  // Disconnected by hand because this dataset was never recorded in open_.
  manager_->DisconnectDataset(same);
}

TEST_F(DataManagerTest, ManagersAreSharedByTableNameIgnoringCaseAndExactPath) {
  Create("t");
  TEasyDataManager* a = aaGetDataManager("t", db_.get());
  // Table names are matched ignoring case, so "T" gets the same manager.
  EXPECT_EQ(aaGetDataManager("T", db_.get()), a);
  // A store path differing only by a trailing slash yields a second manager: paths are compared as
  // they are.
  TDiskPlainFileSystem other_disk(dir_ + "/");
  TSimpleDatabaseStore other(dir_ + "/", &other_disk);
  TEasyDataManager* b = aaGetDataManager("t", &other);
  EXPECT_NE(a, b);
  EXPECT_EQ(DataManagerCount(), 2u);
  aaReleaseDataManager(a);
  aaReleaseDataManager(b);
  // Each get is paired with a release, and the count returns to zero.
  EXPECT_EQ(DataManagerCount(), 0u);
  try {
    aaGetDataManager("t", nullptr);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "aaGetDataManager - nil pointer to DatabaseManager.");
  }
}

TEST_F(DataManagerTest, DatasetModesMustAgree) {
  Create("t");
  TDataManagerClientSettings normal;
  ASSERT_EQ(Open("t", normal), 0);
  TDataManagerClientSettings memory;
  memory.in_memory = true;
  TDataManagerClientSettings temporary;
  temporary.temporary = true;
  struct Case {
    TDataManagerClientSettings* client;
    const char* message;
  };
  const Case cases[] = {
      {&memory,
       "TEasyDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes."},
      {&temporary,
       "TEasyDataManager.ConnectDataset - Cannot open dataset in both Temporary and other modes."},
  };
  // A manager opened in normal mode refuses an in-memory or temporary dataset, each with its own
  // message.
  for (const Case& c : cases) {
    try {
      manager_->ConnectDataset(*c.client);
      ADD_FAILURE() << "connected";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(manager_->DetectFileStoreMode(), kFileStoreDatabase);
}

TEST_F(DataManagerTest, TrailingBytesOfTheDatFileAreCutOnOpen) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  AddRows(*manager_, {{1, "a", 1}, {2, "b", 2}});
  // FileLength(2) is the header plus two records.
  const int64_t length = manager_->Layout().FileLength(2);
  CloseAll();
  ASSERT_EQ(DiskFileSize("t.dat"), length);
  {
    std::ofstream out(dir_ + "/t.dat", std::ios::binary | std::ios::app);
    // Appends 16 bytes, the length of "trailing garbage".
    out << "trailing garbage";
  }
  ASSERT_EQ(DiskFileSize("t.dat"), length + 16);
  ASSERT_EQ(Open("t"), 0);
  // Opening cuts the file back to whole records, and the record count stays 2.
  EXPECT_EQ(DiskFileSize("t.dat"), length);
  EXPECT_EQ(manager_->RecordCount(), 2);
}

TEST_F(DataManagerTest, ATruncatedDatFileRaisesTheTablesReadError) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  AddRows(*manager_, {{1, "a", 1}, {2, "b", 2}});
  const int64_t length = manager_->Layout().FileLength(2);
  CloseAll();
  // Cutting 5 bytes leaves the second record incomplete.
  std::filesystem::resize_file(std::filesystem::path(dir_) / "t.dat", length - 5);
  // The file is there but cannot give its records: not "missing", and no zero-filled record.
  TDataManagerClientSettings client;
  TEasyDataManager* m = aaGetDataManager("t", db_.get());
  std::string message;
  try {
    // The open throws ETableReadError rather than returning a result, so the manager is taken and
    // released here without the fixture's Open.
    m->ConnectDataset(client);
  } catch (const ETableReadError& e) {
    message = e.what();
  }
  aaReleaseDataManager(m);
  // The message names the file and the length found.
  EXPECT_EQ(message, TableReadErrorMessage("t.dat", length - 5));
}

TEST_F(DataManagerTest, RecordsSurviveCloseAndReopenInEveryStore) {
  // Memory: the table lives in the database's memory store as long as that exists.
  TDataManagerClientSettings memory;
  memory.in_memory = true;
  TCreateTableOptions in_memory;
  in_memory.store_mode = kFileStoreMemory;
  Create("m", in_memory);
  ASSERT_EQ(Open("m", memory), 0);
  AddRows(*manager_, {{1, "eins", 1}, {2, "zwei", 2}});
  // Deleting slot 0 of two moves record 2 into slot 0.
  manager_->aaDeleteRecord(0, 0);
  CloseAll();
  ASSERT_EQ(Open("m", memory), 0);
  EXPECT_EQ(AllRows(*manager_), (std::vector<SampleRow>{{2, "zwei", 2}}));
  // Saving copies the table into the database's own store.
  manager_->SaveTable();
  CloseAll();
  ASSERT_EQ(Open("m"), 0);
  EXPECT_EQ(AllRows(*manager_), (std::vector<SampleRow>{{2, "zwei", 2}}));
  CloseAll();

  // A container with a password.
  const std::string container = dir_ + "/db.edb";
  // The container is created once; each round takes a new handle and store, so round 1 reads what
  // round 0 left in the file.
  ASSERT_TRUE(TPFSManager::Instance().CreateDatabase(container, "kennwort", dfmNormal, false));
  for (int round = 0; round < 2; ++round) {
    bool read_only = false;
    TAbstractPlainFileSystem* store = TPFSManager::Instance().GetPFSHandle(
        container, "kennwort", dfmNormal, false, read_only, kStoreKindContainer);
    ASSERT_NE(store, nullptr);
    TSimpleDatabaseStore db(container, store);
    if (round == 0) {
      Create("c", {}, false, &db);
      ASSERT_EQ(Open("c", {}, &db), 0);
      AddRows(*manager_, {{1, "eins", 1}, {2, "zwei", 2}, {3, "drei", 3}});
      // Deleting slot 1 of three moves record 3 into slot 1, giving 1 then 3 on reopen.
      manager_->aaDeleteRecord(0, 1);
    } else {
      ASSERT_EQ(Open("c", {}, &db), 0);
      EXPECT_EQ(AllRows(*manager_), (std::vector<SampleRow>{{1, "eins", 1}, {3, "drei", 3}}));
      ExpectIndexesArePermutations(*manager_);
    }
    CloseAll();
    // Datasets are closed before the handle is released in each round.
    TPFSManager::Instance().ReleasePFSHandle(container);
  }
}

TEST_F(DataManagerTest, TemporaryTablesLiveInTheTemporaryStore) {
  TCreateTableOptions options;
  options.store_mode = kFileStoreTemporary;
  Create("tmp", options);
  TDataManagerClientSettings temporary;
  temporary.temporary = true;
  ASSERT_EQ(Open("tmp", temporary), 0);
  AddRows(*manager_, {{1, "a", 1}});
  EXPECT_EQ(manager_->FileStoreMode(), kFileStoreTemporary);
  // A temporary table puts no .dat file into the database directory.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_) / "tmp.dat"));
}

TEST_F(DataManagerTest, DeleteAndRenameTable) {
  Create("alt", {}, true);
  // With a Memo field the table has four files: records, indexes and the two BLOB files.
  for (const char* ext : {".dat", ".idx", ".bif", ".bdf"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_) / (std::string("alt") + ext)));
  TEasyDataManager* m = aaGetDataManager("alt", db_.get());
  // Renaming renames the files as well as the manager's table name.
  m->RenameTable("neu");
  EXPECT_EQ(m->TableName(), "neu");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_) / "alt.dat"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_) / "neu.bdf"));
  // DeleteTable removes all four files under the new name.
  m->DeleteTable();
  aaReleaseDataManager(m);
  for (const char* ext : {".dat", ".idx", ".bif", ".bdf"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_) / (std::string("neu") + ext)));
}

// ------------------------------------------------------------------------ flushing

class FlushTest : public DataManagerTest {
 protected:
  void OpenWithClock() {
    Create("t");
    ASSERT_EQ(Open("t"), 0);
    manager_->SetTickSource([this] { return now_; });
  }
  int32_t RecordCountOnDisk() {
    const std::vector<uint8_t> file = ReadWholeFile(dir_ + "/t.dat");
    // Reads RecordCount from the header on disk, which changes only when the log is written.
    return ReadTableHeaders(file, "t").header.RecordCount;
  }
  uint64_t now_ = 1000000;
};

TEST_F(FlushTest, ALogEntryIsWrittenOnlyWhenDue) {
  OpenWithClock();
  manager_->AddRecord(SampleRecord(*manager_, 1, "a", 1), 0);
  EXPECT_EQ(manager_->PendingWrites(), 1u);
  // The entry was just made and is not due.
  EXPECT_EQ(FlushDueDataManagers(), 0u);
  now_ += 1000;  // not older than 1000 ms yet
  EXPECT_EQ(FlushDueDataManagers(), 0u);
  EXPECT_EQ(RecordCountOnDisk(), 0);
  // One more tick makes the entry older than 1000, so one manager is flushed.
  now_ += 1;
  EXPECT_EQ(FlushDueDataManagers(), 1u);
  EXPECT_EQ(manager_->PendingWrites(), 0u);
  EXPECT_EQ(RecordCountOnDisk(), 1);
  // The file now has exactly one record after the header.
  EXPECT_EQ(DiskFileSize("t.dat"), manager_->Layout().FileLength(1));
  // Nothing pending: nothing to do.
  now_ += 5000;
  EXPECT_EQ(FlushDueDataManagers(), 0u);
}

TEST_F(FlushTest, TheNextChangeFlushesADueLog) {
  OpenWithClock();
  manager_->AddRecord(SampleRecord(*manager_, 1, "a", 1), 0);
  now_ += 1500;
  // The second add finds the log due and writes it, so nothing stays pending and both records are
  // on disk.
  manager_->AddRecord(SampleRecord(*manager_, 2, "b", 2), 0);
  EXPECT_EQ(manager_->PendingWrites(), 0u);
  EXPECT_EQ(RecordCountOnDisk(), 2);
}

TEST_F(FlushTest, EntryCountAndMemoryLimits) {
  OpenWithClock();
  manager_->SetAvailableMemory(1ull << 40);
  // With memory this large only the entry limit applies: 9999 entries stay pending, and the
  // 10000th triggers the write.
  for (int i = 1; i < 10000; ++i) manager_->AddRecord(SampleRecord(*manager_, i, "", i), 0);
  EXPECT_EQ(manager_->PendingWrites(), 9999u);
  manager_->AddRecord(SampleRecord(*manager_, 10000, "", 0), 0);
  EXPECT_EQ(manager_->PendingWrites(), 0u);
  EXPECT_EQ(RecordCountOnDisk(), 10000);
  // Buffered bytes reaching memory / 20 + 1.
  manager_->SetAvailableMemory(static_cast<uint64_t>(manager_->Layout().RecSize()) * 20 * 3);
  manager_->AddRecord(SampleRecord(*manager_, 10001, "", 0), 0);
  manager_->AddRecord(SampleRecord(*manager_, 10002, "", 0), 0);
  EXPECT_EQ(manager_->PendingWrites(), 2u);
  manager_->AddRecord(SampleRecord(*manager_, 10003, "", 0), 0);
  manager_->AddRecord(SampleRecord(*manager_, 10004, "", 0), 0);
  EXPECT_EQ(manager_->PendingWrites(), 0u);
}

TEST_F(FlushTest, DeletingTheLastRecordReachesTheFileByTheTimer) {
  OpenWithClock();
  manager_->AddRecord(SampleRecord(*manager_, 1, "a", 1), 0);
  manager_->AddRecord(SampleRecord(*manager_, 2, "b", 2), 0);
  manager_->FlushBuffers();
  ASSERT_EQ(RecordCountOnDisk(), 2);
  // Deleting the last slot makes no log entry, yet the file must still shrink; the timer flush
  // does that once due.
  manager_->aaDeleteRecord(0, 1);
  EXPECT_EQ(manager_->PendingWrites(), 0u);
  now_ += 1001;
  EXPECT_EQ(FlushDueDataManagers(), 1u);
  EXPECT_EQ(RecordCountOnDisk(), 1);
  EXPECT_EQ(DiskFileSize("t.dat"), manager_->Layout().FileLength(1));
}

TEST_F(FlushTest, NoFlushWhileAutoFlushIsOff) {
  OpenWithClock();
  // While auto-flush is off, neither the timer nor the next change writes the log; switching it
  // back on writes everything pending.
  manager_->SetAutoFlush(false);
  manager_->AddRecord(SampleRecord(*manager_, 1, "a", 1), 0);
  now_ += 5000;
  EXPECT_EQ(FlushDueDataManagers(), 0u);
  manager_->AddRecord(SampleRecord(*manager_, 2, "b", 2), 0);
  EXPECT_EQ(manager_->PendingWrites(), 2u);
  manager_->SetAutoFlush(true);  // the end of the batch flushes what is due
  EXPECT_EQ(manager_->PendingWrites(), 0u);
  EXPECT_EQ(RecordCountOnDisk(), 2);
}

TEST_F(FlushTest, PagesReloadedBeforeAFlushTakeTheLoggedBytes) {
  Create("t");
  TDataManagerClientSettings client;
  client.cache_enabled = false;  // 25 one-record pages: reading 40 records evicts some
  ASSERT_EQ(Open("t", client), 0);
  manager_->SetTickSource([this] { return now_; });
  for (int i = 0; i < 40; ++i)
    manager_->AddRecord(SampleRecord(*manager_, i + 1, "r" + std::to_string(i), i), 0);
  // Some records must still be pending so the reads below see pages older than the log.
  ASSERT_GT(manager_->PendingWrites(), 0u);
  // The second pass reads pages that were evicted and reloaded from a file that lacks the logged
  // records; they must still show the logged bytes.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 40; ++i)
      EXPECT_EQ(ReadSample(*manager_, i), (SampleRow{i + 1, "r" + std::to_string(i), i}));
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// A table written by an old engine version: earlier header layout, eight null-flag bytes,
// no index file. Opening converts it to the current layout in place.
TEST_F(DataManagerTest, OldTablesAreConvertedWhenOpened) {
  // Builds by hand a header in the earlier layout, with Version 1.2 and three records.
  TTableHeaders old;
  old.header.Version = 1.2;
  old.header.AutoIncFieldName = "ID";
  old.header.TableFlags = kTableFlagsAutoInc;
  old.header.RecordCount = 3;
  old.header.LastAutoInc = 7;
  old.header.ChangeCounter = 3;
  old.layout = TTableHeaderLayout::kEarlier;
  old.fields = {{"Titel", kFtString, 21, 0}, {"Zahl", kFtInteger, 4, 0}};
  old.header.FieldCount = 2;
  const TRecordLayout layout(old);
  // The earlier layout has eight null-flag bytes; the converted one has one.
  ASSERT_EQ(layout.NullFlagsSize(), 8);
  std::vector<uint8_t> file = old.Serialize();
  // The serialized header is exactly HeaderSize long, so the records follow it directly.
  ASSERT_EQ(static_cast<int64_t>(file.size()), layout.HeaderSize());
  const std::vector<SampleRow> rows = {{3, "gamma", 30}, {7, "alpha", 70}, {5, "", 50}};
  for (const SampleRow& row : rows) {
    // Each record starts zero-filled and gets its ID and fields written against the old layout, as
    // SampleRecord does for the current one.
    std::vector<uint8_t> r(static_cast<size_t>(layout.RecSize()), 0);
    layout.SetRecordID(r, row.id);
    TETblValue t;
    if (!row.titel.empty()) t.SetString(row.titel);
    layout.WriteField(r, 0, t);
    TETblValue z;
    z.SetInteger(row.zahl);
    layout.WriteField(r, 1, z);
    file.insert(file.end(), r.begin(), r.end());
  }
  {
    std::ofstream out(dir_ + "/alt.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  // The first round converts the file; the second opens the converted file and must give the same
  // result.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Open("alt"), 0) << round;
    EXPECT_DOUBLE_EQ(manager_->Header().Version, kCurrentTableVersion);
    EXPECT_EQ(manager_->Headers().layout, TTableHeaderLayout::kCurrent);
    EXPECT_EQ(manager_->Layout().NullFlagsSize(), 1);
    EXPECT_EQ(AllRows(*manager_), rows);
    EXPECT_TRUE(manager_->Indexes().IndexExists("@@Titel"));
    // Case-insensitive title order: NULL first, then alpha, gamma.
    const int32_t ci = manager_->Indexes().FindIndex("@@Titel");
    // The conversion creates @@Titel: slot 2 with a NULL title comes first, then alpha in slot 1,
    // then gamma in slot 0.
    EXPECT_EQ(manager_->Indexes().Array(ci), (std::vector<int32_t>{2, 1, 0}));
    const int64_t expected_size = manager_->Layout().FileLength(3);
    CloseAll();
    // The file has the current layout's length for three records, so nothing of the old layout
    // remains.
    EXPECT_EQ(DiskFileSize("alt.dat"), expected_size);
  }
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

// Two datasets on two threads share one table while a timer thread flushes due tables:
// every record arrives exactly once.
TEST_F(FlushTest, ConcurrentWritersAndTimerFlushesLoseNothing) {
  Create("t");
  ASSERT_EQ(Open("t"), 0);
  // A second open of the same table joins the same manager.
  ASSERT_EQ(Open("t"), 0);
  ASSERT_EQ(open_[0].first, open_[1].first);
  TEasyDataManager& m = *manager_;
  std::atomic<bool> done{false};
  // The timer thread flushes due logs every 2 ms while the writers add records.
  std::thread timer([&] {
    while (!done) {
      FlushDueDataManagers();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto writer = [&](int32_t first) {
    for (int32_t i = 0; i < 300; ++i) {
      // The lock is taken per record, so the timer thread and the other writer can run between two
      // adds.
      TDataManagerLock lock(m);
      m.AddRecord(SampleRecord(m, first + i, "w", i), 0);
    }
  };
  // The ID ranges 1 to 300 and 1001 to 1300 do not overlap, so exactly 600 distinct IDs are
  // expected.
  std::thread a(writer, 1), b(writer, 1001);
  a.join();
  b.join();
  done = true;
  timer.join();
  CloseAll();
  ASSERT_EQ(Open("t"), 0);
  ASSERT_EQ(manager_->RecordCount(), 600);
  std::set<int32_t> ids;
  for (const SampleRow& row : AllRows(*manager_)) ids.insert(row.id);
  EXPECT_EQ(ids.size(), 600u);
  EXPECT_EQ(*ids.rbegin(), 1300);
  // LastAutoInc ends at the highest ID written, 1300.
  EXPECT_EQ(manager_->Header().LastAutoInc, 1300);
}

}  // namespace
}  // namespace hv::testing
