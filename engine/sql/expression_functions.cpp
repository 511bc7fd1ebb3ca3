// Evaluation of the value nodes: arithmetic, string, date and system functions, ISNULL,
// CAST, aggregates and sub-queries.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/sql/expression_node.h"
#include "engine/sql/expression_values.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Indexed from Sunday at 0, which is sunday_first - 1 in the date evaluator. The names are fixed
// English text, independent of the format settings.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// A double cut toward zero to 64 bits, saturated at the ends of the range (NaN gives 0).
int64_t TruncToInt64(double d) {
  if (std::isnan(d)) return 0;
  // As a double, this bound rounds to 2^63, so any value at or above it saturates instead of
  // reaching an out-of-range cast.
  if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

bool IsIntegerClass(TFieldType t) {
  // Boolean is grouped with the integer types for result typing.
  return IsIntegerType(t) || t == kFtBoolean;
}

// The error code of a non-numeric operand: additive, multiplicative, bitwise, unary.
int NumericErrorCode(TETblExprOperator op) {
  switch (op) {
    case eoAdd:
    case eoSubtract:
      return 2089;
    case eoMultiply:
    case eoDivide:
    case eoModulo:
      return 2090;
    case eoBitAnd:
    case eoBitOr:
    case eoShl:
    case eoShr:
    case eoXor:
      return 2091;
    default:
      return 2109;
  }
}

[[noreturn]] void NotNumeric(TETblExprOperator op) {
  throw ETblException(NumericErrorCode(op), {std::string(ExprOperatorText(op))});
}

// An integer result: Integer when it fits (unless LargeInt is asked for), LargeInt else.
void SetIntegerResult(TETblValue& value, int64_t n, bool large) {
  // For example, 3000000000 does not fit into int32 and becomes LargeInt, while 7 with `large` set
  // stays LargeInt, so a LargeInt operand keeps its type.
  if (!large && n >= std::numeric_limits<int32_t>::min() &&
      n <= std::numeric_limits<int32_t>::max()) {
    value.SetInteger(static_cast<int32_t>(n));
  } else {
    value.SetLargeInt(n);
  }
}

// Raises the operator's numeric error code when the value cannot be read as a number.
TExprNumber NumberArg(const TETblValue& v, TETblExprOperator op) {
  TExprNumber n;
  if (!ExprNumber(v, n)) NotNumeric(op);
  return n;
}

// Current local date-time as a date-time number.
TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // The date and the time come from one clock reading: the local broken-down time plus the
  // millisecond remainder of the epoch count.
  localtime_r(&t, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  TDateTime date = 0;
  TDateTime time = 0;
  // The results of TryEncodeDate and TryEncodeTime are not checked; when one fails, its part stays
  // 0.
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms), time);
  return date + time;
}

std::mt19937_64& RandomEngine() {
  // There is one engine per thread, seeded once from random_device, so RANDOM takes no lock and
  // its sequence differs from run to run.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

std::string Args(const TETblExprNode& node, const TETblFieldSource* source) {
  std::string out;
  for (size_t k = 0; k < node.Children.size(); ++k) {
    if (k) out += ", ";
    out += node.Children[k]->Text(source);
  }
  return out;
}

// Gives the generic NAME(arg1, arg2) form for every function node without a syntax of its own.
std::string FunctionText(const TETblExprNode& node, const TETblFieldSource* source) {
  return std::string(ExprOperatorText(node.Operator)) + "(" + Args(node, source) + ")";
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx); for example, 'Ä' is two bytes
// and counts as 1.
size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Byte offset of character `index` (0-based); text.size() past the end.
size_t Utf8Offset(std::string_view text, size_t index) {
  // Uses the same continuation-byte rule: in 'Äb', character index 1 is at byte 2.
  size_t chars = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
      if (chars == index) return pos;
      ++chars;
    }
  }
  return text.size();
}

void SetText(TETblValue& value, std::string_view text, bool wide) {
  if (wide) {
    value.SetWideStringUtf8(text);
  } else {
    value.SetString(text);
  }
}

bool IsTrimmed(char c) {
  // Trims control characters and spaces (bytes up to 0x20). Every byte of a multibyte UTF-8
  // character is at least 0x80, so no such byte is ever cut.
  return static_cast<unsigned char>(c) <= ' ';
}

// Plain ASCII text is cased without the locale service, except in the locales whose casing
// of "i" and "I" differs (Turkish, Azerbaijani).
bool AsciiCasingApplies(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  const std::string& locale = FormatSettings().LocaleName;
  // The locale name is matched by prefix, so 'tr', 'tr-TR' and 'az-Latn' all take the locale-aware
  // path.
  return locale.rfind("tr", 0) != 0 && locale.rfind("az", 0) != 0;
}

