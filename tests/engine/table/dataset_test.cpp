// Dataset states, navigation, bookmarks, events, field access and BLOB streams, driven
// through the memory dataset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/table/dataset.h"
#include "engine/table/memory_dataset.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/dataset_test_util.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

using testing::FillCheats;
using testing::TEventLog;
using S = TDataSetState;

class DatasetTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinLocale(); }
};

TEST_F(DatasetTest, ClosedDatasetRefusesOperations) {
  // The fields are defined but the dataset is never opened. The error text is prefixed with the
  // component name "cheat".
  TMemoryDataset ds("cheat");
  testing::DefineCheatFields(ds);
  EXPECT_EQ(ds.State(), S::dsInactive);
  EXPECT_THROW(ds.First(), std::runtime_error);
  EXPECT_THROW(ds.RecordCount(), std::runtime_error);
  try {
    ds.Edit();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cheat: Cannot perform this operation on a closed dataset");
  }
  // Opening with no field definitions throws, and the dataset stays inactive.
  TMemoryDataset nofields;
  EXPECT_THROW(nofields.Open(), std::runtime_error);
  EXPECT_FALSE(nofields.Active());
}

// Three different writes in browse state each raise native error 1085. The message shows the error
// zero-padded to five digits.
TEST_F(DatasetTest, WritesOutsideEditRaise1085WithComponentName) {
  TMemoryDataset ds("lager");
  FillCheats(ds, 2);
  for (auto attempt : {0, 1, 2}) {
    try {
      if (attempt == 0) ds.Post();
      if (attempt == 1) ds.FieldByName("Titel").SetAsString("x");
      if (attempt == 2) ds.FieldByName("ID").Clear();
      FAIL() << attempt;
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), 1085);
      EXPECT_STREQ(e.what(), "lager: Dataset not in edit or insert mode - Native error: 01085");
    }
  }
  // None of the refused writes changed the state or the stored title.
  EXPECT_EQ(ds.State(), S::dsBrowse);
  EXPECT_EQ(ds.FieldByName("Titel").AsString(), "T1");
}

TEST_F(DatasetTest, EditPostAndCancel) {
  TMemoryDataset ds;
  FillCheats(ds, 3);
  // This works on record 2, whose title is T2.
  ds.Next();
  ds.Edit();
  EXPECT_EQ(ds.State(), S::dsEdit);
  // Entering edit alone does not set Modified; only the field write below does.
  EXPECT_FALSE(ds.Modified());
  ds.FieldByName("Titel").SetAsString("Changed");
  EXPECT_TRUE(ds.Modified());
  EXPECT_EQ(ds.FieldByName("titel").AsString(), "Changed");  // names ignore case
  ds.Cancel();
  EXPECT_EQ(ds.State(), S::dsBrowse);
  // Cancel restores the stored title and leaves the cursor on the same record.
  EXPECT_EQ(ds.FieldByName("Titel").AsString(), "T2");
  EXPECT_EQ(ds.RecNo(), 2);

  ds.Edit();
  ds.FieldByName("Titel").SetAsString("Changed");
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 2);
  // Position 1 is record 2, and column 1 is Titel.
  EXPECT_EQ(ds.ReadRow(1, 1).ToString(), "Changed");
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(DatasetTest, EditOnEmptyStartsInsertAndCancelOfInsertRestores) {
  TMemoryDataset ds;
  // Zero rows still opens the dataset, with Bof and Eof both true and RecNo 0.
  FillCheats(ds, 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 0);
  // Edit with no current record starts an insert.
  ds.Edit();
  EXPECT_EQ(ds.State(), S::dsInsert);
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 0);
  // After cancelling the insert there is no record, so fields read as NULL.
  EXPECT_TRUE(ds.FieldByName("ID").IsNull());

  ds.AppendRecord({1, "A"});
  ds.AppendRecord({2, "B"});
  ds.First();
  ds.Next();  // on B
  ds.Insert();
  EXPECT_EQ(ds.RecNo(), 3);  // RecordCount + 1 while inserting
  EXPECT_TRUE(ds.FieldByName("Titel").IsNull());
  ds.FieldByName("ID").SetAsInteger(3);
  // Cancel drops the inserted row and returns to B at RecNo 2.
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("Titel").AsString(), "B");
  EXPECT_EQ(ds.RecNo(), 2);
  // Delete while inserting drops the new record.
  ds.Insert();
  ds.Delete();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.State(), S::dsBrowse);
}

