// Query dataset: parameters from the text, Open against ExecSQL, failures, the data source
// that supplies parameter values, and the single-table result the query opens on without
// copying rows.
#include "engine/sql/easy_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/table/data_source.h"
#include "engine/table/easy_table.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/easy_table_fixture.h"

namespace hv {
namespace {

// Returns the native error of an ETblException thrown by fn, or 0 when fn returns; other exception
// types pass through to the test.
int CodeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ETblException& e) {
    return e.NativeError();
  }
  return 0;
}

TEST(SQLParamNamesTest, FindsNamesOutsideQuotesAndComments) {
  const struct {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from t where a = :a and b = :B", {"a", "B"}},
      {"select * from t where a = :x or b = :X or c = :y", {"x", "y"}},
      {"select ':x', \"q:z\", [r:w] from t where c = :y", {"y"}},
      {"select a::b from t", {}},
      {"select * from t -- :c\nwhere d = :d", {"d"}},
      {"select * /* :e */ from t where f=:f_1", {"f_1"}},
      {"select * from t where x = 12:30 or t:x = 1", {}},
      {"select * from t where s = 'it''s :no' and u = :u", {"u"}},
      {"select * from t where s = 'open :quote", {}},
  };
  // Names follow a ":" outside quotes, brackets and comments; "::" and a colon after a digit or
  // name are no parameter, a repeat differing only in case keeps the first spelling, and an
  // unclosed quote hides the rest of the text.
  for (const auto& c : cases) EXPECT_EQ(SQLParamNames(c.sql), c.names) << c.sql;
}

TEST(EasyQueryParamsTest, RebuiltFromTextKeepingValuesOfKeptNames) {
  TEasyQuery q;
  q.SetSQLText("select * from cheat\nwhere titel = :t and wieoft = :n");
  ASSERT_EQ(q.Params().size(), 2u);
  q.ParamByName("T") = TSQLParam::OfString("t", "Doom");
  q.ParamByName("n") = TSQLParam::OfInteger("n", 7);

  // New text rebuilds the list: "N" keeps n's value 7 because names match regardless of case, "t"
  // is dropped and the new "a" starts NULL.
  q.SetSQLText("select * from cheat where wieoft = :N or art = :a");
  ASSERT_EQ(q.Params().size(), 2u);
  EXPECT_EQ(q.Params()[0].Name, "N");
  EXPECT_FALSE(q.Params()[0].IsNull);
  EXPECT_EQ(q.Params()[0].Int, 7);
  EXPECT_EQ(q.Params()[1].Name, "a");
  EXPECT_TRUE(q.Params()[1].IsNull);
  EXPECT_THROW(q.ParamByName("t"), std::runtime_error);
  EXPECT_EQ(q.SQL().size(), 1u);

  // With the check off, new text leaves the parameter list as it was, still two entries.
  q.SetParamCheck(false);
  q.SetSQLText("select * from cheat where x = :other");
  EXPECT_EQ(q.Params().size(), 2u);
}

class EasyQueryTest : public testing::EasyTableTest {
 protected:
  // "cheat" with three titles out of order.
  void Fill() {
    TEasyTable& t = Cheat();
    Add(t, "Zelda", 3);
    Add(t, "Asterix", 1);
    Add(t, "Mario", 2);
    t.Close();
  }
  // Reads through a separate table handle, so the check sees what the query wrote to the store.
  int Wieoft(const std::string& titel) {
    TEasyTable& t = Table("cheat");
    t.Open();
    EXPECT_TRUE(t.Locate("Titel", titel));
    const int n = t.FieldByName("wieoft").AsInteger();
    t.Close();
    return n;
  }
};