std::string CaseText(std::string text, bool upper) {
  // Non-ASCII text, or a Turkish or Azerbaijani locale, goes through AnsiUpperCase or
  // AnsiLowerCase. Otherwise the bytes a-z or A-Z are shifted directly, so 'half' becomes 'HALF'.
  if (!AsciiCasingApplies(text)) return upper ? AnsiUpperCase(text) : AnsiLowerCase(text);
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

// --- arithmetic ---------------------------------------------------------------------------

TFieldType TETblExprNodeArithmetic::ResultType() const {
  auto child_type = [this](size_t k) {
    // A missing operand counts as unknown, so a node with fewer children than expected still
    // reports a type.
    return k < Children.size() ? Children[k]->ResultType() : kFtUnknown;
  };
  switch (Operator) {
    // These result types are fixed by the operator, whatever the operands are.
    case eoDivide:
    case eoPower:
      return kFtFloat;
    case eoSign:
      return kFtInteger;
    case eoHex:
      return kFtString;
    case eoRandom:
      // RANDOM with no argument gives a Float in [0, 1); with an argument it gives an Integer.
      return Children.empty() ? kFtFloat : kFtInteger;
    case eoNegate:
    case eoBitNot:
    case eoAbs:
    case eoCeil:
    case eoFloor:
    case eoRound:
    case eoTrunc: {
      // Unary functions keep LargeInt and Currency. Other integer types and Boolean become
      // Integer, and every other type, unknown included, becomes Float.
      const TFieldType t = child_type(0);
      if (IsIntegerClass(t)) return t == kFtLargeInt ? kFtLargeInt : kFtInteger;
      return t == kFtCurrency ? kFtCurrency : kFtFloat;
    }
    default:
      break;
  }
  TFieldType lt = child_type(0);
  TFieldType rt = child_type(1);
  // When one side is unknown it takes the other side's type; when both are unknown the result is
  // Integer.
  if (lt == kFtUnknown) lt = rt;
  if (rt == kFtUnknown) rt = lt;
  if (lt == kFtUnknown) return kFtInteger;
  const TFieldType t = CommonType(lt, rt);
  if (IsIntegerClass(t)) return t == kFtLargeInt ? kFtLargeInt : kFtInteger;
  if (t == kFtFloat || t == kFtCurrency) return t;
  if (IsDateKindType(t)) {
    // Date arithmetic: a date minus a date is a Float day count, and any other mix, such as date +
    // 1, stays DateTime.
    return Operator == eoSubtract && IsDateKindType(lt) && IsDateKindType(rt) ? kFtFloat
                                                                              : kFtDateTime;
  }
  return t;
}

void TETblExprNodeArithmetic::Binary() {
  const TETblValue& left = Children[0]->Evaluate();
  const TETblValue& right = Children[1]->Evaluate();
  // A NULL operand gives a NULL typed as ResultType predicts, so the column type stays the same
  // from row to row.
  if (left.IsNull() || right.IsNull()) {
    Value.SetNull(ResultType());
    return;
  }
  const TFieldType t = CommonType(left.Type(), right.Type());
  const bool date_kind = IsDateKindType(t);
  // Text and other non-numeric common types are rejected up front with the operator's error code,
  // for example 2089 for '+'.
  if (!IsNumericType(t) && !date_kind && t != kFtBoolean) NotNumeric(Operator);
  const TExprNumber a = NumberArg(left, Operator);
  const TExprNumber b = NumberArg(right, Operator);
  // Integer arithmetic needs both the common type and the actual numbers to be integral.
  const bool integers = IsIntegerClass(t) && a.is_int && b.is_int;
  const bool large = t == kFtLargeInt;

  // Dates are day numbers, and only + and - apply to them, so date * 2 raises the multiplicative
  // code.
  if (date_kind) {
    const double x = a.AsDouble();
    const double y = b.AsDouble();
    if (Operator == eoAdd) {
      Value.SetDateTime(x + y);
    } else if (Operator == eoSubtract) {
      // The check is made on the operand types, not on the common type: date - date gives a Float
      // day count, while date - 3 moves the date back three days.
      if (IsDateKindType(left.Type()) && IsDateKindType(right.Type())) {
        Value.SetFloat(x - y);
      } else {
        Value.SetDateTime(x - y);
      }
    } else {
      NotNumeric(Operator);
    }
    return;
  }

  switch (Operator) {
    case eoAdd:
    case eoSubtract:
    case eoMultiply: {
      // When a 64-bit add, subtract or multiply overflows, the code falls through to the double
      // path, so 2^62 * 4 gives a Float instead of wrapping.
      if (integers) {
        int64_t r = 0;
        const bool overflow = Operator == eoAdd        ? __builtin_add_overflow(a.i, b.i, &r)
                              : Operator == eoSubtract ? __builtin_sub_overflow(a.i, b.i, &r)
                                                       : __builtin_mul_overflow(a.i, b.i, &r);
        if (!overflow) {
          SetIntegerResult(Value, r, large);
          return;
        }
      }
      const double x = a.AsDouble();
      const double y = b.AsDouble();
      const double r = Operator == eoAdd ? x + y : Operator == eoSubtract ? x - y : x * y;
      if (t == kFtCurrency) {
        Value.SetCurrency(r);
      } else {
        Value.SetFloat(r);
      }
      return;
    }
    case eoDivide: {
      // Division always yields a Float; dividing by zero gives NULL.
      const double y = b.AsDouble();
      if (y == 0) {
        Value.SetNull(kFtFloat);
      } else {
        Value.SetFloat(a.AsDouble() / y);
      }
      return;
    }
    case eoModulo:
      if (integers) {
        // A zero divisor gives NULL. A divisor of -1 short-circuits to 0, because INT64_MIN % -1
        // is undefined in C++ while the remainder is 0 for every other dividend.
        if (b.i == 0) {
          Value.SetNull(ResultType());
        } else {
          SetIntegerResult(Value, b.i == -1 ? 0 : a.i % b.i, large);
        }
      } else if (b.AsDouble() == 0) {
        Value.SetNull(ResultType());
      } else {
        // A non-integer remainder uses fmod, which keeps the dividend's sign, so -7.5 % 2 gives
        // -1.5.
        Value.SetFloat(std::fmod(a.AsDouble(), b.AsDouble()));
      }
      return;
    case eoBitAnd:
    case eoBitOr:
    case eoXor:
    case eoShl:
    case eoShr: {
      // Bitwise operators need true integers, so 1.5 & 1 raises the bitwise error code.
      if (!integers) NotNumeric(Operator);
      const auto x = static_cast<uint64_t>(a.i);
      // The shift count is taken modulo 64, so 1 << 65 gives 2 and no shift goes beyond the width.
      const auto shift = static_cast<unsigned>(b.i & 63);
      uint64_t r = 0;
      if (Operator == eoBitAnd) r = x & static_cast<uint64_t>(b.i);
      if (Operator == eoBitOr) r = x | static_cast<uint64_t>(b.i);
      if (Operator == eoXor) r = x ^ static_cast<uint64_t>(b.i);
      if (Operator == eoShl) r = x << shift;
      // A right shift works on the signed value and so extends the sign: -8 >> 1 gives -4.
      if (Operator == eoShr) r = static_cast<uint64_t>(a.i >> shift);
      // The bits are read back as signed and narrowed to Integer when they fit, so 0xFF & 0x0F
      // gives the Integer 15.
      SetIntegerResult(Value, static_cast<int64_t>(r), large);
      return;
    }
    default:
      throw ETblException(1053, {static_cast<int>(Operator)});
  }
}

void TETblExprNodeArithmetic::Function() {
  // This is the only path with no child; every other path reads Children[0].
  if (Operator == eoRandom && Children.empty()) {
    Value.SetFloat(std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine()));
    return;
  }
  const TETblValue& arg = Children[0]->Evaluate();
  if (arg.IsNull()) {
    Value.SetNull(ResultType());
    return;
  }
  const TExprNumber x = NumberArg(arg, Operator);
  const bool large = arg.Type() == kFtLargeInt;
  int digits = 0;
  bool has_digits = false;
  // A second argument is the digit count for ROUND, TRUNC and HEX, clamped to -20..20. POWER reads
  // the same child again below as its exponent.
  if (Children.size() > 1) {
    const TETblValue& d = Children[1]->Evaluate();
    if (d.IsNull()) {
      Value.SetNull(ResultType());
      return;
    }
    const TExprNumber n = NumberArg(d, Operator);
    // For example, 100 digits become 20, and a digit count of 2.7 is cut to 2.
    digits = static_cast<int>(std::clamp<int64_t>(n.is_int ? n.i : TruncToInt64(n.d), -20, 20));
    has_digits = true;
  }
  // A result that is not an integer stays Currency when the argument was Currency, and becomes
  // Float otherwise.
  auto set_double = [&](double r) {
    if (arg.Type() == kFtCurrency) {
      Value.SetCurrency(r);
    } else {
      Value.SetFloat(r);
    }
  };
  switch (Operator) {
    case eoNegate:
      // INT64_MIN has no negation in int64, so it takes the double path.
      if (x.is_int && x.i != std::numeric_limits<int64_t>::min()) {
        SetIntegerResult(Value, -x.i, large);
      } else {
        set_double(-x.AsDouble());
      }
      return;
    case eoBitNot:
      if (!x.is_int) NotNumeric(Operator);
      SetIntegerResult(Value, ~x.i, large);
      return;
    case eoAbs:
      if (x.is_int && x.i != std::numeric_limits<int64_t>::min()) {
        SetIntegerResult(Value, x.i < 0 ? -x.i : x.i, large);
      } else {
        set_double(std::fabs(x.AsDouble()));
      }
      return;
    case eoCeil:
    case eoFloor:
      // Integers are already whole, so CEIL(7) returns 7 with its type unchanged.
      if (x.is_int) {
        SetIntegerResult(Value, x.i, large);
      } else {
        set_double(Operator == eoCeil ? std::ceil(x.d) : std::floor(x.d));
      }
      return;
    case eoRound:
    case eoTrunc: {
      // An integer with zero or more digits is returned unchanged. Negative digits round to tens,
      // hundreds and so on through the double path: ROUND(1234, -2) gives 1200.
      if (x.is_int && digits >= 0) {
        SetIntegerResult(Value, x.i, large);
        return;
      }
      // Half away from zero; digits count after the decimal point (negative: before it).
      const double scale = std::pow(10.0, has_digits ? digits : 0);
      // ROUND(1.25, 1): the scale is 10, 12.5 rounds away from zero to 13, and the result is 1.3;
      // TRUNC(-2.7) gives -2.
      const double v = x.AsDouble() * scale;
      const double r = Operator == eoRound ? std::round(v) : std::trunc(v);
      set_double(r / scale);
      return;
    }
    case eoSign:
      // SIGN compares the double form, so LargeInt, Currency and Float arguments all give -1, 0 or
      // 1 as an Integer.
      Value.SetInteger(x.AsDouble() > 0 ? 1 : (x.AsDouble() < 0 ? -1 : 0));
      return;
    case eoPower: {
      const TETblValue& e = Children[1]->Evaluate();
      if (e.IsNull()) {
        Value.SetNull(kFtFloat);
        return;
      }
      // pow's domain rules apply, so a negative base with a fractional exponent, such as POWER(-8,
      // 1/3.0), gives NaN.
      Value.SetFloat(std::pow(x.AsDouble(), NumberArg(e, Operator).AsDouble()));
      return;
    }
    case eoRandom: {
      // RANDOM(n): an integer from 0 to n - 1 (0 when n is not positive)
      const int64_t n = x.is_int ? x.i : TruncToInt64(x.d);
      // RANDOM(6) gives 0 to 5. An n above INT32_MAX is capped so that the result fits an Integer.
      Value.SetInteger(n <= 0 ? 0
                              : static_cast<int32_t>(std::uniform_int_distribution<int64_t>(
                                    0, std::min<int64_t>(n, INT32_MAX) - 1)(RandomEngine())));
      return;
    }
    case eoHex: {
      // Upper-case hexadecimal digits of the 64-bit value, padded with zeros to `digits`.
      const uint64_t v = static_cast<uint64_t>(x.is_int ? x.i : TruncToInt64(x.d));
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string text;
      // The loop runs at least once, so 0 prints as '0'; HEX(255, 4) gives '00FF'.
      for (uint64_t rest = v; rest != 0 || text.empty(); rest >>= 4)
        text.insert(0, 1, kHex[rest & 15]);
      if (digits > 0 && text.size() < static_cast<size_t>(digits)) {
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
      }
      Value.SetString(text);
      return;
    }
    default:
      throw ETblException(1053, {static_cast<int>(Operator)});
  }
}

