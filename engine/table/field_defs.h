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
#include "engine/table/index_list.h"
#include "engine/table/naming.h"
#include "engine/table/table_header.h"

namespace hv {

// One column: TFieldDef of table_header.h — Name, Type (field_types.h), Size (String and
// WideString: the declared number of characters/bytes without terminator, Bytes: bytes, 0
// for types of fixed size) and Required. The same structure creates a table, so
// `table.FieldDefs().Items()` can be handed to the storage manager as it is.
class TFieldDefs {
 public:
  // Appends a definition (FieldNo = position + 1). A name already present raises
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
  const std::vector<TFieldDef>& Items() const { return defs_; }

 private:
  std::vector<TFieldDef> defs_;
};

// Index options.
enum TIndexOption : uint32_t {
  ixPrimary = kIndexPrimary,
  ixUnique = kIndexUnique,
  ixDescending = kIndexDescending,
  ixCaseInsensitive = kIndexCaseInsensitive,
};

inline bool HasIndexOption(const TIndexDef& def, TIndexOption option) {
  return (def.Options & option) != 0;
}

// One order: TIndexDef of index_list.h — Name, Fields (key fields joined by ";"),
// DescFields and CaseInsFields (";"-joined subsets) and Options (TIndexOption bits, the
// stored IndexOptions byte).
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
  const std::vector<TIndexDef>& Items() const { return defs_; }

 private:
  std::vector<TIndexDef> defs_;
};

// "ID; Titel ;x" -> {"ID", "Titel", "x"}: the parts of a ";"-separated name list, trimmed,
// empty parts dropped.
std::vector<std::string> SplitFieldNames(std::string_view list);

}  // namespace hv
