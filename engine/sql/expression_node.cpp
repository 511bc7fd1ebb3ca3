/*
 * Evaluates SQL expression trees of constants, column references, comparisons and Boolean
 * operators, and prints them back as SQL. Bind must run before Evaluate: it resolves each column
 * against a field source or an enclosing query's current row, and lets comparisons pre-convert
 * constants. Evaluate writes each node's result into its own Value member and returns a reference
 * to it, so a parent reads a child's result before evaluating that child again. Truth is
 * three-valued (1, 0 and -1 for unknown), stored as a Boolean or a Boolean NULL. LIKE matches raw
 * Windows-1252 bytes when both operands allow it, and UTF-8 characters otherwise.
 */
#include "engine/sql/expression_node.h"

#include <array>
#include <cstring>

#include "engine/container/locale_text.h"
#include "engine/sql/expression_values.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Pairs an operator code with its SQL spelling; the spelling is empty for nodes printed by their
// own Text (constants, fields, sub-queries).
struct OperatorName {
  TETblExprOperator op;
  std::string_view text;
};

// Indexed by operator code, with one entry per code from eoNone to eoExists; COUNT is spelled the
// same for eoCountAll and eoCount.
constexpr std::array<OperatorName, eoExists + 1> kOperatorNames = {{
    {eoNone, ""},
    {eoConst, ""},
    {eoField, ""},
    {eoEqual, "="},
    {eoNotEqual, "<>"},
    {eoGreater, ">"},
    {eoLess, "<"},
    {eoGreaterOrEqual, ">="},
    {eoLessOrEqual, "<="},
    {eoNot, "NOT"},
    {eoAnd, "AND"},
    {eoOr, "OR"},
    {eoIn, "IN"},
    {eoNotIn, "NOT IN"},
    {eoBetween, "BETWEEN"},
    {eoNotBetween, "NOT BETWEEN"},
    {eoLike, "LIKE"},
    {eoNotLike, "NOT LIKE"},
    {eoIsNull, "IS NULL"},
    {eoIsNotNull, "IS NOT NULL"},
    {eoIsTrue, "IS TRUE"},
    {eoIsNotTrue, "IS NOT TRUE"},
    {eoIsFalse, "IS FALSE"},
    {eoIsNotFalse, "IS NOT FALSE"},
    {eoIsUnknown, "IS UNKNOWN"},
    {eoIsNotUnknown, "IS NOT UNKNOWN"},
    {eoAdd, "+"},
    {eoSubtract, "-"},
    {eoMultiply, "*"},
    {eoDivide, "/"},
    {eoModulo, "MOD"},
    {eoBitAnd, "&"},
    {eoBitOr, "|"},
    {eoShl, "SHL"},
    {eoShr, "SHR"},
    {eoXor, "XOR"},
    {eoNegate, "-"},
    {eoBitNot, "~"},
    {eoAbs, "ABS"},
    {eoCeil, "CEIL"},
    {eoFloor, "FLOOR"},
    {eoPower, "POWER"},
    {eoRandom, "RANDOM"},
    {eoRound, "ROUND"},
    {eoSign, "SIGN"},
    {eoTrunc, "TRUNC"},
    {eoHex, "HEX"},
    {eoConcat, "||"},
    {eoUpper, "UPPER"},
    {eoLower, "LOWER"},
    {eoTrim, "TRIM"},
    {eoLTrim, "LTRIM"},
    {eoRTrim, "RTRIM"},
    {eoLength, "LENGTH"},
    {eoPos, "POS"},
    {eoSubstring, "SUBSTRING"},
    {eoToString, "TOSTRING"},
    {eoSysDate, "SYSDATE"},
    {eoCurrentDate, "CURRENT_DATE"},
    {eoCurrentTime, "CURRENT_TIME"},
    {eoToDate, "TODATE"},
    {eoYear, "YEAR"},
    {eoQuarter, "QUARTER"},
    {eoMonth, "MONTH"},
    {eoDay, "DAY"},
    {eoHour, "HOUR"},
    {eoMinute, "MINUTE"},
    {eoSecond, "SECOND"},
    {eoMSecond, "MSECOND"},
    {eoWeekDay, "WEEKDAY"},
    {eoDayOfWeek, "DAYOFWEEK"},
    {eoDayName, "DAYNAME"},
    {eoMonthName, "MONTHNAME"},
    {eoUser, "USER"},
    {eoIsNullFunction, "ISNULL"},
    {eoCast, "CAST"},
    {eoCountAll, "COUNT"},
    {eoCount, "COUNT"},
    {eoSum, "SUM"},
    {eoAvg, "AVG"},
    {eoMin, "MIN"},
    {eoMax, "MAX"},
    {eoSubQuery, ""},
    {eoSubQueryIn, "IN"},
    {eoSubQueryNotIn, "NOT IN"},
    {eoExists, "EXISTS"},
}};

