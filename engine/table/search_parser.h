// TSearchParser: the dataset filter language (Filter, FilterOptions, Filtered).
//
// A filter text is parsed once into a tree, bound to the fields of a dataset once, and
// then tested on any number of records:
//
//   TSearchParser parser;
//   parser.Parse("art = 'Cheats' and not ([wieoft] < 10 or Noteflag = 'No')");
//   parser.Bind(fields, dataset.FilterOptions());   // TSearchFieldSource
//   for (...) if (parser.Matches(record)) ...       // TSearchRecord
//
// Grammar (keywords ignore case, blanks separate tokens):
//   expression := term { "or" term }
//   term       := factor { "and" factor }
//   factor     := "not" factor | "(" expression ")" | condition
//   condition  := field operator [value]
//   field      := "[" any characters but "]" "]"  (trimmed)  |  run of letters, digits, "_"
//   operator   := "=" | "<>" | "<=" | ">=" | "<" | ">" | "like" | "not like" | "is null"
//                 | "is not null"                  (tried in this order; the last two take
//                                                    no value)
//   value      := 'text' | "text" (the quote doubled inside stands for itself)
//                 | true | false
//                 | number (digits, the locale's decimal separator, "+" and "-")
// Letters include every non-ASCII character, so "satzzähler" is one field name.
//
// Parse errors are std::runtime_error with these messages (rest = the text from the
// point of the error to the end):
//   "TSearchParser.Parse - Expression is blank."
//   "End of line expected, but \"<rest>\" found"
//   "Closing bracket \")\" expected, but \"<rest>\" found"
//   "Closing square bracket \"]\" expected, but not found in \"<whole text>\""
//   "Invalid field name \"<rest from the field>\""    (empty field name)
//   "Operator expected, but \"<rest>\"  found"
//   "Unterminated string <rest from the opening quote>"
//   "Number expected, but \"<rest from the number>\"  found"  (e.g. "1-2", "+")
//   "Unexpected meet of \"<rest>\"  found"               (no value where one is needed)
//   "TSearchParser.Parse - Expression is nested too deeply."   (more than 200 levels of
//                                                              "(" and "not")
//
// Meaning (Bind with the dataset's FilterOptions):
// - Every value is converted to its field's type when bound (TETblValue::Convert; its
//   errors pass through). An unknown field raises ETblException 77. A number beyond the
//   range of an integer field (wieoft = 99999999999) is not narrowed (which would wrap it
//   round to some other number) but compared as LargeInt or Float.
// - Unless foNoPartialCompare is set, comparisons of String and WideString fields are
//   prefix comparisons (only as many characters as the value has are compared: art =
//   'Cheats' also matches "Cheats2"), a trailing "*" of the value is removed, and an
//   empty string value turns "=" into "is null" and "<>" into "is not null". A value of
//   just "*" is then an empty prefix that matches every non-NULL value.
// - foCaseInsensitive: text comparisons and like ignore case.
// - like / not like: "%" any run of characters, "_" one character, every other
//   character compared by the locale. like applies to String, WideString, Memo and
//   FmtMemo fields, not like to String and WideString; other fields raise
//   "Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with not
//   AnsiString field!". Comparisons on BLOB, Bytes and BCD fields raise
//   "Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!".
// - A NULL field value matches "is null" only: every comparison and like / not like is
//   false for it (so "not (x = 1)" is true for a NULL x). Index answers follow the same
//   rule (see TSearchIndexUse).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/field_types.h"
#include "engine/table/table_value.h"