const TETblValue& TETblExprNodeArithmetic::Evaluate() {
  // Two-operand operators go to Binary; everything else, unary minus and the numeric functions
  // included, goes to Function.
  switch (Operator) {
    case eoAdd:
    case eoSubtract:
    case eoMultiply:
    case eoDivide:
    case eoModulo:
    case eoBitAnd:
    case eoBitOr:
    case eoShl:
    case eoShr:
    case eoXor:
      Binary();
      break;
    default:
      Function();
      break;
  }
  return Value;
}

std::string TETblExprNodeArithmetic::Text(const TETblFieldSource* source) const {
  switch (Operator) {
    case eoNegate:
    case eoBitNot:
      // An operand whose operator lies between eoAdd and eoXor gets parentheses, so -(a + b) keeps
      // its grouping.
      return std::string(ExprOperatorText(Operator)) +
             (Children[0]->Operator >= eoAdd && Children[0]->Operator <= eoXor
                  ? "(" + Children[0]->Text(source) + ")"
                  : Children[0]->Text(source));
    case eoAdd:
    case eoSubtract:
    case eoMultiply:
    case eoDivide:
    case eoModulo:
    case eoBitAnd:
    case eoBitOr:
    case eoShl:
    case eoShr:
    case eoXor: {
      auto side = [&](const TETblExprNode& c) {
        // Every binary-arithmetic operand gets parentheses whatever its precedence, so a + b * c
        // is printed as a + (b * c), which reads back with the same grouping.
        return c.Operator >= eoAdd && c.Operator <= eoXor ? "(" + c.Text(source) + ")"
                                                          : c.Text(source);
      };
      return side(*Children[0]) + " " + std::string(ExprOperatorText(Operator)) + " " +
             side(*Children[1]);
    }
    default:
      return FunctionText(*this, source);
  }
}