// Compile-time check that entry i holds operator i, so a reordered enum or a missing row fails the
// build.
constexpr bool OperatorNamesInOrder() {
  for (size_t i = 0; i < kOperatorNames.size(); ++i) {
    if (kOperatorNames[i].op != i) return false;
  }
  return kOperatorNames.back().op == eoExists;
}
static_assert(OperatorNamesInOrder(), "kOperatorNames lists every operator in enum order");

// Negative truth gives a Boolean NULL, zero gives FALSE, anything else TRUE; returning the value
// lets Evaluate return the call directly.
const TETblValue& SetTruth(TETblValue& value, int truth) {
  if (truth < 0) {
    value.SetNull(kFtBoolean);
  } else {
    value.SetBoolean(truth != 0);
  }
  return value;
}

// A LIKE operand that is Windows-1252 text or NULL (""), as it stands in the value.
bool AnsiOperand(const TETblValue& value, std::string_view& text) {
  if (value.IsNull()) {
    text = {};
    return true;
  }
  // Any other type returns false, so the caller handles the value by its type instead.
  if (!IsAnsiTextType(value.Type())) return false;
  const auto data = value.Data();
  text = std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
  // The text ends at the first NUL byte, e.g. bytes "ab\0\0" give "ab".
  text = text.substr(0, text.find('\0'));
  return true;
}

// The number of bytes of the UTF-8 character starting at `pos`.
size_t CharLength(std::string_view text, size_t pos) {
  // Counts the lead byte plus the continuation bytes (10xxxxxx) after it, e.g. C3 A9 gives 2; it
  // stops at the end of text, so a cut-off sequence gives fewer bytes.
  size_t n = 1;
  while (pos + n < text.size() && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// The views point into text, which must outlive the returned vector.
std::vector<std::string_view> SplitChars(std::string_view text) {
  std::vector<std::string_view> chars;
  chars.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t n = CharLength(text, pos);
    chars.push_back(text.substr(pos, n));
    pos += n;
  }
  return chars;
}

// Single characters compared case-sensitively by the locale's rules; two different ASCII
// characters are never equal, which spares the collator on the common path.
bool SameChar(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (a.size() == 1 && b.size() == 1 && static_cast<unsigned char>(a[0]) < 0x80 &&
      static_cast<unsigned char>(b[0]) < 0x80) {
    return false;
  }
  // Non-ASCII characters go to the locale comparison; a zero result means equal.
  return AnsiCompareStr(a, b) == 0;
}

// "%" matches any run of characters (also none), "_" exactly one character, every other
// pattern character one equal character. Runs of "%" act as one; the matcher backtracks
// only to the last "%", so its time stays proportional to pattern times value length.
bool LikeMatch(const std::vector<std::string_view>& pattern, std::string_view value) {
  // Example "a%c" against "abc": 'a' matches, '%' sets star to 2 and mark to 1, 'c' fails on 'b',
  // so mark goes to 2 and 'c' is retried and matches, leaving both ends reached.
  size_t p = 0;
  size_t v = 0;
  size_t star = std::string_view::npos;
  size_t mark = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == "%") {
      while (p < pattern.size() && pattern[p] == "%") ++p;
      // A trailing "%" matches whatever is left of the value.
      if (p == pattern.size()) return true;
      star = p;
      mark = v;
      continue;
    }
    const size_t n = CharLength(value, v);
    if (p < pattern.size() && (pattern[p] == "_" || SameChar(pattern[p], value.substr(v, n)))) {
      ++p;
      v += n;
      continue;
    }
    // With no earlier "%" there is nothing to retry, so the mismatch is final.
    if (star == std::string_view::npos) return false;
    // Retries with the last "%" taking one more value character.
    mark += CharLength(value, mark);
    v = mark;
    p = star;
  }
  while (p < pattern.size() && pattern[p] == "%") ++p;
  return p == pattern.size();
}

