// Table dataset: opening, definitions, order, reading, posting, deleting, BLOBs, table
// operations.
#include <gtest/gtest.h>

#include <cstdlib>

#include "easy_table_fixture.h"
#include "engine/table/easy_database.h"

namespace hv::testing {
namespace {

// Opening a missing table fails and leaves the dataset inactive. Each call on a closed dataset
// names its own method in the message, and First reports GetRecord. DataManagerCount staying at 0
// shows that no failed open leaves a data manager registered.
TEST_F(EasyTableTest, OpenErrorsAndClosedOperations) {
  TEasyTable& t = Table("nope");
  EXPECT_EQ(Message([&] { t.Open(); }), "TEasyDataset.OpenTable - table \"nope\" does not exist.");
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(Message([&] { t.RecordCount(); }),
            "Error in TEasyDataSet.GetRecordCount - no table was opened.");
  EXPECT_EQ(Message([&] { t.RecNo(); }), "Error in TEasyDataSet.GetRecNo - no table was opened.");
  EXPECT_EQ(Message([&] { t.SetRecNo(1); }),
            "Error in TEasyDataSet.SetRecNo - no table was opened.");
  EXPECT_EQ(Message([&] { t.First(); }), "Error in TEasyDataSet.GetRecord - no table was opened.");
  EXPECT_EQ(DataManagerCount(), 0u);

  TEasyTable& c = Cheat();
  c.Close();
  // Setting an unknown index name on a closed dataset is accepted; the check comes at Open, and
  // the same holds for index field names that no index covers.
  c.SetIndexName("NoSuch");
  EXPECT_EQ(Message([&] { c.Open(); }), "TEasyDataSet.InternalOpen - Invalid index name 'NoSuch'");
  c.SetIndexFieldNames("wieoft;Titel");
  EXPECT_EQ(Message([&] { c.Open(); }),
            "TEasyDataSet.InternalOpen - Invalid index field names 'wieoft;Titel'");
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(DataManagerCount(), 0u);
}

// Field definitions are read back from the stored headers. The automatic indexes give @ID
// (unique), @Titel and the case-insensitive @@Titel, but none is made for the memo field.
TEST_F(EasyTableTest, DefinitionsComeFromTheHeaders) {
  TEasyTable& t = Cheat();
  ASSERT_EQ(t.FieldCount(), 5);
  EXPECT_EQ(t.Fields(0).FieldName(), "ID");
  EXPECT_EQ(t.Fields(0).DataType(), kFtAutoInc);
  EXPECT_EQ(t.Fields(1).FieldName(), "Titel");
  EXPECT_EQ(t.Fields(1).Size(), 60);
  EXPECT_EQ(t.Fields(4).DataType(), kFtMemo);
  const TIndexDef* id = t.IndexDefs().Find("@ID");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->Fields, "ID");
  EXPECT_TRUE(HasIndexOption(*id, ixUnique));
  const TIndexDef* ci = t.IndexDefs().Find("@@Titel");
  ASSERT_NE(ci, nullptr);
  EXPECT_TRUE(HasIndexOption(*ci, ixCaseInsensitive));
  EXPECT_NE(t.IndexDefs().Find("@Titel"), nullptr);
  EXPECT_EQ(t.IndexDefs().Find("@Text"), nullptr);  // no index on BLOB fields
  EXPECT_EQ(TEasyTable::CurrentVersion(), "6.40 ");

