// Arbitrary SQL text through the lexer, the statement parser and the expression parser: the
// whole text is parsed into command objects by the script processor (the parsed conditions
// are written back as text); then every command is parsed as a condition and as a value
// from several starting tokens, and what parses is bound to a
// small row source, evaluated on two rows and written back as text. The only acceptable
// failures are the engine's coded errors and conversion errors (std::runtime_error);
// anything else (a crash, a sanitizer report, another exception) is a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/sql/expression.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/sql/sql_select.h"
#include "engine/table/table_exception.h"
#include "tests/engine/sql/fake_rows.h"

namespace {

using hv::TETblValue;

class FuzzSubQuery : public hv::TETblSubQuery {
 public:
  void Bind(const hv::TETblFieldSource&) override {}
  bool RefersOnlyTo(const hv::TETblFieldSource&) const override { return true; }
  int ColumnCount() const override { return 1; }
  int Run(std::vector<TETblValue>& values, int max_rows) override {
    values.push_back(hv::testing::Int(1));
    if (max_rows != 1) values.push_back(hv::testing::Str("x"));
    return static_cast<int>(values.size());
  }
  std::string Text() const override { return "SELECT 1"; }
};

// Skips the sub-query's tokens up to its closing parenthesis.
class FuzzSubQueryParser : public hv::TETblSubQueryParser {
 public:
  std::unique_ptr<hv::TETblSubQuery> ParseSubQuery(hv::TEasyLexer& lexer) override {
    int depth = 0;
    while (!lexer.AtEnd()) {
      const hv::TTokenType type = lexer.CurrentToken().TokenType;
      if (type == hv::tktRightParenthesis && depth == 0) break;
      if (type == hv::tktLeftParenthesis) ++depth;
      if (type == hv::tktRightParenthesis) --depth;
      lexer.Advance();
    }
    return std::make_unique<FuzzSubQuery>();
  }
};

hv::testing::FakeRows MakeRows() {
  hv::testing::FakeRows rows({{"t", "a", "i", hv::kFtInteger},
                              {"t", "a", "s", hv::kFtString},
                              {"t", "a", "f", hv::kFtFloat},
                              {"u", "b", "d", hv::kFtDateTime},
                              {"u", "b", "i", hv::kFtInteger}});
  TETblValue date;
  date.SetDateTime(42339.5);
  rows.AddRow({hv::testing::Int(3), hv::testing::Str("Half-Life 2"), hv::testing::Flt(2.5), date,
               hv::testing::Int(-7)});
  rows.AddRow({hv::testing::Null(hv::kFtInteger), hv::testing::Null(hv::kFtString),
               hv::testing::Flt(-1e300), hv::testing::Null(hv::kFtDateTime), hv::testing::Int(0)});
  return rows;
}

void Exercise(hv::TETblExpression& e, hv::testing::FakeRows& rows, bool condition) {
  try {
    e.Text();
    e.Text(&rows);
  } catch (const std::runtime_error&) {
  }
  try {
    e.Bind(rows);
  } catch (const std::runtime_error&) {
    return;
  }
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    rows.Select(r);
    try {
      for (auto* aggregate : e.Aggregates()) {
        aggregate->ResetAggregate();
        aggregate->Accumulate();
      }
      if (condition) {
        e.IsTrue();
      } else {
        e.Evaluate();
      }
    } catch (const std::runtime_error&) {
    }
  }
  e.TakeConjuncts();
}

}  // namespace

void VisitSelect(const hv::TEasySQLSelect& s);

void VisitQuery(const hv::TETblQueryExprNode& node) {
  if (node.Select) VisitSelect(*node.Select);
  if (node.Left) VisitQuery(*node.Left);
  if (node.Right) VisitQuery(*node.Right);
}

void VisitSelect(const hv::TEasySQLSelect& s) {
  if (s.Where) s.Where->Text();
  if (s.Having) s.Having->Text();
  for (const auto& item : s.SelectList)
    if (item.Expression) item.Expression->Text();
}

// The statement parser: text -> command objects or an engine error, never anything else.
void ParseStatements(std::string_view text) {
  try {
    hv::TSQLScriptProcessor processor(text);
    if (processor.CommandCount() <= 0) __builtin_trap();
    for (int i = 0; i < processor.CommandCount(); ++i) {
      const auto* query = dynamic_cast<const hv::TEasySQLUnion*>(processor.Command(i));
      if (query && query->Root) VisitQuery(*query->Root);
    }
  } catch (const hv::ETblException&) {
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseStatements(text);
  FuzzSubQueryParser sub_queries;
  hv::testing::FakeRows rows = MakeRows();
  try {
    hv::TEasyLexer lexer(text);
    while (lexer.NextCommand()) {
      int attempts = 0;
      for (int start = 0; start < lexer.TokenCount() && attempts < 48; ++start) {
        for (const bool condition : {true, false}) {
          ++attempts;
          lexer.SetPosition(start);
          try {
            hv::TETblExpression e = condition
                                        ? hv::TETblExpression::ParseCondition(lexer, &sub_queries)
                                        : hv::TETblExpression::ParseValue(lexer, &sub_queries);
            if (lexer.Position() <= start) __builtin_trap();  // parsed without consuming
            Exercise(e, rows, condition);
          } catch (const hv::ETblException&) {
          }
        }
      }
    }
  } catch (const hv::ETblException&) {
  }
  return 0;
}