// Doubles each single quote, e.g. it's becomes 'it''s'.
std::string QuoteText(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  out.push_back('\'');
  return out;
}

// Covers AND, OR, concatenation and the codes eoAdd to eoXor, which in the operator order are the
// arithmetic, bit and shift operators.
bool NeedsParens(const TETblExprNode& child) {
  return child.Operator == eoOr || child.Operator == eoAnd ||
         (child.Operator >= eoAdd && child.Operator <= eoXor) || child.Operator == eoConcat;
}

std::string ChildText(const TETblExprNode& child, const TETblFieldSource* source) {
  return NeedsParens(child) ? "(" + child.Text(source) + ")" : child.Text(source);
}

}  // namespace

// A code past the table gives an empty view instead of reading out of range.
std::string_view ExprOperatorText(TETblExprOperator op) {
  // The table lists the operators in their order (checked below), so the code is the index.
  return op < kOperatorNames.size() ? kOperatorNames[op].text : std::string_view();
}

// --- base ---------------------------------------------------------------------------------

void TETblExprNode::Bind(const TETblFieldSource& source) {
  // Binds every child in order; a node with no children binds nothing.
  for (auto& child : Children) child->Bind(source);
}

// Returns nullptr and sets text and type when the value is Windows-1252 text or NULL; otherwise
// returns the value for typed handling.
const TETblValue* TETblExprNode::AnsiOrValue(const TETblValue& value, std::string_view& text,
                                             TFieldType& type) {
  if (!AnsiOperand(value, text)) return &value;
  type = value.Type();
  return nullptr;
}

// True only if every child agrees; a node without children is true.
bool TETblExprNode::RefersOnlyTo(const TETblFieldSource& source) const {
  for (const auto& child : Children) {
    if (!child->RefersOnlyTo(source)) return false;
  }
  return true;
}

// --- constants ----------------------------------------------------------------------------

TETblExprNodeConst::TETblExprNodeConst(TETblValue value) : TETblExprNode(eoConst) {
  SetValue(std::move(value));
}

// The default branch converts a copy, so Value keeps its type between prints.
std::string TETblExprNodeConst::Text(const TETblFieldSource*) const {
  if (Value.IsNull()) return "NULL";
  switch (Value.Type()) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
      return QuoteText(Value.ToString());
    case kFtWideString:
      // Wide text is turned from UTF-16 into UTF-8 before quoting.
      return QuoteText(Utf16ToUtf8(Value.WideText()));
    case kFtBoolean:
      return Value.AsBoolean() ? "TRUE" : "FALSE";
    default: {
      TETblValue copy = Value;
      copy.Convert(kFtString);
      return copy.ToString();
    }
  }
}

// --- field references ---------------------------------------------------------------------

TETblExprNodeField::TETblExprNodeField(std::string table_name, std::string field_name)
    : TETblExprNode(eoField),
      table_name_(std::move(table_name)),
      field_name_(std::move(field_name)) {}