// --- string functions ---------------------------------------------------------------------

TFieldType TETblExprNodeStringFunction::ResultType() const {
  switch (Operator) {
    case eoLength:
    case eoPos:
      return kFtInteger;
    case eoToString:
      return kFtString;
    default:
      // A text function stays String unless one of its arguments is WideString, in which case the
      // result is WideString.
      for (const auto& child : Children) {
        if (child->ResultType() == kFtWideString) return kFtWideString;
      }
      return kFtString;
  }
}

bool TETblExprNodeStringFunction::CaseAnsi(const TETblValue& arg) {
  // The ANSI path is taken only for UPPER and LOWER over a non-NULL value of an ANSI text type; in
  // every other case this returns false and the UTF-8 route follows.
  if ((Operator != eoUpper && Operator != eoLower) || arg.IsNull() || !IsAnsiTextType(arg.Type())) {
    return false;
  }
  CaseAnsiText(AnsiTextView(arg));
  return true;
}

void TETblExprNodeStringFunction::CaseAnsiText(std::string_view ansi) {
  // Windows-1252 text is cased as it stands, without a detour through UTF-8.
  cased_.clear();
  if (Operator == eoUpper) {
    AppendAnsiUpperCase(ansi, cased_);
  } else {
    AppendAnsiLowerCase(ansi, cased_);
  }
}

