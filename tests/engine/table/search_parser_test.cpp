// The filter language: grammar, operators, quotes, the prefix rule, like, NULLs, every
// message, and the index answers of conditions.
#include "engine/table/search_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

// One column of FakeTable: its name, which FieldIndex matches without regard to case, and its
// type, which FieldType returns for the column's position.
struct FakeField {
  std::string name;
  TFieldType type;
};

// A small table: fields by name (ignoring case) and rows of values.
class FakeTable : public TSearchFieldSource {
 public:
  // The order here fixes every field index the tests use: ID is 0, art 1, Titel 2, wieoft 3, rate
  // 4, fav 5, note 6, wide 7, Datum 8, Bild 9 and satzzähler 10. The rows built in SetUp and the
  // field numbers in the index cases follow this order.
  FakeTable() {
    fields_ = {{"ID", kFtInteger},     {"art", kFtString},        {"Titel", kFtString},
               {"wieoft", kFtInteger}, {"rate", kFtFloat},        {"fav", kFtBoolean},
               {"note", kFtMemo},      {"wide", kFtWideString},   {"Datum", kFtDate},
               {"Bild", kFtBlob},      {"satzzähler", kFtInteger}};
  }
  // Scans from the first column and returns the first name AnsiSameText accepts, so "WIEOFT" finds
  // 3. It returns -1 when nothing matches, and the binding cases expect such a name to raise the
  // field-not-found error with code 77.
  int FieldIndex(std::string_view name) const override {
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (AnsiSameText(fields_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
  }
  // at() throws std::out_of_range for an index outside 0 to 10 rather than reading past the
  // vector.
  TFieldType FieldType(int index) const override {
    return fields_.at(static_cast<size_t>(index)).type;
  }
  // This name appears in the field-not-found messages the error cases expect, as "Table name =
  // 'cheat'".
  std::string TableName() const override { return "cheat"; }
  // The number of columns, 11 for the table the constructor builds.
  size_t FieldCount() const { return fields_.size(); }

 private:
  std::vector<FakeField> fields_;
};

// One record whose values are held by field index in the FakeTable order, so FieldValue(0) is the
// row's ID.
class FakeRow : public TSearchRecord {
 public:
  explicit FakeRow(std::vector<TETblValue> values) : values_(std::move(values)) {}
  // Returns a copy of the value; at() throws for an index beyond the row's length.
  TETblValue FieldValue(int index) const override { return values_.at(static_cast<size_t>(index)); }

 private:
  std::vector<TETblValue> values_;
};

// Builds the deep-nesting inputs: Repeat("not ", 201) yields 201 stacked nots, one more than the
// 200 the parser accepts.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Each helper down to Null makes one typed value for SetUp's rows. The type set here is the type
// the parser's comparisons see for that column.
TETblValue Int(int v) {
  TETblValue x;
  x.SetInteger(v);
  return x;
}
TETblValue Str(const char* s) {
  TETblValue x;
  x.SetString(s);
  return x;
}
TETblValue Flt(double v) {
  TETblValue x;
  x.SetFloat(v);
  return x;
}
TETblValue Bool(bool v) {
  TETblValue x;
  x.SetBoolean(v);
  return x;
}
TETblValue Memo(const char* s) {
  TETblValue x;
  x.SetMemo(s);
  return x;
}
TETblValue Wide(const char* s) {
  TETblValue x;
  x.SetWideStringUtf8(s);
  return x;
}
// The text goes in as a string, and Convert turns it into a date under the format settings
// PinLocale fixes, so the locale must be pinned first. The rows' dates are written day first, as
// in "31/12/2020".
TETblValue DateOf(const char* text) {
  TETblValue x;
  x.SetString(text);
  x.Convert(kFtDate);
  return x;
}
// A NULL that still carries its field type, as a NULL column of that type would hold it.
TETblValue Null(TFieldType type) {
  TETblValue x;
  x.SetNull(type);
  return x;
}

class SearchParserTest : public ::testing::Test {
 protected:
  // PinLocale comes first because DateOf converts under the current settings and numbers in
  // filters are read with its decimal separator. The IDs 1 to 5 are each row's position plus one,
  // and Select reports IDs.
  void SetUp() override {
    testing::PinLocale();
    // ID, art, Titel, wieoft, rate, fav, note, wide, Datum, Bild, satzzähler
    rows_.emplace_back(std::vector<TETblValue>{
        Int(1), Str("Cheats"), Str("Doom"), Int(10), Flt(2.5), Bool(true), Memo("has a note"),
        Wide("Über"), DateOf("31/12/2020"), Null(kFtBlob), Int(7)});
    // Row 2: its art "Cheats2" begins with "Cheats", which is what separates the prefix rule from
    // exact comparison. Its note is NULL.
    rows_.emplace_back(std::vector<TETblValue>{Int(2), Str("Cheats2"), Str("doom II"), Int(20),
                                               Flt(3.0), Bool(false), Null(kFtMemo), Wide("uber"),
                                               DateOf("1/1/2021"), Null(kFtBlob), Int(8)});
    // Row 3 is NULL in wieoft, rate, fav, wide and Datum. It falls out of every comparison on
    // those fields and is the only row "wieoft is null" selects.
    rows_.emplace_back(std::vector<TETblValue>{
        Int(3), Str("Walk"), Str("Quake"), Null(kFtInteger), Null(kFtFloat), Null(kFtBoolean),
        Memo("Secret 50%"), Null(kFtWideString), Null(kFtDate), Null(kFtBlob), Int(9)});
    // Row 4 has a NULL art, which "art = ''" selects while "art = '*'" and "art like '%'" leave it
    // out.
    rows_.emplace_back(std::vector<TETblValue>{Int(4), Null(kFtString), Str("O'Brien's"), Int(5),
                                               Flt(-1.5), Bool(true), Memo("x"), Wide("Äpfel"),
                                               DateOf("15/6/2019"), Null(kFtBlob), Int(7)});
    // Row 5's art differs from row 1's only in case, which is what the case-insensitive cases pick
    // up. Its satzzähler is NULL.
    rows_.emplace_back(std::vector<TETblValue>{
        Int(5), Str("cheats"), Str("Doom_3"), Int(0), Flt(0.25), Bool(false), Memo("Doom 3"),
        Wide("über"), DateOf("31/12/2020"), Null(kFtBlob), Null(kFtInteger)});
  }

  // IDs of the rows the filter selects.
  std::vector<int> Select(const std::string& filter, uint32_t options = 0) {
    // Parse builds the tree, and Bind resolves field names and options against table_. Matches is
    // only reached once both have succeeded, because a parser without a good parse throws
    // std::logic_error from Matches.
    TSearchParser parser;
    parser.Parse(filter);
    parser.Bind(table_, options);
    // IDs are collected in row order, which is the order each case lists them in.
    std::vector<int> ids;
    for (const FakeRow& row : rows_) {
      if (parser.Matches(row)) ids.push_back(row.FieldValue(0).AsInteger());
    }
    return ids;
  }

  // The message of the error Parse + Bind raise, "" when none.
  std::string ErrorOf(const std::string& filter, uint32_t options = 0) {
    // Only Parse and Bind run here, so any message is one of theirs. Any std::exception counts,
    // ETblException included, and an empty result means both calls passed.
    try {
      TSearchParser parser;
      parser.Parse(filter);
      parser.Bind(table_, options);
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  // The table holds no state once built, so every parser in the fixture binds against the same
  // table.
  FakeTable table_;
  std::vector<FakeRow> rows_;
};

// One filter, its option bits and the IDs it must select, in row order.
struct SelectCase {
  const char* filter;
  uint32_t options;
  std::vector<int> ids;
};

TEST_F(SearchParserTest, SelectsTheRowsThatMeetTheFilter) {
  // Short names for the two option flags the cases combine.
  const uint32_t kCi = foCaseInsensitive;
  const uint32_t kExact = foNoPartialCompare;
  // A worked example from the first group. Without options, 'Cheats' selects row 1 and also row 2
  // ("Cheats2"), because a String field equals a value it begins with. foNoPartialCompare leaves
  // only row 1, and foCaseInsensitive adds row 5 ("cheats"). The same prefix equality is why "art
  // > 'Cheats'" without options selects only row 3 ("Walk"), while under exact comparison
  // "Cheats2" counts as greater too.
  const std::vector<SelectCase> cases = {
      // The prefix rule on String fields, and its options.
      {"art = 'Cheats'", 0, {1, 2}},
      {"art = 'Cheats'", kExact, {1}},
      {"art = 'Cheats'", kCi, {1, 2, 5}},
      {"art = 'Cheats'", kCi | kExact, {1, 5}},
      {"art = 'Cheats*'", 0, {1, 2}},
      {"art = 'Cheats*'", kExact, {}},
      {"art = ''", 0, {4}},
      {"art <> ''", 0, {1, 2, 3, 5}},
      {"art = ''", kExact, {}},
      {"art = '*'", 0, {1, 2, 3, 5}},
      {"art <> 'Cheats'", 0, {3, 5}},
      {"art > 'Cheats'", 0, {3}},
      {"art >= 'Cheats'", 0, {1, 2, 3}},
      {"art > 'Cheats'", kExact, {2, 3}},
      {"Titel = 'Doom'", 0, {1, 5}},
      {"[ Titel ] = 'Doom'", kExact, {1}},
      // Comparisons; a NULL field meets none of them.
      {"wieoft > 5", 0, {1, 2}},
      {"wieoft >= 10", 0, {1, 2}},
      {"wieoft < 10", 0, {4, 5}},
      {"wieoft <= 5", 0, {4, 5}},
      {"wieoft <> 10", 0, {2, 4, 5}},
      {"wieoft = 0", 0, {5}},
      {"wieoft = +5", 0, {4}},
      {"rate = 2.5", 0, {1}},
      {"rate < -1", 0, {4}},
      {"rate = -1.5", 0, {4}},
      {"rate > .3", 0, {1, 2}},
      {"rate >= 3", 0, {2}},
      {"fav = true", 0, {1, 4}},
      {"fav = FALSE", 0, {2, 5}},
      {"Datum = '31/12/2020'", 0, {1, 5}},
      {"Datum < '1/1/2021'", 0, {1, 4, 5}},
      {"satzzähler = 7", 0, {1, 4}},
      // Numbers beyond an Integer field's range are not wrapped round (2^32 + 1 is not 1).
      {"ID = 4294967297", 0, {}},
      {"ID <> 4294967297", 0, {1, 2, 3, 4, 5}},
      {"ID < 99999999999999999999999", 0, {1, 2, 3, 4, 5}},
      {"ID > -4294967295", 0, {1, 2, 3, 4, 5}},
      {"[satzzähler] <> 7", 0, {2, 3}},
      {"wide = 'Über'", 0, {1}},
      {"wide = 'über'", kCi, {1, 5}},
      // NULL tests.
      {"wieoft is null", 0, {3}},
      {"wieoft is not null", 0, {1, 2, 4, 5}},
      {"WIEOFT IS  NOT\tNULL", 0, {1, 2, 4, 5}},
      {"note is null", 0, {2}},
      {"Bild is null", 0, {1, 2, 3, 4, 5}},
      // Boolean operators, precedence, brackets, not.
      {"not wieoft > 5", 0, {3, 4, 5}},
      {"not not wieoft > 5", 0, {1, 2}},
      {"wieoft > 5 and art = 'Cheats2'", 0, {2}},
      {"wieoft = 5 or wieoft = 0", 0, {4, 5}},
      {"wieoft = 5 or wieoft = 0 and art = 'x'", 0, {4}},
      {"(wieoft = 5 or wieoft = 0) and art = 'cheats'", 0, {5}},
      {"((((wieoft = 5))))", 0, {4}},
      {"not (wieoft = 5 or wieoft = 0)", 0, {1, 2, 3}},
      {"wieoft = 10 or wieoft = 20 or wieoft = 5 or ID = 3", 0, {1, 2, 3, 4}},
      {"WIEOFT > 5 AnD ArT = 'Cheats2'", 0, {2}},
      {"art='Cheats2'and(wieoft=20)", 0, {2}},
      {"  ID = 3  ", 0, {3}},
      // Conditions as master-detail links write them.
      {"([wieoft] = 5)", 0, {4}},
      {"([wieoft] = 7) and ([art] = 'Cheats')", 0, {}},
      {"([wieoft] IS NULL ) and ([rate] IS NULL)", 0, {3}},
      {"([Datum] = '31/12/2020') and ([Titel] = 'Doom_3')", 0, {5}},
      // Quotes.
      {"Titel = \"O'Brien's\"", 0, {4}},
      {"Titel = 'O''Brien''s'", kExact, {4}},
      {"Titel = \"O'B\"", 0, {4}},
      {"Titel = 'Q\"'", 0, {}},
      // like / not like.
      {"Titel like 'doom%'", 0, {2}},
      {"Titel like 'doom%'", kCi, {1, 2, 5}},
      {"Titel like 'Doom'", 0, {1}},
      {"Titel like 'Doom_3'", 0, {5}},
      {"Titel like 'D_om%'", 0, {1, 5}},
      {"Titel like '%o_m%'", 0, {1, 2, 5}},
      {"Titel like '%'", 0, {1, 2, 3, 4, 5}},
      {"art like '%'", 0, {1, 2, 3, 5}},
      {"art not like 'Cheats%'", 0, {3, 5}},
      {"Titel not like '%'", 0, {}},
      {"note like 'Secret%'", 0, {3}},
      {"note like '%50%'", 0, {3}},
      {"note like '%NOTE'", kCi, {1}},
      {"wide like '_pfel'", 0, {4}},
      {"wide like 'ü%'", kCi, {1, 5}},
      {"wide like 'ü%'", 0, {5}},
      {"Titel LIKE 'Quake'", 0, {3}},
  };
  // The failure names the filter and options, since all cases share one loop and EXPECT_EQ lets
  // the loop run on after a mismatch.
  for (const SelectCase& c : cases) {
    EXPECT_EQ(Select(c.filter, c.options), c.ids) << c.filter << " options " << c.options;
  }
}

// With the separator switched to a comma, "2,5" reads as 2.5. "2.5" instead reads the number "2"
// and leaves ".5", which the parser rejects as trailing text.
TEST_F(SearchParserTest, NumbersUseTheLocaleDecimalSeparator) {
  // A copy of the pinned settings, so only the separator differs from what the other tests run
  // under.
  TFormatSettings fs = testing::PinnedSettings();
  fs.DecimalSeparator = ',';
  SetFormatSettings(fs);
  EXPECT_EQ(Select("rate = 2,5"), std::vector<int>({1}));
  EXPECT_EQ(ErrorOf("rate = 2.5"), "End of line expected, but \".5\" found");
  // Restores the pinned settings for the tests that follow. Both checks above are EXPECTs, so this
  // line runs even when one of them fails.
  testing::PinLocale();
}

// filter is a std::string because some inputs are built at run time, such as 201 opening brackets.
struct ErrorCase {
  std::string filter;
  std::string message;
};

TEST_F(SearchParserTest, RaisesItsMessages) {
  // Messages are compared whole, so the doubled space before "found" in several of them must stay.
  // "andx" is not read as and, so the whole rest after the number is reported as trailing text.
  const std::vector<ErrorCase> cases = {
      {"", "TSearchParser.Parse - Expression is blank."},
      {" \t ", "TSearchParser.Parse - Expression is blank."},
      {"wieoft = 5 wieoft", "End of line expected, but \"wieoft\" found"},
      {"wieoft = 1)", "End of line expected, but \")\" found"},
      {"wieoft = 1 andx = 2", "End of line expected, but \"andx = 2\" found"},
      {"(wieoft = 5", "Closing bracket \")\" expected, but \"\" found"},
      {"(wieoft = 5 xyz", "Closing bracket \")\" expected, but \"xyz\" found"},
      {"[Titel = 'x'", "Closing square bracket \"]\" expected, but not found in \"[Titel = 'x'\""},
      {"ID = 1 and [Titel",
       "Closing square bracket \"]\" expected, but not found in \"ID = 1 and [Titel\""},
      {"[  ] = 1", "Invalid field name \"[  ] = 1\""},
      {"= 1", "Invalid field name \"= 1\""},
      {")", "Invalid field name \")\""},
      {"wieoft = 1 and", "Invalid field name \"\""},
      {"wieoft 5", "Operator expected, but \"5\"  found"},
      {"wieoft", "Operator expected, but \"\"  found"},
      {"Titel likes 'x'", "Operator expected, but \"likes 'x'\"  found"},
      {"Titel isnull", "Operator expected, but \"isnull\"  found"},
      {"Titel = 'abc", "Unterminated string 'abc"},
      {"Titel = 'ab'' and x = 1", "Unterminated string 'ab'' and x = 1"},
      {"Titel = \"abc'", "Unterminated string \"abc'"},
      {"wieoft = 1-2", "Number expected, but \"1-2\"  found"},
      {"wieoft = +", "Number expected, but \"+\"  found"},
      {"wieoft = 1.2.3", "Number expected, but \"1.2.3\"  found"},
      {"wieoft = abc", "Unexpected meet of \"abc\"  found"},
      {"wieoft =", "Unexpected meet of \"\"  found"},
      {"wieoft = (1)", "Unexpected meet of \"(1)\"  found"},
      {std::string(201, '(') + "ID = 1" + std::string(201, ')'),
       "TSearchParser.Parse - Expression is nested too deeply."},
      {Repeat("not ", 201) + "ID = 1", "TSearchParser.Parse - Expression is nested too deeply."},
      // Binding.
      {"nofield = 1",
       "Field not found. Table name = 'cheat', Field name = 'nofield' - Native error: 00077"},
      {"nofield like 'x'",
       "Field not found. Table name = 'cheat', Field name = 'nofield' - Native error: 00077"},
      {"wieoft like '1%'",
       "Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with not "
       "AnsiString field!"},
      {"note not like 'x'",
       "Error in TEasyDataSet.PrepareValueBuffer - 'like / not like' operation call with not "
       "AnsiString field!"},
      {"Bild = 'x'", "Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!"},
      {"note = 'x'", "Error in TEasyDataSet.PrepareValueBuffer - unsupported field type!"},
  };
  // Each case parses and binds a new parser, and the failure names the filter.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.filter), c.message) << c.filter;
  }
  // Values that do not convert to the field's type raise the conversion's error.
  EXPECT_NE(ErrorOf("wieoft = 'abc'"), "");
  EXPECT_NE(ErrorOf("Datum = 'no date'"), "");
  // Nesting up to the limit is fine.
  EXPECT_EQ(ErrorOf(std::string(200, '(') + "ID = 1" + std::string(200, ')')), "");
  EXPECT_EQ(ErrorOf(Repeat("not ", 200) + "ID = 1"), "");
}

// Catching ETblException checks the error's type as well as its code, and FAIL marks the case
// where Bind raised nothing.
TEST_F(SearchParserTest, FieldNotFoundIsTheCodedError) {
  TSearchParser parser;
  parser.Parse("[no such] is null");
  try {
    parser.Bind(table_, 0);
    FAIL() << "no error";
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 77);
  }
}

// After a failed Parse the earlier bound tree is gone. Parsed and Bound are both false and Matches
// throws std::logic_error, so the old filter cannot still be evaluated.
TEST_F(SearchParserTest, AFailedParseLeavesTheParserEmpty) {
  TSearchParser parser;
  parser.Parse("ID = 1");
  parser.Bind(table_, 0);
  EXPECT_TRUE(parser.Parsed());
  // "ID =" lacks its value, and the failure arrives as std::runtime_error.
  EXPECT_THROW(parser.Parse("ID ="), std::runtime_error);
  EXPECT_FALSE(parser.Parsed());
  EXPECT_FALSE(parser.Bound());
  EXPECT_THROW(parser.Matches(rows_[0]), std::logic_error);
}

// rows_[1] is ID 2 with art "Cheats2". It matches 'Cheats' by prefix under options 0 and no longer
// does once Bind is repeated with foNoPartialCompare, so a second Bind replaces the options
// without a new Parse.
TEST_F(SearchParserTest, BindingAgainChangesTheOptions) {
  TSearchParser parser;
  parser.Parse("art = 'Cheats'");
  parser.Bind(table_, 0);
  EXPECT_TRUE(parser.Matches(rows_[1]));
  parser.Bind(table_, foNoPartialCompare);
  EXPECT_FALSE(parser.Matches(rows_[1]));
}

// Three and-operands at the top level become one kAnd node with three children rather than nested
// pairs. Conditions are listed left to right, through brackets and not.
TEST_F(SearchParserTest, KeepsTheTreeAsWritten) {
  TSearchParser parser;
  // The doubled quote in 'x''y%' is stored as one quote, "[d e]" keeps its inner space as the
  // field name, and "not c is not null" is a kNot over a soIsNotNull condition.
  parser.Parse("a = 1 and (b like 'x''y%' or not c is not null) and [d e] <> \"q\"");
  const TSearchNode* root = parser.Root();
  ASSERT_EQ(root->kind, TSearchNode::kAnd);
  ASSERT_EQ(root->children.size(), 3u);
  EXPECT_EQ(root->children[1]->kind, TSearchNode::kOr);
  EXPECT_EQ(root->children[1]->children[1]->kind, TSearchNode::kNot);
  // All four conditions, in the order they appear in the text.
  const auto conditions = parser.Conditions();
  ASSERT_EQ(conditions.size(), 4u);
  EXPECT_EQ(conditions[0]->field_name, "a");
  EXPECT_EQ(conditions[0]->value_kind, TSearchValueKind::svNumber);
  EXPECT_EQ(conditions[1]->op, TSearchOperator::soLike);
  EXPECT_EQ(conditions[1]->value_text, "x'y%");
  EXPECT_EQ(conditions[2]->op, TSearchOperator::soIsNotNull);
  EXPECT_EQ(conditions[3]->field_name, "d e");
  EXPECT_EQ(conditions[3]->op, TSearchOperator::soNotEqual);
  EXPECT_EQ(conditions[3]->value_kind, TSearchValueKind::svString);
  // Required conditions are the ones every match must meet: the direct conditions of the top-level
  // and ("a" and "d e"), not those inside the or.
  const auto required = parser.RequiredConditions();
  ASSERT_EQ(required.size(), 2u);
  EXPECT_EQ(required[0]->field_name, "a");
  EXPECT_EQ(required[1]->field_name, "d e");

  // Parse alone, with no Bind, is enough to read the tree. An or at the top leaves nothing
  // required, and a lone condition is required by itself.
  parser.Parse("a = 1 or b = 2");
  EXPECT_TRUE(parser.RequiredConditions().empty());
  parser.Parse("a = 1");
  EXPECT_EQ(parser.RequiredConditions().size(), 1u);
}

// One single-condition filter and the index use it must report. No answer means the condition
// needs a scan, field is the FakeTable index, and key is the expected key text or nullptr.
struct IndexCase {
  const char* filter;
  uint32_t options;
  std::optional<TSearchIndexUse::TAnswer> answer;
  int field;
  const char* key;  // the key as text, nullptr for none
  bool partial;
};

// Worked from the cases: on the String field art (index 1), '' gives a kNull answer and '*' a
// kNotNull answer with no key, while "<" against '*' gives no answer. partial is true for art
// unless foNoPartialCompare is set, and false for the Integer field wieoft (index 3). like, not
// like and a number beyond Integer range give no answer.
TEST_F(SearchParserTest, TellsHowAnIndexAnswersACondition) {
  using U = TSearchIndexUse;
  const std::vector<IndexCase> cases = {
      {"art = 'Cheats'", 0, U::kEqual, 1, "Cheats", true},
      {"art = 'Cheats*'", 0, U::kEqual, 1, "Cheats", true},
      {"art = 'Cheats'", foNoPartialCompare, U::kEqual, 1, "Cheats", false},
      {"wieoft < 5", 0, U::kLess, 3, "5", false},
      {"wieoft <= 5", 0, U::kLessOrEqual, 3, "5", false},
      {"wieoft > 5", 0, U::kGreater, 3, "5", false},
      {"wieoft >= 5", 0, U::kGreaterOrEqual, 3, "5", false},
      {"wieoft <> 5", 0, U::kNotEqual, 3, "5", false},
      {"wieoft = '7'", 0, U::kEqual, 3, "7", false},
      {"wieoft is null", 0, U::kNull, 3, nullptr, false},
      {"wieoft is not null", 0, U::kNotNull, 3, nullptr, false},
      {"art = ''", 0, U::kNull, 1, nullptr, true},
      {"art <> ''", 0, U::kNotNull, 1, nullptr, true},
      {"art = '*'", 0, U::kNotNull, 1, nullptr, true},
      {"art < '*'", 0, std::nullopt, 1, nullptr, true},
      {"Titel like 'x%'", 0, std::nullopt, 2, nullptr, false},
      {"wieoft = 4294967297", 0, std::nullopt, 3, nullptr, false},
      {"Titel not like 'x%'", 0, std::nullopt, 2, nullptr, false},
  };
  for (const IndexCase& c : cases) {
    TSearchParser parser;
    parser.Parse(c.filter);
    parser.Bind(table_, c.options);
    // at(0) takes the filter's only condition.
    const auto use = parser.Conditions().at(0)->IndexUse();
    // An ASSERT here ends the whole test at the first case whose presence is wrong, as the fields
    // read below would not exist.
    ASSERT_EQ(use.has_value(), c.answer.has_value()) << c.filter;
    if (!use) continue;
    EXPECT_EQ(use->answer, *c.answer) << c.filter;
    EXPECT_EQ(use->field_index, c.field) << c.filter;
    EXPECT_EQ(use->partial, c.partial) << c.filter;
    EXPECT_EQ(use->ignore_case, false) << c.filter;
    if (c.key == nullptr) {
      EXPECT_EQ(use->key, nullptr) << c.filter;
    } else {
      ASSERT_NE(use->key, nullptr) << c.filter;
      // The key has the field's type, not the text's: '7' on wieoft comes back as an Integer key
      // that prints "7".
      EXPECT_EQ(use->key->Type(), table_.FieldType(c.field)) << c.filter;
      EXPECT_EQ(use->key->ToString(), c.key) << c.filter;
    }
  }
  // Every case above expects ignore_case false; only foCaseInsensitive turns it on.
  TSearchParser parser;
  parser.Parse("art = 'x'");
  parser.Bind(table_, foCaseInsensitive);
  EXPECT_TRUE(parser.Conditions()[0]->IndexUse()->ignore_case);
}

// An index answer as the index use describes it: the keys' comparison with the key.
std::vector<int32_t> IndexAnswer(const TSearchIndexUse& use, const std::vector<FakeRow>& rows) {
  // Returns row positions, not IDs, in row order. The null answers look only at nullness.
  // Comparison answers skip NULL keys, so even kNotEqual leaves NULL rows out, as the record test
  // does when a NULL meets no comparison.
  std::vector<int32_t> out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const TETblValue key = rows[r].FieldValue(use.field_index);
    bool in = false;
    if (use.answer == TSearchIndexUse::kNull) {
      in = key.IsNull();
    } else if (use.answer == TSearchIndexUse::kNotNull) {
      in = !key.IsNull();
    } else if (!key.IsNull()) {
      // The row's key comes first, so kCmpLess means the row's value sorts below the condition's
      // key. partial and ignore_case carry the bound options into the comparison.
      const int c = Compare(key, *use.key, use.partial, use.ignore_case);
      switch (use.answer) {
        case TSearchIndexUse::kEqual:
          in = c == kCmpEqual;
          break;
        case TSearchIndexUse::kLess:
          in = c == kCmpLess;
          break;
        // Less-or-equal is any result but kCmpGreater; greater-or-equal below is any result but
        // kCmpLess.
        case TSearchIndexUse::kLessOrEqual:
          in = c != kCmpGreater;
          break;
        case TSearchIndexUse::kGreater:
          in = c == kCmpGreater;
          break;
        case TSearchIndexUse::kGreaterOrEqual:
          in = c != kCmpLess;
          break;
        case TSearchIndexUse::kNotEqual:
          in = c != kCmpEqual;
          break;
        // kNull and kNotNull were handled before the switch, so only comparison answers arrive
        // here; any other value leaves the row out.
        default:
          break;
      }
    }
    if (in) out.push_back(static_cast<int32_t>(r));
  }
  return out;
}

// For each filter and each option value from 0 to 3, MatchSet builds the result from leaf sets.
// Each leaf is the condition's index answer where one exists and a row scan otherwise, and the
// result must equal the positions the per-record Matches selects.
TEST_F(SearchParserTest, SetEvaluationThroughIndexAnswersAgreesWithTheRecordTest) {
  const std::vector<std::string> filters = {
      "art = 'Cheats'",
      "art <> 'Cheats' or wieoft < 10",
      "not (wieoft >= 10) and Titel like '%o%'",
      "art = '*' and not art = ''",
      "wieoft is null or (rate > 0 and fav = true)",
      "not (art > 'C' or Titel <= 'Doom') or ID = 2",
      "art < '*' or ID = 4",
  };
  // Positions 0 to 4, passed to MatchSet as the whole set of rows.
  std::vector<int32_t> all;
  for (size_t r = 0; r < rows_.size(); ++r) all.push_back(static_cast<int32_t>(r));
  for (uint32_t options : {0u, 1u, 2u, 3u}) {
    for (const std::string& filter : filters) {
      TSearchParser parser;
      parser.Parse(filter);
      parser.Bind(table_, options);
      // Both branches return row positions, so index-answered and scanned conditions can be
      // combined. "art < '*'" has no index use and goes through the scan.
      const auto leaf = [&](const TSearchCondition& condition) {
        if (auto use = condition.IndexUse()) return IndexAnswer(*use, rows_);
        std::vector<int32_t> scan;
        for (size_t r = 0; r < rows_.size(); ++r) {
          if (condition.Matches(rows_[r])) scan.push_back(static_cast<int32_t>(r));
        }
        return scan;
      };
      // The reference: positions from matching each record on its own.
      std::vector<int32_t> expected;
      for (size_t r = 0; r < rows_.size(); ++r) {
        if (parser.Matches(rows_[r])) expected.push_back(static_cast<int32_t>(r));
      }
      EXPECT_EQ(parser.MatchSet(leaf, all), expected) << filter << " options " << options;
    }
  }
}

// foNoPartialCompare is added unless the filter text ends, trailing blanks aside, in a value whose
// last character is '*'. "Titel = 'Doom*' and ID = 1" ends in 1, so exact comparison is added
// despite the star. Options passed in are kept.
TEST(FindFilterOptions, AddsExactCompareUnlessTheValueEndsInAStar) {
  EXPECT_EQ(FindFilterOptions("Titel = 'Doom*'", 0), 0u);
  EXPECT_EQ(FindFilterOptions("Titel = \"Doom*\"  ", foCaseInsensitive), foCaseInsensitive);
  EXPECT_EQ(FindFilterOptions("Titel = 'Doom'", 0), foNoPartialCompare);
  EXPECT_EQ(FindFilterOptions("Titel = 'Doom*' and ID = 1", foCaseInsensitive),
            foCaseInsensitive | foNoPartialCompare);
  // Spaces, tabs, CR and LF all count as blank, and so does the empty string.
  EXPECT_TRUE(IsBlankFilter(" \t\r\n"));
  EXPECT_TRUE(IsBlankFilter(""));
  EXPECT_FALSE(IsBlankFilter(" x "));
}

}  // namespace
}  // namespace hv
