// Table import: type mapping, the log, skipped fields and indexes, pictures, AutoInc values,
// failing rows and progress.
#include "engine/table/table_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data_manager_fixture.h"
#include "engine/table/data_source.h"
#include "engine/table/easy_database.h"
#include "engine/table/easy_table.h"
#include "engine/table/memory_dataset.h"

namespace hv {
namespace {

// Runs f and returns the what() text of the std::exception it throws, or an empty string when f
// returns normally. An exception not derived from std::exception escapes the helper and fails the
// test.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// A BMP stream with the 8-byte picture header in front (marker, length).
std::vector<uint8_t> PictureStream() {
  // Ten bytes here and twelve from the loop make 22. The test later drops the first 8, so the
  // table should keep the remaining 14, which begin with 'B','M'.
  std::vector<uint8_t> s = {1, 0, 0, 1, 14, 0, 0, 0, 'B', 'M'};
  for (int i = 0; i < 12; ++i) s.push_back(static_cast<uint8_t>(i));
  return s;
}

class TableImportTest : public ::testing::Test {
 protected:
  // The locale is pinned first so that number and text conversions during the import give the same
  // results on every machine. target_ only gets a store and a name here: ImportTable itself
  // creates and opens the table "imported".
  void SetUp() override {
    testing::PinLocale();
    dir_ = testing::MakeTempDir();
    db_.SetDatabaseName(dir_);
    db_.Open();
    target_.SetDatabaseStore(&db_.Store());
    target_.SetTableName("imported");
  }
  // target_ is closed before the database whose store it uses. The error_code overload of
  // remove_all reports a failed delete through ec instead of throwing from teardown.
  void TearDown() override {
    target_.Close();
    db_.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_;
  TEasyDatabase db_;
  TEasyTable target_;
};

// The result is false because one field and one index had to be skipped, not because of a row: all
// three rows still arrive.
TEST_F(TableImportTest, MapsTypesKeepsAutoIncValuesAndLogsSkippedFieldsAndIndexes) {
  TMemoryDataset src("src");
  src.FieldDefs().Add("ID", kFtAutoInc);
  src.FieldDefs().Add("Titel", kFtString, 30, true);
  src.FieldDefs().Add("Preis", kFtBCD, 8);
  src.FieldDefs().Add("Odd", 22);  // a kind the table engine cannot store
  src.FieldDefs().Add("Bild", kFtBlob);
  src.FieldDefs().Add("Text", kFtMemo);
  src.Open();
  // The IDs have gaps and the highest is 12, so the later check for 13 shows the values were kept
  // rather than renumbered from 1.
  const int32_t ids[] = {5, 9, 12};
  const double prices[] = {1.25, 2.5, 1000.125};
  for (int i = 0; i < 3; ++i) {
    src.Append();
    src.FieldByName("ID").SetAsInteger(ids[i]);
    src.FieldByName("Titel").SetAsString("Spiel " + std::to_string(i));
    TETblValue bcd;  // a BCD value as foreign datasets hand it over: the 8-byte number
    // The raw bytes of a double are stored under the BCD type. After the import the field is a
    // Float and reads back exactly as prices[i].
    bcd.SetRaw(kFtBCD, std::span(reinterpret_cast<const uint8_t*>(&prices[i]), sizeof(double)));
    src.FieldByName("Preis").SetValue(bcd);
    // Only the first row gets a picture, so Bild stays null in the other two.
    if (i == 0) src.FieldByName("Bild").SetAsBytes(PictureStream());
    src.FieldByName("Text").SetAsString("memo " + std::to_string(i));
    src.Post();
  }
  TDataSource source(&src);
  TIndexDefs indexes;
  indexes.Add("ByTitel", "Titel", ixCaseInsensitive);
  // "titel;ODD" differs in case from the field names, yet it still names Odd. Field names in index
  // expressions are therefore matched without regard to case, and the index is dropped because Odd
  // was dropped.
  indexes.Add("ByOdd", "titel;ODD");
  // The unnamed index on Preis adds no line to the log.
  indexes.Add("", "Preis");
  // Pre-filled text: afterwards the log holds only the two new lines, so ImportTable replaces the
  // log rather than appending to it.
  std::string log = "old text";
  std::vector<double> reports;
  const bool complete =
      ImportTable(target_, &source, &indexes, log, [&](double p) { reports.push_back(p); });

  EXPECT_FALSE(complete);
  EXPECT_EQ(log,
            "Field type not supported! FieldName = Odd. Field skipped.\r\n"
            "Index contains skipped field! IndexName = ByOdd. Index skipped.\r\n");
  ASSERT_TRUE(target_.Active());
  EXPECT_EQ(target_.FindField("Odd"), nullptr);
  // Types the table cannot take as they are get mapped, BCD to Float and Blob to Graphic. Memo,
  // AutoInc and the string's size and required flag pass through unchanged.
  EXPECT_EQ(target_.FieldByName("Preis").DataType(), kFtFloat);
  EXPECT_EQ(target_.FieldByName("Bild").DataType(), kFtGraphic);
  EXPECT_EQ(target_.FieldByName("Text").DataType(), kFtMemo);
  EXPECT_EQ(target_.FieldByName("ID").DataType(), kFtAutoInc);
  EXPECT_EQ(target_.FieldByName("Titel").Size(), 30);
  EXPECT_TRUE(target_.FieldByName("Titel").Required());
  EXPECT_NE(target_.IndexDefs().Find("ByTitel"), nullptr);
  EXPECT_EQ(target_.IndexDefs().Find("ByOdd"), nullptr);

  ASSERT_EQ(target_.RecordCount(), 3);
  int i = 0;
  // i moves with the cursor, so the rows are expected in source order, which here is also ID
  // order.
  for (target_.First(); !target_.Eof(); target_.Next(), ++i) {
    EXPECT_EQ(target_.FieldByName("ID").AsInteger(), ids[i]);
    EXPECT_DOUBLE_EQ(target_.FieldByName("Preis").AsFloat(), prices[i]);
    EXPECT_EQ(target_.FieldByName("Text").AsString(), "memo " + std::to_string(i));
  }
  target_.First();
  // The picture header is not stored: the bitmap file alone comes back.
  const std::vector<uint8_t> picture = PictureStream();
  EXPECT_EQ(target_.FieldByName("Bild").AsBytes(),
            std::vector<uint8_t>(picture.begin() + 8, picture.end()));
  // The next record continues after the highest imported value.
  target_.Append();
  target_.FieldByName("Titel").SetAsString("neu");
  target_.Post();
  // With IDs 5, 9 and 12 imported, 12 + 1 gives 13.
  EXPECT_EQ(target_.FieldByName("ID").AsInteger(), 13);

  // Each source row gets one report at its index times 100 over the row count, here 0, 100/3 and
  // 200/3, followed by a closing 100: four reports in all.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_DOUBLE_EQ(reports[0], 0);
  EXPECT_NEAR(reports[1], 100.0 / 3, 1e-9);
  EXPECT_NEAR(reports[2], 200.0 / 3, 1e-9);
  EXPECT_DOUBLE_EQ(reports[3], 100);
}

// The source is never opened, yet its field definitions are enough to build the table. With no
// rows the only progress report is the closing 100, and the result is true because nothing was
// skipped.
TEST_F(TableImportTest, EmptySourceCreatesTheTableAndReportsOnlyTheEnd) {
  TMemoryDataset src("src");
  src.FieldDefs().Add("Titel", kFtString, 10);
  src.FieldDefs().Add("Wide", kFtWideString, 40);
  src.FieldDefs().Add("Zahl", kFtLargeInt);
  TDataSource source(&src);
  std::string log;
  std::vector<double> reports;
  EXPECT_TRUE(ImportTable(target_, &source, nullptr, log, [&](double p) { reports.push_back(p); }));
  EXPECT_EQ(log, "");
  EXPECT_EQ(target_.RecordCount(), 0);
  EXPECT_EQ(target_.FieldByName("Wide").DataType(), kFtWideString);
  EXPECT_EQ(target_.FieldByName("Wide").Size(), 40);
  EXPECT_EQ(target_.FieldByName("Zahl").DataType(), kFtLargeInt);
  EXPECT_EQ(reports, std::vector<double>{100.0});
}

TEST_F(TableImportTest, LongNamesAreCutAndFailingRowsAreLoggedAndSkipped) {
  // 260 characters, past the 253 the table accepts; the cut name keeps the first 253.
  const std::string long_name(260, 'n');
  TMemoryDataset src("src");
  src.FieldDefs().Add("Titel", kFtString, 10);
  src.FieldDefs().Add(long_name, kFtInteger);
  src.Open();
  src.AppendRecord({"a", 1});
  src.AppendRecord({"a", 2});  // clashes with the unique index
  src.AppendRecord({"b", 3});
  TDataSource source(&src);
  TIndexDefs indexes;
  indexes.Add("Unique", "Titel", ixUnique);
  std::string log;
  // No progress callback here, because that argument is optional. The result is false because a
  // row failed.
  EXPECT_FALSE(ImportTable(target_, &source, &indexes, log));
  const std::string cut(253, 'n');
  // The record number is the 1-based position of the failing source row, the duplicate "a". The
  // rows before and after it are still imported.
  EXPECT_EQ(log, "Field name longer than 253 chars is not supported! FieldName = " + cut +
                     " is truncated.\r\n"
                     "Insert records error, record number = !2\r\n");
  ASSERT_EQ(target_.RecordCount(), 2);
  target_.Last();
  EXPECT_EQ(target_.FieldByName("Titel").AsString(), "b");
  EXPECT_EQ(target_.FieldByName(cut).AsInteger(), 3);
  // After the failed insert the table is back in browse state, not left inside the insert.
  EXPECT_EQ(target_.State(), TDataSetState::dsBrowse);
}

TEST_F(TableImportTest, RefusalsAndTableErrors) {
  TMemoryDataset src("src");
  src.FieldDefs().Add("Titel", kFtString, 10);
  TDataSource source(&src);
  TDataSource no_dataset;
  std::string log;
  EXPECT_EQ(Message([&] { ImportTable(target_, nullptr, nullptr, log); }),
            "Error in TEasyDataset.ImportTable - dataSource 0 pointer.");
  EXPECT_EQ(Message([&] { ImportTable(target_, &no_dataset, nullptr, log); }),
            "Error in TEasyDataset.ImportTable - dataSet 0 pointer.");
  TMemoryDataset bare("bare");
  TDataSource bare_source(&bare);
  // bare has no field definitions added, and that is refused with the FieldDefs message.
  EXPECT_EQ(Message([&] { ImportTable(target_, &bare_source, nullptr, log); }),
            "Error in TEasyDataset.ImportTable - dataSet.FieldDefs 0 pointer.");

  TMemoryDataset odd("odd");
  odd.FieldDefs().Add("A", 22);
  odd.FieldDefs().Add("B", 13);
  TDataSource odd_source(&odd);
  // When every field is skipped, the import logs each skip and a closing line, then throws instead
  // of returning false.
  EXPECT_EQ(Message([&] { ImportTable(target_, &odd_source, nullptr, log); }),
            "Cannot create table without fields");
  EXPECT_EQ(log,
            "Field type not supported! FieldName = A. Field skipped.\r\n"
            "Field type not supported! FieldName = B. Field skipped.\r\n"
            "All fields in table were skipped, so table is also skipped.\r\n");

  // This creates "imported" and leaves it open, so the next call meets an open table.
  ASSERT_TRUE(ImportTable(target_, &source, nullptr, log));
  EXPECT_EQ(Message([&] { ImportTable(target_, &source, nullptr, log); }),
            "Error in TEasyDataset.InternalImportTable - table is opened.");
  TEasyTable other;
  other.SetDatabaseStore(&db_.Store());
  other.SetTableName("imported");
  // target_ is closed so that the next call gets past the open check. other holds the same table
  // open, which the import reports as busy.
  target_.Close();
  other.Open();
  EXPECT_EQ(Message([&] { ImportTable(target_, &source, nullptr, log); }),
            "TEasyDataSet.InternalImportTable - Table is busy, table imported");
  other.Close();

  // A table that cannot be created is logged, not raised.
  target_.SetTableName("second");
  // A block size of 0 makes creating the table fail; the restructure tests show the same size
  // refused with "BlobBlockSize must be > 0".
  target_.SetBLOBBlockSize(0);
  EXPECT_FALSE(ImportTable(target_, &source, nullptr, log));
  // The log again holds only the new text, which starts with its own line break.
  EXPECT_EQ(log, "\r\nTable cannot be created!\r\n");
  EXPECT_FALSE(target_.Active());
}

// The member ImportTable reports through OnProgress, tagged ppImport. Two rows give 0 and 50, then
// the closing 100.
TEST_F(TableImportTest, MemberReportsProgressAsAnImport) {
  TMemoryDataset src("src");
  src.FieldDefs().Add("Titel", kFtString, 10);
  src.Open();
  for (const char* titel : {"a", "b"}) {
    src.Append();
    src.FieldByName("Titel").SetAsString(titel);
    src.Post();
  }
  TDataSource source(&src);
  std::vector<double> reports;
  target_.OnProgress = [&](TEasyTable&, double percent, TaaProgressProcess process) {
    EXPECT_EQ(process, TaaProgressProcess::ppImport);
    reports.push_back(percent);
  };
  std::string log;
  EXPECT_TRUE(target_.ImportTable(&source, nullptr, log));
  EXPECT_EQ(log, "");
  EXPECT_EQ(reports, (std::vector<double>{0, 50, 100}));
  EXPECT_EQ(target_.RecordCount(), 2);
}

}  // namespace
}  // namespace hv