TEST_F(DatasetTest, RequiredFieldAndEmptyStringBecomesNull) {
  TMemoryDataset ds;
  FillCheats(ds, 1);
  // ID is required, so posting a row with only a title fails.
  ds.Append();
  ds.FieldByName("Titel").SetAsString("x");
  try {
    ds.Post();
    FAIL();
  } catch (const std::runtime_error& e) {
    // The message names the required field.
    EXPECT_STREQ(e.what(), "Field 'ID' must have a value");
  }
  EXPECT_EQ(ds.State(), S::dsInsert);     // a failed post keeps the state
  ds.FieldByName("ID").SetAsString("7");  // text converted to the field's type
  ds.FieldByName("Titel").SetAsString("");
  // Setting an empty string stores NULL, and a NULL string field reads as "".
  EXPECT_TRUE(ds.FieldByName("Titel").IsNull());
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 7);
  EXPECT_EQ(ds.FieldByName("Titel").AsString(), "");
  // wieoft was never set, so it is NULL.
  EXPECT_EQ(ds.FieldByName("wieoft").AsInteger(), 0);  // NULL reads as 0
}

TEST_F(DatasetTest, NavigationEdges) {
  TMemoryDataset ds;
  FillCheats(ds, 3);
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  // Prior on the first record only sets Bof and stays on record 1.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 1);
  int seen = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(ds.RecNo(), 3);  // Eof keeps the last record current
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  // From record 3 only two steps back exist, so MoveBy returns the distance actually moved.
  EXPECT_EQ(ds.MoveBy(-5), -2);
  EXPECT_TRUE(ds.Bof());
  // From record 1 one step forward is possible, and from record 2 only one of ten, which then sets
  // Eof.
  EXPECT_EQ(ds.MoveBy(1), 1);
  EXPECT_EQ(ds.MoveBy(10), 1);
  EXPECT_TRUE(ds.Eof());

  struct Case {
    int set;
    int expect;
  };
  // Each case starts where the previous one left the cursor. The out-of-range values 4, 0 and -1
  // leave it on 2, and valid values move it.
  ds.SetRecNo(2);
  for (Case c : {Case{4, 2}, Case{0, 2}, Case{-1, 2}, Case{3, 3}, Case{1, 1}}) {
    ds.SetRecNo(c.set);
    EXPECT_EQ(ds.RecNo(), c.expect) << c.set;
  }
}

TEST_F(DatasetTest, DeleteKeepsPosition) {
  TMemoryDataset ds;
  FillCheats(ds, 4);
  ds.SetRecNo(2);
  // IDs 1 to 4; deleting ID 2 brings ID 3 to position 2.
  ds.Delete();  // the same position now shows the next record
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  ds.Last();
  // This deletes ID 4, leaving IDs 1 and 3 with ID 3 current.
  ds.Delete();  // the last one: the new last one is current
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  ds.Delete();
  ds.Delete();
  // Both remaining rows are gone, so fields read NULL and Eof is set.
  EXPECT_EQ(ds.RecordCount(), 0);
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.FieldByName("ID").IsNull());
  // Delete with no record throws.
  EXPECT_THROW(ds.Delete(), std::runtime_error);
}

TEST_F(DatasetTest, ReadOnlyDataset) {
  TMemoryDataset ds("ro");
  FillCheats(ds, 1);
  // The dataset is reopened afterwards, because setting ReadOnly closed it.
  ds.SetReadOnly(true);
  EXPECT_FALSE(ds.Active());  // changing ReadOnly closes
  ds.Open();
  EXPECT_THROW(ds.Edit(), std::runtime_error);
  EXPECT_THROW(ds.Insert(), std::runtime_error);
  EXPECT_THROW(ds.Delete(), std::runtime_error);
  // Opening a BLOB stream for writing counts as a change and is refused too.
  EXPECT_THROW(ds.CreateBlobStream(ds.FieldByName("Bild"), TBlobStreamMode::bmWrite),
               std::runtime_error);
  EXPECT_EQ(ds.State(), S::dsBrowse);
}

