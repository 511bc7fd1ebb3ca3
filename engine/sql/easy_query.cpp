/*
 * Runs a SQL script as a dataset. It keeps the SQL lines, the parameters named in the text, and
 * its own database location settings apart from the base TEasyDataset's, which TakeOverResult
 * overwrites with the result table's. Opening binds the parameters (NULL ones taken from the
 * master's fields of the same name), runs the script through TSQLScriptProcessor, copies the
 * result table's location, range, condition, distinct list and index into the base, and then opens
 * the base. A new or moved master closes and reopens an active query; ExecSQL runs the script
 * without keeping a result.
 */
#include "engine/sql/easy_query.h"

#include <cctype>
#include <stdexcept>
#include <utility>

#include "engine/sql/sql_script_processor.h"
#include "engine/sql/sql_select.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "engine/table/table_exception.h"

namespace hv {

namespace {

// A name starts with an ASCII letter, an underscore or any byte of 0x80 or above; digits may only
// follow.
bool NameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool NameChar(char c) {
  return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Compares byte by byte with std::tolower, so the case of ASCII letters is ignored.
bool SameParamName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The value of a master field as a parameter of that name.
TSQLParam ParamOfField(const std::string& name, const TField& field) {
  // A NULL master field gives a NULL parameter of Unknown type, whatever the field's type.
  if (field.IsNull()) return TSQLParam::OfNull(name, TSQLParamType::Unknown);
  switch (field.DataType()) {
    case kFtSmallInt:
      return TSQLParam::OfInteger(name, field.AsInteger(), TSQLParamType::SmallInt);
    case kFtWord:
      return TSQLParam::OfInteger(name, field.AsInteger(), TSQLParamType::Word);
    case kFtInteger:
    case kFtAutoInc:
      return TSQLParam::OfInteger(name, field.AsInteger());
    case kFtLargeInt:
      return TSQLParam::OfInteger(name, field.AsLargeInt(), TSQLParamType::LargeInt);
    case kFtBoolean: {
      TSQLParam p;
      p.Name = name;
      p.DataType = TSQLParamType::Boolean;
      p.IsNull = false;
      p.Bool = field.AsBoolean();
      return p;
    }
    case kFtFloat:
      return TSQLParam::OfFloat(name, field.AsFloat());
    case kFtCurrency:
      return TSQLParam::OfFloat(name, field.AsFloat(), TSQLParamType::Currency);
    case kFtBCD:
      return TSQLParam::OfFloat(name, field.AsFloat(), TSQLParamType::BCD);
    case kFtDate:
      return TSQLParam::OfDateTime(name, field.AsDateTime(), TSQLParamType::Date);
    case kFtTime:
      return TSQLParam::OfDateTime(name, field.AsDateTime(), TSQLParamType::Time);
    case kFtDateTime:
      return TSQLParam::OfDateTime(name, field.AsDateTime(), TSQLParamType::DateTime);
    case kFtBlob:
    case kFtGraphic: {
      TSQLParam p = TSQLParam::OfString(name, field.AsString());
      p.DataType = field.DataType() == kFtBlob ? TSQLParamType::Blob : TSQLParamType::Graphic;
      return p;
    }
    case kFtMemo: {
      TSQLParam p = TSQLParam::OfString(name, field.AsString());
      p.DataType = TSQLParamType::Memo;
      return p;
    }
    default:
      // Field types not listed above are passed as strings.
      return TSQLParam::OfString(name, field.AsString());
  }
}

}  // namespace

// Quoted text, bracketed names, line comments and block comments are skipped; a name after ":"
// counts only when the colon does not follow a name character. Duplicates are found ignoring case
// and keep their first spelling: "WHERE a=:Id OR b=:id AND c='x:y'" gives {"Id"}.
std::vector<std::string> SQLParamNames(std::string_view sql) {
  std::vector<std::string> names;
  size_t i = 0;
  const size_t n = sql.size();
  auto skip_to = [&](char close) {
    // Steps past the opening character and then past the closing one; when no closing character
    // follows, the rest of the text is consumed.
    ++i;
    while (i < n && sql[i] != close) ++i;
    if (i < n) ++i;
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      skip_to(c);
    } else if (c == '[') {
      skip_to(']');
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n' && sql[i] != '\r') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      // An unterminated block comment consumes the rest of the text.
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // A "::" is consumed whole, so the name after it is not taken as a parameter.
      i += 2;
    } else if (c == ':' && i + 1 < n && NameStart(sql[i + 1]) &&
               (i == 0 || !NameChar(sql[i - 1]))) {
      size_t j = i + 1;
      while (j < n && NameChar(sql[j])) ++j;
      std::string name(sql.substr(i + 1, j - i - 1));
      bool seen = false;
      for (const std::string& s : names) seen = seen || SameParamName(s, name);
      if (!seen) names.push_back(std::move(name));
      i = j;
    } else {
      ++i;
    }
  }
  return names;
}

TEasyQuery::TEasyQuery(std::string name) : TEasyDataset(std::move(name)) {}

TEasyQuery::~TEasyQuery() {
  master_link_.SetDataSource(nullptr);
  Close();
}

void TEasyQuery::SetSQL(std::vector<std::string> lines) {
  // The same lines leave the dataset open and the parameters untouched.
  if (lines == sql_) return;
  Close();
  sql_ = std::move(lines);
  // Parameters are rebuilt only when `param_check_` is set.
  if (param_check_) RebuildParams();
}

void TEasyQuery::SetSQLText(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Runs up to `text.size()` so that the last line is flushed. CRLF counts as one break and a
  // trailing break adds no empty line: "a\r\nb\n" gives {"a", "b"}, while empty text gives no
  // lines.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
      if (i < text.size() || start < text.size()) lines.emplace_back(text.substr(start, i - start));
      if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  SetSQL(std::move(lines));
}

std::string TEasyQuery::SQLText() const {
  std::string text;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i > 0) text.push_back('\n');
    text += sql_[i];
  }
  return text;
}

