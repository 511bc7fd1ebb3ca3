// Tables and helpers for the relational operator tests: memory datasets as leaves, parsed
// conditions and value expressions, and the rows an operator gives as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/sql/easy_ao.h"
#include "engine/sql/easy_ao_table.h"
#include "engine/sql/lexer.h"
#include "engine/table/memory_dataset.h"
#include "fake_rows.h"

namespace hv::testing {

struct ColumnDef {
  std::string name;
  TFieldType type;
  int32_t size = 0;
};

class EasyAOTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEngineLocale("en_US"); }

  // A memory dataset with these columns, rows and index definitions, open.
  TMemoryDataset& MakeTable(const std::string& name, const std::vector<ColumnDef>& columns,
                            const std::vector<std::vector<TETblValue>>& rows,
                            const std::vector<std::pair<std::string, std::string>>& indexes = {}) {
    auto dataset = std::make_unique<TMemoryDataset>(name);
    for (const ColumnDef& c : columns) dataset->FieldDefs().Add(c.name, c.type, c.size);
    for (const auto& [index, fields] : indexes) dataset->IndexDefs().Add(index, fields);
    dataset->Open();
    for (const auto& row : rows) {
      dataset->Append();
      for (size_t i = 0; i < row.size(); ++i) {
        dataset->Fields(static_cast<int>(i)).SetValue(row[i]);
      }
      dataset->Post();
    }
    datasets_.push_back(std::move(dataset));
    return *datasets_.back();
  }

  static std::unique_ptr<TEasyAOTable> Leaf(TMemoryDataset& dataset,
                                            const std::string& alias = {}) {
    return std::make_unique<TEasyAOTable>(
        std::make_unique<TEasyAODataSetRows>(dataset, dataset.Name()), dataset.Name(), alias);
  }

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

 private:
  std::vector<std::unique_ptr<TMemoryDataset>> datasets_;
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
