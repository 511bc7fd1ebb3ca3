// CSV text: splitting and quoting, a table written out and read back into a new table,
// and import errors that name the line and write nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/catalogue/catalogue_csv.h"
#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_schema.h"
#include "engine/container/locale_text.h"
#include "engine/table/date_time.h"

namespace hv {
namespace {

using Fields = std::vector<std::string>;

TEST(CatalogueCsv, SplitsRecordsAndCountsLines) {
  struct Case {
    std::string_view text;
    std::vector<std::pair<int32_t, Fields>> records;
  };
  const Case cases[] = {
      {"a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{1, {"x,y", "say \"hi\""}}}},
      {"\"two\r\nlines\",z\r\nnext,\r\n", {{1, {"two\r\nlines", "z"}}, {3, {"next", ""}}}},
      {",,\n", {{1, {"", "", ""}}}},
      {"a\r\n\r\nb\r\n", {{1, {"a"}}, {2, {""}}, {3, {"b"}}}},
      {"lone\rcr,x\n", {{1, {"lone\rcr", "x"}}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const std::vector<TCsvRecord> records = ParseCsv(c.text);
    ASSERT_EQ(records.size(), c.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].Line, c.records[i].first);
      EXPECT_EQ(records[i].Fields, c.records[i].second);
    }
  }
}

TEST(CatalogueCsv, MalformedTextNamesTheLine) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\n\"open\nstill open", "line 2: quoted field not closed"},
      {"a\nb\n\"x\"y\n", "line 3: unexpected character after a quoted field"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseCsv(text);
      // ADD_FAILURE rather than FAIL, so the loop still tries the remaining cases.
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// Fields containing a comma, a quote, a line break or a leading space are quoted, with inner
// quotes doubled; plain and empty fields are written as they are.
TEST(CatalogueCsv, QuotesOnlyWhenNeeded) {
  EXPECT_EQ(CsvField("plain"), "plain");
  EXPECT_EQ(CsvField(""), "");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"x\""), "\"say \"\"x\"\"\"");
  EXPECT_EQ(CsvField("l1\r\nl2"), "\"l1\r\nl2\"");
  EXPECT_EQ(CsvField(" padded"), "\" padded\"");
}

class CatalogueCsvTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineLocale("en_US");
    std::string pattern = (std::filesystem::temp_directory_path() / "hvcsvXXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the created
    // directory's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ + "/a");
    std::filesystem::create_directory(dir_ + "/b");
    // Two separate databases with the same own and lagerof tables: rows are written to and
    // exported from a_, then imported into b_.
    a_ = TCatalogueDatabase::Open(dir_ + "/a", "");
    b_ = TCatalogueDatabase::Open(dir_ + "/b", "");
    for (auto* db : {a_.get(), b_.get()}) {
      CreateCatalogueTable(*db, *FindCatalogueTable("own"));
      CreateCatalogueTable(*db, *FindCatalogueTable("lagerof"));
    }
  }
  void TearDown() override {
    // The databases are closed before their directory is removed; the error_code overload keeps
    // cleanup from throwing.
    a_.reset();
    b_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
  std::unique_ptr<TCatalogueDatabase> a_, b_;
};

TEST_F(CatalogueCsvTableTest, RoundTripKeepsTextNumbersDatesAndNulls) {
  TDateTime day = 0;
  ASSERT_TRUE(TryEncodeDate(2016, 1, 8, day));
  {
    TCatalogueTableAccess own(*a_, "own", false);
    TCatalogueRow r;
    r.SetString("Titel", "Grüße, \"quoted\" title");
    r.SetMemo("Text", "line one\r\nline two, with comma\r\n");
    r.SetDate("ADate", day);
    r.SetInteger("rate", -3);
    r.SetString("System", "PC");
    own.AppendRow(r);
    TCatalogueRow empty;
    empty.SetString("Titel", "Only a title");
    // The second row sets only Titel, so its other fields stay null and must come back null after
    // the round trip.
    own.AppendRow(empty);
    TCatalogueTableAccess files(*a_, "lagerof", false);
    TCatalogueRow f;
    f.SetInteger("ID", 1);
    f.SetString("filename", "save.sav");
    const uint8_t bytes[] = {0, 1, 2, 255};
    // The File BLOB does not appear in the exported text checked below.
    f.SetBytes("File", kFtBlob, bytes);
    f.SetMemo("filetext", "binary file");
    files.AppendRow(f);
  }
  std::ostringstream own_csv, files_csv;
  {
    TCatalogueTableAccess own(*a_, "own", true);
    // Export returns the number of rows written.
    EXPECT_EQ(ExportTableCsv(own, own_csv), 2);
    TCatalogueTableAccess files(*a_, "lagerof", true);
    EXPECT_EQ(ExportTableCsv(files, files_csv), 1);
  }
  const std::string text = own_csv.str();
  EXPECT_TRUE(text.starts_with("Titel,Text,Devel,ADate,")) << text;
  // Dates are written as yyyy-mm-dd.
  EXPECT_NE(text.find(",2016-01-08,"), std::string::npos) << text;
  EXPECT_EQ(files_csv.str(), "ID,filename,filetext,ido\r\n1,save.sav,binary file,1\r\n");
  {
    TCatalogueTableAccess own(*b_, "own", false);
    EXPECT_EQ(ImportTableCsv(own, text), 2);
  }
  TCatalogueTableAccess in_a(*a_, "own", true), in_b(*b_, "own", true);
  ASSERT_EQ(in_b.RowCount(), 2);
  for (int32_t p = 0; p < 2; ++p) {
    const TCatalogueRow ra = in_a.ReadRow(p), rb = in_b.ReadRow(p);
    for (const auto& [name, value] : ra.Values) {
      const TETblValue* other = rb.Find(name);
      ASSERT_NE(other, nullptr);
      // A null matches only another null; non-null values are compared as variants, so their types
      // must match too.
      EXPECT_EQ(value.IsNull(), other->IsNull()) << name;
      if (!value.IsNull()) {
        EXPECT_EQ(value.ToVariant(), other->ToVariant()) << name;
      }
    }
  }
}

TEST_F(CatalogueCsvTableTest, ImportErrorsNameTheLineAndWriteNothing) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Titel,rate\r\nA,1\r\nB,x\r\n", "line 3: 'x' is not a valid Integer for field 'rate'"},
      {"Titel,Nothing\r\nA,1\r\n", "line 1: field 'Nothing' not found"},
      {"Titel,titel\r\nA,B\r\n", "line 1: field 'titel' named twice"},
      {"Titel,rate\r\n\"multi\r\nline\",1\r\nB\r\n", "line 4: 1 fields, the header names 2"},
      {"Titel,ADate\r\nA,2016-02-30\r\n",
       "line 2: '2016-02-30' is not a valid date (yyyy-mm-dd) for field 'ADate'"},
      {"", "line 1: no header record"},
  };
  TCatalogueTableAccess own(*b_, "own", false);
  for (const auto& [text, message] : cases) {
    try {
      ImportTableCsv(own, text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(own.RowCount(), 0);
  }
  // The record-ID column is read over: new rows get the next keys.
  EXPECT_EQ(ImportTableCsv(own, "ID,Titel\n77,A\n78,B\n"), 2);
  // The second row gets ID 2, not the imported 78, because every failed import above left the
  // table empty.
  EXPECT_EQ(own.ReadRow(1).Find("ID")->AsInteger(), 2);
}

}  // namespace
}  // namespace hv