// The enclosing query is searched first only when outer_first_ is set; otherwise this source comes
// first and the enclosing query only when the source has no match.
void TETblExprNodeField::Bind(const TETblFieldSource& source) {
  int count = 0;
  int index = -1;
  const TETblFieldSource* bound = nullptr;
  if (outer_first_) bound = TETblOuterRows::Find(table_name_, field_name_, index);
  if (bound != nullptr) {
    count = 1;
  } else {
    // FindField reports how many columns match; more than one means the name is ambiguous.
    index = source.FindField(table_name_, field_name_, count);
    bound = &source;
  }
  if (count == 0) {
    // Inside a sub-query: a column of an enclosing query, read in its current row.
    if (const TETblFieldSource* outer = TETblOuterRows::Find(table_name_, field_name_, index)) {
      bound = outer;
      count = 1;
    }
  }
  // Error 2108 for a name that is missing or ambiguous (count 2 or more).
  if (count != 1 || index < 0) throw ETblException(2108, {Reference()});
  source_ = bound;
  field_index_ = index;
  // The column's type is cached from whichever source matched.
  field_type_ = bound->FieldType(index);
}

bool TETblExprNodeField::RefersOnlyTo(const TETblFieldSource& source) const {
  int index = -1;
  if (outer_first_ && TETblOuterRows::Find(table_name_, field_name_, index) != nullptr) {
    return true;
  }
  int count = 0;
  source.FindField(table_name_, field_name_, count);
  // A name found in this source counts only if it is unique there.
  if (count != 0) return count == 1;
  // A column of an enclosing query is a constant for every source of this one.
  return TETblOuterRows::Find(table_name_, field_name_, index) != nullptr;
}

// Reads the current row of the bound source on every call.
const TETblValue& TETblExprNodeField::Evaluate() {
  if (!source_) throw ETblException(2108, {Reference()});
  source_->GetFieldValue(field_index_, Value);
  return Value;
}

const TETblValue* TETblExprNodeField::EvaluateAnsi(std::string_view& text, TFieldType& type) {
  if (!source_) throw ETblException(2108, {Reference()});
  // When the source can hand out the column's raw text, no value is copied.
  if (source_->GetAnsiText(field_index_, text)) {
    type = kFtString;
    return nullptr;
  }
  return TETblExprNode::EvaluateAnsi(text, type);
}

// With a source given, a column unknown to it and to every enclosing query raises 1052; an
// ambiguous name is not rejected here.
std::string TETblExprNodeField::Text(const TETblFieldSource* source) const {
  if (source) {
    int count = 0;
    source->FindField(table_name_, field_name_, count);
    int index = -1;
    if (count == 0 && TETblOuterRows::Find(table_name_, field_name_, index) == nullptr) {
      throw ETblException(1052, {Reference()});
    }
  }
  return table_name_.empty() ? field_name_ : table_name_ + "." + field_name_;
}

// --- comparisons --------------------------------------------------------------------------

void TETblExprNodeComparison::Bind(const TETblFieldSource& source) {
  // Children are bound first, so the other side's ResultType is known below.
  TETblExprNode::Bind(source);
  // NOT has one child; only two-operand comparisons are prepared.
  if (Operator == eoNot || Children.size() != 2) return;
  // A constant compared with a column is brought to the column's type once, when that type
  // is the common type anyway, instead of being converted for every row.
  for (size_t k = 0; k < 2; ++k) {
    auto* constant_node = dynamic_cast<TETblExprNodeConst*>(Children[k].get());
    if (!constant_node) continue;
    TETblExprNodeConst& constant = *constant_node;
    constant.Value = constant.Original();  // as parsed, whatever an earlier binding did
    const TETblExprNode& other = *Children[1 - k];
    if (constant.Value.IsNull()) continue;
    const TFieldType other_type = other.ResultType();
    if (other_type == kFtUnknown || other_type == constant.Value.Type()) continue;
    // The operands go to CommonType in the order they stand in the expression.
    const TFieldType common = k == 0 ? CommonType(constant.Value.Type(), other_type)
                                     : CommonType(other_type, constant.Value.Type());
    // When the common type is not the column's type, each row needs a conversion anyway, so the
    // constant is left as parsed.
    if (common != other_type) continue;
    try {
      TETblValue converted = constant.Value;
      converted.Convert(common);
      constant.Value = std::move(converted);
    } catch (const std::exception&) {
      // left as it is: the comparison raises the conversion error when it runs
    }
  }
}