// Builds the list in text order: a name that still appears keeps its parameter's value under the
// new spelling, a new name gets a default parameter, and parameters no longer named are dropped.
void TEasyQuery::RebuildParams() {
  TSQLParams rebuilt;
  for (std::string& name : SQLParamNames(SQLText())) {
    const TSQLParam* kept = FindSQLParam(params_, name);
    if (kept != nullptr) {
      rebuilt.push_back(*kept);
      rebuilt.back().Name = std::move(name);
    } else {
      TSQLParam p;
      p.Name = std::move(name);
      rebuilt.push_back(std::move(p));
    }
  }
  params_ = std::move(rebuilt);
}

TSQLParam& TEasyQuery::ParamByName(std::string_view name) {
  for (TSQLParam& p : params_) {
    if (SameParamName(p.Name, name)) return p;
  }
  // An unknown name raises std::runtime_error rather than returning a new parameter.
  throw std::runtime_error("Parameter '" + std::string(name) + "' not found");
}

void TEasyQuery::SetDatabaseStore(TDatabaseStore* store) {
  Close();
  // The query_ copies keep the query's own setting, because TakeOverResult overwrites the base's
  // with the result table's location.
  query_store_ = store;
  TEasyDataset::SetDatabaseStore(store);
}

void TEasyQuery::SetDatabaseName(std::string name) {
  Close();
  query_database_name_ = name;
  TEasyDataset::SetDatabaseName(std::move(name));
}

void TEasyQuery::SetDatabaseFileName(std::string name) {
  Close();
  query_database_file_name_ = name;
  TEasyDataset::SetDatabaseFileName(std::move(name));
}

void TEasyQuery::SetInMemory(bool in_memory) {
  Close();
  query_in_memory_ = in_memory;
  TEasyDataset::SetInMemory(in_memory);
}

void TEasyQuery::SetDataSource(TDataSource* source) {
  if (source == master_link_.DataSource()) return;
  // Walk the chain of masters: plain master links and the data sources of queries.
  const TDataSource* walk = source;
  // Follows the master chain for at most 10000 steps and raises 1056 when this query would end up
  // as its own master, directly or through a query's data source.
  for (int guard = 0; walk != nullptr && guard < 10000; ++guard) {
    TDataSet* master = walk->DataSet();
    if (master == nullptr) break;
    if (master == this) throw ETblException(1056);
    const auto* query = dynamic_cast<const TEasyQuery*>(master);
    if (query != nullptr && query->DataSource() != nullptr) {
      const TDataSource* up = query->DataSource();
      if (up->DataSet() == this) throw ETblException(1056);
    }
    walk = query != nullptr && query->DataSource() != nullptr ? query->DataSource()
                                                              : master->MasterSource();
  }
  master_link_.SetDataSource(source);
  MasterMoved();
}

void TEasyQuery::MasterMoved() {
  // `reopening_` keeps a nested call from starting a second reopen. A master in dsSetKey state is
  // ignored, and a master that is not active leaves the query closed.
  if (reopening_ || !Active()) return;
  TDataSet* master = master_link_.DataSet();
  if (master != nullptr && master->State() == TDataSetState::dsSetKey) return;
  reopening_ = true;
  try {
    Close();
    if (master == nullptr || master->Active()) Open();
  } catch (...) {
    // The flag is cleared before the error is passed on, so the next master move can reopen again.
    reopening_ = false;
    throw;
  }
  reopening_ = false;
}