const TETblValue& TETblExprNodeStringFunction::Unary(const TETblValue& arg) {
  if (CaseAnsi(arg)) {
    Value.SetAnsiString(cased_);
    return Value;
  }
  const std::string_view name = ExprOperatorText(Operator);
  // Unary is reached only from the five trim and case operators, so RTRIM is the only one left for
  // the final code.
  const int code = Operator == eoUpper   ? 2098
                   : Operator == eoLower ? 2099
                   : Operator == eoTrim  ? 2100
                   : Operator == eoLTrim ? 2101
                                         : 2102;
  std::string text;
  bool wide = false;
  // A false return from ExprText becomes a NULL result.
  if (!ExprText(arg, text, wide, code, name)) {
    Value.SetNull(ResultType());
    return Value;
  }
  if (Operator == eoUpper || Operator == eoLower) {
    text = CaseText(std::move(text), Operator == eoUpper);
  } else {
    size_t begin = 0;
    size_t end = text.size();
    // TRIM cuts both ends, LTRIM only the front and RTRIM only the back: '  ab \t' gives 'ab', 'ab
    // \t' and '  ab'.
    if (Operator != eoRTrim) {
      while (begin < end && IsTrimmed(text[begin])) ++begin;
    }
    if (Operator != eoLTrim) {
      while (end > begin && IsTrimmed(text[end - 1])) --end;
    }
    text = text.substr(begin, end - begin);
  }
  SetText(Value, text, wide);
  return Value;
}

const TETblValue* TETblExprNodeStringFunction::EvaluateAnsi(std::string_view& text,
                                                            TFieldType& type) {
  // Only UPPER and LOWER override the ANSI read; every other string function keeps the base
  // behaviour.
  if (Operator != eoUpper && Operator != eoLower) return TETblExprNode::EvaluateAnsi(text, type);
  std::string_view arg_text;
  TFieldType arg_type = kFtUnknown;
  // The child returns nullptr when it delivered its text in arg_text instead of in a value.
  const TETblValue* const value = Children[0]->EvaluateAnsi(arg_text, arg_type);
  if (value == nullptr) {
    // Windows-1252 text, or NULL taken as "" (as upper(NULL) is NULL, read as ""): cased
    // without a value in between, and read right away by the caller (Value is left as it was).
    CaseAnsiText(arg_text);
    text = cased_;
    type = ResultType();
    return nullptr;
  }
  // Any other value (no text): as Evaluate gives it.
  return AnsiOrValue(Unary(*value), text, type);
}

const TETblValue& TETblExprNodeStringFunction::Evaluate() {
  const std::string_view name = ExprOperatorText(Operator);
  std::string text;
  bool wide = false;
  switch (Operator) {
    case eoConcat: {
      // NULL operands count as empty strings (an empty string is NULL anyway).
      std::string out;
      bool any_wide = false;
      for (auto& child : Children) {
        if (ExprText(child->Evaluate(), text, wide, 2097, name)) out += text;
        // The result is wide when any operand's value or declared type is WideString, even if that
        // operand was NULL.
        any_wide = any_wide || wide || child->ResultType() == kFtWideString;
      }
      SetText(Value, out, any_wide);
      return Value;
    }
    case eoUpper:
    case eoLower:
    case eoTrim:
    case eoLTrim:
    case eoRTrim:
      return Unary(Children[0]->Evaluate());
    case eoLength: {
      const TETblValue& arg = Children[0]->Evaluate();
      const TFieldType t = arg.Type();
      // LENGTH accepts only text and memo types, or an unknown type; numbers are not converted and
      // raise 2121.
      if (t != kFtString && t != kFtWideString && t != kFtMemo && t != kFtFmtMemo &&
          t != kFtUnknown) {
        throw ETblException(2121, {std::string(name)});
      }
      if (!ExprText(arg, text, wide, 2121, name)) {
        Value.SetNull(kFtInteger);
      } else {
        // The count is in characters, not bytes: LENGTH('Größe') is 5.
        Value.SetInteger(static_cast<int32_t>(Utf8Length(text)));
      }
      return Value;
    }
    case eoPos: {
      std::string sub;
      // The argument order is POS(sub, text): POS('b', 'abc') gives 2, and a miss gives 0.
      const bool has_sub = ExprText(Children[0]->Evaluate(), sub, wide, 2122, name);
      const bool has_text = ExprText(Children[1]->Evaluate(), text, wide, 2122, name);
      if (!has_sub || !has_text) {
        Value.SetNull(kFtInteger);
        return Value;
      }
      const size_t at = text.find(sub);
      // find returns a byte offset, which becomes a 1-based character position through the UTF-8
      // length of the text before it.
      Value.SetInteger(
          at == std::string::npos ? 0 : static_cast<int32_t>(Utf8Length(text.substr(0, at)) + 1));
      return Value;
    }
    case eoSubstring: {
      if (!ExprText(Children[0]->Evaluate(), text, wide, 2125, name)) {
        Value.SetNull(ResultType());
        return Value;
      }
      const TETblValue& start_value = Children[1]->Evaluate();
      if (start_value.IsNull()) {
        Value.SetNull(ResultType());
        return Value;
      }
      TExprNumber start = NumberArg(start_value, eoSubstring);
      const int64_t length = static_cast<int64_t>(Utf8Length(text));
      // Positions are 1-based, and without a count the substring runs to the end of the text.
      int64_t from = start.is_int ? start.i : TruncToInt64(start.d);
      int64_t to = length + 1;  // exclusive, 1-based
      if (Children.size() > 2) {
        const TETblValue& count_value = Children[2]->Evaluate();
        if (count_value.IsNull()) {
          Value.SetNull(ResultType());
          return Value;
        }
        const TExprNumber count = NumberArg(count_value, eoSubstring);
        const int64_t n = count.is_int ? count.i : TruncToInt64(count.d);
        // A count of zero or less gives an empty range, and from + n is capped at INT64_MAX
        // instead of overflowing.
        to = n <= 0 ? from : (from > INT64_MAX - n ? INT64_MAX : from + n);
      }
      // The start is clamped after `to` is computed, so a start below 1 uses up part of the count:
      // SUBSTRING('abcdef', -1, 4) gives 'ab'.
      from = std::max<int64_t>(from, 1);
      to = std::min<int64_t>(to, length + 1);
      // An empty result is NULL rather than '', so SUBSTRING('abc', 5) is NULL.
      if (to <= from) {
        Value.SetNull(ResultType());
        return Value;
      }
      const size_t b = Utf8Offset(text, static_cast<size_t>(from - 1));
      const size_t e = Utf8Offset(text, static_cast<size_t>(to - 1));
      SetText(Value, std::string_view(text).substr(b, e - b), wide);
      return Value;
    }
    case eoToString: {
      const TETblValue& arg = Children[0]->Evaluate();
      if (arg.IsNull()) {
        Value.SetNull(kFtString);
        return Value;
      }
      TETblValue dt = arg;
      // A value that is not a date is first converted to DateTime; a failed conversion raises
      // 2092, which names the source type.
      if (!IsDateKindType(dt.Type())) {
        try {
          dt.Convert(kFtDateTime);
        } catch (const std::exception&) {
          throw ETblException(2092, {std::string(FieldTypeName(arg.Type())), "DateTime"});
        }
      }
      Value.SetString(Format->DateTimeToText(dt.AsDateTime()));
      return Value;
    }
    default:
      throw ETblException(1053, {static_cast<int>(Operator)});
  }
}