TEST_F(DatasetTest, OrderFollowsIndexFieldNamesAndKeepsCurrentRecord) {
  TMemoryDataset ds;
  testing::DefineCheatFields(ds);
  ds.Open();
  ds.AppendRecord({1, "Zork"});
  ds.AppendRecord({2, "Doom"});
  ds.AppendRecord({3, "Myst"});
  // Before the index is set, ID 3 is Myst, the third row in insertion order.
  ds.Locate("ID", 3);
  ds.SetIndexFieldNames("Titel");
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  // By title the order is Doom, Myst, Zork, so Myst moves to RecNo 2 and stays current.
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Edit();
  ds.FieldByName("Titel").SetAsString("Aaa");  // moves to the front on post
  ds.Post();
  // After the post the record is re-sorted, and the cursor follows it to the front.
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
  // An unknown field name for the index throws.
  EXPECT_THROW(ds.SetIndexFieldNames("Nope"), std::runtime_error);
}

TEST_F(DatasetTest, BookmarksAndCompare) {
  TMemoryDataset ds;
  FillCheats(ds, 5);
  ds.SetRecNo(4);
  TBookmark four = ds.GetBookmark();
  ds.First();
  TBookmark one = ds.GetBookmark();
  ASSERT_TRUE(four && one);
  EXPECT_TRUE(ds.GotoBookmark(four));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
  // Bookmarks compare by their record's place, giving -1, 1 or 0.
  EXPECT_EQ(ds.CompareBookmarks(one, four), -1);
  EXPECT_EQ(ds.CompareBookmarks(four, one), 1);
  EXPECT_EQ(ds.CompareBookmarks(four, four), 0);
  EXPECT_EQ(ds.CompareBookmarks(std::nullopt, std::nullopt), 0);
  // An empty bookmark compares equal to another empty one and after any real one.
  EXPECT_EQ(ds.CompareBookmarks(std::nullopt, one), 1);
  EXPECT_EQ(ds.CompareBookmarks(one, std::nullopt), -1);
  ds.First();
  // This deletes ID 1, the record the bookmark one points at, and leaves ID 2 current.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(one));
  EXPECT_FALSE(ds.GotoBookmark(one));
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);  // unchanged
  EXPECT_TRUE(ds.BookmarkValid(four));
  // GetBookmark below is empty while the new row is unposted.
  ds.Insert();
  EXPECT_FALSE(ds.GetBookmark());  // a record being inserted has none
}

TEST_F(DatasetTest, LocateAndLookup) {
  TMemoryDataset ds;
  testing::DefineCheatFields(ds);
  ds.Open();
  // Titles differing only in case and length test exact, case-insensitive and prefix matching.
  ds.AppendRecord({1, "Doom"});
  ds.AppendRecord({2, "doom II"});
  ds.AppendRecord({3, "Quake"});
  ds.First();
  struct Case {
    const char* fields;
    std::vector<TETblValue> values;
    uint32_t options;
    int expect_id;  // 0: not found
  };
  auto text = [](const char* t) {
    TETblValue v;
    v.SetString(t);
    return v;
  };
  auto num = [](int n) {
    TETblValue v;
    v.SetInteger(n);
    return v;
  };
  TETblValue null;
  // Cases: a text "3" is converted for the integer ID. An exact "doom" matches nothing, because
  // Doom differs in case and "doom II" is longer. The prefix "doom " matches only "doom II". Field
  // lists are separated by ";" with one value per field. A NULL value matches no row.
  std::vector<Case> cases = {
      {"ID", {num(2)}, 0, 2},
      {"ID", {text("3")}, 0, 3},  // text converted to the field's type
      {"Titel", {text("doom")}, 0, 0},
      {"Titel", {text("doom")}, loCaseInsensitive, 1},
      {"Titel", {text("doom ")}, loPartialKey, 2},
      {"Titel", {text("Qu")}, loPartialKey, 3},
      {"Titel", {text("Qu")}, 0, 0},
      {"ID;Titel", {num(2), text("DOOM II")}, loCaseInsensitive, 2},
      {"ID;Titel", {num(1), text("Quake")}, 0, 0},
      {"ID", {null}, 0, 0},
  };
  for (const Case& c : cases) {
    // Moving away and back puts every case on record 1, so a failed search can be seen leaving the
    // cursor there.
    ds.SetRecNo(3);
    ds.SetRecNo(1);
    bool found = ds.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.expect_id != 0) << c.fields;
    // A failed Locate leaves the cursor on ID 1.
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), c.expect_id != 0 ? c.expect_id : 1) << c.fields;
  }
  // Mixed values can be passed directly for a two-field search.
  EXPECT_TRUE(ds.Locate("ID;Titel", {3, "Quake"}));
  EXPECT_THROW(ds.Locate("Nope", 1), std::runtime_error);
  // Two fields with one value is an argument error, distinct from the unknown-field error.
  EXPECT_THROW(ds.Locate("ID;Titel", 1), std::invalid_argument);

  ds.First();
  // Lookup returns the requested fields in the order named, Titel then ID, and does not move the
  // cursor.
  std::vector<TETblValue> row = ds.Lookup("ID", {num(3)}, "Titel;ID");
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].ToString(), "Quake");
  EXPECT_EQ(ds.RecNo(), 1);  // Lookup does not move
  // No row has ID 9, so the result is an empty vector.
  EXPECT_TRUE(ds.Lookup("ID", {num(9)}, "Titel").empty());
}

