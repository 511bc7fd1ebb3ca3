// One-table statements whose WHERE narrows the records tested to an index's key range give
// the same rows in the same order as the same condition tested on every record (the
// condition with "or 1 = 0" appended, which narrows nothing), and the rows the model says,
// over a table with the automatic indexes and over one whose only indexes compare
// otherwise (descending, case-insensitive) or are missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/sql/easy_query.h"
#include "engine/table/easy_table.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

using Strings = std::vector<std::string>;

// Models one record of the test tables. An empty optional means the field stays null.
struct Row {
  int id = 0;
  std::string titel;
  std::optional<std::string> system;
  std::optional<int> rate;
  double apon = 0;
  double dt = 0;  // day number
  int small = 0;
};

using Predicate = std::function<bool(const Row&)>;

class SqlKeyRangeTest : public testing::EasyTableTest {
 protected:
  // kRows is 240 records, put into both tables t and u.
  static constexpr int kRows = 240;

  void SetUp() override {
    EasyTableTest::SetUp();
    // The nullptr slot leaves System null. Through (i / 2) % 6, each value covers two consecutive
    // rows: i = 0, 1 get "Wii", i = 2, 3 get "Wii U", and i = 10, 11 get null.
    static const char* const kSystems[] = {"Wii", "Wii U", "wii", "WII", "PC", nullptr};
    for (int i = 0; i < kRows; ++i) {
      Row r;
      r.id = i + 1;
      char titel[16];
      // (i * 7919) % 10007 scatters the titles away from ID order, so "order by Titel" really
      // reorders. For example, i = 1 gives t07919 and i = 2 gives t05831. Zero-padding to five
      // digits makes string order equal number order.
      std::snprintf(titel, sizeof titel, "t%05d", (i * 7919) % 10007);
      r.titel = titel;
      if (const char* s = kSystems[(i / 2) % 6]) r.system = s;
      // Every seventh row (i = 0, 7, 14, ...) has a null rate; the rest hold 0 to 5.
      if (i % 7 != 0) r.rate = i % 6;
      // apon runs 38000 to 38008, plus 0.5 on odd rows, so i = 3 gives 38003.5. dt runs 40000.25
      // to 40010.25 in steps of one day.
      r.apon = 38000 + (i % 9) + (i % 2 != 0 ? 0.5 : 0);
      r.dt = 40000 + (i % 11) + 0.25;
      r.small = i % 5;
      rows_.push_back(r);
    }
    // t: the automatic indexes; u: only indexes that must not narrow, none on apon and dt.
    Fill(Table("t"), true);
    // Table u is filled without automatic indexes. Afterward it gets only descending or
    // case-insensitive indexes on System and rate, and none on apon or dt.
    TEasyTable& u = Table("u");
    Fill(u, false);
    u.Open();
    u.AddIndex("SysDown", "System", ixDescending);
    u.AddIndex("SysCase", "System", ixCaseInsensitive);
    u.AddIndex("RateDown", "rate", ixDescending);
    u.Close();
  }

  // Creates the table from the seven field definitions and appends every model row. Empty
  // optionals are skipped, leaving those fields null.
  void Fill(TEasyTable& t, bool automatic_indexes) {
    t.SetAutoIndexes(automatic_indexes);
    t.FieldDefs().Add("ID", kFtAutoInc);
    t.FieldDefs().Add("Titel", kFtString, 40);
    t.FieldDefs().Add("System", kFtString, 20);
    t.FieldDefs().Add("rate", kFtInteger);
    t.FieldDefs().Add("apon", kFtFloat);
    t.FieldDefs().Add("dt", kFtDateTime);
    t.FieldDefs().Add("small", kFtSmallInt);
    t.CreateTable();
    t.Open();
    for (const Row& r : rows_) {
      t.Append();
      t.FieldByName("Titel").SetAsString(r.titel);
      if (r.system) t.FieldByName("System").SetAsString(*r.system);
      if (r.rate) t.FieldByName("rate").SetAsInteger(*r.rate);
      t.FieldByName("apon").SetAsFloat(r.apon);
      t.FieldByName("dt").SetAsDateTime(r.dt);
      t.FieldByName("small").SetAsInteger(r.small);
      t.Post();
    }
    t.Close();
  }