std::string TETblExprNodeStringFunction::Text(const TETblFieldSource* source) const {
  if (Operator == eoConcat) {
    std::string out;
    for (size_t k = 0; k < Children.size(); ++k) {
      if (k) out += " || ";
      out += Children[k]->Text(source);
    }
    return out;
  }
  return FunctionText(*this, source);
}

// --- date functions -----------------------------------------------------------------------

TFieldType TETblExprNodeDateFunction::ResultType() const {
  switch (Operator) {
    case eoSysDate:
    case eoToDate:
      return kFtDateTime;
    case eoCurrentDate:
      return kFtDate;
    case eoCurrentTime:
      return kFtTime;
    case eoDayName:
    case eoMonthName:
      return kFtString;
    default:
      return kFtInteger;
  }
}

const TETblValue& TETblExprNodeDateFunction::Evaluate() {
  switch (Operator) {
    case eoSysDate:
      // These three read the clock on every evaluation, and IsFoldable never folds them.
      Value.SetDateTime(Now());
      return Value;
    case eoCurrentDate:
      Value.SetDate(Now());
      return Value;
    case eoCurrentTime:
      Value.SetTime(Now());
      return Value;
    case eoToDate: {
      std::string text;
      bool wide = false;
      if (!ExprText(Children[0]->Evaluate(), text, wide, 2141, "TODATE")) {
        Value.SetNull(kFtDateTime);
      } else {
        // Parsing follows the Format settings, and its errors reach the caller as they are.
        Value.SetDateTime(Format->TextToDateTime(text));
      }
      return Value;
    }
    default:
      break;
  }
  const TETblValue& arg = Children[0]->Evaluate();
  if (arg.IsNull()) {
    Value.SetNull(ResultType());
    return Value;
  }
  TETblValue dt_value = arg;
  if (!IsDateKindType(dt_value.Type())) {
    try {
      dt_value.Convert(kFtDateTime);
    } catch (const std::exception&) {
      throw ETblException(2092, {std::string(FieldTypeName(arg.Type())), "DateTime"});
    }
  }
  // A conversion that yields NULL gives a NULL result, not an error.
  if (dt_value.IsNull()) {
    Value.SetNull(ResultType());
    return Value;
  }
  const TDateTime dt = dt_value.AsDateTime();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, minute, second, msec);
  const int64_t day_number = DateTimeToTimeStamp(dt).Date;
  // WEEKDAY counts from Sunday as 1 and DAYOFWEEK from Monday as 1. The double modulo keeps
  // negative day numbers within 0..6.
  const int sunday_first = static_cast<int>(((day_number % 7) + 7) % 7 + 1);  // day 1: Monday
  const int monday_first = static_cast<int>(((day_number - 1) % 7 + 7) % 7 + 1);
  // The month is checked before it is used as an index into kMonthNames.
  if (month < 1 || month > 12) throw std::runtime_error("Invalid argument to date decode");
  switch (Operator) {
    case eoYear:
      Value.SetInteger(year);
      break;
    case eoQuarter:
      Value.SetInteger((month - 1) / 3 + 1);
      break;
    case eoMonth:
      Value.SetInteger(month);
      break;
    case eoDay:
      Value.SetInteger(day);
      break;
    case eoHour:
      Value.SetInteger(hour);
      break;
    case eoMinute:
      Value.SetInteger(minute);
      break;
    case eoSecond:
      Value.SetInteger(second);
      break;
    case eoMSecond:
      Value.SetInteger(msec);
      break;
    case eoWeekDay:
      Value.SetInteger(sunday_first);
      break;
    case eoDayOfWeek:
      Value.SetInteger(monday_first);
      break;
    case eoDayName:
      // Index sunday_first - 1 maps 1, Sunday, to kDayNames[0].
      Value.SetString(kDayNames[static_cast<size_t>(sunday_first - 1)]);
      break;
    case eoMonthName:
      Value.SetString(kMonthNames[static_cast<size_t>(month - 1)]);
      break;
    default:
      throw ETblException(1053, {static_cast<int>(Operator)});
  }
  return Value;
}