  // A table without an AutoInc field hides its record ID.
  TEasyTable& plain = Table("plain");
  plain.FieldDefs().Add("ID", kFtInteger);
  plain.FieldDefs().Add("note", kFtString, 10);
  plain.CreateTable();
  plain.Open();
  ASSERT_EQ(plain.FieldCount(), 2);
  EXPECT_EQ(plain.Fields(0).DataType(), kFtInteger);
}

// Myst is record 3 in ID order. SetIndexFieldNames clears IndexName, picks @Titel and keeps Myst
// as the current record, now at RecNo 5. SetIndexName clears IndexFieldNames in turn. A failed
// change of either kind leaves the previous order and position in place.
TEST_F(EasyTableTest, OrderByIndexNameAndFieldNamesKeepsCurrentRecord) {
  TEasyTable& t = Cheat();
  for (const char* titel : {"Doom", "Axe", "Myst", "cave", "Blood"}) Add(t, titel, 1);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Doom", "Axe", "Myst", "cave", "Blood"}));
  ASSERT_TRUE(t.Locate("Titel", "Myst"));
  t.SetIndexFieldNames("Titel");
  EXPECT_EQ(t.IndexName(), "");
  EXPECT_EQ(t.IndexDefs()[t.CurrentIndexNo()].Name, "@Titel");
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Myst");
  EXPECT_EQ(t.RecNo(), 5);  // en_US collation: Axe Blood cave Doom Myst
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Axe", "Blood", "cave", "Doom", "Myst"}));
  t.SetIndexName("@ID");
  EXPECT_EQ(t.IndexFieldNames(), "");
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Myst");
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(Message([&] { t.SetIndexName("gone"); }),
            "Error in TEasyDataSet.OpenIndex - index \"gone\" not found!");
  EXPECT_EQ(t.IndexName(), "@ID");
  EXPECT_EQ(Message([&] { t.SetIndexFieldNames("art;wieoft"); }),
            "Index for fields \"art;wieoft\" does not exist.");
  EXPECT_EQ(t.IndexName(), "@ID");
  EXPECT_EQ(t.RecNo(), 3);
}

TEST_F(EasyTableTest, RecNoBookmarksAndNavigation) {
  TEasyTable& t = Cheat();
  for (int i = 1; i <= 5; ++i) Add(t, "T" + std::to_string(i), i);
  t.First();
  EXPECT_EQ(t.RecNo(), 1);
  t.SetRecNo(4);
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "T4");
  // RecNo values outside 1 to RecordCount (9, then 0) are ignored, so the cursor stays on row 4.
  t.SetRecNo(9);  // above RecordCount: ignored
  t.SetRecNo(0);
  EXPECT_EQ(t.RecNo(), 4);
  const TBookmark mark = t.GetBookmark();
  ASSERT_TRUE(mark);
  // The bookmark holds the RecordID, which equals the ID here because the ID field is AutoInc.
  EXPECT_EQ(*mark, 4);  // the RecordID
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_TRUE(t.GotoBookmark(mark));
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 4);
  EXPECT_EQ(t.CompareBookmarks(TBookmark(1), TBookmark(5)), -1);
  EXPECT_EQ(t.CompareBookmarks(TBookmark(5), TBookmark(1)), 1);
  // A RecordID that no record carries is not a valid bookmark.
  EXPECT_FALSE(t.BookmarkValid(TBookmark(77)));
  int n = 0;
  for (t.First(); !t.Eof(); t.Next()) ++n;
  EXPECT_EQ(n, 5);
}

// In Titel order the rows run A, B, C, D, E. Deleting B leaves the cursor on the next row, C, at
// the same RecNo 2. Deleting the last row, E, moves the cursor back to the new last row, D, at
// RecNo 3.
TEST_F(EasyTableTest, DeletingCurrentAndLastVisibleRecord) {
  TEasyTable& t = Cheat();
  for (const char* titel : {"E", "B", "D", "A", "C"}) Add(t, titel, 1);
  t.SetIndexFieldNames("Titel");
  t.SetRecNo(2);  // B
  t.Delete();
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "C");
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"A", "C", "D", "E"}));
  t.Last();
  t.Delete();
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "D");
  EXPECT_EQ(t.RecNo(), 3);
  // Deleting a record moves the table's last record into the freed slot; the list follows.
  t.First();
  t.Delete();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"C", "D"}));
  t.SetIndexName("");
  EXPECT_EQ(t.RecordCount(), 2);
  t.First();
  t.Delete();
  t.Delete();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Eof());
  // Deleting from an empty table throws.
  EXPECT_THROW(t.Delete(), std::runtime_error);
}

// A unique index on Titel is added to the definitions before the table is created.
TEST_F(EasyTableTest, KeyViolationButRepostingUnchangedRecordPasses) {
  TEasyTable& t = Table("uniq");
  DefineCheat(t);
  t.IndexDefs().Add("UTitel", "Titel", ixUnique);
  t.CreateTable();
  t.Open();
  Add(t, "Doom", 1);
  Add(t, "Myst", 2);
  t.Append();
  t.FieldByName("Titel").SetAsString("Doom");
  EXPECT_EQ(Message([&] { t.Post(); }),
            "TEasyDataSet.InternalPost - key violation.\r\nTable name = \"uniq\".\r\nUnique "
            "index name = \"UTitel\".");
  // The failed Post leaves the record in insert state, so it can still be corrected or cancelled.
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 2);
  ASSERT_TRUE(t.Locate("Titel", "Doom"));
  t.Edit();
  t.FieldByName("wieoft").SetAsInteger(9);
  // The record being edited is left out of its own uniqueness check, so posting its unchanged key
  // passes.
  t.FieldByName("Titel").SetAsString("Doom");  // same key as itself
  t.Post();
  EXPECT_EQ(t.FieldByName("wieoft").AsInteger(), 9);
  t.Edit();
  t.FieldByName("Titel").SetAsString("Myst");
  // Changing the key to one that another record holds violates the index.
  EXPECT_THROW(t.Post(), EDatabaseError);
  t.Cancel();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Doom", "Myst"}));
}

