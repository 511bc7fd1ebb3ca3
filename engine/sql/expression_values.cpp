/*
 * Turns table values into the forms expression nodes compute with: three-valued truth, a tagged
 * integer-or-double number, and UTF-8 or Windows-1252 text. Where a value must change type, the
 * helpers convert a local copy, so the caller's value is never altered.
 */
#include "engine/sql/expression_values.h"

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {

// Booleans are read directly; any other type is converted on a copy, and a conversion that ends in
// NULL also counts as unknown (-1).
int ExprTruth(const TETblValue& value) {
  if (value.IsNull()) return -1;
  if (value.Type() == kFtBoolean) return value.AsBoolean() ? 1 : 0;
  TETblValue copy = value;
  copy.Convert(kFtBoolean);
  if (copy.IsNull()) return -1;
  return copy.AsBoolean() ? 1 : 0;
}

bool IsDateKindType(int type) {
  return type == kFtDate || type == kFtTime || type == kFtDateTime;
}

bool ExprNumber(const TETblValue& value, TExprNumber& number) {
  // Reset first, so a false return leaves is_int true and both fields zero; e.g. Boolean true
  // yields i = 1, while Currency yields is_int false with d set.
  number = TExprNumber{};
  switch (value.Type()) {
    case kFtSmallInt:
      number.i = value.AsSmallInt();
      return true;
    case kFtInteger:
    case kFtAutoInc:
      number.i = value.AsInteger();
      return true;
    case kFtWord:
      number.i = value.AsWord();
      return true;
    case kFtLargeInt:
      number.i = value.AsLargeInt();
      return true;
    case kFtBoolean:
      number.i = value.AsBoolean() ? 1 : 0;
      return true;
    case kFtFloat:
    case kFtCurrency:
      number.is_int = false;
      number.d = value.AsFloat();
      return true;
    case kFtDate:
    case kFtTime:
    case kFtDateTime:
      number.is_int = false;
      number.d = value.AsDateTime();
      return true;
    default:
      return false;
  }
}

std::string_view AnsiTextView(const TETblValue& value) {
  if (value.IsNull() || !IsAnsiTextType(value.Type())) return {};
  const auto data = value.Data();
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  // With no zero byte, find gives npos and substr keeps the whole buffer.
  return text.substr(0, text.find('\0'));
}

bool ExprText(const TETblValue& value, std::string& text, bool& wide, int error_code,
              std::string_view function) {
  wide = false;
  if (value.IsNull()) return false;
  switch (value.Type()) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
      text = value.ToString();
      return true;
    case kFtWideString:
      wide = true;
      text = Utf16ToUtf8(value.WideText());
      return true;
    default:
      break;
  }
  TETblValue copy = value;
  try {
    copy.Convert(kFtString);
  } catch (const ETblException&) {
    throw ETblException(error_code, {std::string(function)});
  }
  if (copy.IsNull()) return false;
  text = copy.ToString();
  return true;
}

}  // namespace hv
