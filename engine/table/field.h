// TField: one column of a dataset's current record.
//
// Fields are created by the dataset when it opens (one per field definition, in
// definition order, plus the calculated fields added before Open) and live until it
// closes; a TField reference or pointer taken after Open stays valid until Close.
//
// Reading gives the value of the dataset's active record: the current record in browse
// state, the edit buffer in edit and insert state, the key buffer in set-key state, the
// candidate record inside OnFilterRecord and OnCalcFields. A closed dataset or an empty
// one reads NULL. The As... getters convert: a NULL value reads as "", 0, 0.0, false or
// the date-time 0; a String "42" reads as integer 42; text that does not convert raises
// (std::runtime_error from the value conversion, ETblException for conversions that
// have no rule).
//
// Writing (SetAs..., SetValue, Clear) is allowed in edit, insert, set-key, calculate and
// filter states only, else ETblException 1085 "Dataset not in edit or insert mode" with the
// dataset's name as component. The value is converted to the field's type; an empty
// String becomes NULL. A read-only field raises std::runtime_error "Field '<name>' cannot
// be modified" (calculated fields are writable in calculate state only).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/date_time.h"
#include "engine/table/field_types.h"
#include "engine/table/table_value.h"

namespace hv {

class TDataSet;

enum class TFieldKind { fkData, fkCalculated };

class TField {
 public:
  TField(TDataSet& dataset, int index, std::string name, TFieldType type, int32_t size,
         TFieldKind kind);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet& DataSet() const { return *dataset_; }
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int32_t Size() const { return size_; }
  // 0-based position in TDataSet::Fields(); FieldNo() = Index() + 1.
  int Index() const { return index_; }
  int FieldNo() const { return index_ + 1; }
  TFieldKind FieldKind() const { return kind_; }
  bool IsBlob() const { return IsBLOBType(type_); }

  // Post refuses a record whose required field is NULL ("Field '<name>' must have a
  // value").
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  // Caption for views; the field name unless set.
  const std::string& DisplayLabel() const {
    return display_label_.empty() ? name_ : display_label_;
  }
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }

  // The value in the engine's typed form (a BLOB field gives its bytes, loading them
  // from storage when needed). A copy: it stays valid after the record moves.
  TETblValue Value() const;
  bool IsNull() const;
  // Text of the value: String/Memo text, numbers in decimal (FloatToStr for Float and
  // Currency), Boolean "True"/"False", Date/Time/DateTime by DateToStr/TimeToStr/
  // DateTimeToStr, BLOB bytes as they are, "" for NULL.
  std::string AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  std::vector<uint8_t> AsBytes() const;

  void SetValue(const TETblValue& value);
  void SetAsString(std::string_view utf8);
  void SetAsInteger(int32_t value);
  void SetAsLargeInt(int64_t value);
  void SetAsFloat(double value);
  void SetAsDateTime(TDateTime value);
  void SetAsBoolean(bool value);
  // BLOB bytes (also accepted by String and Memo fields as Windows-1252 text).
  void SetAsBytes(std::span<const uint8_t> bytes);
  // Sets NULL.
  void Clear();

  // BLOB fields: the whole value from or to a file. A file that cannot be read or written
  // raises std::runtime_error "Cannot open file '<path>'" / "Cannot save to file '<path>'".
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  TDataSet* dataset_;
  int index_;
  std::string name_;
  TFieldType type_;
  int32_t size_;
  TFieldKind kind_;
  bool required_ = false;
  bool read_only_ = false;
  std::string display_label_;
};

}  // namespace hv
