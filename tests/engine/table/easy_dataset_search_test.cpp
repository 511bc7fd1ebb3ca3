// Table dataset: Locate and Lookup, search keys, ranges, master-detail.
#include <gtest/gtest.h>

#include "easy_table_fixture.h"
#include "engine/table/data_source.h"

namespace hv::testing {
namespace {

// Adds six titles, all with wieoft 1. The search cases rely on the IDs following this order: Doom
// 1, doom II 2, Myst 3, Blood 4, Doom 3 5, Axe 6.
class EasySearchTest : public EasyTableTest {
 protected:
  void SetUp() override {
    EasyTableTest::SetUp();
    TEasyTable& t = Cheat();
    for (const char* titel : {"Doom", "doom II", "Myst", "Blood", "Doom 3", "Axe"})
      Add(t, titel, 1);
    t.First();
  }
  // The first table made, which is the one Cheat() opened in SetUp.
  TEasyTable& T() { return *tables_.front(); }
};

TEST_F(EasySearchTest, LocateOptionsAndIndexUse) {
  TEasyTable& t = T();
  struct Case {
    const char* fields;
    std::vector<TETblValue> values;
    uint32_t options;
    int found_id;  // 0: not found
  };
  // Turns a TKeyValue built from an int, a string or nullptr into a TETblValue, so that mixed key
  // types fit in one vector.
  auto v = [](TKeyValue k) { return k.Value(); };
  // "doom I" as a partial key matches "doom II" only when case is respected, so "doom i" fails
  // without loCaseInsensitive. "DOOM " with both options matches "doom II" and "Doom 3", and the
  // lower ID, 2, wins. A null key finds nothing because every row has a Titel.
  const std::vector<Case> cases = {
      {"ID", {v(3)}, 0, 3},
      {"ID", {v(99)}, 0, 0},
      {"ID", {v("5")}, 0, 5},  // text converted to the field's type
      {"Titel", {v("Doom")}, 0, 1},
      {"Titel", {v("DOOM")}, 0, 0},
      {"Titel", {v("DOOM")}, loCaseInsensitive, 1},
      {"Titel", {v("doom I")}, loPartialKey, 2},
      {"Titel", {v("doom i")}, loPartialKey, 0},
      {"Titel", {v("DOOM ")}, loPartialKey | loCaseInsensitive, 2},  // first in ID order
      {"Titel;wieoft", {v("Myst"), v(1)}, 0, 3},
      {"Titel;wieoft", {v("Myst"), v(2)}, 0, 0},
      {"art", {v("Cheats")}, 0, 1},
      {"Titel", {v(nullptr)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " " + c.values[0].ToString());
    // Each case starts from the first row, so no result depends on where the previous case left
    // the cursor.
    t.First();
    const bool found = t.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.found_id != 0);
    if (found) {
      EXPECT_EQ(t.FieldByName("ID").AsInteger(), c.found_id);
    }
  }
  // Among several matches the first in the current order wins.
  t.SetIndexFieldNames("Titel");
  // In Titel order the rows run Axe, Blood, Doom, Doom 3, doom II. Three of them match "doom"
  // without regard to case, and Doom, at RecNo 3, is the first.
  ASSERT_TRUE(t.Locate("Titel", "doom", loCaseInsensitive | loPartialKey));
  // RecNo is 1-based while the Titles list is 0-based, hence the minus one.
  EXPECT_EQ(t.FieldByName("Titel").AsString(), Titles(t)[static_cast<size_t>(t.RecNo() - 1)]);
  EXPECT_EQ(t.RecNo(), 3);  // Axe Blood Doom ...
  // The result holds the named fields in the order asked for, so row[0] is Titel; ID 4 is Blood.
  const std::vector<TETblValue> row = t.Lookup("ID", {v(4)}, "Titel;wieoft");
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].ToString(), "Blood");
  EXPECT_EQ(t.RecNo(), 3);  // Lookup does not move
  EXPECT_TRUE(t.Lookup("ID", {v(42)}, "Titel").empty());
}

// Locate keeps the edit state but moves to the new record. The value 100 set on record 1 is never
// written, so record 1 still reads its original wieoft of 1.
TEST_F(EasySearchTest, LocateInEditStateKeepsEditingTheLocatedRecord) {
  TEasyTable& t = T();
  ASSERT_TRUE(t.Locate("ID", 1));
  t.Edit();
  t.FieldByName("wieoft").SetAsInteger(100);  // dropped: Locate neither posts nor cancels
  ASSERT_TRUE(t.Locate("ID", 4));
  EXPECT_EQ(t.State(), TDataSetState::dsEdit);
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "Blood");
  t.FieldByName("wieoft").SetAsInteger(7);
  t.Post();
  ASSERT_TRUE(t.Locate("ID", 4));
  EXPECT_EQ(t.FieldByName("wieoft").AsInteger(), 7);
  ASSERT_TRUE(t.Locate("ID", 1));
  EXPECT_EQ(t.FieldByName("wieoft").AsInteger(), 1);
}

