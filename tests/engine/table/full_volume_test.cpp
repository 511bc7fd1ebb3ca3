// A table on a full volume: a flush that cannot write fails the Post (or Delete) that ran
// it, once the dataset stands where the change left it; the change stays pending and a later
// flush stores it; the timer's flush tells the error handler; what is on the volume is the
// table before the change. And the readers: records or a BLOB value that cannot be read
// whole raise the table's read error instead of coming up as zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/table/easy_table.h"
#include "engine/table/table_read_error.h"
#include "full_volume_store.h"

namespace hv::testing {
namespace {

class FullVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinLocale();
    db_ = std::make_unique<TSimpleDatabaseStore>("volume", &volume_);
    TEasyTable& t = Open();
    t.CreateTable();
    t.Open();
    for (int i = 1; i <= 3; ++i) Add(t, "Row " + std::to_string(i), "memo " + std::to_string(i));
    t.DataManager()->FlushBuffers();
  }
  void TearDown() override {
    SetDataManagerErrorHandler(nullptr);
    tables_.clear();
  }

  TEasyTable& Open() {
    tables_.push_back(std::make_unique<TEasyTable>("cheat"));
    TEasyTable& t = *tables_.back();
    t.SetDatabaseStore(db_.get());
    t.SetTableName("cheat");
    t.FieldDefs().Clear();
    t.FieldDefs().Add("ID", kFtAutoInc);
    t.FieldDefs().Add("Titel", kFtString, 60);
    t.FieldDefs().Add("Text", kFtMemo);
    return t;
  }

  static void Add(TDataSet& t, const std::string& titel, const std::string& text) {
    t.Append();
    t.FieldByName("Titel").SetAsString(titel);
    t.FieldByName("Text").SetAsString(text);
    t.Post();
  }

  // Every change is due for flushing at once: each tick is two seconds after the last.
  static void FlushAtOnce(TEasyTable& t) {
    auto now = std::make_shared<uint64_t>(1);
    t.DataManager()->SetTickSource([now] { return *now += 2000; });
  }

  // The rows the volume holds, read by a table object of its own after the others closed.
  std::vector<std::string> StoredRows() {
    tables_.clear();
    TEasyTable& t = Open();
    t.Open();
    std::vector<std::string> rows;
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.FieldByName("Titel").AsString() + "|" + t.FieldByName("Text").AsString());
    t.Close();
    return rows;
  }

  const std::vector<std::string> before_ = {"Row 1|memo 1", "Row 2|memo 2", "Row 3|memo 3"};
  TFullVolumeStore volume_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
  std::vector<std::unique_ptr<TEasyTable>> tables_;
};

TEST_F(FullVolumeTest, PostWhoseFlushFailsRaisesKeepsTheRowPendingAndALaterFlushStoresIt) {
  TEasyTable& t = *tables_.front();
  FlushAtOnce(t);
  volume_.SetFreeBytes(0);
  t.Append();
  t.FieldByName("Titel").SetAsString("New");
  t.FieldByName("Text").SetAsString(std::string(5000, 'x'));
  EXPECT_THROW(t.Post(), std::runtime_error);
  EXPECT_GT(volume_.Refusals(), 0);
  // Posted, not stored: the dataset stands on the row (a second Post cannot add it twice).
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.FieldByName("Titel").AsString(), "New");
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_TRUE(t.DataManager()->HasPendingChanges());
  EXPECT_THROW(t.DataManager()->FlushBuffers(), std::runtime_error);

  volume_.SetFreeBytes(std::nullopt);
  t.DataManager()->FlushBuffers();
  EXPECT_FALSE(t.DataManager()->HasPendingChanges());
  std::vector<std::string> expected = before_;
  expected.push_back("New|" + std::string(5000, 'x'));
  EXPECT_EQ(StoredRows(), expected);
}