TEST_F(DatasetTest, LocateInEditStateKeepsEditAndPostsToLocatedRecord) {
  TMemoryDataset ds;
  FillCheats(ds, 3);
  ds.Edit();
  ds.FieldByName("Titel").SetAsString("dropped");
  // Locate in edit state drops the unposted title, moves, and stays in edit on the new record.
  ASSERT_TRUE(ds.Locate("ID", 3));
  EXPECT_EQ(ds.State(), S::dsEdit);
  EXPECT_EQ(ds.FieldByName("Titel").AsString(), "T3");
  ds.FieldByName("wieoft").SetAsInteger(99);
  ds.Post();
  // The post lands on position 2 (ID 3), column 2 (wieoft), and record 1 keeps T1.
  EXPECT_EQ(ds.ReadRow(2, 2).AsInteger(), 99);
  EXPECT_EQ(ds.ReadRow(0, 1).ToString(), "T1");
  // In insert state the pending record is posted first.
  ds.Insert();
  ds.FieldByName("ID").SetAsInteger(4);
  // In insert state Locate posts the pending row first, which brings the count to 4 and back to
  // browse.
  ASSERT_TRUE(ds.Locate("ID", 1));
  EXPECT_EQ(ds.State(), S::dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(DatasetTest, SetKeyAndGotoKey) {
  TMemoryDataset ds("k");
  testing::DefineCheatFields(ds);
  // The index is on Titel, so only Titel can take a key value.
  ds.SetIndexFieldNames("Titel");
  ds.Open();
  ds.AppendRecord({1, "B"});
  ds.AppendRecord({2, "A"});
  ds.SetKey();
  EXPECT_EQ(ds.State(), S::dsSetKey);
  try {
    // Writing a field outside the index in key state raises native error 1086, with its own
    // message.
    ds.FieldByName("ID").SetAsInteger(1);
    FAIL();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1086);
    EXPECT_STREQ(e.what(),
                 "k: Field 'ID' is not indexed and cannot be modified - Native error: 01086");
  }
  ds.FieldByName("Titel").SetAsString("B");
  // GotoKey finds the key "B", which is ID 1, and leaves key state.
  EXPECT_TRUE(ds.GotoKey());
  EXPECT_EQ(ds.State(), S::dsBrowse);
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
  ds.SetKey();
  ds.FieldByName("Titel").SetAsString("C");
  // No title C exists, so GotoKey fails and the cursor stays on ID 1.
  EXPECT_FALSE(ds.GotoKey());
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
}

TEST_F(DatasetTest, EventOrder) {
  TMemoryDataset ds;
  testing::DefineCheatFields(ds);
  // The log records event names, and each Take returns only those since the previous Take.
  TEventLog log(ds);
  using V = std::vector<std::string>;
  ds.Open();
  EXPECT_EQ(log.Take(), (V{"BeforeOpen", "AfterOpen"}));  // empty: no scroll
  ds.Append();
  // Append fires its scroll between BeforeInsert and OnNewRecord.
  EXPECT_EQ(log.Take(),
            (V{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  ds.FieldByName("ID").SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(log.Take(), (V{"BeforePost", "AfterPost"}));
  ds.Edit();
  EXPECT_EQ(log.Take(), (V{"BeforeEdit", "AfterEdit"}));
  ds.FieldByName("Titel").SetAsString("x");
  // The title change makes the record modified, so Append posts it before inserting.
  ds.Append();  // posts the modified record first
  EXPECT_EQ(log.Take(), (V{"BeforePost", "AfterPost", "BeforeInsert", "BeforeScroll", "OnNewRecord",
                           "AfterInsert", "AfterScroll"}));
  ds.Next();  // an unmodified new record is dropped
  EXPECT_EQ(log.Take(), (V{"BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(ds.RecordCount(), 1);
  ds.Next();  // already at Eof: nothing fires
  EXPECT_EQ(log.Take(), V{});
  ds.First();
  EXPECT_EQ(log.Take(), (V{"BeforeScroll", "AfterScroll"}));
  ds.Refresh();
  EXPECT_EQ(log.Take(), (V{"BeforeRefresh", "AfterRefresh"}));
  ds.Delete();
  // Delete fires its scroll between BeforeDelete and AfterDelete, as the current record changes.
  EXPECT_EQ(log.Take(), (V{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  ds.Close();
  EXPECT_EQ(log.Take(), (V{"BeforeClose", "AfterClose"}));
}

TEST_F(DatasetTest, BeforeEventThatThrowsAbortsOperation) {
  TMemoryDataset ds;
  FillCheats(ds, 2);
  // A Before hook that throws stops the operation.
  ds.BeforePost = [](TDataSet&) { throw std::runtime_error("no"); };
  ds.Edit();
  ds.FieldByName("Titel").SetAsString("x");
  EXPECT_THROW(ds.Post(), std::runtime_error);
  // The failed Post leaves edit state, and nothing was written to the row.
  EXPECT_EQ(ds.State(), S::dsEdit);
  EXPECT_EQ(ds.ReadRow(0, 1).ToString(), "T1");
  ds.BeforeDelete = [](TDataSet&) { throw std::runtime_error("no"); };
  // The edit is cancelled first, so Delete runs from browse.
  ds.Cancel();
  EXPECT_THROW(ds.Delete(), std::runtime_error);
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST_F(DatasetTest, NewRecordDefaultsAreNotModifications) {
  TMemoryDataset ds;
  FillCheats(ds, 0);
  // Values set in OnNewRecord are defaults; the record still counts as unmodified.
  ds.OnNewRecord = [](TDataSet& d) { d.FieldByName("wieoft").SetAsInteger(5); };
  ds.Append();
  EXPECT_EQ(ds.FieldByName("wieoft").AsInteger(), 5);
  EXPECT_FALSE(ds.Modified());
  ds.CheckBrowseMode();  // unmodified: dropped
  EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(DatasetTest, FilterRecordEventSkipsRecordsInNavigation) {
  TMemoryDataset ds;
  FillCheats(ds, 6);
  ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
    // The filter hook runs in filter state, and the state returns to browse afterwards.
    EXPECT_EQ(d.State(), S::dsFilter);
    accept = d.FieldByName("ID").AsInteger() % 2 == 0;
  };
  ds.SetFiltered(true);
  // Turning the filter on moves off the now hidden ID 1 to the first accepted row.
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 2);
  EXPECT_EQ(ds.State(), S::dsBrowse);
  std::vector<int> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID").AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 6}));
  ds.Last();
  ds.Prior();
  // Last is ID 6, and Prior skips the hidden ID 5.
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 4);
  // A hidden row cannot be located.
  EXPECT_FALSE(ds.Locate("ID", 3));
  ds.SetRecNo(3);  // hidden record: first, then two steps forward
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 6);
  ds.SetFiltered(false);
  ds.SetRecNo(3);
  // Without the filter, RecNo 3 is ID 3 again.
  EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
}

TEST_F(DatasetTest, CalculatedFields) {
  TMemoryDataset ds;
  testing::DefineCheatFields(ds);
  ds.AddCalculatedField("Doppelt", kFtInteger);
  ds.OnCalcFields = [](TDataSet& d) {
    // Calculated values are computed in their own state: 21 * 2 = 42, for the cursor row and for
    // ReadRow.
    EXPECT_EQ(d.State(), S::dsCalcFields);
    d.FieldByName("Doppelt").SetAsInteger(d.FieldByName("wieoft").AsInteger() * 2);
  };
  ds.Open();
  ds.AppendRecord({1, "A", 21});
  EXPECT_EQ(ds.FieldByName("Doppelt").AsInteger(), 42);
  EXPECT_EQ(ds.ReadRow(0, ds.FieldByName("Doppelt").Index()).AsInteger(), 42);
  ds.Edit();
  // Calculated fields cannot be written in edit state.
  EXPECT_THROW(ds.FieldByName("Doppelt").SetAsInteger(1), std::runtime_error);
  ds.Cancel();
  // Calculated fields can only be added while the dataset is closed.
  EXPECT_THROW(ds.AddCalculatedField("x", kFtInteger), std::runtime_error);
}

// A calculated field that reads another row while GetRowValues is filling one: each read
// has a buffer of its own, and the vector handed in is reused from row to row.
TEST_F(DatasetTest, RowReadsNestedInCalculatedFields) {
  TMemoryDataset ds;
  testing::DefineCheatFields(ds);
  ds.AddCalculatedField("Erster", kFtInteger);
  bool nested = true;  // nothing to read while the rows go in
  ds.OnCalcFields = [&nested](TDataSet& d) {
    // The inner GetRowValues runs this hook again for row 0. The flag makes that call return at
    // once, so it does not recurse.
    if (nested) return;
    nested = true;
    std::vector<TETblValue> first;
    d.GetRowValues(0, first);
    nested = false;
    // Every row gets row 0's wieoft value, 21.
    d.FieldByName("Erster").SetAsInteger(first[2].AsInteger());
  };
  ds.Open();
  ds.AppendRecord({1, "A", 21});
  ds.AppendRecord({2, "B", 5});
  ds.AppendRecord({3, "C", 7});
  nested = false;
  std::vector<TETblValue> row;
  // Revisiting position 2 at the end checks that reusing the vector leaves no stale values.
  for (int pos : {2, 1, 0, 2}) {
    SCOPED_TRACE(pos);
    ds.GetRowValues(pos, row);
    // Five values: the four cheat fields plus the calculated one at index 4.
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].AsInteger(), pos + 1);
    // Titles A, B and C are at positions 0, 1 and 2.
    EXPECT_EQ(row[1].ToString(), std::string(1, static_cast<char>('A' + pos)));
    EXPECT_EQ(row[4].AsInteger(), 21);
  }
}

TEST_F(DatasetTest, FieldConversions) {
  TMemoryDataset ds;
  ds.FieldDefs().Add("s", kFtString, 20);
  ds.FieldDefs().Add("i", kFtInteger);
  ds.FieldDefs().Add("f", kFtFloat);
  ds.FieldDefs().Add("b", kFtBoolean);
  ds.FieldDefs().Add("d", kFtDateTime);
  ds.FieldDefs().Add("w", kFtWideString, 40);
  ds.Open();
  ds.Append();
  // Values of another type are converted to each field's own type on write.
  ds.FieldByName("s").SetAsInteger(42);
  ds.FieldByName("i").SetAsString("17");
  ds.FieldByName("f").SetAsString("2.5");
  ds.FieldByName("b").SetAsBoolean(true);
  TDateTime when = 0;
  ASSERT_TRUE(TryEncodeDate(2024, 5, 17, when));
  ds.FieldByName("d").SetAsDateTime(when);
  ds.FieldByName("w").SetAsString("Grüße");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("s").AsString(), "42");
  EXPECT_EQ(ds.FieldByName("s").AsInteger(), 42);
  EXPECT_EQ(ds.FieldByName("i").AsInteger(), 17);
  EXPECT_DOUBLE_EQ(ds.FieldByName("f").AsFloat(), 2.5);
  EXPECT_EQ(ds.FieldByName("f").AsString(), "2.5");
  EXPECT_TRUE(ds.FieldByName("b").AsBoolean());
  EXPECT_EQ(ds.FieldByName("b").AsString(), "True");
  EXPECT_DOUBLE_EQ(ds.FieldByName("d").AsDateTime(), when);
  // The date is 17 May 2024, formatted day first with no zero padding.
  EXPECT_EQ(ds.FieldByName("d").AsString(), "17/5/2024");
  EXPECT_EQ(ds.FieldByName("w").AsString(), "Grüße");
  EXPECT_EQ(ds.FieldByName("i").Value().Type(), kFtInteger);
  ds.Edit();
  // Text that is not a number is refused for an integer field.
  EXPECT_THROW(ds.FieldByName("i").SetAsString("abc"), std::exception);
  EXPECT_EQ(ds.FieldByName("i").AsInteger(), 17);  // a refused value changes nothing
  ds.Cancel();
  // FindField returns null for an unknown name, while FieldByName throws.
  EXPECT_EQ(ds.FindField("nope"), nullptr);
  try {
    ds.FieldByName("nope");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field 'nope' not found");
  }
}

TEST_F(DatasetTest, BlobStreamRoundTripAndModes) {
  TMemoryDataset ds;
  FillCheats(ds, 2);
  TField& bild = ds.FieldByName("Bild");
  std::vector<uint8_t> bytes(5000);
  // 5000 bytes of i * 7, truncated to a byte.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  // In browse state a write stream is refused.
  EXPECT_THROW(ds.CreateBlobStream(bild, TBlobStreamMode::bmWrite), ETblException);  // browse

  ds.Edit();
  {
    auto out = ds.CreateBlobStream(bild, TBlobStreamMode::bmWrite);
    // Two writes append: 3000 bytes and then the remaining 2000.
    out->Write(std::span(bytes).first(3000));
    out->Write(std::span(bytes).subspan(3000));
  }
  EXPECT_TRUE(ds.Modified());
  ds.Post();
  ds.Next();
  // Record 2 never got an image.
  EXPECT_TRUE(ds.FieldByName("Bild").IsNull());
  ds.First();
  {
    auto in = ds.CreateBlobStream(bild, TBlobStreamMode::bmRead);
    EXPECT_EQ(in->Size(), 5000);
    std::vector<uint8_t> back(6000);
    // The buffer holds 6000 bytes, but Read returns only the 5000 stored.
    EXPECT_EQ(in->Read(back), 5000u);
    back.resize(5000);
    EXPECT_EQ(back, bytes);
    uint8_t one = 0;
    // At the end, Read returns 0.
    EXPECT_EQ(in->Read(std::span(&one, 1)), 0u);
    EXPECT_THROW(in->Write(std::span(&one, 1)), std::runtime_error);
  }
  // Read-write: overwrite the middle, cut the rest; Cancel drops it.
  ds.Edit();
  {
    auto rw = ds.CreateBlobStream(bild, TBlobStreamMode::bmReadWrite);
    rw->Seek(10, TSeekOrigin::soBeginning);
    uint8_t x[2] = {1, 2};
    // Seeking to 10 and writing 2 bytes puts the position at 12, and Truncate cuts the value
    // there.
    rw->Write(x);
    rw->Truncate();
  }
  EXPECT_EQ(bild.AsBytes().size(), 12u);
  ds.Cancel();
  // Cancel brings back the posted 5000 bytes.
  EXPECT_EQ(bild.AsBytes(), bytes);
  // Opening for writing empties the value even when nothing is written.
  ds.Edit();
  { auto out = ds.CreateBlobStream(bild, TBlobStreamMode::bmWrite); }
  EXPECT_TRUE(bild.IsNull());
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("Bild").IsNull());
  // A stream outliving the record's edit is dropped.
  ds.Edit();
  // The stream is still open when Cancel runs. Releasing it afterwards writes nothing back.
  auto late = ds.CreateBlobStream(bild, TBlobStreamMode::bmWrite);
  late->Write(std::span(bytes).first(4));
  ds.Cancel();
  late.reset();
  EXPECT_TRUE(bild.IsNull());
}

TEST_F(DatasetTest, BlobFileRoundTrip) {
  TMemoryDataset ds;
  FillCheats(ds, 1);
  auto dir =
      std::filesystem::temp_directory_path() / ("hv_dataset_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string in = (dir / "in.bin").string();
  std::string out = (dir / "out.bin").string();
  {
    std::ofstream f(in, std::ios::binary);
    // 1000 bytes of i % 251.
    for (int i = 0; i < 1000; ++i) f.put(static_cast<char>(i % 251));
  }
  ds.Edit();
  ds.FieldByName("Bild").LoadFromFile(in);
  ds.Post();
  ds.FieldByName("Bild").SaveToFile(out);
  EXPECT_EQ(std::filesystem::file_size(out), 1000u);
  ds.Edit();
  // Loading a missing file and saving into a missing directory both throw.
  EXPECT_THROW(ds.FieldByName("Bild").LoadFromFile((dir / "missing").string()), std::runtime_error);
  EXPECT_THROW(ds.FieldByName("Bild").SaveToFile((dir / "no" / "x").string()), std::runtime_error);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// A minimal storage on the hooks: fixed rows whose BLOB values are loaded only on demand.
class TLazyBlobDataset : public TDataSet {
 public:
  // Three fixed rows with integer IDs and one BLOB column whose values are only produced on
  // request.
  TLazyBlobDataset() : TDataSet("lazy") {}
  // Closes in its own destructor while the overrides are still in place.
  ~TLazyBlobDataset() override { Close(); }
  // Counts InternalLoadBlob calls, to show when BLOBs are actually fetched.
  int loads = 0;

 protected:
  void InternalOpen() override {
    // Clearing before adding keeps a reopen from defining the fields twice.
    FieldDefs().Clear();
    FieldDefs().Add("ID", kFtInteger);
    FieldDefs().Add("Data", kFtBlob);
  }
  void InternalClose() override {}
  int InternalRecordCount() override { return 3; }
  // Bookmarks are position + 100, and InternalPositionOf inverts this. For example 101 gives 1,
  // and 103 is outside the three rows, so it gives -1.
  int32_t InternalBookmarkAt(int pos) override { return pos + 100; }
  int InternalPositionOf(int32_t bookmark) override {
    return bookmark >= 100 && bookmark < 103 ? bookmark - 100 : -1;
  }
  // Each fetch fills only the ID and marks column 1 as deferred, so no BLOB is loaded here.
  void InternalFetch(int pos, TRecordBuffer& buf) override {
    buf.values[0].SetInteger(pos + 100);
    buf.blob_deferred[1] = 1;
    buf.bookmark = pos + 100;
  }
  // Each BLOB is bookmark - 99 bytes: 1 at position 0, 2 at position 1, and 3 at position 2.
  TETblValue InternalLoadBlob(const TRecordBuffer& buf, int) override {
    ++loads;
    TETblValue value;
    std::vector<uint8_t> bytes(static_cast<size_t>(*buf.bookmark - 99), 0xAB);
    value.SetRaw(kFtBlob, bytes);
    return value;
  }
  // Posting always throws.
  int InternalPost(TRecordBuffer&, bool) override { throw std::runtime_error("read only"); }
  void InternalDelete(int) override {}
};

TEST(DatasetHooksTest, DeferredBlobsLoadOnDemandOnly) {
  TLazyBlobDataset ds;
  ds.Open();
  for (ds.First(); !ds.Eof(); ds.Next()) {
  }
  // A full walk over the rows loads no BLOB.
  EXPECT_EQ(ds.loads, 0);
  // The loop ends on the last row, bookmark 102, so its BLOB has 3 bytes.
  EXPECT_EQ(ds.FieldByName("Data").AsBytes().size(), 3u);
  EXPECT_EQ(ds.FieldByName("Data").AsBytes().size(), 3u);
  EXPECT_EQ(ds.loads, 1);  // cached in the record buffer
  std::vector<TETblValue> row;
  ds.GetRowValues(0, row);
  // Row reads by position load their own BLOB values, 1 and 2 bytes, without moving the cursor off
  // record 3.
  EXPECT_EQ(row[1].Size(), 1);
  EXPECT_EQ(ds.ReadRow(1, 1).Size(), 2);
  EXPECT_EQ(ds.RecNo(), 3);
  // ID 101 is position 1, so the stream reads its 2-byte BLOB, and the bookmark is 101.
  EXPECT_TRUE(ds.Locate("ID", 101));
  auto in = ds.CreateBlobStream(ds.FieldByName("Data"), TBlobStreamMode::bmRead);
  EXPECT_EQ(in->Size(), 2);
  EXPECT_EQ(ds.GetBookmark(), TBookmark(101));
}

}  // namespace
}  // namespace hv
