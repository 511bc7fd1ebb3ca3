// Naming rules for fields and indexes, and the name of the hidden record-ID field.
//
// Field and index names have at most 253 characters, contain no "." "[" "]" and no
// leading or trailing blank; index names and field names are not empty. Violations raise
// std::runtime_error with the engine's messages. Names are compared without regard to
// case everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hv {

inline constexpr int kMaxNameLength = 253;

void CheckFieldName(std::string_view name);
void CheckIndexName(std::string_view name);

// "id" followed by a random non-negative 31-bit number in decimal, drawn again (from
// `random`, whose value is masked to 31 bits) while `name_taken` says the name is in use.
std::string MakeRecordIdName(const std::function<uint32_t()>& random,
                             const std::function<bool(std::string_view)>& name_taken);

// Case-insensitive equality of field, table and index names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace hv