TEST_F(EasyTableTest, RecordIdRules) {
  TEasyTable& t = Cheat();
  Add(t, "A", 1);
  Add(t, "B", 2);
  // A new record takes the written ID; an ID in use gives LastAutoInc + 1.
  t.Append();
  t.FieldByName("ID").SetAsInteger(50);
  t.FieldByName("Titel").SetAsString("C");
  t.Post();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 50);
  t.Append();
  t.FieldByName("ID").SetAsInteger(1);
  t.FieldByName("Titel").SetAsString("D");
  t.Post();
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 51);

  // Without a declared AutoInc field the hidden ID is LastAutoInc + 1 whatever "ID" holds.
  TEasyTable& p = Table("plain");
  p.FieldDefs().Add("ID", kFtInteger);
  p.FieldDefs().Add("note", kFtString, 10);
  p.CreateTable();
  p.Open();
  for (int id : {7, 7, 3}) {
    p.Append();
    p.FieldByName("ID").SetAsInteger(id);
    p.Post();
  }
  p.First();
  // The hidden IDs run 1 to 3 in append order, while the visible ID field keeps the written values
  // 7, 7 and 3.
  EXPECT_EQ(*p.GetBookmark(), 1);
  p.Last();
  EXPECT_EQ(*p.GetBookmark(), 3);
  EXPECT_EQ(p.FieldByName("ID").AsInteger(), 3);
}

TEST_F(EasyTableTest, EmptyStringIsNullAndFailsRequired) {
  TEasyTable& t = Table("req");
  t.FieldDefs().Add("ID", kFtAutoInc);
  t.FieldDefs().Add("Titel", kFtString, 10, true);
  t.FieldDefs().Add("Datum", kFtDate);
  t.CreateTable();
  t.Open();
  EXPECT_TRUE(t.FieldByName("Titel").Required());
  t.Append();
  // An empty string stores null, so the required Titel fails Post.
  t.FieldByName("Titel").SetAsString("");
  EXPECT_TRUE(t.FieldByName("Titel").IsNull());
  EXPECT_EQ(Message([&] { t.Post(); }), "Field 'Titel' must have a value");
  t.FieldByName("Titel").SetAsString("a much longer title");  // cut to the field size
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "a much lon");
  // The record is still in insert state after the failed Post, so assigning a value and posting
  // again succeeds.
  t.Post();
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "a much lon");
}

TEST_F(EasyTableTest, AnotherDatasetsChangesShowAtTheNextCall) {
  TEasyTable& a = Cheat();
  TEasyTable& b = Table("cheat");
  b.SetIndexFieldNames("Titel");
  b.Open();
  EXPECT_EQ(b.RecordCount(), 0);
  Add(a, "Zork", 1);
  Add(a, "Abe", 2);
  // b sees a's appends at its next call and shows them in its own Titel order.
  EXPECT_EQ(b.RecordCount(), 2);
  EXPECT_EQ(Titles(b), (std::vector<std::string>{"Abe", "Zork"}));
  b.First();
  b.Edit();
  b.FieldByName("wieoft").SetAsInteger(40);
  b.Post();
  ASSERT_TRUE(a.Locate("Titel", "Abe"));
  EXPECT_EQ(a.FieldByName("wieoft").AsInteger(), 40);
  // Edit writes only the assigned fields: a concurrent change of another field survives.
  a.Edit();
  a.FieldByName("art").SetAsString("Tips");
  b.Edit();
  b.FieldByName("wieoft").SetAsInteger(41);
  b.Post();
  a.Post();
  // b rereads its current record only on Refresh, which is when a's art value shows.
  b.Refresh();
  EXPECT_EQ(b.FieldByName("wieoft").AsInteger(), 41);
  EXPECT_EQ(b.FieldByName("art").AsString(), "Tips");
  a.Delete();
  EXPECT_EQ(b.RecordCount(), 1);
  b.First();
  EXPECT_EQ(b.FieldByName("Titel").AsString(), "Zork");
}