  // Every visible row: the fields joined with "|".
  Strings Query(const std::string& sql) {
    // Rows are read positionally through RecordCount and ReadRow. A null prints as "NULL" so it
    // differs from an empty string.
    TEasyQuery q;
    q.SetDatabaseStore(db_.get());
    q.SetSQLText(sql);
    q.Open();
    Strings out;
    for (int i = 0; i < q.RecordCount(); ++i) {
      std::string row;
      for (int f = 0; f < q.FieldCount(); ++f) {
        const TETblValue v = q.ReadRow(i, f);
        row += (f > 0 ? "|" : "") + (v.IsNull() ? std::string("NULL") : v.ToString());
      }
      out.push_back(row);
    }
    return out;
  }

  // Counts the model rows that satisfy p, giving the row count a query must return.
  int Count(const Predicate& p) const {
    int n = 0;
    for (const Row& r : rows_) n += p(r) ? 1 : 0;
    return n;
  }

  std::vector<Row> rows_;
};

// A null System never matches, in the same way that the SQL comparison with a null never holds.
bool SystemIs(const Row& r, const char* s) {
  return r.system && AnsiCompareStr(*r.system, s) == 0;
}
// Dereferences System without a check, so every caller tests r.system first.
int SystemOrder(const Row& r, const char* s) {
  return AnsiCompareStr(*r.system, s);
}

