// Helpers for the relational operator tests: parsed conditions and value expressions, select
// and key lists, and the rows an operator gives as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/sql/easy_ao.h"
#include "engine/sql/easy_ao_table.h"
#include "engine/sql/lexer.h"
#include "fake_rows.h"

namespace hv::testing {

struct ColumnDef {
  std::string name;
  TFieldType type;
  int32_t size = 0;
};

class EasyAOHelpers : public ::testing::Test {
 protected:
  void SetUp() override { SetEngineLocale("en_US"); }

  static std::unique_ptr<TETblExpression> Condition(const std::string& sql) {
    TEasyLexer lexer(sql);
    EXPECT_TRUE(lexer.NextCommand());
    return std::make_unique<TETblExpression>(TETblExpression::ParseCondition(lexer));
  }
  static TETblExpression Value(const std::string& sql) {
    TEasyLexer lexer(sql);
    EXPECT_TRUE(lexer.NextCommand());
    return TETblExpression::ParseValue(lexer);
  }

  // The operator's rows: the result columns' values joined with "|", NULL as "NULL".
  static std::vector<std::string> Rows(TEasyAO& op) {
    std::vector<std::string> rows;
    const std::vector<int> columns = op.ResultColumns();
    TETblValue value;
    for (op.First(); !op.Eof(); op.Next()) {
      std::string row;
      for (size_t i = 0; i < columns.size(); ++i) {
        op.ColumnValue(columns[i], false, value);
        if (i > 0) row += "|";
        row += value.IsNull() ? "NULL" : value.ToString();
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The result columns' names (display names when asked).
  static std::vector<std::string> Names(const TEasyAO& op, bool display = false) {
    std::vector<std::string> names;
    for (int pos : op.ResultColumns()) names.push_back(op.ColumnName(pos, display));
    return names;
  }

  template <typename... T>
  static TETblFields Items(T&&... items) {
    TETblFields fields;
    (fields.push_back(std::forward<T>(items)), ...);
    return fields;
  }
  static TETblFields Keys(std::initializer_list<std::pair<const char*, const char*>> keys) {
    TETblFields fields;
    for (const auto& [table, field] : keys) fields.push_back(ColumnItem(table, field));
    return fields;
  }
};

// The native code of the ETblException `f` raises, 0 when it raises none.
template <typename F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (const ETblException& e) {
    return e.NativeError();
  }
  return 0;
}

using Strings = std::vector<std::string>;

}  // namespace hv::testing
