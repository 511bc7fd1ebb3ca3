// The current record of a table dataset as a row source for expressions: the columns of
// the table, found by name (ignoring case) and, when a reference is qualified, by the
// table's name or alias.
#pragma once

#include <string>
#include <string_view>

#include "engine/sql/field_source.h"

namespace hv {

class TDataSet;

class TSQLTableRows : public TETblFieldSource {
 public:
  TSQLTableRows(const TDataSet& dataset, std::string table_name, std::string alias)
      : dataset_(dataset), table_name_(std::move(table_name)), alias_(std::move(alias)) {}

  int FindField(std::string_view table, std::string_view name, int& count) const override;
  TFieldType FieldType(int index) const override;
  void GetFieldValue(int index, TETblValue& value) const override;

 private:
  const TDataSet& dataset_;
  std::string table_name_;
  std::string alias_;
};

// A row source without columns: every field reference fails to bind (2108).
class TSQLNoRows : public TETblFieldSource {
 public:
  int FindField(std::string_view, std::string_view, int& count) const override {
    count = 0;
    return -1;
  }
  TFieldType FieldType(int) const override { return kFtUnknown; }
  void GetFieldValue(int, TETblValue& value) const override { value = TETblValue(); }
};

}  // namespace hv
