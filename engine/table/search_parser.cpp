/*
 * Turns a filter text into a tree of or, and, not and condition nodes, binds each condition to a
 * field of a table, then tests records one at a time (Matches) or combines sorted record sets per
 * node (MatchSet). TReader reads the text by recursive descent: "or" binds loosest, then "and",
 * then "not" and brackets. Each node owns its children through unique_ptr. The order of calls is
 * Parse, then Bind, then Matches or MatchSet; the last two throw logic_error until a Bind has
 * succeeded. Binding finds the field, converts the literal, splits like patterns into UTF-8
 * characters and settles prefix comparison, which IndexUse then turns into an answer an index can
 * give.
 */
#include "engine/table/search_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {

namespace {

// Only "not" and brackets raise the depth, so a flat chain such as "a=1 or b=2 or ..." never
// reaches this limit, while the 201st nested level throws instead of recursing further.
constexpr int kMaxNesting = 200;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Letters, digits, "_" and every byte of a non-ASCII character.
bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Every byte of 0x80 and above counts, so a UTF-8 field name is read whole; the cast to unsigned
  // char keeps isalnum defined for those bytes.
  return u >= 0x80 || std::isalnum(u) != 0 || c == '_';
}

char LowerAscii(char c) {
  // Only ASCII letters are folded, so keywords match in any ASCII case; the keyword lists are
  // written in lower case to match.
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsOneOf(TFieldType type, std::initializer_list<TFieldType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Recursive-descent reader over the filter text.
class TReader {
 public:
  explicit TReader(std::string_view text) : text_(text) {}

  // Blank text throws at once; text left over after a full expression throws with that rest
  // quoted, e.g. "a = 1 b" reports "b".
  std::unique_ptr<TSearchNode> ParseAll() {
    SkipBlanks();
    if (AtEnd()) throw std::runtime_error("TSearchParser.Parse - Expression is blank.");
    auto root = Expression(0);
    SkipBlanks();
    if (!AtEnd()) {
      throw std::runtime_error("End of line expected, but \"" + Rest() + "\" found");
    }
    return root;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  std::string Rest() const { return std::string(text_.substr(std::min(pos_, text_.size()))); }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }

  // The keyword `word` (ignoring case) at `at`, not followed by a name character.
  bool WordAt(size_t at, std::string_view word) const {
    if (at + word.size() > text_.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (LowerAscii(text_[at + i]) != word[i]) return false;
    }
    // A keyword must end at a non-name character, so "orders" is not read as "or" followed by
    // "ders".
    return at + word.size() == text_.size() || !IsNameChar(text_[at + word.size()]);
  }
  // Consumes `words` separated by at least one blank; false (nothing consumed) otherwise.
  bool TakeWords(std::initializer_list<std::string_view> words) {
    // The work uses a local cursor, so a failed try leaves pos_ untouched; "is not null" is tried
    // after "is null" has failed on "not" without anything having been consumed.
    size_t at = pos_;
    bool first = true;
    for (std::string_view word : words) {
      if (!first) {
        const size_t before = at;
        while (at < text_.size() && IsBlank(text_[at])) ++at;
        if (at == before) return false;
      }
      if (!WordAt(at, word)) return false;
      at += word.size();
      first = false;
    }
    pos_ = at;
    return true;
  }

  void CheckDepth(int depth) const {
    if (depth > kMaxNesting) {
      throw std::runtime_error("TSearchParser.Parse - Expression is nested too deeply.");
    }
  }

  // Sibling terms are read at the same depth; only nesting counts toward kMaxNesting.
  std::unique_ptr<TSearchNode> Expression(int depth) {
    auto node = Term(depth);
    while (true) {
      SkipBlanks();
      if (!TakeWords({"or"})) return node;
      auto right = Term(depth);
      node = Join(TSearchNode::kOr, std::move(node), std::move(right));
    }
  }

  // Because Term sits below Expression, "a=1 or b=2 and c=3" becomes Or(a=1, And(b=2, c=3)).
  std::unique_ptr<TSearchNode> Term(int depth) {
    auto node = Factor(depth);
    while (true) {
      SkipBlanks();
      if (!TakeWords({"and"})) return node;
      auto right = Factor(depth);
      node = Join(TSearchNode::kAnd, std::move(node), std::move(right));
    }
  }

  // Chains of one operator become one node with many children.
  static std::unique_ptr<TSearchNode> Join(TSearchNode::TKind kind,
                                           std::unique_ptr<TSearchNode> left,
                                           std::unique_ptr<TSearchNode> right) {
    // Only the left side is tested: "a and b and c" grows one And node to three children, and "(a
    // and b) and c" is flattened the same way without changing its meaning.
    if (left->kind == kind) {
      left->children.push_back(std::move(right));
      return left;
    }
    auto node = std::make_unique<TSearchNode>();
    node->kind = kind;
    node->children.push_back(std::move(left));
    node->children.push_back(std::move(right));
    return node;
  }

  std::unique_ptr<TSearchNode> Factor(int depth) {
    CheckDepth(depth);
    SkipBlanks();
    // "not" is tried before a field name, so a field named not must be written as [not]; otherwise
    // "not = 1" negates and then fails with "Invalid field name".
    if (TakeWords({"not"})) {
      auto node = std::make_unique<TSearchNode>();
      node->kind = TSearchNode::kNot;
      node->children.push_back(Factor(depth + 1));
      return node;
    }
    // A bracketed group is a full Expression one level deeper; its closing bracket is required
    // before the group counts.
    if (!AtEnd() && text_[pos_] == '(') {
      ++pos_;
      auto node = Expression(depth + 1);
      SkipBlanks();
      if (AtEnd() || text_[pos_] != ')') {
        throw std::runtime_error("Closing bracket \")\" expected, but \"" + Rest() + "\" found");
      }
      ++pos_;
      return node;
    }
    auto node = std::make_unique<TSearchNode>();
    node->kind = TSearchNode::kCondition;
    Condition(node->condition);
    return node;
  }

  void Condition(TSearchCondition& cond) {
    FieldName(cond);
    SkipBlanks();
    Operator(cond);
    // "is null" and "is not null" take no value, so value_kind keeps whatever it held before.
    if (cond.op == TSearchOperator::soIsNull || cond.op == TSearchOperator::soIsNotNull) return;
    SkipBlanks();
    Value(cond);
  }

  void FieldName(TSearchCondition& cond) {
    const size_t start = pos_;
    std::string_view name;
    // A bracketed name runs to the first "]" with blanks trimmed, so names with blanks or operator
    // signs can be used; there is no escape for "]", and "[ ]" ends up empty and throws below.
    if (!AtEnd() && text_[pos_] == '[') {
      const size_t close = text_.find(']', pos_ + 1);
      if (close == std::string_view::npos) {
        throw std::runtime_error("Closing square bracket \"]\" expected, but not found in \"" +
                                 std::string(text_) + "\"");
      }
      name = text_.substr(pos_ + 1, close - pos_ - 1);
      while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      pos_ = close + 1;
    } else {
      while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
      name = text_.substr(start, pos_ - start);
    }
    if (name.empty()) {
      throw std::runtime_error("Invalid field name \"" + std::string(text_.substr(start)) + "\"");
    }
    cond.field_name = std::string(name);
  }

  void Operator(TSearchCondition& cond) {
    struct TSymbol {
      std::string_view text;
      TSearchOperator op;
    };
    // The two-character signs come before "<" and ">" so that "<=" is not read as "<" and then a
    // value "=..."; none of them needs blanks, e.g. "a>=1".
    static constexpr TSymbol kSymbols[] = {
        {"=", TSearchOperator::soEqual},        {"<>", TSearchOperator::soNotEqual},
        {"<=", TSearchOperator::soLessOrEqual}, {">=", TSearchOperator::soGreaterOrEqual},
        {"<", TSearchOperator::soLess},         {">", TSearchOperator::soGreater},
    };
    for (const TSymbol& symbol : kSymbols) {
      // substr is clamped at the end of the text, so a sign cut off at the end simply fails to
      // match.
      if (text_.substr(pos_, symbol.text.size()) == symbol.text) {
        pos_ += symbol.text.size();
        cond.op = symbol.op;
        return;
      }
    }
    if (TakeWords({"like"})) {
      cond.op = TSearchOperator::soLike;
    } else if (TakeWords({"not", "like"})) {
      cond.op = TSearchOperator::soNotLike;
    } else if (TakeWords({"is", "null"})) {
      cond.op = TSearchOperator::soIsNull;
    } else if (TakeWords({"is", "not", "null"})) {
      cond.op = TSearchOperator::soIsNotNull;
    } else {
      throw std::runtime_error("Operator expected, but \"" + Rest() + "\"  found");
    }
  }

  void Value(TSearchCondition& cond) {
    if (AtEnd()) throw std::runtime_error("Unexpected meet of \"" + Rest() + "\"  found");
    const char c = text_[pos_];
    // Either quote may open a literal; a doubled quote of the same kind is one quote character
    // ('O''Brien' gives O'Brien), and the other kind is kept as is.
    if (c == '\'' || c == '"') {
      const size_t start = pos_;
      std::string value;
      ++pos_;
      while (true) {
        if (AtEnd()) {
          throw std::runtime_error("Unterminated string " + std::string(text_.substr(start)));
        }
        if (text_[pos_] == c) {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
            value.push_back(c);
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        value.push_back(text_[pos_++]);
      }
      cond.value_kind = TSearchValueKind::svString;
      cond.value_text = std::move(value);
      return;
    }
    // true and false are matched in any case and stored in lower case, which LiteralValue relies
    // on when it compares with "true".
    if (TakeWords({"true"})) {
      cond.value_kind = TSearchValueKind::svBoolean;
      cond.value_text = "true";
      return;
    }
    if (TakeWords({"false"})) {
      cond.value_kind = TSearchValueKind::svBoolean;
      cond.value_text = "false";
      return;
    }
    // The run is taken greedily, with signs and the locale's decimal separator allowed anywhere,
    // and only then validated: "1-2" is read whole, fails ValidNumber, and pos_ goes back so the
    // message quotes from the start of the number.
    const char separator = FormatSettings().DecimalSeparator;
    auto is_number_char = [&](char ch) {
      return (ch >= '0' && ch <= '9') || ch == separator || ch == '+' || ch == '-';
    };
    if (!is_number_char(c)) {
      throw std::runtime_error("Unexpected meet of \"" + Rest() + "\"  found");
    }
    const size_t start = pos_;
    while (!AtEnd() && is_number_char(text_[pos_])) ++pos_;
    const std::string_view number = text_.substr(start, pos_ - start);
    if (!ValidNumber(number, separator)) {
      pos_ = start;
      throw std::runtime_error("Number expected, but \"" + Rest() + "\"  found");
    }
    cond.value_kind = TSearchValueKind::svNumber;
    cond.value_text = std::string(number);
  }

  // [sign] digits [separator digits], or [sign] separator digits.
  static bool ValidNumber(std::string_view number, char separator) {
    // With "." as separator: "-12", ".5" and "1." pass, while "+", "." and "1.2.3" fail, since the
    // loop stops before the second separator and i is then short of the end.
    size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    size_t digits = 0;
    while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
    if (i < number.size() && number[i] == separator) {
      ++i;
      while (i < number.size() && number[i] >= '0' && number[i] <= '9') ++i, ++digits;
    }
    return digits > 0 && i == number.size();
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The literal of a condition as a value of its own kind.
TETblValue LiteralValue(const TSearchCondition& cond, std::string_view text) {
  TETblValue value;
  switch (cond.value_kind) {
    case TSearchValueKind::svString:
      value.SetString(text);
      break;
    case TSearchValueKind::svBoolean:
      value.SetBoolean(text == "true");
      break;
    case TSearchValueKind::svNumber: {
      // The "+" is dropped before from_chars, which does not accept a leading plus.
      std::string plain(text);
      if (!plain.empty() && plain.front() == '+') plain.erase(0, 1);
      const char separator = FormatSettings().DecimalSeparator;
      const bool fraction = plain.find(separator) != std::string::npos;
      if (!fraction) {
        int64_t n = 0;
        auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), n);
        // A whole number is an Integer when it fits 32 bits ("3000000000" becomes a LargeInt); one
        // beyond 64 bits fails from_chars here and falls through to the float path.
        if (ec == std::errc() && end == plain.data() + plain.size()) {
          if (n >= std::numeric_limits<int32_t>::min() &&
              n <= std::numeric_limits<int32_t>::max()) {
            value.SetInteger(static_cast<int32_t>(n));
          } else {
            value.SetLargeInt(n);
          }
          break;
        }
      }
      // from_chars reads a double with "." only, so the locale separator is swapped in first; its
      // result is not checked.
      std::replace(plain.begin(), plain.end(), separator, '.');
      double d = 0;
      std::from_chars(plain.data(), plain.data() + plain.size(), d);
      value.SetFloat(d);
      break;
    }
    case TSearchValueKind::svNone:
      break;
  }
  return value;
}

// Byte length of the UTF-8 character at `pos`.
size_t CharLength(std::string_view text, size_t pos) {
  // Counts the bytes after pos that have the 10xxxxxx continuation form, e.g. 2 for a two-byte
  // "é"; the leading byte itself is not examined.
  size_t n = 1;
  while (pos + n < text.size() && (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) ++n;
  return n;
}

bool SameChar(std::string_view a, std::string_view b, bool ignore_case) {
  // Equal bytes match at once; a single ASCII pair differs unless case is ignored and they fold
  // alike; any other pair is left to the locale text comparisons.
  if (a == b) return true;
  const bool ascii = a.size() == 1 && b.size() == 1 && static_cast<unsigned char>(a[0]) < 0x80 &&
                     static_cast<unsigned char>(b[0]) < 0x80;
  if (ascii) return ignore_case && LowerAscii(a[0]) == LowerAscii(b[0]);
  return ignore_case ? AnsiCompareText(a, b) == 0 : AnsiCompareStr(a, b) == 0;
}

// "%" any run (also none), "_" one character. Backtracks only to the last "%", so the
// time stays proportional to pattern times value length.
bool LikeMatch(const std::vector<std::string>& pattern, std::string_view value, bool ignore_case) {
  size_t p = 0;
  size_t v = 0;
  size_t star = std::string::npos;
  size_t mark = 0;
  // Example with pattern a%c and value "abxc": "a" matches, "%" sets star to "c" and mark to 1;
  // "b" and then "x" fail, each time moving mark on by one character; then "c" matches and the
  // pattern is used up, so the result is true.
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == "%") {
      while (p < pattern.size() && pattern[p] == "%") ++p;
      // A trailing "%" takes whatever remains of the value.
      if (p == pattern.size()) return true;
      star = p;
      mark = v;
      continue;
    }
    const size_t n = CharLength(value, v);
    if (p < pattern.size() &&
        (pattern[p] == "_" || SameChar(pattern[p], value.substr(v, n), ignore_case))) {
      ++p;
      v += n;
      continue;
    }
    if (star == std::string::npos) return false;
    // On a mismatch after a "%", that "%" takes one more character of the value and the pattern
    // restarts just after it; with no "%" seen, the mismatch is final.
    mark += CharLength(value, mark);
    v = mark;
    p = star;
  }
  while (p < pattern.size() && pattern[p] == "%") ++p;
  return p == pattern.size();
}

// The text of a String, WideString, Memo or FmtMemo value as UTF-8.
std::string TextOf(const TETblValue& value) {
  // WideString values come from UTF-16 text; every other type is taken as ANSI text, and both are
  // converted so LikeMatch sees UTF-8.
  if (value.Type() == kFtWideString) return Utf16ToUtf8(value.WideText());
  return AnsiToUtf8(value.AnsiText());
}

// Whether a number literal (Integer, LargeInt or Float) lies in the range of an integer
// field type once rounded.
bool FitsIntegerField(const TETblValue& number, TFieldType type) {
  double d = 0;
  if (number.Type() == kFtInteger) {
    d = number.AsInteger();
  } else if (number.Type() == kFtLargeInt) {
    // A LargeInt literal always fits a LargeInt field, and checking it through a double could
    // round it.
    if (type == kFtLargeInt) return true;
    d = static_cast<double>(number.AsLargeInt());
  } else {
    // A float is rounded before the range check: 32767.4 gives 32767 and fits SmallInt, while
    // 32767.6 gives 32768 and does not.
    d = std::nearbyint(number.AsFloat());
  }
  switch (type) {
    case kFtSmallInt:
      return d >= -32768.0 && d <= 32767.0;
    case kFtWord:
      return d >= 0.0 && d <= 65535.0;
    case kFtInteger:
    case kFtAutoInc:
      return d >= -2147483648.0 && d <= 2147483647.0;
    default:  // LargeInt
      // The upper bound is exclusive because 2^63 - 1 has no exact double; the nearest double is
      // 2^63 itself.
      return d >= -9223372036854775808.0 && d < 9223372036854775808.0;
  }
}

void BindCondition(TSearchCondition& cond, const TSearchFieldSource& fields, uint32_t options) {
  // An unknown field throws ETblException 77 with the table and field name.
  cond.field_index = fields.FieldIndex(cond.field_name);
  if (cond.field_index < 0) {
    throw ETblException(77, {fields.TableName(), cond.field_name});
  }
  cond.field_type = fields.FieldType(cond.field_index);
  // Every derived field is reset here, so binding the same tree again with other options or
  // another field source starts fresh.
  cond.bound_op = cond.op;
  cond.value = TETblValue();
  cond.like_chars.clear();
  cond.ignore_case = (options & foCaseInsensitive) != 0;
  cond.partial = false;
  cond.empty_prefix = false;

  switch (cond.op) {
    case TSearchOperator::soIsNull:
    case TSearchOperator::soIsNotNull:
      return;
    case TSearchOperator::soLike:
    case TSearchOperator::soNotLike: {
      // "like" takes String, WideString, Memo and FmtMemo fields, "not like" only String and
      // WideString.
      const bool allowed =
          cond.op == TSearchOperator::soLike
              ? IsOneOf(cond.field_type, {kFtString, kFtWideString, kFtMemo, kFtFmtMemo})
              : IsOneOf(cond.field_type, {kFtString, kFtWideString});
      if (!allowed) {
        throw std::runtime_error(
            "Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with "
            "not AnsiString field!");
      }
      const std::string_view pattern = cond.value_text;
      // The pattern is split into whole UTF-8 characters so LikeMatch compares, and "_" skips, a
      // whole character at a time; the literal's kind is not checked, so a number's text works as
      // a pattern too.
      for (size_t pos = 0; pos < pattern.size();) {
        const size_t n = CharLength(pattern, pos);
        cond.like_chars.emplace_back(pattern.substr(pos, n));
        pos += n;
      }
      return;
    }
    default:
      break;
  }

  if (IsBLOBType(cond.field_type) || cond.field_type == kFtBytes || cond.field_type == kFtBCD ||
      !IsSupportedFieldType(cond.field_type)) {
    throw std::runtime_error("Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!");
  }
  std::string_view text = cond.value_text;
  // String fields compare by prefix unless foNoPartialCompare is set: '' turns = into is null and
  // <> into is not null, and 'ab*' compares with the prefix "ab".
  if (IsStringType(cond.field_type) && (options & foNoPartialCompare) == 0) {
    cond.partial = true;
    if (cond.value_kind == TSearchValueKind::svString && text.empty()) {
      if (cond.op == TSearchOperator::soEqual) cond.bound_op = TSearchOperator::soIsNull;
      if (cond.op == TSearchOperator::soNotEqual) cond.bound_op = TSearchOperator::soIsNotNull;
    }
    if (!text.empty() && text.back() == '*') text.remove_suffix(1);
  }
  cond.value = LiteralValue(cond, text);
  // A SmallInt field tested against 40000 keeps 40000 as a LargeInt and a float literal stays a
  // float; the type then differs from the field's, which makes IndexUse refuse an index.
  if (cond.value_kind == TSearchValueKind::svNumber && IsIntegerType(cond.field_type) &&
      !FitsIntegerField(cond.value, cond.field_type)) {
    // Converting would wrap the number round; it is compared in a wider type instead.
    if (cond.value.Type() == kFtInteger) cond.value.SetLargeInt(cond.value.AsInteger());
    return;
  }
  if (cond.partial && cond.value_kind == TSearchValueKind::svString && text.empty()) {
    // An empty prefix ("*"): every non-NULL text starts with it.
    cond.value.SetNull(cond.field_type);
    cond.empty_prefix = true;
    return;
  }
  // Literals in range, and every non-empty literal on a string field, are converted to the field's
  // type so Compare sees two values of one type.
  cond.value.Convert(cond.field_type);
}

void BindTree(TSearchNode& node, const TSearchFieldSource& fields, uint32_t options) {
  if (node.kind == TSearchNode::kCondition) {
    BindCondition(node.condition, fields, options);
    return;
  }
  for (auto& child : node.children) BindTree(*child, fields, options);
}

// And stops at the first false child and Or at the first true one, so later children are not
// evaluated.
bool MatchTree(const TSearchNode& node, const TSearchRecord& record) {
  switch (node.kind) {
    case TSearchNode::kCondition:
      return node.condition.Matches(record);
    case TSearchNode::kNot:
      return !MatchTree(*node.children[0], record);
    case TSearchNode::kAnd:
      for (const auto& child : node.children) {
        if (!MatchTree(*child, record)) return false;
      }
      return true;
    case TSearchNode::kOr:
      for (const auto& child : node.children) {
        if (MatchTree(*child, record)) return true;
      }
      return false;
  }
  return false;
}

void CollectConditions(const TSearchNode& node, std::vector<const TSearchCondition*>& out) {
  if (node.kind == TSearchNode::kCondition) {
    out.push_back(&node.condition);
    return;
  }
  for (const auto& child : node.children) CollectConditions(*child, out);
}

using TRecordSet = TSearchParser::TRecordSet;

// leaf must return sets sorted ascending, and all must hold every record in that order, as the
// std::set_* algorithms require; "not" is all minus its child, and an And stops early once its
// result is empty.
TRecordSet SetOf(const TSearchNode& node,
                 const std::function<TRecordSet(const TSearchCondition&)>& leaf,
                 const TRecordSet& all) {
  TRecordSet result;
  switch (node.kind) {
    case TSearchNode::kCondition:
      return leaf(node.condition);
    case TSearchNode::kNot: {
      const TRecordSet inner = SetOf(*node.children[0], leaf, all);
      std::set_difference(all.begin(), all.end(), inner.begin(), inner.end(),
                          std::back_inserter(result));
      return result;
    }
    case TSearchNode::kAnd:
    case TSearchNode::kOr: {
      result = SetOf(*node.children[0], leaf, all);
      for (size_t i = 1; i < node.children.size(); ++i) {
        if (node.kind == TSearchNode::kAnd && result.empty()) break;
        const TRecordSet next = SetOf(*node.children[i], leaf, all);
        TRecordSet merged;
        if (node.kind == TSearchNode::kAnd) {
          std::set_intersection(result.begin(), result.end(), next.begin(), next.end(),
                                std::back_inserter(merged));
        } else {
          std::set_union(result.begin(), result.end(), next.begin(), next.end(),
                         std::back_inserter(merged));
        }
        result = std::move(merged);
      }
      return result;
    }
  }
  return result;
}

}  // namespace

bool TSearchCondition::Matches(const TSearchRecord& record) const {
  const TETblValue field = record.FieldValue(field_index);
  const bool null = field.IsNull();
  switch (bound_op) {
    case TSearchOperator::soIsNull:
      return null;
    case TSearchOperator::soIsNotNull:
      return !null;
    case TSearchOperator::soLike:
    case TSearchOperator::soNotLike: {
      if (null) return false;
      const bool like = LikeMatch(like_chars, TextOf(field), ignore_case);
      return bound_op == TSearchOperator::soLike ? like : !like;
    }
    default:
      break;
  }
  // A NULL field fails every comparison, and like and not like above; only is null and is not null
  // ever accept it.
  if (null) return false;
  // With the empty prefix "*", = and the inclusive ranges take every non-NULL text, and <>, < and
  // > take none.
  if (empty_prefix) {
    // Every text starts with the empty prefix.
    return bound_op == TSearchOperator::soEqual || bound_op == TSearchOperator::soLessOrEqual ||
           bound_op == TSearchOperator::soGreaterOrEqual;
  }
  // Each operator tests c against the kCmp constants explicitly, so a result that is none of
  // kCmpEqual, kCmpLess or kCmpGreater makes every operator false.
  const int c = Compare(field, value, partial, ignore_case);
  switch (bound_op) {
    case TSearchOperator::soEqual:
      return c == kCmpEqual;
    case TSearchOperator::soNotEqual:
      return c == kCmpGreater || c == kCmpLess;
    case TSearchOperator::soLess:
      return c == kCmpLess;
    case TSearchOperator::soLessOrEqual:
      return c == kCmpLess || c == kCmpEqual;
    case TSearchOperator::soGreater:
      return c == kCmpGreater;
    case TSearchOperator::soGreaterOrEqual:
      return c == kCmpGreater || c == kCmpEqual;
    default:
      return false;
  }
}

std::optional<TSearchIndexUse> TSearchCondition::IndexUse() const {
  TSearchIndexUse use;
  use.field_index = field_index;
  use.partial = partial;
  use.ignore_case = ignore_case;
  // key points at this condition's own value, so the answer stays valid only while the condition
  // lives and is not bound again.
  use.key = &value;
  switch (bound_op) {
    case TSearchOperator::soEqual:
      use.answer = TSearchIndexUse::kEqual;
      break;
    case TSearchOperator::soNotEqual:
      use.answer = TSearchIndexUse::kNotEqual;
      break;
    case TSearchOperator::soLess:
      use.answer = TSearchIndexUse::kLess;
      break;
    case TSearchOperator::soLessOrEqual:
      use.answer = TSearchIndexUse::kLessOrEqual;
      break;
    case TSearchOperator::soGreater:
      use.answer = TSearchIndexUse::kGreater;
      break;
    case TSearchOperator::soGreaterOrEqual:
      use.answer = TSearchIndexUse::kGreaterOrEqual;
      break;
    case TSearchOperator::soIsNull:
      use.answer = TSearchIndexUse::kNull;
      use.key = nullptr;
      break;
    case TSearchOperator::soIsNotNull:
      use.answer = TSearchIndexUse::kNotNull;
      use.key = nullptr;
      break;
    // like and not like get no index answer and are left to the record test.
    default:
      return std::nullopt;
  }
  if (use.key != nullptr && !empty_prefix && value.Type() != field_type) {
    return std::nullopt;  // a number beyond the field's range: the record test answers
  }
  if (use.key != nullptr && empty_prefix) {
    // The empty prefix "*": = and the inclusive ranges take every key, < and > none.
    switch (use.answer) {
      case TSearchIndexUse::kEqual:
      case TSearchIndexUse::kLessOrEqual:
      case TSearchIndexUse::kGreaterOrEqual:
        use.answer = TSearchIndexUse::kNotNull;
        use.key = nullptr;
        break;
      default:
        return std::nullopt;  // no records; left to the record test
    }
  }
  return use;
}

void TSearchParser::Parse(std::string_view expression) {
  // The state is cleared first, so a parse that throws leaves nothing parsed and nothing bound;
  // text_ is set only after success.
  root_.reset();
  bound_ = false;
  text_.clear();
  TReader reader(expression);
  root_ = reader.ParseAll();
  text_ = std::string(expression);
}

void TSearchParser::Bind(const TSearchFieldSource& fields, uint32_t options) {
  if (!root_) throw std::logic_error("TSearchParser.Bind - nothing parsed");
  // bound_ stays false if any condition throws, so Matches and MatchSet refuse until a later Bind
  // succeeds, even though earlier conditions already carry the new binding.
  bound_ = false;
  BindTree(*root_, fields, options);
  bound_ = true;
}

bool TSearchParser::Matches(const TSearchRecord& record) const {
  if (!root_ || !bound_) throw std::logic_error("TSearchParser.Matches - not bound");
  return MatchTree(*root_, record);
}

std::vector<const TSearchCondition*> TSearchParser::Conditions() const {
  std::vector<const TSearchCondition*> out;
  if (root_) CollectConditions(*root_, out);
  return out;
}

// Returns conditions every match must meet: the root itself, or the direct condition children of a
// top-level And; "a=1 and (b=2 or c=3)" yields only a=1.
std::vector<const TSearchCondition*> TSearchParser::RequiredConditions() const {
  std::vector<const TSearchCondition*> out;
  if (!root_) return out;
  if (root_->kind == TSearchNode::kCondition) {
    out.push_back(&root_->condition);
  } else if (root_->kind == TSearchNode::kAnd) {
    for (const auto& child : root_->children) {
      if (child->kind == TSearchNode::kCondition) out.push_back(&child->condition);
    }
  }
  return out;
}

TSearchParser::TRecordSet TSearchParser::MatchSet(
    const std::function<TRecordSet(const TSearchCondition&)>& leaf, const TRecordSet& all) const {
  if (!root_ || !bound_) throw std::logic_error("TSearchParser.MatchSet - not bound");
  return SetOf(*root_, leaf, all);
}

// Only the end of the whole filter counts: "name = 'Sm*'" keeps prefix comparison, while "name =
// 'Smith'" adds foNoPartialCompare, even when an earlier literal in the filter ends in "*".
uint32_t FindFilterOptions(std::string_view filter, uint32_t options) {
  while (!filter.empty() && IsBlank(filter.back())) filter.remove_suffix(1);
  const bool wildcard = filter.size() >= 2 && filter[filter.size() - 2] == '*' &&
                        (filter.back() == '\'' || filter.back() == '"');
  return wildcard ? options : (options | foNoPartialCompare);
}

bool IsBlankFilter(std::string_view text) {
  // An empty text counts as blank, since all_of holds over an empty range.
  return std::all_of(text.begin(), text.end(), IsBlank);
}

}  // namespace hv
