// Table restructure: backup names, carrying rows by name and by position, no backup left,
// and the former table restored under its own name on every failure.
#include "engine/table/table_restructure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/table/easy_database.h"
#include "engine/table/easy_table.h"

namespace hv {
namespace {

// Returns the text of the thrown std::exception, or an empty string when f returns normally.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// One row as read back after a restructure. The defaulted == lets whole vectors of rows be
// compared in one check.
struct Row {
  int32_t id;
  std::string titel;
  int32_t zahl;
  bool operator==(const Row&) const = default;
};

class TableRestructureTest : public ::testing::Test {
 protected:
  // Builds table cheat with four fields and the ByZahl index, fills it from kRows with explicit
  // IDs, and closes it again, since a restructure refuses an open table.
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    db_.SetDatabaseName(dir_);
    db_.Open();
    Configure(cheat_, "cheat");
    cheat_.FieldDefs().Add("ID", kFtAutoInc);
    cheat_.FieldDefs().Add("Titel", kFtString, 40);
    cheat_.FieldDefs().Add("Zahl", kFtInteger);
    cheat_.FieldDefs().Add("Roh", kFtBytes, 4);
    cheat_.IndexDefs().Add("ByZahl", "Zahl");
    cheat_.CreateTable();
    cheat_.Open();
    for (const Row& r : kRows) {
      cheat_.Append();
      cheat_.FieldByName("ID").SetAsInteger(r.id);
      cheat_.FieldByName("Titel").SetAsString(r.titel);
      // Quake's Zahl of 0 is left null. Rows reads that null back as 0 through AsInteger, which is
      // what lets the comparison with kRows hold.
      if (r.zahl != 0) cheat_.FieldByName("Zahl").SetAsInteger(r.zahl);
      // Every row gets the same four bytes in Roh, so the tests can show what a restore keeps and
      // what a restructure drops.
      cheat_.FieldByName("Roh").SetAsBytes(std::vector<uint8_t>{1, 2, 3, 4});
      cheat_.Post();
    }
    cheat_.Close();
  }
  void TearDown() override {
    cheat_.Close();
    db_.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Binds t to the fixture's database and a table name without creating or opening anything.
  void Configure(TEasyTable& t, const std::string& name) {
    t.SetDatabaseStore(&db_.Store());
    t.SetTableName(name);
  }
  // The probe only asks Exists and is never opened, so it does not leave the table busy.
  bool TableExists(const std::string& name) {
    TEasyTable probe;
    Configure(probe, name);
    return probe.Exists();
  }
  // Opens and closes cheat_ itself, so callers must leave cheat_ closed. The field names are
  // parameters because a restructure may rename Titel, while ID is always read by its own name.
  std::vector<Row> Rows(const std::string& titel_field, const std::string& zahl_field) {
    std::vector<Row> rows;
    cheat_.Open();
    for (cheat_.First(); !cheat_.Eof(); cheat_.Next()) {
      rows.push_back({cheat_.FieldByName("ID").AsInteger(),
                      cheat_.FieldByName(titel_field).AsString(),
                      cheat_.FieldByName(zahl_field).AsInteger()});
    }
    cheat_.Close();
    return rows;
  }

  // IDs with gaps, the highest being 12, so a continued AutoInc shows as 13.
  static inline const std::vector<Row> kRows = {
      {5, "Doom", 3}, {9, "Quake", 0}, {12, "Half-Life", 7}};
  std::string dir_;
  TEasyDatabase db_;
  TEasyTable cheat_;
};

// A table already named cheat_backup makes RestructureBackupName pick cheat_backup0. The
// restructure deletes its own backup afterwards and leaves the other table alone.
TEST_F(TableRestructureTest, RenamedColumnKeepsItsValuesAndAnExistingBackupNameIsSkipped) {
  TEasyTable existing;
  Configure(existing, "cheat_backup");
  existing.FieldDefs().Add("X", kFtInteger);
  existing.CreateTable();

  TFieldDefs fields;
  fields.Add("ID", kFtAutoInc);
  fields.Add("Name", kFtString, 40);  // Titel renamed, same type
  fields.Add("Anzahl", kFtFloat);     // Zahl renamed with another type: dropped
  fields.Add("Roh", kFtBytes, 4);     // Bytes are not carried
  fields.Add("Neu", kFtInteger);
  TIndexDefs indexes;
  indexes.Add("@ID", "ID", ixPrimary);  // automatic: made again, not taken
  indexes.Add("ByName", "Name");

  EXPECT_EQ(RestructureBackupName(cheat_), "cheat_backup0");
  std::vector<double> reports;
  // The callback receives one report per carried row plus a closing 100, four for three rows. The
  // last number is the BLOB block size, which the creation-failure test shows refused at 0.
  RestructureTable(cheat_, fields, indexes, 0, "", false, 512,
                   [&](double p) { reports.push_back(p); });
  EXPECT_FALSE(cheat_.Active());
  EXPECT_FALSE(TableExists("cheat_backup0"));
  EXPECT_TRUE(TableExists("cheat_backup"));  // the unrelated table is untouched
  EXPECT_EQ(reports.size(), 4u);
  EXPECT_DOUBLE_EQ(reports.back(), 100);

  cheat_.Open();
  EXPECT_NE(cheat_.IndexDefs().Find("ByName"), nullptr);
  EXPECT_EQ(cheat_.FindField("Titel"), nullptr);
  std::vector<Row> rows;
  for (cheat_.First(); !cheat_.Eof(); cheat_.Next()) {
    // Every column that was not carried comes back null in each row.
    EXPECT_TRUE(cheat_.FieldByName("Anzahl").IsNull());
    EXPECT_TRUE(cheat_.FieldByName("Roh").IsNull());
    EXPECT_TRUE(cheat_.FieldByName("Neu").IsNull());
    rows.push_back(
        {cheat_.FieldByName("ID").AsInteger(), cheat_.FieldByName("Name").AsString(), 0});
  }
  EXPECT_EQ(rows, (std::vector<Row>{{5, "Doom", 0}, {9, "Quake", 0}, {12, "Half-Life", 0}}));
  cheat_.Append();
  cheat_.FieldByName("Name").SetAsString("next");
  cheat_.Post();
  // 13 follows the highest carried ID, 12, so the AutoInc counter continues past the carried
  // values.
  EXPECT_EQ(cheat_.FieldByName("ID").AsInteger(), 13);
  cheat_.Close();
}

// Zahl moves to the front yet keeps its values, so a match by name wins over position. Titel
// shrinks to 10, still enough for the 9 characters of "Half-Life". Roh is not in the new
// definitions and is dropped.
TEST_F(TableRestructureTest, SameNamesCarryValuesAndNoBackupRemains) {
  TFieldDefs fields;
  fields.Add("Zahl", kFtInteger);  // moved to the front: found by name
  fields.Add("ID", kFtAutoInc);
  fields.Add("Titel", kFtString, 10);
  // "geheim" becomes the password of the new table.
  RestructureTable(cheat_, fields, {}, 2, "geheim", true, 1024);
  EXPECT_FALSE(TableExists("cheat_backup"));
  EXPECT_EQ(cheat_.Password(), "geheim");
  EXPECT_EQ(Rows("Titel", "Zahl"), kRows);
  cheat_.SetPassword("");
  // With the password cleared, opening the restructured table throws, which shows the password is
  // in force.
  EXPECT_NE(Message([&] { cheat_.Open(); }), "");
  EXPECT_FALSE(cheat_.Active());
}

TEST_F(TableRestructureTest, FailureWhileCopyingRestoresTheFormerTable) {
  TFieldDefs fields;
  fields.Add("ID", kFtAutoInc);
  fields.Add("Titel", kFtInteger);  // "Doom" cannot become a number
  const std::string message =
      Message([&] { RestructureTable(cheat_, fields, {}, 0, "", false, 512); });
  // rfind from position 0 can only match at the start, so this is a prefix check. The rest of the
  // message carries the underlying conversion error.
  EXPECT_EQ(message.rfind("Error in TEasyDataset.RestructureTable - error while saving data. "
                          "Restructure aborted. ",
                          0),
            0u)
      << message;
  // After the failure the former table is back under its own name, with String Titel, all rows,
  // the Roh bytes and the ByZahl index, and no backup is left behind.
  EXPECT_FALSE(cheat_.Active());
  EXPECT_FALSE(TableExists("cheat_backup"));
  EXPECT_EQ(cheat_.FieldDefs().Find("Titel")->Type, kFtString);
  EXPECT_EQ(Rows("Titel", "Zahl"), kRows);
  cheat_.Open();
  EXPECT_EQ(cheat_.FieldByName("Roh").AsBytes(), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_NE(cheat_.IndexDefs().Find("ByZahl"), nullptr);
  cheat_.Close();
}

TEST_F(TableRestructureTest, FailureCreatingTheNewTableRestoresTheFormerTable) {
  TFieldDefs fields;
  fields.Add("ID", kFtAutoInc);
  fields.Add("Titel", kFtString, 40);
  // A block size of 0 makes creating the new table fail. The message nests the create error inside
  // the restructure error.
  const std::string message =
      Message([&] { RestructureTable(cheat_, fields, {}, 0, "", false, 0); });
  EXPECT_EQ(message,
            "Error in TEasyDataset.RestructureTable - TEasyDataSet.InternalCreateTable - "
            "BlobBlockSize must be > 0");
  EXPECT_FALSE(TableExists("cheat_backup"));
  EXPECT_EQ(Rows("Titel", "Zahl"), kRows);
}

// Both an open table and one held open by another TEasyTable of the same name are refused, and in
// both cases the rows stay as they were.
TEST_F(TableRestructureTest, RefusesAnOpenOrBusyTable) {
  TFieldDefs fields;
  fields.Add("ID", kFtAutoInc);
  cheat_.Open();
  EXPECT_EQ(Message([&] { RestructureTable(cheat_, fields, {}, 0, "", false, 512); }),
            "Error in TEasyDataset.InternalRestructureTable - table is opened.");
  cheat_.Close();
  TEasyTable other;
  Configure(other, "cheat");
  other.Open();
  EXPECT_EQ(Message([&] { RestructureTable(cheat_, fields, {}, 0, "", false, 512); }),
            "TEasyDataSet.InternalRestructureTable - Table is busy, table cheat");
  other.Close();
  EXPECT_EQ(Rows("Titel", "Zahl"), kRows);
}

TEST_F(TableRestructureTest, MemberRestructuresFromTheDefinitionsFilledAtOpen) {
  // Opening fills RestructureFieldDefs and RestructureIndexDefs from the table. Editing those
  // lists and then calling the member RestructureTable applies the edits.
  cheat_.Open();
  // The temporary index exists only to show that it is left out of the definitions checked below.
  cheat_.CreateTemporaryIndex("Titel");
  TFieldDefs& fields = cheat_.RestructureFieldDefs();
  ASSERT_EQ(fields.Count(), 4);
  EXPECT_EQ(fields[0].Name, "ID");
  EXPECT_EQ(fields[0].Type, kFtAutoInc);
  ASSERT_NE(cheat_.RestructureIndexDefs().Find("ByZahl"), nullptr);
  for (const TIndexDef& def : cheat_.RestructureIndexDefs()) {
    EXPECT_FALSE(def.Name.starts_with("$")) << def.Name;  // temporary indexes are not kept
  }
  fields[1].Name = "Name";  // renamed at its position
  // A new column, which every carried row gets as null.
  fields.Add("Neu", kFtInteger);
  // Closed first because a restructure refuses an open table.
  cheat_.Close();

  std::vector<std::pair<double, TaaProgressProcess>> reports;
  cheat_.OnProgress = [&](TEasyTable& sender, double percent, TaaProgressProcess process) {
    EXPECT_EQ(&sender, &cheat_);
    reports.emplace_back(percent, process);
  };
  // With three rows the reports run 0, 100/3 and so on up to 100. Each one names cheat_ as the
  // sender and is tagged ppRestructure.
  cheat_.RestructureTable(0, "", false, 512);
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_DOUBLE_EQ(reports.front().first, 0);
  EXPECT_NEAR(reports[1].first, 100.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(reports.back().first, 100);
  for (const auto& report : reports) EXPECT_EQ(report.second, TaaProgressProcess::ppRestructure);
  EXPECT_FALSE(TableExists("cheat_backup"));
  // Name took Titel's place with the same type, so Titel's values arrive by position.
  EXPECT_EQ(Rows("Name", "Zahl"), kRows);

  cheat_.Open();
  EXPECT_NE(cheat_.IndexDefs().Find("ByZahl"), nullptr);
  for (const TIndexDef& def : cheat_.IndexDefs()) EXPECT_FALSE(def.Name.starts_with("$"));
  EXPECT_NE(cheat_.RestructureFieldDefs().Find("Neu"), nullptr);  // refilled from the table
  cheat_.Close();
}

}  // namespace
}  // namespace hv