TSQLParams TEasyQuery::BoundParams() const {
  // Only parameters still NULL are filled from the master, and only while the master link is
  // active; parameters already set keep their values.
  TSQLParams bound = params_;
  TDataSet* master = master_link_.Active() ? master_link_.DataSet() : nullptr;
  if (master == nullptr) return bound;
  for (TSQLParam& p : bound) {
    if (!p.IsNull) continue;
    const TField* field = master->FindField(p.Name);
    if (field != nullptr) p = ParamOfField(p.Name, *field);
  }
  return bound;
}

TSQLQueryContext TEasyQuery::MakeContext(const TSQLParams& params) const {
  TSQLQueryContext context;
  context.DatabaseName = query_database_name_;
  context.DatabaseFileName = query_database_file_name_;
  context.SessionName = SessionName();
  context.InMemory = query_in_memory_;
  context.RequestLive = request_live_;
  context.ReadOnly = TDataSet::ReadOnly();
  context.Params = &params;
  context.Store = query_store_;
  return context;
}

TDatabaseStore* TEasyQuery::StatementStore() {
  // An explicit store wins. Otherwise, while the query is closed, the base settings are first
  // reset from the query's own ones before ResolveStore chooses the store.
  if (query_store_ != nullptr) return query_store_;
  if (!Active()) {
    // The base settings may still name the last result's table location.
    TEasyDataset::SetDatabaseStore(nullptr);
    TEasyDataset::SetDatabaseName(query_database_name_);
    TEasyDataset::SetDatabaseFileName(query_database_file_name_);
    TEasyDataset::SetInMemory(query_in_memory_);
  }
  return &ResolveStore();
}

void TEasyQuery::ExecSQL() {
  const TSQLParams params = BoundParams();
  TSQLQueryContext context = MakeContext(params);
  context.Store = StatementStore();
  // The processor is local, so nothing of the statement's result is kept after the call.
  TSQLScriptProcessor processor(SQLText(), &params);
  processor.Execute(context);
}

void TEasyQuery::TakeOverResult(TEasyTable& result) {
  // The base's location settings follow the result table (the query's own stay apart).
  TEasyDataset::SetDatabaseStore(result.DatabaseStore());
  TEasyDataset::SetDatabaseName(result.DatabaseName());
  TEasyDataset::SetDatabaseFileName(result.DatabaseFileName());
  TEasyDataset::SetInMemory(result.InMemory());
  TEasyDataset::SetTemporary(result.Temporary());
  SetPassword(result.Password());
  SetTableNameValue(result.TableName());
  SetSkipLimit(result.SkipCount(), result.Limit());
  SetRecordCondition(result.RecordCondition());
  SetDistinctFields(result.DistinctFields());
  // An index name is preferred; the index field names are used only when the result has no index
  // name.
  if (!result.IndexName().empty()) {
    TEasyDataset::SetIndexName(result.IndexName());
  } else {
    TEasyDataset::SetIndexFieldNames(result.IndexFieldNames());
  }
}

TEasyTable* TEasyQuery::ExecuteForCursor(TSQLQueryContext& context, const TSQLParams& params) {
  // `processor_` stays alive while the query is open and is reset together with `result_` on close
  // or failure.
  processor_ = std::make_unique<TSQLScriptProcessor>(SQLText(), &params);
  processor_->Execute(context);
  const auto* cursor = dynamic_cast<const TEasySQLCursorCommand*>(&processor_->LastCommand());
  // The result counts as a table only when the last command is a cursor command whose result is a
  // single table.
  result_is_table_ = cursor != nullptr && cursor->ResultIsSingleTable();
  return processor_->ResultDataset();
}

void TEasyQuery::InternalOpen() {
  try {
    open_params_ = BoundParams();
    TSQLQueryContext context = MakeContext(open_params_);
    context.Store = StatementStore();
    result_ = ExecuteForCursor(context, open_params_);
    // A script that yields no result dataset raises 1088.
    if (result_ == nullptr) throw ETblException(1088);
    TakeOverResult(*result_);
    TEasyDataset::InternalOpen();
    // Editable only as asked for, and only over a table itself.
    read_only_before_open_ = TDataSet::ReadOnly();
    SetReadOnlyFlag(read_only_before_open_ || !(request_live_ && result_is_table_));
  } catch (...) {
    // On any failure the result, its flag and the processor are dropped before the error is passed
    // on.
    result_ = nullptr;
    result_is_table_ = false;
    processor_.reset();
    throw;
  }
}

void TEasyQuery::InternalClose() {
  TEasyDataset::InternalClose();
  // Restores the read-only flag as it was before opening.
  SetReadOnlyFlag(read_only_before_open_);
  result_ = nullptr;
  result_is_table_ = false;
  processor_.reset();
}

}  // namespace hv