std::string TETblExprNodeDateFunction::Text(const TETblFieldSource* source) const {
  if (Children.empty()) return std::string(ExprOperatorText(Operator));
  return FunctionText(*this, source);
}

// --- system values ------------------------------------------------------------------------

const TETblValue& TETblExprNodeSystem::Evaluate() {
  // The user name comes from the USER environment variable, else from LOGNAME, and is '' when
  // neither is set.
  const char* user = std::getenv("USER");
  if (!user) user = std::getenv("LOGNAME");
  Value.SetString(user ? user : "");
  return Value;
}

// --- ISNULL -------------------------------------------------------------------------------

TFieldType TETblExprNodeIsNullFunction::ResultType() const {
  const TFieldType t = Children[0]->ResultType();
  // The first argument's type wins; the fallback's type shows only when the first argument's type
  // is unknown.
  return t != kFtUnknown ? t : Children[1]->ResultType();
}

const TETblValue& TETblExprNodeIsNullFunction::Evaluate() {
  const TETblValue& value = Children[0]->Evaluate();
  // The fallback is evaluated only when the first value is NULL.
  Value = value.IsNull() ? Children[1]->Evaluate() : value;
  return Value;
}

std::string TETblExprNodeIsNullFunction::Text(const TETblFieldSource* source) const {
  return FunctionText(*this, source);
}

// --- CAST ---------------------------------------------------------------------------------

const TETblValue& TETblExprNodeCast::Evaluate() {
  const TETblValue& value = Children[0]->Evaluate();
  if (value.IsNull()) {
    Value.SetNull(type_);
    return Value;
  }
  try {
    TETblValue converted = value;
    converted.Convert(type_);
    // A String target with a positive size keeps the first size characters, not bytes: 'Größe'
    // with size 3 gives 'Grö'.
    if (type_ == kFtString && size_ > 0) {
      const std::string text = converted.ToString();
      converted.SetString(text.substr(0, Utf8Offset(text, static_cast<size_t>(size_))));
    }
    Value = std::move(converted);
  } catch (const std::exception&) {
    // Any failure, in the conversion or in the cut, becomes 2115, which names the target type
    // word.
    throw ETblException(2115, {type_word_});
  }
  return Value;
}

std::string TETblExprNodeCast::Text(const TETblFieldSource* source) const {
  return "CAST(" + Children[0]->Text(source) + " AS " + type_word_ + ")";
}

// --- aggregates ---------------------------------------------------------------------------

TFieldType TETblExprNodeAggregated::ResultType() const {
  switch (Operator) {
    case eoCountAll:
    case eoCount:
      return kFtInteger;
    case eoAvg:
      return kFtFloat;
    case eoSum: {
      const TFieldType t = Children[0]->ResultType();
      if (IsIntegerClass(t)) return t == kFtLargeInt ? kFtLargeInt : kFtInteger;
      return t == kFtCurrency ? kFtCurrency : kFtFloat;
    }
    default:
      return Children[0]->ResultType();
  }
}

// Must run before each group; the extreme starts out as an empty value, which reads as NULL.
void TETblExprNodeAggregated::ResetAggregate() {
  count_ = 0;
  integer_sum_ = true;
  int_sum_ = 0;
  float_sum_ = 0;
  extreme_ = TETblValue();
}

void TETblExprNodeAggregated::Accumulate() {
  // COUNT(*) counts every row, NULLs included; every other aggregate skips NULL arguments.
  if (Operator == eoCountAll) {
    ++count_;
    return;
  }
  const TETblValue& value = Children[0]->Evaluate();
  if (value.IsNull()) return;
  ++count_;
  switch (Operator) {
    case eoSum:
    case eoAvg: {
      TExprNumber n;
      if (!ExprNumber(value, n)) {
        throw ETblException(2109, {std::string(ExprOperatorText(Operator))});
      }
      // Both sums are kept. float_sum_ grows always, int_sum_ only until a non-integer or an
      // overflow, after which the float sum is the result: 1, 2 and 2.5 give SUM 5.5.
      float_sum_ += n.AsDouble();
      if (!n.is_int) {
        integer_sum_ = false;
      } else if (integer_sum_ && __builtin_add_overflow(int_sum_, n.i, &int_sum_)) {
        integer_sum_ = false;
      }
      break;
    }
    case eoMin:
    case eoMax: {
      // The first non-NULL value seeds the extreme, and after that Compare decides; on a tie the
      // earlier value stays.
      if (extreme_.IsNull()) {
        extreme_ = value;
        break;
      }
      const int c = Compare(value, extreme_);
      if ((Operator == eoMin && c == kCmpLess) || (Operator == eoMax && c == kCmpGreater)) {
        extreme_ = value;
      }
      break;
    }
    default:
      break;
  }
}