TEST_F(EasyQueryTest, OpenOnNonQueryRaises1088AndExecSQLRunsIt) {
  Fill();
  TEasyQuery q;
  q.SetDatabaseStore(db_.get());
  q.SetSQLText("update cheat set wieoft = :n where titel = :t");
  q.ParamByName("n") = TSQLParam::OfInteger("n", 41);
  q.ParamByName("t") = TSQLParam::OfString("t", "Mario");
  // Opening a non-query fails with 1088 and leaves the query closed with no result table.
  EXPECT_EQ(CodeOf([&] { q.Open(); }), 1088);
  EXPECT_EQ(Message([&] {
              q.Open();
            }).rfind("Error creating cursor handle. Try to use ExecSQL instead of Open method", 0),
            0u);
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.ResultTable(), nullptr);

  q.ParamByName("n") = TSQLParam::OfInteger("n", 42);
  // The update writes 42 to Mario only; the where clause keeps Zelda at 3.
  q.ExecSQL();
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(Wieoft("Mario"), 42);
  EXPECT_EQ(Wieoft("Zelda"), 3);

  // DDL and INSERT through ExecSQL.
  q.SetSQLText("create table konsole (ID autoinc, system string(20))");
  q.ExecSQL();
  q.SetSQLText("insert into konsole (system) values (:s)");
  q.ParamByName("s") = TSQLParam::OfString("s", "Wii");
  q.ExecSQL();
  TEasyTable& k = Table("konsole");
  k.Open();
  EXPECT_EQ(k.RecordCount(), 1);
  EXPECT_EQ(k.FieldByName("system").AsString(), "Wii");
}

TEST_F(EasyQueryTest, RunsInTheSessionDatabaseNamedByDatabaseName) {
  Fill();
  TEasyQuery q;
  // Here the database is named by a directory path instead of a store object.
  q.SetDatabaseName(dir_);  // a directory of plain table files
  q.SetSQLText("update cheat set wieoft = 5 where titel = 'Zelda'");
  EXPECT_EQ(CodeOf([&] { q.Open(); }), 1088);
  q.ExecSQL();
  EXPECT_EQ(Wieoft("Zelda"), 5);
  EXPECT_EQ(q.DatabaseName(), dir_);
}

TEST_F(EasyQueryTest, EngineErrorsReachTheCallerAndLeaveTheQueryClosed) {
  Fill();
  TEasyQuery q;
  q.SetDatabaseStore(db_.get());
  q.SetSQLText("select * from");
  const int parse_code = CodeOf([&] { q.Open(); });
  EXPECT_GT(parse_code, 1000);
  EXPECT_FALSE(q.Active());
  // ExecSQL on the same unparsable text raises the same code as Open.
  EXPECT_EQ(CodeOf([&] { q.ExecSQL(); }), parse_code);

  q.SetSQLText("drop table nosuchtable");
  EXPECT_THROW(q.ExecSQL(), std::exception);
  EXPECT_THROW(q.Open(), std::exception);
  EXPECT_FALSE(q.Active());
}

TEST_F(EasyQueryTest, DataSourceLinkingBackRaises1056) {
  TEasyQuery q1, q2;
  TDataSource self(&q1);
  // A data source over the query itself raises 1056 and leaves the data source unset.
  EXPECT_EQ(CodeOf([&] { q1.SetDataSource(&self); }), 1056);
  EXPECT_EQ(
      Message([&] { q1.SetDataSource(&self); }).rfind("Circular datalinks are not allowed", 0), 0u);
  EXPECT_EQ(q1.DataSource(), nullptr);

  TDataSource of1(&q1), of2(&q2);
  q2.SetDataSource(&of1);
  // q2 already follows q1, so q1 following q2 would close a loop of two.
  EXPECT_EQ(CodeOf([&] { q1.SetDataSource(&of2); }), 1056);
  EXPECT_EQ(q1.DataSource(), nullptr);

  // A plain master chain back to the query.
  TEasyTable& detail = Table("cheat");
  detail.SetMasterSource(&of1);
  TDataSource of_detail(&detail);
  TEasyQuery q3;
  q1.SetDataSource(nullptr);
  // detail's master source is of1, over q1, so q1 following detail closes a loop; q3 is outside
  // that chain and is accepted.
  EXPECT_EQ(CodeOf([&] { q1.SetDataSource(&of_detail); }), 1056);
  EXPECT_NO_THROW(q3.SetDataSource(&of_detail));
}

// The result a single-table statement hands over: the table itself, opened in the order of
// its "@Titel" index. Stands in for the SELECT command where the test is about the query.
class TableResultQuery : public TEasyQuery {
 public:
  // store_ is held by reference, so the store must outlive the query.
  explicit TableResultQuery(TDatabaseStore& store) : store_(store) {}
  int runs = 0;
  TSQLParams last_params;
  int32_t skip = 0;  // TOP as the result hands it over
  int32_t limit = -1;
  int min_wieoft = 0;  // the statement's condition "wieoft >= n" when above 0

