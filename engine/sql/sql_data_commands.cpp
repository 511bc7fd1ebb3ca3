#include "engine/sql/sql_data_commands.h"

#include <stdexcept>
#include <utility>

#include "engine/sql/easy_ao.h"
#include "engine/sql/sql_table_rows.h"
#include "engine/table/data_manager.h"
#include "engine/table/easy_table.h"
#include "engine/table/field.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// A table dataset set up for a statement: the query's database and session, the
// statement's password, no record cache, in memory when MEMORY was given or the query is.
void SetUpTable(TEasyTable& table, const TSQLQueryContext& query, const std::string& name,
                const std::string& password, bool in_memory) {
  if (query.Store != nullptr) {
    table.SetDatabaseStore(query.Store);
  } else {
    table.SetDatabaseName(query.InMemory || in_memory ? std::string("memory") : query.DatabaseName);
    if (!query.DatabaseFileName.empty()) table.SetDatabaseFileName(query.DatabaseFileName);
  }
  table.SetSessionName(query.SessionName);
  table.SetPassword(password);
  table.SetCacheEnabled(false);
  table.SetInMemory(in_memory || query.InMemory);
  table.SetTableName(name);
}

// A value to store: a BLOB parameter's bytes when the text carries the BLOB marker, else
// the value converted to the field's type.
struct TFieldAssignment {
  TField* Field = nullptr;
  TETblValue Value;
  const TSQLParam* Blob = nullptr;
};

TFieldAssignment Prepare(TField& field, const TETblValue& value, const TSQLQueryContext& query) {
  TFieldAssignment a;
  a.Field = &field;
  if (!value.IsNull() && IsStringType(value.Type())) {
    const std::string text = value.ToString();
    if (const size_t at = text.find(kBlobMarker); at != std::string::npos) {
      const std::string name = text.substr(at + kBlobMarker.size());
      a.Blob = query.Params ? FindSQLParam(*query.Params, name) : nullptr;
      if (a.Blob == nullptr)
        throw std::runtime_error("Error in TEasySQL - BLOB parameter '" + name + "' not found.");
      return a;
    }
  }
  a.Value = value;
  a.Value.Convert(field.DataType());
  return a;
}

// Raises `code` (after cancelling) when an AutoInc value names another existing record.
void CheckAutoInc(TEasyTable& table, TEasyTable& checker, const TFieldAssignment& a, int code,
                  const TETblValue* own) {
  if (a.Blob != nullptr || a.Field->DataType() != kFtAutoInc || a.Value.IsNull()) return;
  if (own != nullptr && !own->IsNull() && own->AsInteger() == a.Value.AsInteger()) return;
  if (!checker.Active()) checker.Open();
  if (checker.Locate(a.Field->FieldName(), std::vector<TETblValue>{a.Value})) {
    table.Cancel();
    throw ETblException(code, {a.Value.AsInteger()});
  }
}

void Assign(const TFieldAssignment& a) {
  if (a.Blob != nullptr) {
    a.Field->SetAsBytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(a.Blob->Text.data()), a.Blob->Text.size()));
  } else {
    a.Field->SetValue(a.Value);
  }
}

// A statement's changes are written out before it reports success: a table that cannot
// store them fails the statement with the file layer's message (they stay pending).
void WriteChanges(TEasyTable& table) {
  if (TEasyDataManager* manager = table.DataManager()) manager->WriteChanges();
}

// The single table a generated SELECT reads, or nullptr for joins and several tables.
const TETblTableReference* SingleTable(const TEasySQLSelect& select) {
  if (select.FromList.size() != 1 || select.FromList[0]->Kind != rkTable) return nullptr;
  if (select.GroupBy.size() > 0 || select.Having || select.Distinct || select.TopCount >= 0)
    return nullptr;
  return select.FromList[0].get();
}

}  // namespace

// --- INSERT ---------------------------------------------------------------------------------

TEasySQLInsert::TEasySQLInsert(TEasyLexer& lexer) : TEasySQLCommand(lexer) {
  Parse();
}
TEasySQLInsert::~TEasySQLInsert() = default;