TEST_F(SqlKeyRangeTest, NarrowedRowsEqualTheRowsOfEveryRecordTested) {
  // Each case splits the statement around its WHERE condition, so the same condition can be run
  // both narrowed and plainly.
  const struct {
    const char* head;  // before the condition
    const char* where;
    const char* tail;  // after it
    Predicate rows;    // the model's rows (nullptr: compared with the plain run only)
  } cases[] = {
      {"select * from", "System = 'Wii'", "", [](const Row& r) { return SystemIs(r, "Wii"); }},
      {"select * from", "System = 'Wii U'", "order by Titel",
       [](const Row& r) { return SystemIs(r, "Wii U"); }},
      {"select * from", "System = 'wii'", "", [](const Row& r) { return SystemIs(r, "wii"); }},
      {"select * from", "'WII' = System", "order by rate",
       [](const Row& r) { return SystemIs(r, "WII"); }},
      {"select * from", "System > 'Wii'", "order by System",
       [](const Row& r) { return r.system && SystemOrder(r, "Wii") > 0; }},
      {"select * from", "System between 'PC' and 'Wii'", "",
       [](const Row& r) {
         // BETWEEN includes both ends, hence >= and <=.
         return r.system && SystemOrder(r, "PC") >= 0 && SystemOrder(r, "Wii") <= 0;
       }},
      {"select * from", "System = NULL", "", [](const Row&) { return false; }},
      {"select * from", "rate = 3", "order by Titel", [](const Row& r) { return r.rate == 3; }},
      {"select * from", "rate >= 4", "order by Titel", [](const Row& r) { return r.rate >= 4; }},
      {"select * from", "rate < 2", "", [](const Row& r) { return r.rate && *r.rate < 2; }},
      {"select * from", "rate between 2 and 3", "order by System desc",
       [](const Row& r) { return r.rate && *r.rate >= 2 && *r.rate <= 3; }},
      {"select * from", "rate = 3.5", "", [](const Row&) { return false; }},
      {"select * from", "rate = '3'", "", [](const Row& r) { return r.rate == 3; }},
      {"select * from", "rate = NULL", "", [](const Row&) { return false; }},
      {"select * from", "apon between 38002 and 38004.5", "order by Titel",
       [](const Row& r) { return r.apon >= 38002 && r.apon <= 38004.5; }},
      {"select * from", "apon > 38007", "", [](const Row& r) { return r.apon > 38007; }},
      {"select * from", "apon = 38003.5", "", [](const Row& r) { return r.apon == 38003.5; }},
      {"select * from", "dt >= 40005", "order by Titel",
       [](const Row& r) { return r.dt >= 40005; }},
      {"select * from", "dt < 40003.25", "", [](const Row& r) { return r.dt < 40003.25; }},
      {"select * from", "dt <= 40003.25", "", [](const Row& r) { return r.dt <= 40003.25; }},
      {"select * from", "dt = 40004.25", "", [](const Row& r) { return r.dt == 40004.25; }},
      {"select * from", "small = 2", "", [](const Row& r) { return r.small == 2; }},
      {"select * from", "ID = 17", "", [](const Row& r) { return r.id == 17; }},
      {"select * from", "ID >= 200", "order by Titel", [](const Row& r) { return r.id >= 200; }},
      {"select * from", "System = 'Wii' or rate = 3", "",
       [](const Row& r) { return SystemIs(r, "Wii") || r.rate == 3; }},
      {"select * from", "(System = 'Wii' or System = 'PC') and rate = 2", "order by Titel",
       [](const Row& r) { return (SystemIs(r, "Wii") || SystemIs(r, "PC")) && r.rate == 2; }},
      {"select * from", "System = 'Wii' and rate >= 2 and apon < 38005", "order by Titel",
       [](const Row& r) { return SystemIs(r, "Wii") && r.rate >= 2 && r.apon < 38005; }},
      {"select * from", "not (rate = 3)", "", [](const Row& r) { return r.rate && r.rate != 3; }},
      {"select * from", "rate = 3 and rate = 4", "", [](const Row&) { return false; }},
      {"select * from", "rate = 3 and Titel like 't0%'", "order by Titel",
       [](const Row& r) { return r.rate == 3 && r.titel.rfind("t0", 0) == 0; }},
      {"select top 5 * from", "rate = 3", "order by Titel", nullptr},
      {"select top 4, 3 * from", "System = 'Wii'", "", nullptr},
      {"select distinct * from", "rate >= 3", "", nullptr},
      {"select distinct rate from", "System = 'Wii'", "order by rate", nullptr},
      // A select list puts an operator above the table: the table still narrows.
      {"select Titel, rate from", "System = 'Wii'", "order by Titel",
       [](const Row& r) { return SystemIs(r, "Wii"); }},
      {"select upper(Titel) from", "rate between 2 and 3", "",
       [](const Row& r) { return r.rate && *r.rate >= 2 && *r.rate <= 3; }},
      {"select count(*) from", "System = 'PC'", "", nullptr},
      // LIKE with a fixed beginning: the values beginning with it, case as written.
      {"select Titel from", "Titel like 't0%'", "order by Titel",
       [](const Row& r) { return r.titel.rfind("t0", 0) == 0; }},
      {"select * from", "Titel like 't00_1%'", "",
       [](const Row& r) { return r.titel.rfind("t00", 0) == 0 && r.titel[4] == '1'; }},
      {"select * from", "Titel like 'T0%'", "", [](const Row&) { return false; }},
      {"select * from", "System like 'Wii%'", "order by Titel",
       [](const Row& r) { return SystemIs(r, "Wii") || SystemIs(r, "Wii U"); }},
      {"select * from", "System like 'Wii'", "", [](const Row& r) { return SystemIs(r, "Wii"); }},
      {"select Titel from", "System like 'W%' and rate = 1", "",
       [](const Row& r) { return r.system && r.system->rfind("W", 0) == 0 && r.rate == 1; }},
      {"select * from", "System like '%ii'", "",
       [](const Row& r) {
         // The size check keeps the compare position from going below zero for values shorter than
         // "ii".
         return r.system && r.system->size() >= 2 &&
                r.system->compare(r.system->size() - 2, 2, "ii") == 0;
       }},
  };
  // Every case runs against both tables, so narrowing by the automatic indexes and by u's
  // unsuitable ones must agree with the plain run.
  for (const char* table : {"t", "u"}) {
    for (const auto& c : cases) {
      // The condition exactly as written, so an index's key range may narrow the records tested.
      const std::string narrowed =
          std::string(c.head) + " " + table + " where " + c.where + " " + c.tail;
      // "or 1 = 0" is never true but stops narrowing. The parentheses keep the case's own AND/OR
      // grouping. An example is "where (rate = 3) or 1 = 0 order by Titel".
      const std::string plain =
          std::string(c.head) + " " + table + " where (" + c.where + ") or 1 = 0 " + c.tail;
      SCOPED_TRACE(narrowed);
      const Strings got = Query(narrowed);
      // The rows must match in content and in order, which also covers the TOP and DISTINCT cases.
      EXPECT_EQ(got, Query(plain));
      // Only cases with a model are checked against its count. The check compares counts, not row
      // contents.
      if (c.rows) EXPECT_EQ(static_cast<int>(got.size()), Count(c.rows));
    }
  }
}

}  // namespace
}  // namespace hv