TEST_F(EasySearchTest, SearchKeysAndRanges) {
  TEasyTable& t = T();
  t.SetIndexFieldNames("Titel");
  t.SetKey();
  // In key state only fields of the current index (here Titel) may be assigned.
  EXPECT_THROW(t.FieldByName("wieoft").SetAsInteger(1), ETblException);  // 1086: not a key field
  t.FieldByName("Titel").SetAsString("Myst");
  EXPECT_TRUE(t.GotoKey());
  EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
  t.SetKey();
  t.FieldByName("Titel").SetAsString("Nothing");
  EXPECT_FALSE(t.GotoKey());

  t.SetRangeStart();
  t.FieldByName("Titel").SetAsString("Blood");
  t.SetRangeEnd();
  t.FieldByName("Titel").SetAsString("Doom 3");
  // Both range ends are inclusive by default, so Blood and Doom 3 themselves show, and the cursor
  // goes to the first row of the range.
  t.ApplyRange();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Blood", "Doom", "Doom 3"}));
  EXPECT_EQ(t.RecNo(), 1);
  t.EditRangeStart();
  // Only the start key becomes exclusive, so Blood drops out while Doom 3 stays.
  t.SetKeyExclusive(true);
  t.ApplyRange();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Doom", "Doom 3"}));
  // A record posted into the range shows; one outside does not.
  Add(t, "Cave", 1);
  Add(t, "Zork", 1);
  // Cave sorts after the excluded start Blood and so falls inside the range; Zork lies past Doom 3
  // and stays hidden.
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Cave", "Doom", "Doom 3"}));
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 8);
  TETblValue a, b;
  a.SetString("D");
  b.SetString("E");
  t.SetRange({a}, {b});
  // The range from "D" to "E" follows the index collation, which puts "doom II" after "Doom 3".
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Doom", "Doom 3", "doom II"}));
}

// The master holds A, B and C with IDs 1 to 3. The detail table "lager" holds IDs 1, 2, 2, 3, 3, 3
// plus one row with a null ID, seven rows in all. The detail's @ID index is set while it is
// closed, and the link is configured before the detail is reopened.
class EasyMasterDetailTest : public EasyTableTest {
 protected:
  void SetUp() override {
    EasyTableTest::SetUp();
    TEasyTable& m = Cheat();
    for (const char* titel : {"A", "B", "C"}) Add(m, titel, 1);
    TEasyTable& d = Table("lager");
    d.FieldDefs().Add("ID", kFtInteger);
    d.FieldDefs().Add("Note", kFtString, 30);
    d.CreateTable();
    d.Open();
    for (int id : {1, 2, 2, 3, 3, 3}) {
      d.Append();
      d.FieldByName("ID").SetAsInteger(id);
      d.FieldByName("Note").SetAsString("n" + std::to_string(id));
      d.Post();
    }
    d.Append();  // a row without ID
    d.FieldByName("Note").SetAsString("orphan");
    d.Post();
    d.Close();
    d.SetIndexName("@ID");
    source_.SetDataSet(&m);
    d.SetMasterSource(&source_);
    d.SetMasterFields("ID");
    d.Open();
    m.First();
  }
  // Both accessors depend on creation order: the master first, then the detail.
  TEasyTable& M() { return *tables_[0]; }
  TEasyTable& D() { return *tables_[1]; }
  TDataSource source_;
};

TEST_F(EasyMasterDetailTest, DetailFollowsTheMaster) {
  TEasyTable& m = M();
  TEasyTable& d = D();
  EXPECT_TRUE(d.MasterLinkActive());
  EXPECT_EQ(d.RecordCount(), 1);
  const std::vector<int> expected = {1, 2, 3};
  int k = 0;
  // Master rows with IDs 1, 2 and 3 have 1, 2 and 3 detail rows, and each detail row carries the
  // master's ID.
  for (m.First(); !m.Eof(); m.Next(), ++k) {
    EXPECT_EQ(d.RecordCount(), expected[static_cast<size_t>(k)]);
    for (d.First(); !d.Eof(); d.Next()) EXPECT_EQ(d.FieldByName("ID").AsInteger(), k + 1);
  }
  // A new detail row takes the master's value.
  m.First();
  d.Append();
  d.FieldByName("Note").SetAsString("new");
  d.Post();
  EXPECT_EQ(d.FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(d.RecordCount(), 2);
  // Pending detail changes are posted before the master moves.
  d.Edit();
  d.FieldByName("Note").SetAsString("changed");
  // Moving the master posts the pending detail edit first, so the detail is back in browse state.
  m.Next();
  EXPECT_EQ(d.State(), TDataSetState::dsBrowse);
  m.Prior();
  EXPECT_TRUE(d.Locate("Note", "changed"));
  // The master closed: every detail row shows.
  m.Close();
  // Seven original rows plus the appended one make eight.
  EXPECT_EQ(d.RecordCount(), 8);
}

TEST_F(EasyMasterDetailTest, EmptyMasterShowsRowsWithNullKey) {
  TEasyTable& m = M();
  TEasyTable& d = D();
  m.EmptyTable();
  EXPECT_EQ(m.RecordCount(), 0);
  // With no master row, the link selects detail rows whose key is null, which leaves only the
  // orphan.
  ASSERT_EQ(d.RecordCount(), 1);
  d.First();
  EXPECT_EQ(d.FieldByName("Note").AsString(), "orphan");
  EXPECT_TRUE(d.FieldByName("ID").IsNull());
}

TEST_F(EasyMasterDetailTest, LinkNeedsMatchingTypes) {
  TEasyTable& d = D();
  // A String master field cannot match the Integer detail key, so the link stays inactive and no
  // rows are filtered out.
  d.SetMasterFields("Titel");  // String against the Integer key field
  EXPECT_FALSE(d.MasterLinkActive());
  EXPECT_EQ(d.RecordCount(), 7);  // every row
}

}  // namespace
}  // namespace hv::testing