void TEasySQLInsert::Parse() {
  Next();  // INSERT
  if (!AtWord(rwINTO)) Error(2071, 2071);
  Next();
  int name_code = 2072;
  if (AtMemoryKeyword()) {
    InMemory = true;
    name_code = 2150;
    Next();
  }
  if (!IsAnyName(Tok())) Error(name_code);
  TableName = Tok().Text;
  Next();
  if (AtEnd()) EndError(2075);
  if (AtWord(rwPASSWORD)) {
    Next();
    Password = QuotedPassword(2080, 2079);
  }
  if (At(tktLeftParenthesis)) {
    Next();
    for (;;) {
      if (!IsAnyName(Tok())) Error(2156);
      Columns.push_back(Tok().Text);
      Next();
      if (At(tktComma)) {
        Next();
        continue;
      }
      if (!At(tktRightParenthesis)) Error(2074);
      Next();
      break;
    }
    if (AtEnd()) EndError(2076);
  }
  if (AtWord(rwVALUES)) {
    Next();
    if (!At(tktLeftParenthesis)) Error(2077);
    Next();
    for (;;) {
      if (AtEnd()) EndError(2073);
      Values.push_back(TETblExpression::ParseValue(Lexer()));
      if (At(tktComma)) {
        Next();
        continue;
      }
      if (!At(tktRightParenthesis)) Error(2074, 2073);
      Next();
      break;
    }
  } else if (AtWord(rwSELECT)) {
    Select = std::make_unique<TEasySQLSelect>(Lexer());
  } else {
    Error(2068);
  }
  CheckTrailing(2068);
}

void TEasySQLInsert::Execute(TSQLQueryContext& query, bool /*open*/) {
  if (Select) {
    ExecuteSelect(query);
    return;
  }
  TEasyTable table;
  SetUpTable(table, query, TableName, Password, InMemory);
  TEasyTable checker;
  SetUpTable(checker, query, TableName, Password, InMemory);
  table.Open();
  const TSQLNoRows no_rows;
  std::vector<TFieldAssignment> assignments;
  for (size_t i = 0; i < Values.size(); ++i) {
    TField* field = nullptr;
    if (Columns.size() == Values.size() && !Columns[i].empty()) {
      field = &table.FieldByName(Columns[i]);
    } else {
      if (static_cast<int>(i) >= table.FieldCount())
        throw std::runtime_error("Error in TEasySQLInsert.Execute - more values than fields.");
      field = &table.Fields(static_cast<int>(i));
    }
    Values[i].Bind(no_rows);
    assignments.push_back(Prepare(*field, Values[i].Evaluate(), query));
  }
  table.Insert();
  for (const TFieldAssignment& a : assignments) {
    CheckAutoInc(table, checker, a, 2158, nullptr);
    Assign(a);
  }
  table.Post();
  WriteChanges(table);
  table.Close();
}

void TEasySQLInsert::ExecuteSelect(TSQLQueryContext& query) {
  // The rows are read completely before the first insert, so that a statement reading the
  // table it fills sees it as it was.
  Select->Execute(query, true);
  TEasyAO& root = *Select->ResultOperator();
  const std::vector<int> columns = root.ResultColumns();
  std::vector<std::vector<TETblValue>> rows;
  for (root.First(); !root.Eof(); root.Next()) {
    std::vector<TETblValue>& row = rows.emplace_back(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      root.ColumnValue(columns[i], true, row[i]);
      row[i] = TETblValue(row[i]);  // own the bytes
    }
  }
  TEasyTable table;
  SetUpTable(table, query, TableName, Password, InMemory);
  TEasyTable checker;
  SetUpTable(checker, query, TableName, Password, InMemory);
  table.Open();
  std::vector<TField*> fields;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!Columns.empty()) {
      if (i >= Columns.size()) break;
      fields.push_back(&table.FieldByName(Columns[i]));
    } else {
      if (static_cast<int>(i) >= table.FieldCount()) {
        throw std::runtime_error("Error in TEasySQLInsert.Execute - more values than fields.");
      }
      fields.push_back(&table.Fields(static_cast<int>(i)));
    }
  }
  int count = 0;
  for (const std::vector<TETblValue>& row : rows) {
    std::vector<TFieldAssignment> assignments;
    for (size_t i = 0; i < fields.size(); ++i) {
      assignments.push_back(Prepare(*fields[i], row[i], query));
    }
    table.Insert();
    for (const TFieldAssignment& a : assignments) {
      CheckAutoInc(table, checker, a, 2159, nullptr);
      Assign(a);
    }
    table.Post();
    ++count;
  }
  WriteChanges(table);
  table.Close();
  query.RowsAffected = count;
}

// --- UPDATE ---------------------------------------------------------------------------------

TEasySQLUpdate::TEasySQLUpdate(TEasyLexer& lexer) : TEasySQLCommand(lexer) {
  Parse();
}
TEasySQLUpdate::~TEasySQLUpdate() = default;