namespace hv {

// FilterOptions bits.
enum TFilterOption : uint32_t { foCaseInsensitive = 1, foNoPartialCompare = 2 };

// The fields a filter is bound to.
class TSearchFieldSource {
 public:
  virtual ~TSearchFieldSource() = default;
  // Index of the field with this name (names ignore case), -1 when there is none.
  virtual int FieldIndex(std::string_view name) const = 0;
  virtual TFieldType FieldType(int index) const = 0;
  // Table name for the "field not found" error.
  virtual std::string TableName() const { return {}; }
};

// One record a bound filter is tested on.
class TSearchRecord {
 public:
  virtual ~TSearchRecord() = default;
  // Value of field `index` (a borrowing value is fine: it is used before the next call).
  virtual TETblValue FieldValue(int index) const = 0;
};

enum class TSearchOperator {
  soEqual,
  soNotEqual,
  soLessOrEqual,
  soGreaterOrEqual,
  soLess,
  soGreater,
  soLike,
  soNotLike,
  soIsNull,
  soIsNotNull
};

enum class TSearchValueKind { svNone, svString, svNumber, svBoolean };

// How an index whose leading key field is the condition's field answers a condition: the
// records whose key K, compared as Compare(K, key, partial, ignore_case), is
//   kEqual equal | kLess less | kLessOrEqual not greater | kGreater greater |
//   kGreaterOrEqual not less | kNotEqual not equal | kNull NULL | kNotNull not NULL.
// Records whose key is NULL belong to kNull only (an index sorts them first; skip them
// for every other answer). With `ignore_case`, use an index whose text keys ignore case,
// else a case-sensitive one. Partial (prefix) text keys are not answered through an index:
// in locale order their run is not contiguous ("WII" sorts between "Wii" and "Wii U"), so
// the filter tests such conditions record by record.
struct TSearchIndexUse {
  enum TAnswer {
    kEqual,
    kLess,
    kLessOrEqual,
    kGreater,
    kGreaterOrEqual,
    kNotEqual,
    kNull,
    kNotNull
  };
  int field_index = -1;
  TAnswer answer = kEqual;
  const TETblValue* key = nullptr;  // null for kNull / kNotNull; owned by the parser
  bool partial = false;
  bool ignore_case = false;
};

// One condition "field operator value".
struct TSearchCondition {
  // As written.
  std::string field_name;  // UTF-8, trimmed
  TSearchOperator op = TSearchOperator::soEqual;
  TSearchValueKind value_kind = TSearchValueKind::svNone;
  std::string value_text;  // string without quotes, number as written, "true"/"false"

  // Set by Bind.
  int field_index = -1;
  TFieldType field_type = kFtUnknown;
  TSearchOperator bound_op = TSearchOperator::soEqual;  // after the empty-string rule
  TETblValue value;                                     // converted to the field type (comparisons)
  bool partial = false;
  bool ignore_case = false;
  bool empty_prefix = false;            // the value was just "*" under the prefix rule
  std::vector<std::string> like_chars;  // the like pattern split into characters

  // True when the record meets this condition (bound).
  bool Matches(const TSearchRecord& record) const;
  // The index answer of a comparison or NULL test; nullopt for like / not like and for a
  // number beyond the field's range.
  std::optional<TSearchIndexUse> IndexUse() const;
};

// A node of the parsed tree.
struct TSearchNode {
  enum TKind { kAnd, kOr, kNot, kCondition };
  TKind kind = kCondition;
  std::vector<std::unique_ptr<TSearchNode>> children;  // and / or: 2 or more; not: 1
  TSearchCondition condition;                          // kCondition
};

class TSearchParser {
 public:
  TSearchParser() = default;
  TSearchParser(const TSearchParser&) = delete;
  TSearchParser& operator=(const TSearchParser&) = delete;
  TSearchParser(TSearchParser&&) noexcept = default;
  TSearchParser& operator=(TSearchParser&&) noexcept = default;

  // Parses `expression`; on success the tree replaces the previous one (unbound), on
  // failure the parser is left empty and the error raised (see above).
  void Parse(std::string_view expression);
  // True when a tree is held.
  bool Parsed() const { return root_ != nullptr; }
  const std::string& Text() const { return text_; }
  // Resolves field names and converts values with `options` (TFilterOption bits). Raises
  // as described above; may be called again (new fields or options).
  void Bind(const TSearchFieldSource& fields, uint32_t options);
  bool Bound() const { return bound_; }

  // True when the record meets the bound expression.
  bool Matches(const TSearchRecord& record) const;

  const TSearchNode* Root() const { return root_.get(); }
  // Every condition, in text order.
  std::vector<const TSearchCondition*> Conditions() const;
  // Conditions every matching record meets (the condition itself or the conditions
  // joined by the top-level "and"s): a dataset can take the candidates of one of them
  // from an index and test the whole expression on those only.
  std::vector<const TSearchCondition*> RequiredConditions() const;

  // Evaluates the bound tree over record sets: `leaf` gives the ascending record numbers
  // meeting one condition (from an index or a scan), `all` the ascending numbers of every
  // record (the base of "not"). Returns the ascending numbers meeting the expression.
  using TRecordSet = std::vector<int32_t>;
  TRecordSet MatchSet(const std::function<TRecordSet(const TSearchCondition&)>& leaf,
                      const TRecordSet& all) const;

 private:
  std::string text_;
  std::unique_ptr<TSearchNode> root_;
  bool bound_ = false;
};

// FilterOptions for find first / last / next / prior with a Filter that is not Filtered:
// foNoPartialCompare is added unless the text ends in "*" followed by a closing quote.
uint32_t FindFilterOptions(std::string_view filter, uint32_t options);

// True when `text` has only blanks (a blank Filter filters nothing).
bool IsBlankFilter(std::string_view text);

}  // namespace hv