TEST_F(FullVolumeTest, ChangeThatCannotBeStoredLeavesTheVolumeWithTheRowsBefore) {
  // Every amount of free space short of what the change needs: the change fails and the
  // volume holds the table as it was, readable.
  tables_.clear();
  for (const int64_t free : {0, 1, 100, 4000, 8000}) {
    SCOPED_TRACE(free);
    TEasyTable& t = Open();
    t.Open();
    volume_.SetFreeBytes(free);
    t.Append();
    t.FieldByName("Titel").SetAsString("New");
    t.FieldByName("Text").SetAsString(std::string(20000, 'y'));
    t.Post();
    EXPECT_THROW(t.DataManager()->WriteChanges(), std::runtime_error);
    volume_.SetFreeBytes(0);
    tables_.pop_back();  // the close cannot store it either: it is reported and dropped
    volume_.SetFreeBytes(std::nullopt);
    EXPECT_EQ(StoredRows(), before_);
  }
}

TEST_F(FullVolumeTest, DeleteWhoseFlushFailsRaisesAfterTheRowIsGone) {
  TEasyTable& t = *tables_.front();
  FlushAtOnce(t);
  volume_.SetFreeBytes(0);
  t.Append();
  t.FieldByName("Titel").SetAsString("New");
  EXPECT_THROW(t.Post(), std::runtime_error);
  // The deletion's flush still cannot write the pending insert: Delete raises once the row
  // is gone and the dataset stands on the next one.
  t.First();
  EXPECT_THROW(t.Delete(), std::runtime_error);
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_FALSE(t.Eof());
  volume_.SetFreeBytes(std::nullopt);
  t.DataManager()->FlushBuffers();
  const std::vector<std::string> rows = StoredRows();
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Row 1|memo 1"), 0);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "New|"), 1);
}

TEST_F(FullVolumeTest, TimerFlushTellsTheErrorHandlerOnceUntilAFlushSucceeds) {
  TEasyTable& t = *tables_.front();
  std::vector<std::string> told;
  SetDataManagerErrorHandler([&told](const std::string& message) { told.push_back(message); });
  volume_.SetFreeBytes(0);
  Add(t, "New", std::string(3000, 'z'));  // not due yet: the Post succeeds
  FlushAtOnce(t);
  EXPECT_EQ(FlushDueDataManagers(), 0u);
  EXPECT_EQ(FlushDueDataManagers(), 0u);  // failing again: told once
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("Stream write error"), std::string::npos) << told[0];
  volume_.SetFreeBytes(std::nullopt);
  EXPECT_EQ(FlushDueDataManagers(), 1u);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(StoredRows().size(), 4u);
}

// ---------------------------------------------------------------------------- reading

TEST_F(FullVolumeTest, RecordsOrBLOBValuesThatCannotBeReadRaiseTheTablesReadError) {
  tables_.clear();
  struct Case {
    std::string file;
    int64_t from;  // bytes readable: the headers and a little more
  };
  for (const Case& c : {Case{"cheat.dat", 0}, Case{"cheat.dat", -1}, Case{"cheat.bdf", 10}}) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.from));
    TEasyTable& t = Open();
    if (c.from < 0) {
      // The records area from its second record on: the table header opens, the rows fail.
      t.Open();
      const TRecordLayout& layout = t.DataManager()->Layout();
      const int64_t second = layout.RecordPosition(1);
      t.Close();
      volume_.DamageFrom(c.file, second);
    } else if (c.file == "cheat.dat") {
      // Only the table header reads: the records area is gone.
      t.Open();
      const int64_t records = t.DataManager()->Layout().RecordPosition(0);
      t.Close();
      volume_.DamageFrom(c.file, records);
    } else {
      volume_.DamageFrom(c.file, c.from);
    }
    std::string message;
    int rows = 0;
    try {
      t.Open();
      for (t.First(); !t.Eof(); t.Next()) {
        EXPECT_NE(t.FieldByName("ID").AsInteger(), 0);
        (void)t.FieldByName("Text").AsString();
        ++rows;
      }
    } catch (const ETableReadError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("Stream read error"), std::string::npos) << message;
    EXPECT_NE(message.find("Table \"cheat\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + c.file + "\""), std::string::npos) << message;
    EXPECT_LT(rows, 3);
    volume_.DamageFrom(c.file, std::nullopt);
    tables_.clear();
  }
  EXPECT_EQ(StoredRows(), before_);  // nothing was written over what could not be read
}

}  // namespace
}  // namespace hv::testing