void TEasySQLUpdate::Parse() {
  Next();  // UPDATE
  if (AtEnd()) EndError(2082);
  int name_code = 2083;
  if (AtMemoryKeyword()) {
    InMemory = true;
    name_code = 2151;
    Next();
  }
  if (!IsAnyName(Tok())) Error(name_code);
  TableName = Tok().Text;
  Next();
  if (AtWord(rwPASSWORD)) {
    Next();
    Password = QuotedPassword(2084);
  }
  if (!AtWord(rwSET)) Error(2085);
  Next();
  for (;;) {
    if (!IsAnyName(Tok())) Error(1022);
    Columns.push_back(Tok().Text);
    Next();
    if (!Tok().IsSymbol("=")) Error(2086);
    Next();
    Values.push_back(TETblExpression::ParseValue(Lexer()));
    if (At(tktComma)) {
      Next();
      if (AtEnd()) EndError(2087);
      continue;
    }
    if (AtEnd() || AtWord(rwWHERE)) break;
    ErrorExpecting(2088, ",");
  }
  auto table = std::make_unique<TETblTableReference>();
  table->TableName = TableName;
  table->Password = Password;
  table->InMemory = InMemory;
  Select = std::make_unique<TEasySQLSelect>(Lexer(), Columns, std::move(table));
  CheckTrailing(2069);
}

void TEasySQLUpdate::Execute(TSQLQueryContext& query, bool /*open*/) {
  // The select's result is the table itself seen through the condition: its rows are
  // changed in place (the SET columns are found by name below, so the select reads all
  // columns).
  Select->SelectAll = true;
  Select->SelectList.clear();
  Select->Execute(query, true);
  TEasyTable* result = Select->ResultDataset();
  if (result == nullptr || !Select->ResultIsSingleTable())
    throw std::logic_error("Error in TEasySQLUpdate.Execute - the result is no single table.");
  TEasyTable& table = *result;
  TEasyTable checker;
  SetUpTable(checker, query, TableName, Password, InMemory);
  const TSQLTableRows rows(table, TableName, {});
  std::vector<TField*> fields;
  for (const std::string& c : Columns) fields.push_back(&table.FieldByName(c));
  int count = 0;
  {
    const TEasyDatasetLock lock(table);
    for (TETblExpression& v : Values) v.Bind(rows);
    // The rows are taken as they stand before the first change: a changed row may leave
    // the condition (the cursor then stands on the row after it) or keep it, so stepping
    // the cursor would skip or repeat rows.
    std::vector<TBookmark> targets;
    for (table.First(); !table.Eof(); table.Next()) targets.push_back(table.GetBookmark());
    for (const TBookmark& target : targets) {
      if (!table.GotoBookmark(target)) continue;
      std::vector<TFieldAssignment> assignments;
      std::vector<TETblValue> own;
      for (size_t i = 0; i < Values.size(); ++i) {
        assignments.push_back(Prepare(*fields[i], Values[i].Evaluate(), query));
        own.push_back(fields[i]->Value());
      }
      table.Edit();
      for (size_t i = 0; i < assignments.size(); ++i) {
        try {
          CheckAutoInc(table, checker, assignments[i], 2157, &own[i]);
        } catch (...) {
          query.RowsAffected = -1;
          throw;
        }
        Assign(assignments[i]);
      }
      table.Post();
      ++count;
    }
    WriteChanges(table);
  }
  query.RowsAffected = count;
}

// --- DELETE ---------------------------------------------------------------------------------

TEasySQLDelete::TEasySQLDelete(TEasyLexer& lexer) : TEasySQLCommand(lexer) {
  Next();  // DELETE
  Select = std::make_unique<TEasySQLSelect>(Lexer(), TEasySQLSelect::SelectAllFromHere{});
  InMemory = Select->InMemory;
  CheckTrailing(2067);
}

TEasySQLDelete::~TEasySQLDelete() = default;

void TEasySQLDelete::Execute(TSQLQueryContext& query, bool /*open*/) {
  // The rows of a join or of several tables are a copy: deleting them would change nothing
  // and still count them.
  static constexpr const char* kOneTable =
      "Error in TEasySQLDelete.Execute - DELETE removes rows of one table; joins and several "
      "tables are not supported.";
  if (SingleTable(*Select) == nullptr) throw std::runtime_error(kOneTable);
  // The select's result is the table itself seen through the condition.
  Select->Execute(query, true);
  TEasyTable* result = Select->ResultDataset();
  if (result == nullptr || !Select->ResultIsSingleTable()) throw std::runtime_error(kOneTable);
  int count = 0;
  {
    const TEasyDatasetLock lock(*result);
    result->First();
    while (!result->Eof()) {
      result->Delete();
      ++count;
    }
    WriteChanges(*result);
  }
  query.RowsAffected = count;
}

}  // namespace hv