// Fast path for two integers (4 bytes), two floats (8 bytes) or two Windows-1252 strings; false
// hands the pair to the general Compare.
bool TETblExprNodeComparison::CompareSameType(const TETblValue& left, const TETblValue& right,
                                              int& result) {
  const TFieldType lt = left.Type();
  const TFieldType rt = right.Type();
  // NULLs go to Compare, whose NULL codes the caller turns into unknown.
  if (left.IsNull() || right.IsNull()) return false;
  const auto a = left.Data();
  const auto b = right.Data();
  auto ordering = [&result](auto x, auto y) {
    result = x == y ? kCmpEqual : (x > y ? kCmpGreater : kCmpLess);
    return true;
  };
  if ((lt == kFtInteger || lt == kFtAutoInc) && (rt == kFtInteger || rt == kFtAutoInc)) {
    // Too short a buffer is left to Compare rather than read past its end.
    if (a.size() < 4 || b.size() < 4) return false;
    int32_t x = 0;
    int32_t y = 0;
    std::memcpy(&x, a.data(), 4);
    std::memcpy(&y, b.data(), 4);
    return ordering(x, y);
  }
  if (lt == kFtFloat && rt == kFtFloat) {
    if (a.size() < 8 || b.size() < 8) return false;
    double x = 0;
    double y = 0;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return ordering(x, y);
  }
  if (lt == kFtString && rt == kFtString) {
    const std::string_view x = AnsiTextView(left);
    const std::string_view y = AnsiTextView(right);
    if (x == y) {
      result = kCmpEqual;  // a text always compares equal to itself
      return true;
    }
    // The members are reused from row to row; both sides become UTF-8 before the locale
    // comparison.
    left_text_.clear();
    right_text_.clear();
    AppendAnsiToUtf8(x, left_text_);
    AppendAnsiToUtf8(y, right_text_);
    const int c = AnsiCompareStr(left_text_, right_text_);
    result = c == 0 ? kCmpEqual : (c > 0 ? kCmpGreater : kCmpLess);
    return true;
  }
  return false;
}

const TETblValue& TETblExprNodeComparison::Evaluate() {
  if (Operator == eoNot) {
    const int truth = ExprTruth(Children[0]->Evaluate());
    // NOT keeps unknown as unknown and swaps 1 and 0.
    return SetTruth(Value, truth < 0 ? -1 : !truth);
  }
  const TETblValue& left = Children[0]->Evaluate();
  const TETblValue& right = Children[1]->Evaluate();
  int c = 0;
  // Compare runs only when the fast path declines.
  if (!CompareSameType(left, right, c)) c = Compare(left, right);
  // Codes from kCmpLeftNull upward mean a NULL side, so the result is unknown.
  if (c >= kCmpLeftNull) return SetTruth(Value, -1);
  bool result = false;
  switch (Operator) {
    case eoEqual:
      result = c == kCmpEqual;
      break;
    case eoNotEqual:
      result = c != kCmpEqual;
      break;
    case eoGreater:
      result = c == kCmpGreater;
      break;
    case eoLess:
      result = c == kCmpLess;
      break;
    case eoGreaterOrEqual:
      // "Not less" also covers equal, which gives >=.
      result = c != kCmpLess;
      break;
    case eoLessOrEqual:
      result = c != kCmpGreater;
      break;
    default:
      // Error 1053 carries the code of an operator this node cannot evaluate.
      throw ETblException(1053, {static_cast<int>(Operator)});
  }
  return SetTruth(Value, result ? 1 : 0);
}

std::string TETblExprNodeComparison::Text(const TETblFieldSource* source) const {
  // NOT is printed as a prefix; every other comparison is infix with spaces.
  if (Operator == eoNot) return "NOT " + ChildText(*Children[0], source);
  return ChildText(*Children[0], source) + " " + std::string(ExprOperatorText(Operator)) + " " +
         ChildText(*Children[1], source);
}

// --- Boolean operators --------------------------------------------------------------------

