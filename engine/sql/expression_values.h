// Helpers that expression nodes share to read their operands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/table/table_value.h"

namespace hv {

// A condition operand as three-valued logic: -1 NULL, 0 false, 1 true. Non-Boolean values
// are converted to Boolean.
int ExprTruth(const TETblValue& value);

// A numeric operand: integers (and Booleans) as 64-bit integers, Float and Currency as
// doubles, dates and times as their date-time number. False for any other type.
struct TExprNumber {
  bool is_int = true;
  int64_t i = 0;
  double d = 0;
  double AsDouble() const { return is_int ? static_cast<double>(i) : d; }
};
bool ExprNumber(const TETblValue& value, TExprNumber& number);

bool IsDateKindType(int type);

// The text of a value (UTF-8) for string functions: String, Memo and FmtMemo as they are,
// WideString narrowed (`wide` set), other types converted to String. A type that has no
// String form raises ETblException `error_code` with `function` as its argument. NULL gives
// false.
bool ExprText(const TETblValue& value, std::string& text, bool& wide, int error_code,
              std::string_view function);

// Whether values of type `type` hold Windows-1252 text (String, Memo, FmtMemo).
inline bool IsAnsiTextType(TFieldType type) {
  return type == kFtString || type == kFtMemo || type == kFtFmtMemo;
}
// The Windows-1252 text of a String, Memo or FmtMemo value as the value holds it, up to a
// zero byte (what AnsiText() copies); "" for NULL. Valid while the value is unchanged.
std::string_view AnsiTextView(const TETblValue& value);

}  // namespace hv