 protected:
  // Non-select text goes to the base engine; a select opens "cheat" itself in "@Titel" order with
  // the current skip and limit, records the parameters it was given and counts the run.
  TEasyTable* ExecuteForCursor(TSQLQueryContext& context, const TSQLParams& params) override {
    if (SQLText().rfind("select", 0) != 0) return TEasyQuery::ExecuteForCursor(context, params);
    ++runs;
    last_params = params;
    result_ = std::make_unique<TEasyTable>();
    result_->SetDatabaseStore(&store_);
    result_->SetTableName("cheat");
    result_->SetIndexName("@Titel");
    result_->SetSkipLimit(skip, limit);
    result_->Open();
    if (min_wieoft > 0) {
      TEasyTable* table = result_.get();
      const int wieoft = table->FieldByName("wieoft").Index();
      const int min = min_wieoft;
      // The condition reads the stored value by physical record; it holds a raw pointer into
      // result_, which lives until InternalClose.
      table->SetRecordCondition([table, wieoft, min](int32_t phys) {
        return table->ReadStoredValue(phys, wieoft).AsInteger() >= min;
      });
    }
    return result_.get();
  }
  void InternalClose() override {
    // The base close runs before the result table is freed.
    TEasyQuery::InternalClose();
    result_.reset();
  }

 private:
  TDatabaseStore& store_;
  std::unique_ptr<TEasyTable> result_;
};

TEST_F(EasyQueryTest, OpensOnTheResultTableWithoutCopying) {
  Fill();
  TableResultQuery q(*db_);
  q.SetDatabaseStore(db_.get());
  q.SetSQLText("select * from cheat order by titel");
  q.Open();
  ASSERT_TRUE(q.Active());
  EXPECT_EQ(q.TableNameValue(), "cheat");
  EXPECT_EQ(q.TEasyDataset::IndexName(), "@Titel");
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Asterix", "Mario", "Zelda"}));
  // Bookmarks are the table's RecordIDs.
  for (q.First(); !q.Eof(); q.Next()) EXPECT_EQ(*q.GetBookmark(), q.FieldByName("ID").AsInteger());

  TEasyTable& other = Table("cheat");
  other.Open();
  Add(other, "Banjo", 9);
  // Refresh shows a row added through another handle, since the result is the table itself.
  q.Refresh();
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Asterix", "Banjo", "Mario", "Zelda"}));

  // Filter on top of the result.
  q.SetFilter("wieoft > 2");
  q.SetFiltered(true);
  // Only Banjo (9) and Zelda (3) have wieoft above 2.
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Banjo", "Zelda"}));
  q.SetFiltered(false);

  // TOP: the result's skip count and limit.
  q.Close();
  q.skip = 1;
  q.limit = 2;
  q.Open();
  // Over Asterix, Banjo, Mario, Zelda, skip 1 and limit 2 leave Banjo and Mario.
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Banjo", "Mario"}));

  // The statement's condition, tested before TOP.
  q.Close();
  q.min_wieoft = 2;
  q.Open();
  // Asterix (1) fails wieoft >= 2, leaving Banjo, Mario, Zelda; skip 1 and limit 2 give Mario and
  // Zelda.
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Mario", "Zelda"}));
  Add(other, "Aladdin", 5);
  q.Refresh();
  // Aladdin (5) now heads the matching rows, so the same range shifts to Banjo and Mario.
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Banjo", "Mario"}));

  // Identical text keeps the query open; changed text closes it.
  q.SetSQLText("select * from cheat order by titel");
  EXPECT_TRUE(q.Active());
  // Three runs, from the three Open calls; neither Refresh nor identical text ran the statement
  // again.
  EXPECT_EQ(q.runs, 3);
  // A trailing space counts as changed text and closes the query.
  q.SetSQLText("select * from cheat order by titel ");
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.ResultTable(), nullptr);
}

