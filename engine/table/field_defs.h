// Field and index definitions of a dataset.
//
// A dataset describes its columns with TFieldDefs and its orders with TIndexDefs. A table
// dataset fills both from the table's headers when it opens; a memory dataset takes the
// definitions the program adds before Open. Names are compared without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/field_types.h"
#include "engine/table/naming.h"

namespace hv {

// One column: name, type code (field_types.h), size (String: bytes including the
// terminating zero, WideString: bytes including the 2-byte terminator, 0 for types of
// fixed size) and whether a value is required on post.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = kFtUnknown;
  int32_t Size = 0;
  bool Required = false;
  // 1-based number of the field in the record (position + 1).
  int FieldNo = 0;
};

class TFieldDefs {
 public:
  // Appends a definition; FieldNo becomes Count(). A name already present raises
  // std::invalid_argument ("Duplicate field name '<name>'").
  TFieldDef& Add(std::string_view name, TFieldType type, int32_t size = 0, bool required = false);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  const TFieldDef& operator[](int index) const { return defs_.at(index); }
  TFieldDef& operator[](int index) { return defs_.at(index); }
  // Index of the named field (ignoring case), -1 when absent.
  int IndexOf(std::string_view name) const;
  const TFieldDef* Find(std::string_view name) const;
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TFieldDef> defs_;
};

// Index options.
enum TIndexOption : uint32_t {
  ixPrimary = 1,
  ixUnique = 2,
  ixDescending = 4,
  ixCaseInsensitive = 8,
};

// One order: name, key fields joined by ";", the descending and case-insensitive key
// fields (also ";"-joined) and a set of TIndexOption bits.
struct TIndexDef {
  std::string Name;
  std::string Fields;
  std::string DescFields;
  std::string CaseInsFields;
  uint32_t Options = 0;

  bool Has(TIndexOption option) const { return (Options & option) != 0; }
};

class TIndexDefs {
 public:
  TIndexDef& Add(std::string_view name, std::string_view fields, uint32_t options = 0);
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  const TIndexDef& operator[](int index) const { return defs_.at(index); }
  TIndexDef& operator[](int index) { return defs_.at(index); }
  // Index of the named definition (ignoring case), -1 when absent.
  int IndexOf(std::string_view name) const;
  const TIndexDef* Find(std::string_view name) const;
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TIndexDef> defs_;
};

// "ID; Titel ;x" -> {"ID", "Titel", "x"}: the parts of a ";"-separated name list, trimmed,
// empty parts dropped.
std::vector<std::string> SplitFieldNames(std::string_view list);

}  // namespace hv