const TETblValue& TETblExprNodeAggregated::Evaluate() {
  switch (Operator) {
    case eoCountAll:
    case eoCount:
      // COUNT becomes LargeInt only when the count leaves the int32 range.
      SetIntegerResult(Value, count_, false);
      break;
    case eoSum:
      // SUM and AVG over no non-NULL rows are NULL, while COUNT is 0 then.
      if (count_ == 0) {
        Value.SetNull(ResultType());
      } else if (integer_sum_) {
        // An integer-mode sum keeps LargeInt when ResultType is LargeInt, and otherwise shrinks to
        // Integer when it fits.
        SetIntegerResult(Value, int_sum_, ResultType() == kFtLargeInt);
      } else if (ResultType() == kFtCurrency) {
        Value.SetCurrency(float_sum_);
      } else {
        Value.SetFloat(float_sum_);
      }
      break;
    case eoAvg:
      if (count_ == 0) {
        Value.SetNull(kFtFloat);
      } else {
        Value.SetFloat(float_sum_ / static_cast<double>(count_));
      }
      break;
    default:
      if (extreme_.IsNull()) {
        Value.SetNull(ResultType());
      } else {
        Value = extreme_;
      }
      break;
  }
  return Value;
}

std::string TETblExprNodeAggregated::Text(const TETblFieldSource* source) const {
  if (Operator == eoCountAll) return "COUNT(*)";
  return FunctionText(*this, source);
}

// --- sub-queries --------------------------------------------------------------------------

TFieldType TETblExprNodeSubQuery::ResultType() const {
  return Operator == eoSubQuery ? scalar_type_ : kFtBoolean;
}

void TETblExprNodeSubQuery::Bind(const TETblFieldSource& source) {
  TETblExprNode::Bind(source);
  query_->Bind(source);
  // A select-list column of a scalar sub-query takes the type of its column.
  if (Operator == eoSubQuery && scalar_type_ == kFtUnknown) scalar_type_ = query_->ColumnType();
}

bool TETblExprNodeSubQuery::RefersOnlyTo(const TETblFieldSource& source) const {
  // Passes the push-down test only when both the operands and the inner query refer to nothing but
  // `source`.
  return TETblExprNode::RefersOnlyTo(source) && query_->RefersOnlyTo(source);
}

const TETblValue& TETblExprNodeSubQuery::Evaluate() {
  // The inner query runs again on every evaluation, with rows_ emptied first.
  rows_.clear();
  switch (Operator) {
    case eoSubQuery: {
      const int n = query_->Run(rows_, 2);
      // A scalar sub-query must yield exactly one row: no row raises 56, and more than one raises
      // 57.
      if (n == 0) throw ETblException(56);
      if (n > 1) throw ETblException(57);
      Value = rows_[0];
      // The type seen at run time replaces the bound type, so later ResultType calls report the
      // type of the actual value.
      scalar_type_ = Value.Type();
      return Value;
    }
    case eoExists:
      Value.SetBoolean(query_->Run(rows_, 1) > 0);
      return Value;
    default: {
      if (query_->ColumnCount() < 1) throw ETblException(65);
      query_->Run(rows_, 0);
      // No row: IN is false and NOT IN true, whatever the value (a NULL value too).
      if (rows_.empty()) {
        Value.SetBoolean(Operator == eoSubQueryNotIn);
        return Value;
      }
      // A NULL probe gives NULL. No match with a NULL among the rows also gives NULL, so 3 IN (1,
      // NULL) and 3 NOT IN (1, NULL) are both NULL, while 1 NOT IN (1, NULL) is false.
      const TETblValue& value = Children[0]->Evaluate();
      if (value.IsNull()) {
        Value.SetNull(kFtBoolean);
        return Value;
      }
      int result = 0;
      for (const TETblValue& row : rows_) {
        if (row.IsNull()) {
          result = -1;
          continue;
        }
        if (Compare(value, row) == kCmpEqual) {
          result = 1;
          break;
        }
      }
      // Negation applies only to a definite result; the unknown marker -1 stays NULL.
      if (Operator == eoSubQueryNotIn && result >= 0) result = !result;
      if (result < 0) {
        Value.SetNull(kFtBoolean);
      } else {
        Value.SetBoolean(result != 0);
      }
      return Value;
    }
  }
}

std::string TETblExprNodeSubQuery::Text(const TETblFieldSource* source) const {
  const std::string query = "(" + query_->Text() + ")";
  switch (Operator) {
    case eoSubQuery:
      return query;
    case eoExists:
      return "EXISTS " + query;
    default:
      return Children[0]->Text(source) + " " + std::string(ExprOperatorText(Operator)) + " " +
             query;
  }
}

}  // namespace hv