TEST_F(EasyTableTest, BlobValuesThroughFieldsAndStreams) {
  TEasyTable& t = Cheat();
  t.Append();
  t.FieldByName("Titel").SetAsString("Doom");
  t.FieldByName("Text").SetAsString("IDDQD god mode");
  t.Post();
  Add(t, "NoText", 0);
  t.First();
  EXPECT_EQ(t.FieldByName("Text").AsString(), "IDDQD god mode");
  {
    t.Edit();
    auto stream = t.CreateBlobStream(t.FieldByName("Text"), TBlobStreamMode::bmWrite);
    const std::string text = "IDKFA all keys";
    stream->Write(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  t.Post();
  t.Next();
  EXPECT_TRUE(t.FieldByName("Text").IsNull());
  t.First();
  EXPECT_EQ(t.FieldByName("Text").AsString(), "IDKFA all keys");
  EXPECT_EQ(t.ReadRow(0, t.FieldByName("Text").Index()).ToString(), "IDKFA all keys");
  t.Edit();
  // Assigning an empty string makes the BLOB null.
  t.FieldByName("Text").SetAsString("");
  t.Post();
  EXPECT_TRUE(t.FieldByName("Text").IsNull());
  // Reopened: the values were stored.
  t.Edit();
  t.FieldByName("Text").SetAsString("kept");
  t.Post();
  t.Close();
  t.Open();
  EXPECT_EQ(t.FieldByName("Text").AsString(), "kept");
  // Setting read-only on an open dataset closes it.
  t.SetReadOnly(true);
  EXPECT_FALSE(t.Active());
  t.Open();
  // A read-only dataset refuses a write stream.
  EXPECT_THROW(t.CreateBlobStream(t.FieldByName("Text"), TBlobStreamMode::bmWrite),
               std::runtime_error);
}

// Create, delete and rename are all refused while the dataset itself is open.
TEST_F(EasyTableTest, TableOperations) {
  TEasyTable& t = Cheat();
  Add(t, "A", 1);
  EXPECT_TRUE(t.Exists());
  EXPECT_EQ(Message([&] { t.CreateTable(); }),
            "TEasyDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
  EXPECT_EQ(Message([&] { t.DeleteTable(); }),
            "Error in TEasyDataset.InternalDeleteTable - table is opened.");
  EXPECT_EQ(Message([&] { t.RenameTable("x"); }),
            "Error in TEasyDataset.InternalRenameTable - table is opened.");
  TEasyTable& other = Table("cheat");
  // A second, closed dataset on the same table is refused as "busy" while t holds the table open.
  EXPECT_EQ(Message([&] { other.DeleteTable(); }),
            "TEasyDataSet.InternalDeleteTable - Table is busy, table cheat");
  DefineCheat(other);
  EXPECT_EQ(Message([&] { other.CreateTable(); }),
            "TEasyDataSet.InternalCreateTable - Table is busy, table cheat");
  other.SetBLOBBlockSize(0);
  t.Close();
  EXPECT_EQ(Message([&] { other.CreateTable(); }),
            "TEasyDataSet.InternalCreateTable - BlobBlockSize must be > 0");

  // Indexes on an open and on a closed table.
  t.Open();
  t.AddIndex("ByCount", "wieoft", ixDescending);
  ASSERT_NE(t.IndexDefs().Find("ByCount"), nullptr);
  Add(t, "B", 5);
  t.SetIndexName("ByCount");
  // The descending wieoft index puts B (5) before A (1).
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"B", "A"}));
  t.DeleteIndex("ByCount");
  EXPECT_EQ(t.IndexDefs().Find("ByCount"), nullptr);
  // Deleting the current index falls back to index 0.
  EXPECT_EQ(t.CurrentIndexNo(), 0);
  EXPECT_EQ(t.RecordCount(), 2);
  t.EmptyTable();
  EXPECT_EQ(t.RecordCount(), 0);
  t.Close();

  t.RenameTable("cheat2");
  EXPECT_EQ(t.TableName(), "cheat2");
  EXPECT_TRUE(t.Exists());
  // After the rename, the old name no longer exists.
  EXPECT_FALSE(Table("cheat").Exists());
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
}

