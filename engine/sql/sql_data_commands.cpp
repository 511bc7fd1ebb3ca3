#include "engine/sql/sql_data_commands.h"

#include <stdexcept>
#include <utility>

#include "engine/table/table_exception.h"

namespace hv {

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

void TEasySQLInsert::Execute(TSQLQueryContext& /*query*/, bool /*open*/) {
  throw std::runtime_error("Error in TEasySQLInsert.Execute - rows cannot be inserted yet.");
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

void TEasySQLUpdate::Execute(TSQLQueryContext& /*query*/, bool /*open*/) {
  throw std::runtime_error("Error in TEasySQLUpdate.Execute - rows cannot be updated yet.");
}

// --- DELETE ---------------------------------------------------------------------------------

TEasySQLDelete::TEasySQLDelete(TEasyLexer& lexer) : TEasySQLCommand(lexer) {
  Next();  // DELETE
  Select = std::make_unique<TEasySQLSelect>(Lexer(), TEasySQLSelect::SelectAllFromHere{});
  InMemory = Select->InMemory;
  CheckTrailing(2067);
}

TEasySQLDelete::~TEasySQLDelete() = default;

void TEasySQLDelete::Execute(TSQLQueryContext& /*query*/, bool /*open*/) {
  throw std::runtime_error("Error in TEasySQLDelete.Execute - rows cannot be deleted yet.");
}

}  // namespace hv