bool TETblExprNodeBoolean::Like() {
  // Windows-1252 text on both sides (or NULL, taking part as ""): matched as it stands.
  std::string_view value_bytes;
  std::string_view pattern_bytes;
  TFieldType value_type = kFtUnknown;
  TFieldType pattern_type = kFtUnknown;
  // nullptr from EvaluateAnsi means the operand's text is in value_bytes.
  const TETblValue* value_ptr = Children[0]->EvaluateAnsi(value_bytes, value_type);
  const TETblValue* pattern_ptr = Children[1]->EvaluateAnsi(pattern_bytes, pattern_type);
  if (value_ptr == nullptr && pattern_ptr == nullptr) {
    // An unknown type counts as text, so both sides still need a text common type.
    const TFieldType vt = value_type == kFtUnknown ? kFtString : value_type;
    const TFieldType pt = pattern_type == kFtUnknown ? kFtString : pattern_type;
    const TFieldType common = CommonType(vt, pt);
    // Non-text operands are rejected with error 2114.
    if (common != kFtString && common != kFtWideString) throw ETblException(2114, {"LIKE"});
    // The compiled pattern is kept while the pattern bytes stay the same.
    if (!like_.IsCompiled(pattern_bytes)) like_.Compile(pattern_bytes);
    return like_.Matches(value_bytes);
  }
  // Otherwise through UTF-8 text; an operand already handed out as text is converted.
  const TFieldType vt = value_ptr ? value_ptr->Type() : value_type;
  const TFieldType pt = pattern_ptr ? pattern_ptr->Type() : pattern_type;
  const TFieldType common =
      CommonType(vt == kFtUnknown ? kFtString : vt, pt == kFtUnknown ? kFtString : pt);
  if (common != kFtString && common != kFtWideString) throw ETblException(2114, {"LIKE"});
  std::string value_text;
  std::string pattern_text;
  bool wide = false;
  // ExprText turns a typed value into UTF-8 text, raising 2114 for LIKE on failure.
  if (value_ptr) {
    ExprText(*value_ptr, value_text, wide, 2114, "LIKE");
  } else {
    value_text = AnsiToUtf8(value_bytes);
  }
  if (pattern_ptr) {
    ExprText(*pattern_ptr, pattern_text, wide, 2114, "LIKE");
  } else {
    pattern_text = AnsiToUtf8(pattern_bytes);
  }
  // Constant patterns are split into characters once.
  if (!like_cached_ || pattern_text != like_pattern_) {
    like_pattern_ = pattern_text;
    like_chars_.clear();
    // The views point into like_pattern_, so that member is assigned before splitting and left
    // alone while they are used.
    for (const std::string_view c : SplitChars(like_pattern_)) like_chars_.push_back(c);
    like_cached_ = true;
  }
  return LikeMatch(like_chars_, value_text);
}

