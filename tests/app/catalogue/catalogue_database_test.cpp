// A generated catalogue database written to a container and opened again: every table
// with its indexes and compression, the same rows and values, and the password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue/catalogue_writer.h"
#include "engine/container/locale_text.h"

namespace hv {
namespace {

// Throws instead of using ASSERT, because gtest's ASSERT macros work only in functions that return
// void.
std::string TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hvcatXXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Two nulls match; a null and a non-null do not; two non-null values must have the same variant
// type and value.
bool SameValue(const TETblValue& a, const TETblValue& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
  return a.ToVariant() == b.ToVariant();
}

class CatalogueDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineLocale("en_US");
    dir_ = TempDir();
    file_ = dir_ + "/hintvault.edb";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_, file_;
};

TEST_F(CatalogueDatabaseTest, ReopensWithTheGeneratedRowsTablesAndIndexes) {
  // 400 entries with seed 5; the expected rows are generated again with the same options, which
  // relies on the same options producing the same rows.
  const TCatalogueContentOptions options{400, 5};
  const TCatalogueSummary summary = CreateCatalogue(file_, options);
  std::map<std::string, std::vector<TCatalogueRow>> expected;
  GenerateCatalogueContent(options, [&](std::string_view t, const TCatalogueRow& row) {
    expected[std::string(t)].push_back(row);
  });

  auto db = TCatalogueDatabase::Open(file_, kCataloguePassword);
  // Twenty tables, all of them described in CatalogueTables.
  EXPECT_EQ(db->TableNames().size(), 20u);
  for (const TCatalogueTable& t : CatalogueTables()) {
    SCOPED_TRACE(std::string(t.Name));
    TCatalogueTableAccess access(*db, t.Name, true);
    const auto& rows = expected[std::string(t.Name)];
    ASSERT_EQ(access.RowCount(), static_cast<int32_t>(rows.size()));
    EXPECT_EQ(summary.RowCounts.at(std::string(t.Name)), access.RowCount());
    EXPECT_EQ(access.BLOBCompression(), t.BLOBCompression);

    // Columns in the order of the description (the record ID last when there is one).
    std::vector<std::string> columns, described;
    for (const auto& c : access.Columns()) columns.push_back(c.Name);
    for (const TCatalogueField& f : t.Fields)
      if (&f != t.RecordIdField()) described.emplace_back(f.Name);
    // The record ID field is stored as the last column, so it is left out in description order and
    // appended at the end.
    if (t.RecordIdField() != nullptr) described.emplace_back(t.RecordIdField()->Name);
    EXPECT_EQ(columns, described);

    std::vector<std::string> indexes = access.IndexNames();
    // A table without a record ID field gets an extra first index whose name starts with "@id",
    // dropped before comparing with AutomaticIndexNames.
    if (t.RecordIdField() == nullptr) {
      ASSERT_FALSE(indexes.empty());
      EXPECT_TRUE(indexes.front().starts_with("@id"));
      indexes.erase(indexes.begin());
    }
    EXPECT_EQ(indexes, AutomaticIndexNames(t));

    for (size_t i = 0; i < rows.size(); ++i) {
      const TCatalogueRow stored = access.ReadRow(static_cast<int32_t>(i));
      for (const auto& [name, value] : rows[i].Values) {
        const TETblValue* got = stored.Find(name);
        ASSERT_NE(got, nullptr) << name;
        // ASSERT stops this table's checks at the first differing value.
        ASSERT_TRUE(SameValue(value, *got)) << "row " << i << " field " << name;
      }
      // Fields the generator left out are NULL.
      for (const auto& [name, value] : stored.Values)
        if (rows[i].Find(name) == nullptr) {
          EXPECT_TRUE(value.IsNull()) << name;
        }
    }
  }
}

TEST_F(CatalogueDatabaseTest, WrongPasswordAndMissingFileAreRefused) {
  CreateCatalogue(file_, {20, 1});
  try {
    TCatalogueDatabase::Open(file_, "wrong");
    FAIL() << "opened with a wrong password";
  } catch (const std::runtime_error& e) {
    // The exact message is checked for a wrong password; a missing file only has to raise
    // runtime_error.
    EXPECT_STREQ(e.what(), "TEasyDatabase.Open - Invalid password or corrupted database file.");
  }
  EXPECT_THROW(TCatalogueDatabase::Open(dir_ + "/none.edb", kCataloguePassword),
               std::runtime_error);
  auto db = TCatalogueDatabase::Open(file_, kCataloguePassword);
  try {
    TCatalogueTableAccess missing(*db, "nothing", true);
    FAIL() << "opened a missing table";
  } catch (const std::runtime_error& e) {
    // Opening a missing table must fail with a message that names it.
    EXPECT_NE(std::string(e.what()).find("nothing"), std::string::npos) << e.what();
  }
}

TEST_F(CatalogueDatabaseTest, AppendRowNumbersRowsAndRejectsUnknownFields) {
  {
    // The inner scope closes this database before it is opened again below.
    auto db = TCatalogueDatabase::Create(file_, kCataloguePassword);
    CreateCatalogueTable(*db, *FindCatalogueTable("own"));
    CreateCatalogueTable(*db, *FindCatalogueTable("lagero"));
    // Creating a table a second time must throw.
    EXPECT_THROW(CreateCatalogueTable(*db, *FindCatalogueTable("own")), std::exception);
    TCatalogueTableAccess own(*db, "own", false);
    TCatalogueRow row;
    row.SetString("Titel", "Grüße");
    // AppendRow returns the new row's ID: 1, then 2.
    EXPECT_EQ(own.AppendRow(row), 1);
    EXPECT_EQ(own.AppendRow(row), 2);
    TCatalogueRow bad;
    bad.SetString("Nothing", "x");
    try {
      own.AppendRow(bad);
      FAIL();
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Field 'Nothing' not found in table own");
    }
    // The rejected row with an unknown field added nothing.
    EXPECT_EQ(own.RowCount(), 2);
    TCatalogueTableAccess lagero(*db, "lagero", false);
    TCatalogueRow note;
    note.SetInteger("ID", 2);
    EXPECT_EQ(lagero.AppendRow(note), 1);  // the hidden record ID
    EXPECT_EQ(lagero.AppendRow(note), 2);
  }
  auto db = TCatalogueDatabase::Open(file_, kCataloguePassword);
  // "OWN" opens the table created as "own", so table names are matched without regard to case.
  TCatalogueTableAccess own(*db, "OWN", true);
  ASSERT_EQ(own.RowCount(), 2);
  EXPECT_EQ(own.ReadRow(1).Find("Titel")->ToString(), "Grüße");
  EXPECT_EQ(own.ReadRow(1).Find("ID")->AsInteger(), 2);
  // LastAutoInc reports the highest ID handed out, here 2 after two appends.
  EXPECT_EQ(own.LastAutoInc(), 2);
}

}  // namespace
}  // namespace hv