// Forty rows each carry a 3000-byte memo. The filtered second dataset sees only the 20 rows with
// art "Cheats" (odd i).
TEST_F(EasyTableTest, EmptyTableRemovesRowsAndValuesAndKeepsTheTableUsable) {
  TEasyTable& t = Cheat();
  t.SetIndexFieldNames("Titel");
  for (int i = 0; i < 40; ++i) {  // more rows than the indexes are kept exactly for
    t.Append();
    t.FieldByName("Titel").SetAsString("T" + std::to_string(39 - i));
    t.FieldByName("art").SetAsString(i % 2 ? "Cheats" : "Tips");
    t.FieldByName("wieoft").SetAsInteger(i);
    t.FieldByName("Text").SetAsString(std::string(3000, static_cast<char>('a' + i % 26)));
    t.Post();
  }
  TEasyTable& other = Table("cheat");
  other.SetFilter("art = 'Cheats'");
  other.SetFiltered(true);
  other.Open();
  ASSERT_EQ(other.RecordCount(), 20);

  t.EmptyTable();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(other.RecordCount(), 0);  // another dataset sees it at its next call

  // New rows continue the record IDs, go into every index and keep BLOB values apart.
  Add(t, "B", 1, "Cheats");
  Add(t, "A", 2, "Tips");
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Titles(other), (std::vector<std::string>{"B"}));
  ASSERT_TRUE(t.Locate("Titel", "B"));
  // Record IDs continue after the highest used ID: 40 rows were removed, so the second new row
  // here, A, is 42 and B is 41.
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 41);
  // No BLOB value of a removed row shows in a new one.
  EXPECT_TRUE(t.FieldByName("Text").IsNull());
  t.Close();
  other.Close();

  // On disk as well: reopened, and emptied again while closed.
  t.Open();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"A", "B"}));
  t.Close();
  // EmptyTable also works on a closed table, through the file on disk.
  t.EmptyTable();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 0);
  t.EmptyTable();  // an empty table stays empty
  EXPECT_EQ(t.RecordCount(), 0);

  // Through a read-only dataset the rows stay.
  Add(t, "C", 3);
  t.Close();
  t.SetReadOnly(true);
  // The read-only check fires whether the dataset is closed or open, and the one row remains.
  for (bool open : {false, true}) {
    if (open) t.Open();
    EXPECT_EQ(Message([&] { t.EmptyTable(); }),
              "Error in TEasyDataset.InternalEmptyTable - table is read only.");
  }
  EXPECT_EQ(t.RecordCount(), 1);
}

TEST_F(EasyTableTest, InMemoryTablesAndSaving) {
  TEasyTable& t = Table("mem");
  DefineCheat(t);
  t.SetInMemory(true);
  t.CreateTable();
  t.Open();
  Add(t, "Memo", 3);
  // An in-memory table is not in the database store until SaveTable writes it.
  EXPECT_FALSE(Table("mem").Exists());  // not in the database's own store
  t.SaveTable();
  EXPECT_TRUE(Table("mem").Exists());
  TEasyTable& disk = Table("cheat");
  DefineCheat(disk);
  disk.CreateTable();
  disk.Open();
  // SaveTable on an open disk table reports the mode, and on a closed one it reports that the
  // table is not open.
  EXPECT_EQ(Message([&] { disk.SaveTable(); }),
            "TEasyDataset.InternalSaveTable - table is not in in-memory mode.");
  disk.Close();
  EXPECT_EQ(Message([&] { disk.SaveTable(); }),
            "TEasyDataset.InternalSaveTable - table is not opened.");

  TEasyTable& temp = Table("");
  DefineCheat(temp);
  const std::string name = temp.CreateTemporaryTable();
  // The temporary name is "@TABLE" followed only by digits.
  EXPECT_EQ(name.rfind("@TABLE", 0), 0u);
  EXPECT_GT(name.size(), 6u);
  EXPECT_EQ(name.find_first_not_of("0123456789", 6), std::string::npos);
  temp.Open();
  Add(temp, "x", 1);
  EXPECT_EQ(temp.RecordCount(), 1);
}

TEST_F(EasyTableTest, IndexBuildingProgressReachesTheDataset) {
  {
    TEasyTable& t = Cheat();
    for (int i = 0; i < 30; ++i) Add(t, "T" + std::to_string(i), i);
    t.Close();
  }
  // Drop the index file so that opening sorts the indexes again.
  std::filesystem::remove(std::filesystem::path(dir_) / "cheat.idx");
  TEasyTable& t = Table("cheat");
  std::vector<std::tuple<int, bool, bool>> reports;
  // The callback collects reports from the rebuild during Open and from AddIndex alike, so the
  // first report comes from Open's rebuild and the last from AddIndex.
  t.OnBuildIndexesProgress = [&](TEasyDataset&, int percent, bool start, bool finish) {
    reports.emplace_back(percent, start, finish);
  };
  t.Open();
  EXPECT_EQ(t.RecordCount(), 30);
  t.AddIndex("ByCount", "wieoft");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), std::make_tuple(0, true, false));
  EXPECT_EQ(reports.back(), std::make_tuple(100, false, true));
}