TEST_F(EasyQueryTest, MasterMovesReopenWithUnboundParametersFromItsFields) {
  Fill();
  TEasyTable& master = Table("cheat");
  master.SetIndexName("@Titel");
  TDataSource source(&master);
  TableResultQuery q(*db_);
  q.SetDatabaseStore(db_.get());
  q.SetSQLText("select * from cheat where titel = :titel and art = :art");
  q.ParamByName("art") = TSQLParam::OfString("art", "Tipps");
  q.SetDataSource(&source);
  // With the master closed, :titel stays NULL as bound.
  q.Open();  // master closed: parameters stay as bound
  EXPECT_EQ(q.runs, 1);
  EXPECT_TRUE(q.last_params[0].IsNull);

  // :titel is unbound, so it is taken from the master's Titel field, Asterix first in "@Titel"
  // order; :art keeps the bound value.
  master.Open();  // becoming active reopens
  EXPECT_EQ(q.runs, 2);
  EXPECT_EQ(q.last_params[0].Text, "Asterix");
  EXPECT_EQ(q.last_params[1].Text, "Tipps");  // bound by the application
  master.Next();
  EXPECT_EQ(q.runs, 3);
  EXPECT_EQ(q.last_params[0].Text, "Mario");
  EXPECT_TRUE(q.Active());

  master.SetKey();
  master.FieldByName("Titel").SetAsString("Zelda");
  // Editing the key buffer does not move the master, so no run happens until GotoKey moves it.
  EXPECT_EQ(q.runs, 3);
  ASSERT_TRUE(master.GotoKey());
  EXPECT_EQ(q.runs, 4);
  EXPECT_EQ(q.last_params[0].Text, "Zelda");
}

// The statements the program sends, through the SQL engine.
TEST_F(EasyQueryTest, ProgramStatementsOverTheTable) {
  Fill();
  TEasyQuery q;
  q.SetDatabaseStore(db_.get());
  // Runs through the real engine; "order by titel" is served by the table's "@Titel" index.
  q.SetSQLText("Select * from cheat order by titel");
  q.Open();
  EXPECT_EQ(q.TEasyDataset::IndexName(), "@Titel");
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Asterix", "Mario", "Zelda"}));
  EXPECT_EQ(q.TableNameValue(), "cheat");  // the table itself, no copy
  TEasyTable& other = Table("cheat");
  other.Open();
  Add(other, "Garage", 4);
  q.Refresh();
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Asterix", "Garage", "Mario", "Zelda"}));

  // Changed text closes the query, so this Open runs the new statement.
  q.SetSQLText("Select * from cheat where upper(titel) like upper('%age%') order by titel");
  q.Open();
  EXPECT_EQ(Titles(q), (std::vector<std::string>{"Garage"}));
}

// Conditions on a String column of the table itself read its stored bytes where they lie:
// NULL, a value filling the field to its last byte and letters beyond ASCII match as the
// column's value does.
TEST_F(EasyQueryTest, TextConditionsOnTheTableMatchTheStoredTitles) {
  TEasyTable& t = Cheat();
  const std::string full(60, 'g');  // the whole field: no zero byte after it in the record
  // A title starting with a two-byte letter beyond ASCII, checked by the upper-case pattern below.
  const std::string ecole =
      "\xC3\xA9"
      "cole";
  for (const std::string& titel :
       {std::string("Garage"), std::string(), full, ecole, std::string("AGENT")}) {
    Add(t, titel, 1);
  }
  const struct {
    const char* where;
    std::vector<std::string> titles;
  } cases[] = {
      {"upper(titel) like upper('%age%')", {"AGENT", "Garage"}},
      {"lower(titel) like '%agen%'", {"AGENT"}},
      {"titel like 'G%'", {"Garage"}},
      {"upper(titel) like 'G%'", {"Garage", full}},
      {"upper(titel) like '%GGG'", {full}},
      {"upper(titel) like '\xC3\x89"
       "COLE'",
       {ecole}},
      {"titel like '%'", {"", "AGENT", "Garage", ecole, full}},
      {"upper(titel) like ''", {""}},
      {"upper(titel) like upper(titel)", {"", "AGENT", "Garage", ecole, full}},
  };
  for (const auto& c : cases) {
    TEasyQuery q;
    q.SetDatabaseStore(db_.get());
    q.SetSQLText(std::string("Select * from cheat where ") + c.where);
    q.Open();
    std::vector<std::string> titles = Titles(q);
    // Both lists are sorted since these statements set no order.
    std::sort(titles.begin(), titles.end());
    std::vector<std::string> expected = c.titles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected) << c.where;
  }
}

}  // namespace
}  // namespace hv
