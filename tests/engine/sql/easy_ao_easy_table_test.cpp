/*
 * Runs the relational operators over tables stored on disk. Each test gets a fresh temporary
 * directory, a plain file system and a database store. Tables are built through TEasyTable and
 * then reopened by name as operator leaves through Op. The tests check ordering through an
 * automatic or a temporary index, a condition with a range, and joins materialised into in-memory
 * tables. They also compare a bulk-copied result table with one posted row by row, check that a
 * unique index still refuses a duplicate during a bulk copy, check that temporary result files go
 * away, and check the code raised for a missing table.
 */
#include "engine/sql/easy_ao_easy_table.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>

#include "easy_ao_fixture.h"
#include "engine/container/plain_file_system.h"
#include "engine/sql/easy_ao_join.h"
#include "engine/sql/easy_query.h"
#include "engine/table/buffer_log.h"
#include "engine/table/data_manager.h"

namespace hv {
namespace {

using testing::CodeOf;
using testing::Strings;

class EasyAOEasyTableTest : public testing::EasyAOHelpers {
 protected:
  void SetUp() override {
    EasyAOHelpers::SetUp();
    std::random_device random;
    // Two random numbers go into the directory name, so separate runs are unlikely to share a
    // directory.
    dir_ = (std::filesystem::temp_directory_path() /
            ("hv_easy_ao_" + std::to_string(random()) + std::to_string(random())))
               .string();
    std::filesystem::create_directories(dir_);
    disk_ = std::make_unique<TDiskPlainFileSystem>(dir_);
    // The store keeps the raw pointer from disk_.get(), so disk_ must outlive db_.
    db_ = std::make_unique<TSimpleDatabaseStore>(dir_, disk_.get());
  }
  void TearDown() override {
    // db_ is released before disk_ because the store still points at the file system. remove_all
    // takes an error_code so that a failed delete does not throw during TearDown.
    db_.reset();
    disk_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // cheat (ID AutoInc, Titel, art) with or without the automatic indexes.
  void CreateCheat(const std::string& name, bool auto_indexes) {
    // The TEasyTable object dies at the end of this call, but the tests later reopen the table by
    // name through Op, so the rows persist in the store.
    TEasyTable t;
    t.SetDatabaseStore(db_.get());
    t.SetTableName(name);
    t.SetAutoIndexes(auto_indexes);
    t.FieldDefs().Add("ID", kFtAutoInc);
    t.FieldDefs().Add("Titel", kFtString, 60);
    t.FieldDefs().Add("art", kFtInteger);
    t.CreateTable();
    t.Open();
    // ID is auto-increment and never set here. The art values come out as 1, 2, 1, 3, 2 in posting
    // order.
    const std::pair<const char*, int> rows[] = {
        {"Quake", 1}, {"Doom", 2}, {"half-Life", 1}, {"Anno", 3}, {"Zork", 2}};
    for (const auto& [titel, art] : rows) {
      t.Append();
      t.FieldByName("Titel").SetAsString(titel);
      t.FieldByName("art").SetAsInteger(art);
      t.Post();
    }
  }
  // OpenEasyAOTable looks the table up in db_ by name. For a name the store lacks, this call
  // raises, as the last test shows.
  std::unique_ptr<TEasyAOTable> Op(const std::string& name, const std::string& alias = {}) {
    TEasyAOTableOpenParams params;
    params.TableName = name;
    params.Store = db_.get();
    return std::make_unique<TEasyAOTable>(OpenEasyAOTable(params), name, alias);
  }

  std::string dir_;
  std::unique_ptr<TDiskPlainFileSystem> disk_;
  std::unique_ptr<TSimpleDatabaseStore> db_;
};

TEST_F(EasyAOEasyTableTest, OrderByTitelThroughTheAutomaticIndexOrATemporaryOne) {
  const Strings in_order = {"Anno", "Doom", "half-Life", "Quake", "Zork"};
  // Both passes share one store, so each pass creates its table under its own name.
  for (bool auto_indexes : {true, false}) {
    const std::string name = auto_indexes ? "cheat" : "plain";
    CreateCheat(name, auto_indexes);
    auto op = Op(name);
    // The select list and the order use "titel" while the field is "Titel", so the test relies on
    // column names matching without regard to case.
    op->ApplySelectList(Items(ColumnItem("", "titel")), false);
    op->SetOrder("titel", "", "");
    op->Open(true);
    // This cast holds only because Op opened a table from the store, whose rows are
    // TEasyAOEasyTableRows.
    auto& rows = static_cast<TEasyAOEasyTableRows&>(op->Table());
    if (auto_indexes) {
      EXPECT_TRUE(AnsiSameText(rows.Table().IndexName(), "@Titel")) << rows.Table().IndexName();
    } else {
      // rfind(prefix, 0) == 0 is a starts-with test: without automatic indexes the order must come
      // from a temporary index named "$_IDX_...".
      EXPECT_EQ(rows.Table().IndexName().rfind("$_IDX_", 0), 0u) << rows.Table().IndexName();
    }
    // The expected order ignores case, which is why "half-Life" falls between "Doom" and "Quake".
    EXPECT_EQ(Rows(*op), in_order) << name;
  }
}

TEST_F(EasyAOEasyTableTest, ConditionAndTopOnTheTableItself) {
  CreateCheat("cheat", true);
  auto op = Op("cheat", "c");
  op->ApplySelectList(Items(ColumnItem("c", "Titel")), false);
  // Of Quake, Doom, half-Life, Anno and Zork, only Doom, Anno and Zork contain an o in any case.
  // Ordered, they read Anno, Doom, Zork.
  op->SetCondition(Condition("UPPER(Titel) LIKE UPPER('%o%')"));
  op->SetOrder("Titel", "", "");
  // The range starts at the 2nd row and takes 2, so Anno is skipped and Doom and Zork remain.
  op->SetRange(2, 2);
  op->Open(true);
  EXPECT_EQ(Rows(*op), (Strings{"Doom", "Zork"}));  // of Anno, Doom, Zork
}

TEST_F(EasyAOEasyTableTest, JoinMaterialisesIntoAnInMemoryTable) {
  CreateCheat("cheat", true);
  CreateCheat("other", false);
  // The join key is cheat.art = other.ID. other's auto-increment IDs come out as 1 to 5 in posting
  // order, so art 1 gives Quake, art 2 gives Doom and art 3 gives half-Life. That is how Anno
  // pairs with half-Life and Zork with Doom in the expected rows.
  auto join =
      std::make_unique<TEasyAOJoin>(Op("cheat", "a"), Keys({{"a", "art"}}), Keys({{"b", "ID"}}),
                                    false, kJoinInner, Op("other", "b"));
  // With this factory, the joined rows are copied into an in-memory TEasyTable whose name begins
  // "@TABLE".
  join->SetResultFactory(InMemoryEasyTableResults(*db_));
  join->ApplySelectList(Items(ColumnItem("a", "Titel", "game"), ColumnItem("b", "Titel")), false);
  // The order names the columns' unique names. a.Titel stays "Titel" even though its display name
  // is "game", and b.Titel becomes "Titel_1".
  join->SetOrder("Titel;Titel_1", "", "");
  join->Open(true);
  EXPECT_EQ(join->ResultTable()->TableName().rfind("@TABLE", 0), 0u);
  EXPECT_EQ(join->ResultTable()->DisplayName(0), "game");
  EXPECT_EQ(Rows(*join), (Strings{"Anno|half-Life", "Doom|Doom", "half-Life|Quake", "Quake|Quake",
                                  "Zork|Doom"}));
}

// A result table filled as one bulk copy (BeginAppend .. EndAppend) against one whose rows
// were posted one by one: the same records and, in every index, the same order (equal keys
// included); and the orders themselves are right. The copy is longer than the write-behind
// log holds, so part of it is written out while the copy goes on.
TEST_F(EasyAOEasyTableTest, BulkCopiedResultHasTheIndexesOfRowByRowPosting) {
  // Five fields cover string, integer, float, memo and wide string. The memo field gets no index,
  // as the count below shows.
  TFieldDefs defs;
  defs.Add("Titel", kFtString, 8);
  defs.Add("Nummer", kFtInteger);
  defs.Add("Wert", kFtFloat);
  defs.Add("Text", kFtMemo);
  defs.Add("Breit", kFtWideString, 8);
  const TEasyAOResultFactory results = InMemoryEasyTableResults(*db_);
  // Both row sets come from the same factory and the same definitions, so their index lists can be
  // compared one for one.
  std::unique_ptr<TEasyAORowSet> bulk = results(defs);
  std::unique_ptr<TEasyAORowSet> posted = results(defs);

  // Titles with repeats, case variants, NULLs and ones longer than the field; numbers
  // given as text or as floats (converted), memos empty or not.
  static const char* const kTitles[] = {"Doom", "doom", "", "Myst", "Half-Life 2 Episode", "Abe"};
  // The fixed seed makes the generated rows the same on every run.
  std::mt19937 rng(3);
  auto row = [&rng] {
    std::vector<TETblValue> values(5);
    // An empty title leaves the value NULL. "Half-Life 2 Episode" has 19 characters, more than the
    // field's 8.
    if (const char* t = kTitles[rng() % 6]; *t) values[0].SetString(t);
    switch (rng() % 4) {
      case 0:
        break;  // NULL
      case 1:
        values[1].SetString(std::to_string(rng() % 5));
        break;
      case 2:
        values[1].SetFloat(static_cast<double>(rng() % 5));
        break;
      default:
        values[1].SetInteger(static_cast<int32_t>(rng() % 5));
    }
    // The rate is one of 0, 0.5, 1 or 1.5, and about a third of the rows leave it NULL.
    if (rng() % 3 != 0) values[2].SetFloat(static_cast<double>(rng() % 4) / 2);
    if (rng() % 2 == 0) values[3].SetMemo("body " + std::to_string(rng() % 3), kFtMemo);
    if (rng() % 3 != 0) values[4].SetWideStringUtf8(rng() % 2 ? "Grüße aus Köln" : "Zelda");
    return values;
  };
  // The row count exceeds the write-behind log's capacity by 700, so pending writes must be
  // written out during the copy.
  constexpr int kRows = static_cast<int>(TaaBufferLogArray::kMaxEntries) + 700;
  bulk->BeginAppend();
  size_t most_pending = 0;
  for (int i = 0; i < kRows; ++i) {
    std::vector<TETblValue> values = row();
    // bulk receives `values` before it is moved into posted, so both row sets get the same row.
    bulk->AppendRow(values);
    posted->AppendRow(std::move(values));
    // The highest number of pending writes seen after any append is kept and checked against the
    // log's capacity below.
    most_pending =
        std::max(most_pending,
                 static_cast<TEasyAOEasyTableRows&>(*bulk).Table().DataManager()->PendingWrites());
  }
  auto& bulk_table = static_cast<TEasyAOEasyTableRows&>(*bulk).Table();
  auto& posted_table = static_cast<TEasyAOEasyTableRows&>(*posted).Table();
  TIndexList& bulk_indexes = bulk_table.DataManager()->Indexes();
  TIndexList& posted_indexes = posted_table.DataManager()->Indexes();
  // These checks read the bulk state before EndAppend, so they must stay above that call.
  EXPECT_GT(bulk_indexes.PendingAppends(), kRows - 100);  // the rows went in as a bulk copy
  EXPECT_LE(most_pending, TaaBufferLogArray::kMaxEntries);
  bulk->EndAppend();

  EXPECT_EQ(bulk->RecordCount(), kRows);
  EXPECT_EQ(bulk_table.RecordCount(), kRows);
  ASSERT_EQ(bulk_indexes.Count(), posted_indexes.Count());
  // The seven indexes are the record ID plus, for both string fields, a case-insensitive "@@"
  // index and a plain "@" one, plus "@" indexes on Nummer and Wert.
  ASSERT_EQ(bulk_indexes.Count(),
            7);  // record ID, @@Titel, @Titel, @Nummer, @Wert, @@Breit, @Breit
  for (int32_t i = 0; i < bulk_indexes.Count(); ++i) {
    EXPECT_EQ(bulk_indexes.Header(i).IndexName.substr(0, 1), "@");
    if (i > 0) {  // the record ID's name is drawn at random
      EXPECT_EQ(bulk_indexes.Header(i).IndexName, posted_indexes.Header(i).IndexName);
    }
    // Comparing the whole arrays also checks that rows with equal keys sit in the same order in
    // both tables.
    EXPECT_EQ(bulk_indexes.Array(i), posted_indexes.Array(i)) << bulk_indexes.Header(i).IndexName;
  }
  // Physical record numbers run from 0 to kRows - 1. Both tables must hold the same NULLs and the
  // same text of each value there.
  for (int32_t phys = 0; phys < kRows; ++phys) {
    for (int f = 0; f < defs.Count(); ++f) {
      const TETblValue a = bulk_table.ReadStoredValue(phys, f);
      const TETblValue b = posted_table.ReadStoredValue(phys, f);
      ASSERT_EQ(a.IsNull(), b.IsNull()) << phys << " " << f;
      if (!a.IsNull()) {
        ASSERT_EQ(a.ToString(), b.ToString()) << phys << " " << f;
      }
    }
  }

  // Each field's automatic index orders the result (NULL first), and a descending
  // temporary index reverses the order; rows read through the row set.
  struct Order {
    std::string index;  // "" : a temporary index over `field` descending
    int field;
    bool descending;
    bool ignore_case;
  };
  // The last entry has no index name, so a temporary index on Nummer, descending, is built for it
  // in the loop.
  const Order orders[] = {{"@Titel", 0, false, false},  {"@@Titel", 0, false, true},
                          {"@Nummer", 1, false, false}, {"@Wert", 2, false, false},
                          {"@Breit", 4, false, false},  {"", 1, true, false}};
  for (const Order& order : orders) {
    SCOPED_TRACE(order.index);
    std::string name = order.index;
    // The second argument names the descending field, and the call returns the name of the new
    // index.
    if (name.empty()) name = bulk->AddTemporaryIndex(defs[order.field].Name, "Nummer", "");
    bulk->SetIndexName(name);
    std::vector<TETblValue> seen;
    TETblValue v;
    for (bulk->First(); !bulk->Eof(); bulk->Next()) {
      bulk->GetValue(order.field, v);
      seen.push_back(TETblValue(v));
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(kRows));
    for (size_t i = 1; i < seen.size(); ++i) {
      const int c = Compare(seen[i - 1], seen[i], false, order.ignore_case);
      // Ascending order allows equal, smaller or a NULL on the left (NULL first). Descending order
      // rejects a smaller left value and a NULL on the left. For example, NULL followed by 3
      // passes ascending but fails descending.
      const bool in_order = order.descending ? c != kCmpLess && c != kCmpLeftNull
                                             : c != kCmpGreater && c != kCmpRightNull;
      ASSERT_TRUE(in_order) << i << ": " << seen[i - 1].ToString() << " / " << seen[i].ToString();
    }
  }
}

TEST_F(EasyAOEasyTableTest, UniqueIndexStillRefusesADuplicateInABulkCopy) {
  auto table = std::make_unique<TEasyTable>();
  table->SetDatabaseStore(db_.get());
  table->FieldDefs().Add("Titel", kFtString, 20);
  // ixUnique makes the Titel index refuse a second equal key.
  table->IndexDefs().Add("ByTitel", "Titel", ixUnique);
  table->CreateTemporaryTable();
  table->Open();
  // The row set takes ownership of the table; `table` is empty after this line.
  TEasyAOEasyTableRows rows(std::move(table));
  rows.BeginAppend();
  std::vector<TETblValue> values(1);
  for (int i = 0; i < 20; ++i) {
    values[0].SetString("Titel " + std::to_string(i));
    rows.AppendRow(values);
  }
  values[0].SetString("Titel 7");
  // Even in bulk mode, the duplicate of "Titel 7" raises at once. The 20 rows already appended are
  // kept, as the count after EndAppend shows.
  EXPECT_THROW(rows.AppendRow(values), EDatabaseError);
  rows.EndAppend();
  EXPECT_EQ(rows.RecordCount(), 20);
}

TEST_F(EasyAOEasyTableTest, TemporaryResultTablesAreDeletedWithTheirOperator) {
  CreateCheat("cheat", true);
  CreateCheat("other", false);
  // The result tables of a join live in the memory file store, and their ".dat" files are counted
  // there.
  TAbstractPlainFileSystem* memory = db_->GetFileStore(kFileStoreMemory);
  ASSERT_NE(memory, nullptr);
  auto count_files = [memory] {
    std::vector<std::string> names;
    memory->GetFileNames(".dat", names);
    return names.size();
  };
  // The baseline makes the test independent of any files the store already holds.
  const size_t before = count_files();
  {
    auto join =
        std::make_unique<TEasyAOJoin>(Op("cheat", "a"), Keys({{"a", "art"}}), Keys({{"b", "ID"}}),
                                      false, kJoinInner, Op("other", "b"));
    join->SetResultFactory(InMemoryEasyTableResults(*db_));
    join->ApplySelectList(Items(ColumnItem("a", "Titel"), ColumnItem("b", "Titel")), false);
    join->Open(true);
    EXPECT_EQ(Rows(*join).size(), 5u);
    EXPECT_GT(count_files(), before);
  }
  EXPECT_EQ(count_files(), before);
  // A query's own cursor on the result closes before the operators go.
  TEasyQuery query;
  query.SetDatabaseStore(db_.get());
  query.SetSQLText("select a.Titel, b.Titel from cheat a join other b on a.art = b.ID");
  query.Open();
  EXPECT_EQ(query.RecordCount(), 5);
  // Through a query, the result file exists while the query is open and goes only when Close runs.
  EXPECT_GT(count_files(), before);
  query.Close();
  EXPECT_EQ(count_files(), before);
}

TEST_F(EasyAOEasyTableTest, MissingTableRaisesCannotOpen) {
  // Op raises from the constructor's open, and CodeOf reports the expected native code 4.
  EXPECT_EQ(CodeOf([&] { Op("nothere"); }), 4);
}

}  // namespace
}  // namespace hv