TEST_F(EasyTableTest, LostIndexFileGivesBackTheAutomaticIndexesTheOpeningDatasetAsksFor) {
  {
    TEasyTable& t = Cheat();
    // Titles are stored in the order T4 to T0, so finding T0 first in @Titel proves the index was
    // rebuilt by sorting.
    for (int i = 0; i < 5; ++i) Add(t, "T" + std::to_string(4 - i), i);
    t.Close();
  }
  struct Case {
    bool auto_indexes;
    bool expect_title_index;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.auto_indexes);
    // The index file is removed again on each pass, so the second case does not find the file the
    // first one wrote.
    std::filesystem::remove(std::filesystem::path(dir_) / "cheat.idx");
    TEasyTable& t = Table("cheat");
    t.SetAutoIndexes(c.auto_indexes);
    t.Open();
    // @ID comes back whatever AutoIndexes says; the Titel indexes come back only when AutoIndexes
    // is set.
    EXPECT_NE(t.IndexDefs().Find("@ID"), nullptr);
    EXPECT_EQ(t.IndexDefs().Find("@Titel") != nullptr, c.expect_title_index);
    EXPECT_EQ(t.IndexDefs().Find("@@Titel") != nullptr, c.expect_title_index);
    if (c.expect_title_index) {
      t.SetIndexName("@Titel");
      t.First();
      EXPECT_EQ(t.FieldByName("Titel").AsString(), "T0");
    }
    EXPECT_EQ(t.RecordCount(), 5);
    t.Close();
  }
}

}  // namespace
}  // namespace hv::testing

namespace hv::testing {
namespace {

TEST_F(EasyTableTest, DatasetFindsItsDatabaseThroughTheSession) {
  {
    TEasyTable& t = Cheat();
    Add(t, "Doom", 1);
    t.Close();
  }
  TEasyTable byName("byName");
  // Datasets naming the same directory share one database, counted by RefCount. After both close,
  // the dataset no longer holds a database.
  byName.SetDatabaseName(dir_);  // a directory: a temporary database of the Default session
  byName.SetTableName("cheat");
  byName.Open();
  EXPECT_EQ(byName.RecordCount(), 1);
  ASSERT_NE(byName.Database(), nullptr);
  EXPECT_EQ(byName.Database()->RefCount(), 1);
  TEasyTable second("second");
  second.SetDatabaseName(dir_);
  second.SetTableName("cheat");
  second.Open();
  EXPECT_EQ(second.Database(), byName.Database());
  EXPECT_EQ(byName.Database()->RefCount(), 2);
  second.Close();
  byName.Close();
  EXPECT_EQ(byName.Database(), nullptr);

  TEasyTable mem("mem");
  // The database name "MEMORY" gives a database held in memory, where the table is created and
  // used.
  mem.SetDatabaseName("MEMORY");
  mem.SetTableName("scratch");
  DefineCheat(mem);
  mem.CreateTable();
  mem.Open();
  Add(mem, "x", 1);
  EXPECT_EQ(mem.RecordCount(), 1);
  // An unknown session name fails at Open.
  EXPECT_EQ(Message([] {
              TEasyTable bad;
              bad.SetSessionName("NoSuchSession");
              bad.SetTableName("cheat");
              bad.Open();
            }).find("Invalid session name 'NoSuchSession'") != std::string::npos,
            true);
  mem.Close();
}

TEST_F(EasyTableTest, DatabasesKeptOpenAtProcessEndAreFreedCleanly) {
  // With KeepConnections the Default session still holds a temporary database when the
  // process ends; its destruction must not reach the already destroyed manager list.
  EXPECT_EXIT(
      {
        TEasySession::Default().SetKeepConnections(true);
        TEasyTable t;
        t.SetDatabaseName(dir_);
        t.SetTableName("kept");
        t.FieldDefs().Add("ID", kFtAutoInc);
        t.CreateTable();
        t.Open();
        t.Close();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hv::testing