const TETblValue& TETblExprNodeBoolean::Evaluate() {
  switch (Operator) {
    case eoAnd:
      for (auto& child : Children) {
        const int truth = ExprTruth(child->Evaluate());
        // AND stops at the first child that is not true and returns that child's truth.
        if (truth <= 0) return SetTruth(Value, truth);
      }
      return SetTruth(Value, 1);
    case eoOr: {
      bool any_null = false;
      for (auto& child : Children) {
        const int truth = ExprTruth(child->Evaluate());
        // OR returns true at the first true child; an unknown child only makes a final false
        // unknown.
        if (truth == 1) return SetTruth(Value, 1);
        if (truth < 0) any_null = true;
      }
      return SetTruth(Value, any_null ? -1 : 0);
    }
    case eoIn:
    case eoNotIn: {
      const TETblValue& value = Children[0]->Evaluate();
      // A NULL left side makes IN and NOT IN unknown without evaluating the list.
      if (value.IsNull()) return SetTruth(Value, -1);
      int result = 0;
      for (size_t k = 1; k < Children.size(); ++k) {
        const TETblValue& element = Children[k]->Evaluate();
        if (element.IsNull()) {
          // A NULL element makes the result unknown unless a later element matches: 1 IN (NULL, 2)
          // is unknown, 1 IN (NULL, 1) is true.
          result = -1;
          continue;
        }
        if (Compare(value, element) == kCmpEqual) {
          result = 1;
          break;
        }
      }
      // NOT IN negates only a known result; unknown stays unknown.
      if (Operator == eoNotIn && result >= 0) result = !result;
      return SetTruth(Value, result);
    }
    case eoBetween:
    case eoNotBetween: {
      const TETblValue& value = Children[0]->Evaluate();
      if (value.IsNull()) return SetTruth(Value, -1);
      const TETblValue& low = Children[1]->Evaluate();
      const TETblValue& high = Children[2]->Evaluate();
      int result = 1;
      // A NULL bound can still make the result false: 5 BETWEEN NULL AND 3 is false, but 2 BETWEEN
      // NULL AND 3 is unknown.
      if (!low.IsNull() && Compare(value, low) == kCmpLess) result = 0;
      if (!high.IsNull() && Compare(value, high) == kCmpGreater) result = 0;
      if (result != 0 && (low.IsNull() || high.IsNull())) result = -1;
      if (Operator == eoNotBetween && result >= 0) result = !result;
      return SetTruth(Value, result);
    }
    case eoLike:
      // LIKE itself returns only true or false; a NULL taken as Windows-1252 text counts as ''.
      return SetTruth(Value, Like() ? 1 : 0);
    case eoNotLike:
      return SetTruth(Value, Like() ? 0 : 1);
    case eoIsNull:
      // IS NULL and IS NOT NULL are always known.
      return SetTruth(Value, Children[0]->Evaluate().IsNull() ? 1 : 0);
    case eoIsNotNull:
      return SetTruth(Value, Children[0]->Evaluate().IsNull() ? 0 : 1);
    case eoIsTrue:
    case eoIsNotTrue:
    case eoIsFalse:
    case eoIsNotFalse:
    case eoIsUnknown:
    case eoIsNotUnknown: {
      // The IS tests turn any truth, unknown included, into a known result; the NOT forms negate
      // it.
      const int truth = ExprTruth(Children[0]->Evaluate());
      bool result = false;
      if (Operator == eoIsTrue || Operator == eoIsNotTrue) result = truth == 1;
      if (Operator == eoIsFalse || Operator == eoIsNotFalse) result = truth == 0;
      if (Operator == eoIsUnknown || Operator == eoIsNotUnknown) result = truth < 0;
      if (Operator == eoIsNotTrue || Operator == eoIsNotFalse || Operator == eoIsNotUnknown) {
        result = !result;
      }
      return SetTruth(Value, result ? 1 : 0);
    }
    default:
      throw ETblException(1053, {static_cast<int>(Operator)});
  }
}

std::string TETblExprNodeBoolean::Text(const TETblFieldSource* source) const {
  const std::string op(ExprOperatorText(Operator));
  switch (Operator) {
    case eoAnd:
    case eoOr: {
      std::string out;
      for (size_t k = 0; k < Children.size(); ++k) {
        if (k) out += " " + op + " ";
        const TETblExprNode& c = *Children[k];
        // A nested AND or OR of the other kind is parenthesized, as in a AND (b OR c); a nested
        // node of the same kind is printed flat.
        out += (c.Operator == eoOr || c.Operator == eoAnd) && c.Operator != Operator
                   ? "(" + c.Text(source) + ")"
                   : c.Text(source);
      }
      return out;
    }
    case eoIn:
    case eoNotIn: {
      std::string out = ChildText(*Children[0], source) + " " + op + " (";
      for (size_t k = 1; k < Children.size(); ++k) {
        if (k > 1) out += ", ";
        // List elements are printed without added parentheses.
        out += Children[k]->Text(source);
      }
      return out + ")";
    }
    case eoBetween:
    case eoNotBetween:
      return ChildText(*Children[0], source) + " " + op + " " + ChildText(*Children[1], source) +
             " AND " + ChildText(*Children[2], source);
    case eoLike:
    case eoNotLike:
      return ChildText(*Children[0], source) + " " + op + " " + ChildText(*Children[1], source);
    default:
      // Remaining operators are postfix tests such as "x IS NULL".
      return ChildText(*Children[0], source) + " " + op;
  }
}

}  // namespace hv
