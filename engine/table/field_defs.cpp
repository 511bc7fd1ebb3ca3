/*
 * Builds and searches the ordered definition lists of a dataset. Add appends to a vector, and for
 * field definitions it first checks the name with IndexOf. IndexOf scans in definition order with
 * SameName and returns the first match, and Find turns that position into a pointer.
 * SplitFieldNames breaks a ";"-joined key list, such as an index's Fields, into separate names.
 */
#include "engine/table/field_defs.h"

#include <stdexcept>

namespace hv {

std::vector<std::string> SplitFieldNames(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  // The <= lets the last part after the final ";" (or the whole list when it has none) be read; an
  // empty list gives no names, and "a;;b;" gives {"a", "b"}.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view part = list.substr(start, end - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
    if (!part.empty()) names.emplace_back(part);
    start = end + 1;
  }
  return names;
}

TFieldDef& TFieldDefs::Add(std::string_view name, TFieldType type, int32_t size, bool required) {
  // The check runs before anything is stored, so a rejected name leaves the list unchanged.
  if (IndexOf(name) >= 0) {
    throw std::invalid_argument("Duplicate field name '" + std::string(name) + "'");
  }
  TFieldDef def;
  def.Name = std::string(name);
  def.Type = type;
  def.Size = size;
  def.Required = required;
  defs_.push_back(std::move(def));
  // The reference, like a pointer from Find, points into the vector and no longer holds after a
  // later Add or Clear.
  return defs_.back();
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (SameName(defs_[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  return index < 0 ? nullptr : &defs_[index];
}

TIndexDef& TIndexDefs::Add(std::string_view name, std::string_view fields, uint32_t options) {
  TIndexDef def;
  def.Name = std::string(name);
  def.Fields = std::string(fields);
  // Only the low byte of options is kept, matching the stored IndexOptions byte.
  def.Options = static_cast<uint8_t>(options);
  defs_.push_back(std::move(def));
  return defs_.back();
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (SameName(defs_[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

const TIndexDef* TIndexDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  return index < 0 ? nullptr : &defs_[index];
}

}  // namespace hv
