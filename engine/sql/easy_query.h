// TEasyQuery: the dataset whose rows come from an SQL statement.
//
// The query holds its statement text (SQL, as lines) and its parameters. Open runs the
// text through a TSQLScriptProcessor and opens the query as a table dataset on the
// processor's result table; ExecSQL runs any statement and opens nothing.
//
//   TEasyQuery q;
//   q.SetDatabaseStore(&database);                 // or DatabaseName / DatabaseFileName
//   q.SetSQLText("Select * from cheat where system = :sys order by titel");
//   q.ParamByName("sys") = TSQLParam::OfString("sys", "Wii");
//   q.Open();
//
// ---- Open ----
// The text is the SQL lines joined with line breaks. With a DataSource, every parameter the
// application left unbound (NULL) takes the value of the master dataset's field of the same
// name. The processor then runs the text for the query; when it yields no result table the
// open fails with ETblException 1088 ("Error creating cursor handle. Try to use ExecSQL
// instead of Open method"). The query then takes over the result's DatabaseName,
// DatabaseFileName, store, TableName, in-memory and temporary flags, IndexName (else
// IndexFieldNames), record condition (TEasyDataset::SetRecordCondition), distinct field list
// and skip count and limit, and opens on that table. The query is read-only unless
// RequestLive is set and the result is a table itself (a statement over one table); then
// edits go to that table. For a statement over one table the result is the table itself
// (opened with the order of the ORDER BY index), so no row is copied: the query's rows are the
// table's records and its bookmarks their RecordIDs. Filter and Filtered of the query apply
// on top. Any failure closes and frees the processor and re-raises unchanged. Closing
// frees the processor and its result table.
//
// The query's own location settings (SetDatabaseStore, SetDatabaseName,
// SetDatabaseFileName, SetInMemory) say where the statement runs; while open, the dataset
// base reports the result table's.
//
// ---- Parameters ----
// Assigning different SQL closes an open query (identical text changes nothing). With
// ParamCheck (default on) the text is scanned for ":name" and Params is rebuilt in order of
// first appearance, keeping the values of parameters whose names stay (ignoring case).
// Colons inside quoted strings, quoted names and comments are not parameters; "::" is not
// one either.
//
// ---- DataSource ----
// When the master dataset of DataSource moves to another record, changes, or becomes
// active, an open query is closed and opened again (not while the master is in set-key
// state). A DataSource whose dataset is the query, directly or through a chain of masters
// and query data sources, raises ETblException 1056 ("Circular datalinks are not
// allowed").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/sql_param.h"
#include "engine/sql/sql_query_context.h"
#include "engine/table/data_source.h"
#include "engine/table/easy_dataset.h"

namespace hv {

class TEasyTable;
class TSQLScriptProcessor;

class TEasyQuery : public TEasyDataset {
 public:
  explicit TEasyQuery(std::string name = {});
  ~TEasyQuery() override;

  // ---- Statement ----
  const std::vector<std::string>& SQL() const { return sql_; }
  // Closes an open query when the text differs; rebuilds Params with ParamCheck.
  void SetSQL(std::vector<std::string> lines);
  // The text split into lines at "\r\n", "\n" or "\r".
  void SetSQLText(std::string_view text);
  // The lines joined with "\n".
  std::string SQLText() const;

  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool on) { param_check_ = on; }
  TSQLParams& Params() { return params_; }
  const TSQLParams& Params() const { return params_; }
  // The parameter of that name (ignoring case); raises std::runtime_error
  // "Parameter '<name>' not found" when there is none.
  TSQLParam& ParamByName(std::string_view name);

  bool RequestLive() const { return request_live_; }
  void SetRequestLive(bool on) { request_live_ = on; }

  // ---- Where the statement runs ----
  void SetDatabaseStore(TDatabaseStore* store);
  TDatabaseStore* DatabaseStore() const { return query_store_; }
  const std::string& DatabaseName() const { return query_database_name_; }
  void SetDatabaseName(std::string name);
  const std::string& DatabaseFileName() const { return query_database_file_name_; }
  void SetDatabaseFileName(std::string name);
  // The statement runs in memory (InMemory() reports the result table's flag while open).
  bool QueryInMemory() const { return query_in_memory_; }
  void SetInMemory(bool in_memory);

  // ---- Master for parameter values ----
  // Raises 1056 when `source` links back to this query.
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return master_link_.DataSource(); }

  // ---- Running ----
  // Runs the statement(s); no cursor is opened. Errors reach the caller unchanged.
  void ExecSQL();
  // The result table while open (nullptr when closed).
  TEasyTable* ResultTable() const { return result_; }

 protected:
  // Runs the text for a cursor with `params` and returns the result table (nullptr when
  // the statement yields none). The default runs a TSQLScriptProcessor kept until Close;
  // the table belongs to it, and notes whether the result is a table itself (editable with
  // RequestLive; every other result is read-only).
  virtual TEasyTable* ExecuteForCursor(TSQLQueryContext& context, const TSQLParams& params);

  void InternalOpen() override;
  void InternalClose() override;

 private:
  class TMasterLink : public TDataLink {
   public:
    explicit TMasterLink(TEasyQuery& query) : query_(query) {}
    void ActiveChanged() override { query_.MasterMoved(); }
    void DataSetScrolled(int) override { query_.MasterMoved(); }
    void DataSetChanged() override { query_.MasterMoved(); }
    bool FollowsWhileDisabled() const override { return true; }

   private:
    TEasyQuery& query_;
  };

  void RebuildParams();
  // Parameters with the master's values for the unbound ones.
  TSQLParams BoundParams() const;
  TSQLQueryContext MakeContext(const TSQLParams& params) const;
  // The database the statements run in: the query's store, else the database its session
  // finds by the query's DatabaseName / DatabaseFileName / in-memory setting.
  TDatabaseStore* StatementStore();
  // Takes over where the result table lives and its order.
  void TakeOverResult(TEasyTable& result);
  void MasterMoved();

  std::vector<std::string> sql_;
  TSQLParams params_;
  TSQLParams open_params_;  // the parameters the open processor runs with
  bool param_check_ = true;
  bool request_live_ = false;
  TDatabaseStore* query_store_ = nullptr;
  std::string query_database_name_;
  std::string query_database_file_name_;
  bool query_in_memory_ = false;
  TMasterLink master_link_{*this};
  std::unique_ptr<TSQLScriptProcessor> processor_;
  TEasyTable* result_ = nullptr;
  // The result is a table seen through the statement (ExecuteForCursor sets it).
  bool result_is_table_ = false;
  bool read_only_before_open_ = false;
  bool reopening_ = false;
};

// The parameter names of an SQL text (":name", in order of first appearance, each once).
std::vector<std::string> SQLParamNames(std::string_view sql);

}  // namespace hv
