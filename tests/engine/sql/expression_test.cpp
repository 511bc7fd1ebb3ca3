/*
 * Exercises the table engine's SQL expression support: conditions and value expressions are parsed
 * from a TEasyLexer, bound to the columns of a FakeRows source, then evaluated against its
 * selected row. Each case follows the same order: NextCommand, ParseCondition or ParseValue, Bind,
 * and then Evaluate, IsTrue or the aggregate calls. The engine locale and format settings are
 * process-wide state. Tests that change them set en_US again. Further tests cover error codes and
 * messages, splitting conditions into conjuncts for join push-down, aggregate folding, sub-queries
 * supplied through a parser hook, nesting limits and casing of non-ASCII text.
 */
#include "engine/sql/expression.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"
#include "fake_rows.h"

namespace hv {
namespace {

using testing::FakeRows;
using testing::Flt;
using testing::Int;
using testing::Null;
using testing::Str;

// A third truth value, kept apart from 1 and 0, so true, false and unknown results can all be
// compared as plain ints.
constexpr int kNull = -1;

// Columns: ID, Titel, rate, system, AponDate, x.
FakeRows CheatRows() {
  // Every column is tagged with both "cheat" and "c", so a reference may be qualified either way;
  // the "c.x = cheat.rate" case depends on that. The column order here must match the value order
  // built by Row.
  return FakeRows({{"cheat", "c", "ID", kFtInteger},
                   {"cheat", "c", "Titel", kFtString},
                   {"cheat", "c", "rate", kFtInteger},
                   {"cheat", "c", "system", kFtString},
                   {"cheat", "c", "AponDate", kFtFloat},
                   {"cheat", "c", "x", kFtInteger}});
}

// An empty string or nullopt becomes a NULL of the column's type. A test row therefore never holds
// an empty string, only NULL. ID is always 1 and AponDate is never NULL.
std::vector<TETblValue> Row(std::string_view titel, std::optional<int> rate,
                            std::string_view system, double apon, std::optional<int> x) {
  return {Int(1),
          titel.empty() ? Null(kFtString) : Str(titel),
          rate ? Int(*rate) : Null(kFtInteger),
          system.empty() ? Null(kFtString) : Str(system),
          Flt(apon),
          x ? Int(*x) : Null(kFtInteger)};
}

// NextCommand must run first to load the first token. The AtEnd check fails the test if the parser
// stopped before the end of the text, and it names the token where it stopped. The parsed
// expression is still returned after that failure.
TETblExpression Parse(TEasyLexer& lexer, bool condition) {
  EXPECT_TRUE(lexer.NextCommand());
  TETblExpression e =
      condition ? TETblExpression::ParseCondition(lexer) : TETblExpression::ParseValue(lexer);
  EXPECT_TRUE(lexer.AtEnd()) << "stopped at '" << lexer.CurrentToken().Text << "'";
  return e;
}

// The type check applies to NULL results as well, so an unknown condition must still be typed
// Boolean.
int Truth(const TETblValue& v) {
  EXPECT_EQ(v.Type(), kFtBoolean);
  if (v.IsNull()) return kNull;
  return v.AsBoolean() ? 1 : 0;
}

class ExpressionTest : public ::testing::Test {
 protected:
  // The locale is global, and several tests switch it, so every fixture test starts again from
  // en_US.
  void SetUp() override { SetEngineLocale("en_US"); }
};

// An empty row means the condition reads no columns; the loop then adds a default row.
struct ConditionCase {
  const char* condition;
  std::vector<TETblValue> row;
  int expected;  // 1 true, 0 false, kNull
};

// The cases follow SQL three-valued logic. A comparison with NULL is unknown, FALSE decides an AND
// and TRUE decides an OR even when the other side is unknown. IN with a NULL in the list is
// unknown when nothing matches. For x = 4, "BETWEEN NULL AND 3" is false because 4 <= 3 already
// fails; for x = 2 it is unknown. LIKE is case-sensitive, has no escape character, reads NULL as
// empty text, and "_" matches one whole character of UTF-8 text.
TEST_F(ExpressionTest, ConditionsFollowThreeValuedLogic) {
  const ConditionCase cases[] = {
      {"rate = 1", Row("a", std::nullopt, "PC", 0, 1), kNull},
      {"rate <> 1", Row("a", std::nullopt, "PC", 0, 1), kNull},
      {"rate = 1", Row("a", 1, "PC", 0, 1), 1},
      {"rate == 1", Row("a", 1, "PC", 0, 1), 1},
      {"rate != 1", Row("a", 2, "PC", 0, 1), 1},
      {"system = 'Wii'", Row("a", 1, "Wii U", 0, 1), 0},
      {"system = 'Wii'", Row("a", 1, "wii", 0, 1), 0},
      {"system = 'Wii'", Row("a", 1, "Wii", 0, 1), 1},
      {"system < 'Wii U'", Row("a", 1, "Wii", 0, 1), 1},
      {"AponDate >= 42339", Row("a", 1, "PC", 42340.0, 1), 1},
      {"AponDate >= 42339 and system = 'Wii'", Row("a", 1, "Wii", 42339.0, 1), 1},
      {"AponDate > 42339", Row("a", 1, "PC", 42339.0, 1), 0},
      {"AponDate <= 42339.5", Row("a", 1, "PC", 42339.25, 1), 1},
      {"upper(titel) like upper('%half%')", Row("Half-Life 2", 1, "PC", 0, 1), 1},
      {"upper(titel) like upper('%half%')", Row("HALF", 1, "PC", 0, 1), 1},
      {"upper(titel) like upper('%half%')", Row("Portal", 1, "PC", 0, 1), 0},
      {"titel like '%half%'", Row("Half-Life 2", 1, "PC", 0, 1), 0},  // case counts
      {"titel like '%'", Row("", 1, "PC", 0, 1), 1},                  // NULL as ""
      {"titel like 'H_lf%2'", Row("Half-Life 2", 1, "PC", 0, 1), 1},
      {"titel like 'H%f%f%'", Row("Half-Life 2", 1, "PC", 0, 1), 1},
      {"titel like 'Half'", Row("Half-Life 2", 1, "PC", 0, 1), 0},
      {"titel like 'a%%'", Row("a", 1, "PC", 0, 1), 1},
      {"titel like '100\\%'", Row("100\\x", 1, "PC", 0, 1), 1},  // no escape character
      {"titel not like '%Life%'", Row("Half-Life 2", 1, "PC", 0, 1), 0},
      {"titel like 'Gr__e'", Row("Grüße", 1, "PC", 0, 1), 1},  // one "_" per character
      {"NULL = 1 AND 1 = 2", {}, kNull},
      {"1 = 2 AND NULL = 1", {}, 0},
      {"NULL = 1 OR 1 = 1", {}, 1},
      {"NULL = 1 OR 1 = 2", {}, kNull},
      {"1 = 2 OR 2 = 3", {}, 0},
      {"x IN (1, NULL)", Row("a", 1, "PC", 0, 1), 1},
      {"x IN (1, NULL)", Row("a", 1, "PC", 0, 2), kNull},
      {"x NOT IN (1, NULL)", Row("a", 1, "PC", 0, 2), kNull},
      {"x NOT IN (1, 3)", Row("a", 1, "PC", 0, 2), 1},
      {"x IN (1, 2)", Row("a", 1, "PC", 0, std::nullopt), kNull},
      {"x BETWEEN 1 AND 3", Row("a", 1, "PC", 0, 3), 1},
      {"x BETWEEN 1 AND 3", Row("a", 1, "PC", 0, 4), 0},
      {"x NOT BETWEEN 1 AND 3", Row("a", 1, "PC", 0, 4), 1},
      {"x BETWEEN NULL AND 3", Row("a", 1, "PC", 0, 4), 0},
      {"x BETWEEN NULL AND 3", Row("a", 1, "PC", 0, 2), kNull},
      {"rate IS NULL", Row("a", std::nullopt, "PC", 0, 1), 1},
      {"rate IS NOT NULL", Row("a", std::nullopt, "PC", 0, 1), 0},
      {"NOT rate = 1", Row("a", std::nullopt, "PC", 0, 1), kNull},
      {"NOT rate = 1", Row("a", 2, "PC", 0, 1), 1},
      {"! (rate = 1 or x = 1)", Row("a", 2, "PC", 0, 1), 0},
      {"(rate = 1) IS UNKNOWN", Row("a", std::nullopt, "PC", 0, 1), 1},
      {"(rate = 1) IS NOT TRUE", Row("a", std::nullopt, "PC", 0, 1), 1},
      {"rate = 2 IS TRUE", Row("a", 2, "PC", 0, 1), 1},
      {"(2 + 3) * 4 = 20", {}, 1},
      {"((x)) + 1 = 2", Row("a", 1, "PC", 0, 1), 1},
      {"c.x = cheat.rate", Row("a", 1, "PC", 0, 1), 1},
      {"[x] = 1 and \"a\" || 'b' = 'ab'", Row("a", 1, "PC", 0, 1), 1},
      {"isnull(rate, 7) = 7", Row("a", std::nullopt, "PC", 0, 1), 1},
      {"x = 1 and (rate = 2 or rate is null) and not system like 'X%'",
       Row("a", std::nullopt, "PC", 0, 1), 1},
  };
  // Each case gets fresh rows and a fresh lexer, so no binding carries over from an earlier case.
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.condition);
    FakeRows rows = CheatRows();
    rows.AddRow(c.row.empty() ? Row("a", 1, "PC", 0, 1) : c.row);
    TEasyLexer lexer(c.condition);
    TETblExpression e = Parse(lexer, true);
    e.Bind(rows);
    // CheckBoolean is expected to pass here, since every condition in the table yields a Boolean.
    e.CheckBoolean();
    EXPECT_EQ(Truth(e.Evaluate()), c.expected);
    // IsTrue behaves as a filter would: both false and unknown reject the row.
    EXPECT_EQ(e.IsTrue(), c.expected == 1);  // only true passes
  }
}

// type is the ResultType reported after Bind, which can differ from the type of the computed
// value.
struct ValueCase {
  const char* expression;
  TFieldType type;
  const char* text;  // the value converted to String; "NULL" for null
};

// Convert changes its operand, so a copy is converted. WideString text is taken from UTF-16
// straight to UTF-8, so characters a WideString keeps are not passed through a String conversion.
std::string TextOf(const TETblValue& v) {
  if (v.IsNull()) return "NULL";
  TETblValue copy = v;
  if (copy.Type() == kFtWideString) return Utf16ToUtf8(copy.WideText());
  copy.Convert(kFtString);
  return copy.ToString();
}

// The custom date and time formats make DateTime results print as "dd.mm.yyyy". SetFormatSettings
// changes global state, so the test switches the locale back at its end.
TEST_F(ExpressionTest, ValueExpressions) {
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.DateSeparator = '.';
  fs.LongTimeFormat = "hh:nn:ss";
  SetFormatSettings(fs);
  // Worked results. "8 / 2 / 2" groups from the left as (8/2)/2 = 2, and "/" always yields Float.
  // "7 % 3 + 7 mod 4 + MOD(9, 5)" is 1+3+4 = 8. "6 & 3 | 8" is 2|8 = 10. "5 ^ 1" is 4, so "^" is
  // xor, not power. "0x1F + $10" is 31+16 = 47. POS and SUBSTRING count from 1: in "Half-Life 2",
  // "Life" starts at 6. An empty substring reads as NULL. hex(-1) gives the 64-bit pattern, and
  // huge counts such as 1e300 are clamped.
  const ValueCase cases[] = {
      {"2 + 3 * 4", kFtInteger, "14"},
      {"(2 + 3) * 4", kFtInteger, "20"},
      {"8 / 2 / 2", kFtFloat, "2"},
      {"7 / 2", kFtFloat, "3.5"},
      {"7 / 0", kFtFloat, "NULL"},
      {"10 - 2 - 3", kFtInteger, "5"},
      {"- 3 + -x", kFtInteger, "-4"},
      {"7 % 3 + 7 mod 4 + MOD(9, 5)", kFtInteger, "8"},
      {"6 & 3 | 8", kFtInteger, "10"},
      {"1 shl 4 + 1 << 2", kFtInteger, "20"},  // shifts bind like "*": (1 shl 4) + (1 << 2)
      {"256 shr 4 xor 1", kFtInteger, "17"},
      {"5 ^ 1", kFtInteger, "4"},
      {"~0", kFtInteger, "-1"},
      {"x + 2147483647", kFtInteger, "2147483648"},   // the value widens past 32 bits
      {"2147483647 + 1", kFtLargeInt, "2147483648"},  // computed once, when bound
      {"rate + 1", kFtInteger, "NULL"},
      {"AponDate + 1", kFtFloat, "42341"},
      {"1.5e-3 * 2", kFtFloat, "0.003"},
      {"0x1F + $10", kFtInteger, "47"},
      {"'a' || titel || NULL || 'c'", kFtString, "aHalf-Life 2c"},
      {"upper('%abc%')", kFtString, "%ABC%"},
      {"lower('ÄBC')", kFtString, "äbc"},
      {"trim('  a b  ') || '|' || ltrim('  a ') || '|' || rtrim(' a  ')", kFtString, "a b|a | a"},
      {"length(titel)", kFtInteger, "11"},
      {"length('Grüße')", kFtInteger, "5"},
      {"pos('Life', titel)", kFtInteger, "6"},
      {"pos('x' in titel)", kFtInteger, "0"},
      {"substring(titel from 6 for 4)", kFtString, "Life"},
      {"substring(titel, 8)", kFtString, "fe 2"},
      {"substring('abc', 5)", kFtString, "NULL"},
      {"abs(-5) + abs(-2.5)", kFtFloat, "7.5"},
      {"ceil(1.2) + floor(1.8) + ceiling(2)", kFtFloat, "5"},
      {"round(2.567, 2)", kFtFloat, "2.57"},
      {"trunc(-2.567, 1)", kFtFloat, "-2.5"},
      {"round(2.5)", kFtFloat, "3"},
      {"sign(-3) * 10 + sign(0)", kFtInteger, "-10"},
      {"power(2, 10)", kFtFloat, "1024"},
      {"hex(255) || hex(255, 4)", kFtString, "FF00FF"},
      {"random(1)", kFtInteger, "0"},
      {"hex(-1) || '/' || hex(1e300)", kFtString, "FFFFFFFFFFFFFFFF/7FFFFFFFFFFFFFFF"},
      {"substring('abc', 2, 1e300) || substring('abc', -1e300)", kFtString, "bcabc"},
      {"round(2.5, 1e300)", kFtFloat, "2.5"},
      {"isnull(rate, 5)", kFtInteger, "5"},
      {"isnull(x, 5)", kFtInteger, "1"},
      {"cast('42' as integer) + 1", kFtInteger, "43"},
      {"cast(3.7 as integer)", kFtInteger, "4"},
      {"cast(12345 as varchar(3))", kFtString, "123"},
      {"cast(x as float) / 4", kFtFloat, "0.25"},
      {"todate('05.03.2014', 'DD.MM.YYYY')", kFtDateTime, "05.03.2014"},
      {"year(todate('05.03.2014', 'DD.MM.YYYY'))", kFtInteger, "2014"},
      {"quarter(todate('05.08.2014', 'DD.MM.YYYY'))", kFtInteger, "3"},
      {"extract(month from todate('05.03.2014', 'DD.MM.YYYY'))", kFtInteger, "3"},
      {"weekday(todate('05.03.2014', 'DD.MM.YYYY'))", kFtInteger, "4"},  // Wednesday
      {"dayofweek(todate('05.03.2014', 'DD.MM.YYYY'))", kFtInteger, "3"},
      {"dayname(todate('05.03.2014', 'DD.MM.YYYY'))", kFtString, "Wednesday"},
      {"monthname(todate('05.03.2014', 'DD.MM.YYYY'))", kFtString, "March"},
      {"hour(todate('15:07:09', 'HH24:NN:SS')) * 100 + minute(todate('15:07', 'HH24:NN'))",
       kFtInteger, "1507"},
      {"tostring(todate('15:07', 'HH24:NN'), 'HH:NN AMPM')", kFtString, "03:07 PM"},
      {"tostring(41703, 'DD.MM.YYYY')", kFtString, "05.03.2014"},
      {"year(NULL)", kFtInteger, "NULL"},
      {"todate('31.12.2015', 'DD.MM.YYYY') - todate('30.12.2015', 'DD.MM.YYYY')", kFtFloat, "1"},
      {"NULL", kFtUnknown, "NULL"},
      {"''", kFtString, "NULL"},  // an empty string is NULL
      {"c.Titel", kFtString, "Half-Life 2"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.expression);
    FakeRows rows = CheatRows();
    // The cases rely on this row: titel "Half-Life 2", rate NULL, AponDate 42340 and x 1.
    rows.AddRow(Row("Half-Life 2", std::nullopt, "PC", 42340, 1));
    TEasyLexer lexer(c.expression);
    TETblExpression e = Parse(lexer, false);
    e.Bind(rows);
    // ResultType is checked only after Bind, because field types come from the bound columns.
    EXPECT_EQ(e.ResultType(), c.type);
    EXPECT_EQ(TextOf(e.Evaluate()), c.text);
  }
  SetEngineLocale("en_US");
}

// These functions read the clock, so the test asserts only loose bounds that hold whenever it
// runs.
TEST_F(ExpressionTest, DateFunctionsOfNow) {
  FakeRows rows = CheatRows();
  rows.AddRow(Row("a", 1, "PC", 0, 1));
  TEasyLexer lexer(
      "year(sysdate) >= 2024 and year(now) = year(current_date) and "
      "current_time < 1 and current_timestamp > 45000");
  TETblExpression e = Parse(lexer, true);
  e.Bind(rows);
  EXPECT_TRUE(e.IsTrue());
}

TEST_F(ExpressionTest, ParsingStopsAtTheFirstForeignToken) {
  TEasyLexer lexer("select * from cheat where rate = 1 and titel like 'a%' order by titel");
  ASSERT_TRUE(lexer.NextCommand());
  // The token count starts at 0 with select, so position 5 is "rate". Parsing begins after "select
  // * from cheat where".
  lexer.SetPosition(5);
  TETblExpression e = TETblExpression::ParseCondition(lexer);
  // The parser stops at ORDER without consuming it and leaves that token current for the caller.
  // Text prints the expression again with upper-case keywords.
  EXPECT_TRUE(lexer.CurrentToken().Is(rwORDER));
  EXPECT_EQ(e.Text(), "rate = 1 AND titel LIKE 'a%'");

  // a select-list item followed by an alias, and "t.*" left to the caller
  TEasyLexer items("titel t, c.*");
  ASSERT_TRUE(items.NextCommand());
  // A select item ends at its alias. The parser returns a bare field reference and leaves "t" as
  // the current token.
  TETblExpression item = TETblExpression::ParseValue(items);
  ASSERT_NE(item.AsFieldReference(), nullptr);
  EXPECT_EQ(items.CurrentToken().Text, "t");
  // The two Advance calls skip the alias "t" and the comma, so "c.*" comes next.
  items.Advance();
  items.Advance();
  EXPECT_THROW(TETblExpression::ParseValue(items), ETblException);
  // After the throw, the lexer is back at "c", so the caller can parse the qualified star itself.
  EXPECT_EQ(items.CurrentToken().Text, "c");
}

struct ErrorCase {
  const char* text;
  bool condition;
  int code;
  const char* message;
};

// One schema with two ID columns from different tables is used for every case, so an unqualified
// "id" matches twice and is reported as not found. The message carries the line and column of the
// offending token.
TEST_F(ExpressionTest, ErrorsCarryCodeAndMessage) {
  const ErrorCase cases[] = {
      {"rate", true, 47, "Filter expression should be Boolean. Filter type = 3"},
      {"nosuch = 1", true, 2108, "Field '.nosuch' not found"},
      {"t.rate = 1", true, 2108, "Field 't.rate' not found"},
      {"id = 1", true, 2108, "Field '.id' not found"},  // two columns named ID
      {"upper titel", false, 2094, "'(' symbol expected, but 'titel' found at line 1, column 7"},
      {"upper(titel, x)", false, 2095, "')' symbol expected, but ',' found at line 1, column 12"},
      {"upper()", false, 2096,
       "String argument expected for function 'UPPER', but ')' found at line 1, column 7"},
      {"length()", false, 2138, "Argument expected for function 'LENGTH' at line 1, column 8"},
      {"rate =", true, 1008, "Unexpected end of SQL command found at line 1"},
      {"rate = and", true, 1090, "Expression expected, but 'and' found at line 1, column 8"},
      {"rate = 1 and\n or", true, 1038,
       "Boolean expression expected, but 'or' found at line 2, column 2"},
      {"rate is maybe", true, 1044, "Token 'TRUE' expected, but 'maybe' found at line 1, column 9"},
      {"(1 + 2 3)", false, 2111, "')' symbol expected, but '3' found at line 1, column 8"},
      {"order", true, 1041, "Boolean expression expected, but 'order' found at line 1, column 1"},
      {"1 + 'a'", false, 2089, "Not numeric argument in numeric operator '+'"},
      {"'a' * 2", false, 2090, "Not numeric argument in numeric operator '*'"},
      {"1.5 & 1", false, 2091, "Not numeric argument in numeric operator '&'"},
      {"-titel", false, 2109, "Not numeric argument in numeric operator '-'"},
      {"x like 1", true, 2114, "Not string argument in function 'LIKE'"},
      {"todate('1.1.2000', titel)", false, 2144,
       "Const DateFormat string expected, but 'titel' found at line 1, column 20"},
      {"cast('abc' as integer)", false, 2115,
       "Cannot convert an expression to specified type: 'integer'"},
      {"cast(1 as blob)", false, 2007, "Unknown field type 'blob' at line 1, column 11"},
      {"x in (select 1)", true, 55, "Query component supplied to Expression is nil"},
      {"exists (select 1)", true, 55, "Query component supplied to Expression is nil"},
      {"abs 1", false, 78, "'(' symbol expected, but '1' found at line 1, column 5"},
      {"power(1 2)", false, 81, "Token ',' expected, but '2' found at line 1, column 9"},
      {"isnull(x)", false, 85, "Token ',' expected, but ')' found at line 1, column 9"},
      {"x between 1 or 2", true, 81, "Token 'AND' expected, but 'or' found at line 1, column 13"},
      {"substring(titel 1)", false, 2128,
       "Token 'FROM' expected, but '1' found at line 1, column 17"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    FakeRows rows({{"cheat", "c", "ID", kFtInteger},
                   {"other", "o", "id", kFtInteger},
                   {"cheat", "c", "Titel", kFtString},
                   {"cheat", "c", "rate", kFtInteger},
                   {"cheat", "c", "x", kFtInteger}});
    // Values in schema order: c.ID 1, o.id 2, Titel "t", rate 3, x 4.
    rows.AddRow({Int(1), Int(2), Str("t"), Int(3), Int(4)});
    // The try covers parsing, Bind and evaluation, because the expected errors may come from any
    // of these stages. For example, "x in (select 1)" fails because no sub-query parser was
    // passed.
    try {
      TEasyLexer lexer(c.text);
      ASSERT_TRUE(lexer.NextCommand());
      TETblExpression e =
          c.condition ? TETblExpression::ParseCondition(lexer) : TETblExpression::ParseValue(lexer);
      e.Bind(rows);
      if (c.condition) {
        e.IsTrue();
      } else {
        e.Evaluate();
      }
      // Reaching this line means no ETblException was thrown.
      ADD_FAILURE() << "no error";
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), c.code);
      char suffix[32];
      // %05d pads the code to five digits, so 47 appears as "00047" in the message.
      std::snprintf(suffix, sizeof suffix, " - Native error: %05d", c.code);
      EXPECT_EQ(std::string(e.what()), std::string(c.message) + suffix);
    }
  }
}

// TakeConjuncts moves the top-level AND operands out of the expression and leaves it empty.
// RefersOnlyTo tells which source a conjunct can be pushed down to. MatchJoinKeyPair recognises an
// equality between one column of each source and reports the two column indices. Here both ID
// columns sit at index 0.
TEST_F(ExpressionTest, ConjunctsAndPushDownTest) {
  FakeRows cheat({{"cheat", "c", "ID", kFtInteger}, {"cheat", "c", "rate", kFtInteger}});
  FakeRows link({{"gamelink", "g", "ID", kFtInteger}, {"gamelink", "g", "url", kFtString}});
  TEasyLexer lexer("c.rate = 1 and g.url like 'http%' and c.ID = g.ID");
  TETblExpression e = Parse(lexer, true);
  std::vector<TETblExprNodePtr> parts = e.TakeConjuncts();
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_TRUE(e.Empty());
  EXPECT_TRUE(TETblExpression(std::move(parts[0])).RefersOnlyTo(cheat));
  TETblExpression url(std::move(parts[1]));
  EXPECT_FALSE(url.RefersOnlyTo(cheat));
  EXPECT_TRUE(url.RefersOnlyTo(link));
  int left = -1, right = -1;
  EXPECT_TRUE(TETblExpression::MatchJoinKeyPair(*parts[2], cheat, link, left, right));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
  // The match also succeeds with the sources swapped, so the column order in the condition need
  // not follow the source order.
  EXPECT_TRUE(TETblExpression::MatchJoinKeyPair(*parts[2], link, cheat, left, right));
  // A LIKE on one table is not a join key pair.
  EXPECT_FALSE(TETblExpression::MatchJoinKeyPair(url.Root(), cheat, link, left, right));

  TEasyLexer whole("c.rate = 1 or c.ID = 2");
  // An OR at the top level is not split, so the whole disjunction comes back as one conjunct.
  std::vector<TETblExprNodePtr> one = Parse(whole, true).TakeConjuncts();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]->Operator, eoOr);
  std::vector<TETblExprNodePtr> two;
  two.push_back(std::move(one[0]));
  two.push_back(std::move(parts[2]));
  // JoinConjuncts joins the parts with AND again, and Text wraps the OR in parentheses so the
  // grouping is kept.
  TETblExpression joined(TETblExpression::JoinConjuncts(std::move(two)));
  EXPECT_EQ(joined.Text(), "(c.rate = 1 OR c.ID = 2) AND c.ID = g.ID");
}

// ID exists in both sources, so an unqualified ID is ambiguous. The error code tells the sides
// apart: 1054 for the left operand and 1055 for the right. Text given a field source resolves
// names against it, and an unknown name raises 1052 there.
TEST_F(ExpressionTest, AmbiguousJoinColumnsAndComposedText) {
  FakeRows cheat({{"cheat", "c", "ID", kFtInteger}, {"cheat", "c", "rate", kFtInteger}});
  FakeRows link({{"gamelink", "g", "ID", kFtInteger}, {"gamelink", "g", "url", kFtString}});
  struct Case {
    const char* condition;
    int code;
  } cases[] = {{"ID = g.ID", 1054}, {"c.ID = ID", 1055}};
  for (const Case& c : cases) {
    TEasyLexer lexer(c.condition);
    TETblExpression e = Parse(lexer, true);
    int left = -1, right = -1;
    try {
      TETblExpression::MatchJoinKeyPair(e.Root(), cheat, link, left, right);
      ADD_FAILURE() << c.condition;
    } catch (const ETblException& ex) {
      EXPECT_EQ(ex.NativeError(), c.code);
      EXPECT_EQ(std::string(ex.what()),
                "Ambiguous field reference to 'ID' - Native error: 0" + std::to_string(c.code));
    }
  }
  TEasyLexer lexer("nosuch = 1 and rate = 2");
  TETblExpression e = Parse(lexer, true);
  try {
    e.Text(&cheat);
    ADD_FAILURE();
  } catch (const ETblException& ex) {
    EXPECT_EQ(ex.NativeError(), 1052);
    EXPECT_STREQ(ex.what(), "Field '.nosuch' not found - Native error: 01052");
  }
}

// Aggregates returns the aggregate nodes that Evaluate reads. ResetAggregate starts a group, and
// after each Select, Accumulate reads the current row. With rate 3, NULL, 5 and x 1, 2, 3, the
// results are count(*) 3, count(rate) 2, sum 8, min(x) 1 and max(rate) 5. That gives 3000000 +
// 20000 + 800 + 10 + 5 = 3020815.
TEST_F(ExpressionTest, AggregatesFoldRows) {
  FakeRows rows = CheatRows();
  rows.AddRow(Row("a", 3, "PC", 0, 1));
  rows.AddRow(Row("b", std::nullopt, "PC", 0, 2));
  rows.AddRow(Row("c", 5, "PC", 0, 3));
  TEasyLexer lexer(
      "count(*) * 1000000 + count(rate) * 10000 + sum(rate) * 100 + min(x) * 10 + max(rate)");
  TETblExpression e = Parse(lexer, false);
  e.Bind(rows);
  const auto aggregates = e.Aggregates();
  ASSERT_EQ(aggregates.size(), 5u);
  // Reset before any Accumulate, so evaluating now reflects an empty group.
  for (auto* a : aggregates) a->ResetAggregate();
  EXPECT_EQ(TextOf(e.Evaluate()), "NULL");  // SUM of no rows is NULL
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    rows.Select(r);
    for (auto* a : aggregates) a->Accumulate();
  }
  EXPECT_EQ(TextOf(e.Evaluate()), "3020815");

  TEasyLexer avg("avg(rate)");
  TETblExpression a = Parse(avg, false);
  a.Bind(rows);
  auto* node = a.Aggregates().at(0);
  node->ResetAggregate();
  for (size_t r = 0; r < rows.RowCount(); ++r) {
    rows.Select(r);
    node->Accumulate();
  }
  // The NULL rate is skipped, so the average is (3 + 5) / 2 = 4, typed Float.
  EXPECT_EQ(TextOf(a.Evaluate()), "4");
  EXPECT_EQ(a.ResultType(), kFtFloat);
}

// A sub-query that returns fixed rows.
class FixedSubQuery : public TETblSubQuery {
 public:
  // Each value becomes one single-column row of the result.
  explicit FixedSubQuery(std::vector<TETblValue> rows) : rows_(std::move(rows)) {}
  void Bind(const TETblFieldSource&) override {}
  bool RefersOnlyTo(const TETblFieldSource&) const override { return true; }
  int ColumnCount() const override { return 1; }
  // Appends at most max_rows values when max_rows is positive; zero or less means no limit.
  // Returns the number appended.
  int Run(std::vector<TETblValue>& values, int max_rows) override {
    int n = 0;
    for (const auto& v : rows_) {
      if (max_rows > 0 && n == max_rows) break;
      values.push_back(v);
      ++n;
    }
    return n;
  }
  std::string Text() const override { return "SELECT ..."; }

 private:
  std::vector<TETblValue> rows_;
};

// Parses "SELECT <int> {, <int>}" as a sub-query returning those integers as rows.
class FixedSubQueryParser : public TETblSubQueryParser {
 public:
  // Called with SELECT as the current token. Integers and NULLs are read, with optional commas
  // between them, until any other token. The closing parenthesis is left for the expression
  // parser. A bare "select" gives a sub-query with no rows.
  std::unique_ptr<TETblSubQuery> ParseSubQuery(TEasyLexer& lexer) override {
    EXPECT_TRUE(lexer.CurrentToken().Is(rwSELECT));
    lexer.Advance();
    std::vector<TETblValue> rows;
    while (lexer.CurrentToken().TokenType == tktInt || lexer.CurrentToken().Is(rwNULL)) {
      rows.push_back(lexer.CurrentToken().TokenType == tktInt
                         ? Int(std::stoi(lexer.CurrentToken().Text))
                         : TETblValue());
      lexer.Advance();
      if (lexer.CurrentToken().TokenType == tktComma) lexer.Advance();
    }
    return std::make_unique<FixedSubQuery>(std::move(rows));
  }
};

// Passing the parser hook to ParseCondition is what makes sub-queries parse at all. A scalar
// sub-query compared with "=" must yield exactly one row: no rows raises 56 and two rows raise 57
// when evaluated.
TEST_F(ExpressionTest, SubQueriesThroughTheHook) {
  struct Case {
    const char* condition;
    int expected;
    int error;
  } cases[] = {
      {"x in (select 1, 2)", 1, 0},
      {"x not in (select 2, 3)", 1, 0},
      {"x in (select 2, null)", kNull, 0},
      // An empty sub-query: IN is false and NOT IN true, for a NULL value too.
      {"x in (select)", 0, 0},
      {"null in (select)", 0, 0},
      {"null not in (select)", 1, 0},
      {"null in (select 1)", kNull, 0},
      {"null not in (select 1)", kNull, 0},
      {"exists (select 5)", 1, 0},
      {"not exists (select)", 1, 0},
      {"(select 1) = x", 1, 0},
      {"(select) = x", 0, 56},
      {"(select 1, 2) = x", 0, 57},
  };
  FixedSubQueryParser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    FakeRows rows = CheatRows();
    rows.AddRow(Row("a", 1, "PC", 0, 1));
    TEasyLexer lexer(c.condition);
    ASSERT_TRUE(lexer.NextCommand());
    TETblExpression e = TETblExpression::ParseCondition(lexer, &parser);
    EXPECT_TRUE(lexer.AtEnd());
    e.Bind(rows);
    if (c.error) {
      try {
        e.Evaluate();
        ADD_FAILURE();
      } catch (const ETblException& ex) {
        EXPECT_EQ(ex.NativeError(), c.error);
      }
    } else {
      EXPECT_EQ(Truth(e.Evaluate()), c.expected);
    }
  }
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// 50 nested parentheses and a 501-term sum parse normally. Deeper structure raises 1006 rather
// than exhausting the stack. That applies to 5000 appended "* 1" terms and to 5000 nested function
// calls.
TEST(ExpressionLimitsTest, DeepNestingAndLongChainsRaiseInsteadOfOverflowing) {
  const auto parse = [](const std::string& text) {
    TEasyLexer lexer(text);
    EXPECT_TRUE(lexer.NextCommand());
    return TETblExpression::ParseValue(lexer);
  };
  EXPECT_NO_THROW(parse(std::string(50, '(') + "1" + std::string(50, ')')));
  std::string chain = "1";
  for (int i = 0; i < 500; ++i) chain += " + 1";
  EXPECT_NO_THROW(parse(chain));
  for (int i = 0; i < 5000; ++i) chain += " * 1";
  try {
    parse(chain);
    ADD_FAILURE();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1006);
  }
  std::string nested;
  for (int i = 0; i < 5000; ++i) nested += "abs(";
  nested += "1" + std::string(5000, ')');
  try {
    parse(nested);
    ADD_FAILURE();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1006);
  }
}

// Bind replaces subtrees that read no column with eoConst nodes. These are computed under the
// locale current at Bind, which is why the locale is set just before it. Child 0 of the root is
// the LIKE, and its child 1 is the pattern. "IIKE" matches the folded pattern "%IKE".
TEST(ExpressionBindingTest, ConstantPartsAreComputedOnceAndCasingFollowsTheLocale) {
  FakeRows rows({{"t", "", "titel", kFtString}});
  rows.AddRow({Str("IIKE")});
  TEasyLexer cond("upper(titel) like upper('%ike') and 1 + 2 = 3");
  TETblExpression e = Parse(cond, true);
  SetEngineLocale("en_US");
  e.Bind(rows);
  const TETblExprNode& like = e.Root().Child(0);
  EXPECT_EQ(like.Child(1).Operator, eoConst);  // the pattern, upper-cased once
  EXPECT_EQ(like.Child(0).Operator, eoUpper);  // depends on the row
  EXPECT_EQ(e.Root().Child(1).Operator, eoConst);
  EXPECT_TRUE(e.IsTrue());
  // Turkish upper-cases "i" to a dotted capital I (which Windows-1252 text keeps as "?")
  SetEngineLocale("tr_TR");
  TEasyLexer turkish("upper('ike')");
  TETblExpression t = Parse(turkish, false);
  t.Bind(rows);
  EXPECT_EQ(t.Evaluate().ToString(), "?KE");
  // Restores the global locale for the tests that follow.
  SetEngineLocale("en_US");
}

// A second Bind starts again from the literal as parsed. The first binding converted 9 for a text
// comparison, but that does not leak into the integer comparison.
TEST(ExpressionBindingTest, RebindingStartsFromTheParsedConstant) {
  FakeRows text_rows({{"t", "", "v", kFtString}});
  text_rows.AddRow({Str("10")});
  FakeRows int_rows({{"t", "", "v", kFtInteger}});
  int_rows.AddRow({Int(10)});
  TEasyLexer lexer("v < 9");
  TETblExpression e = Parse(lexer, true);
  e.Bind(text_rows);
  EXPECT_TRUE(e.IsTrue());  // "10" sorts before "9" as text
  e.Bind(int_rows);
  EXPECT_FALSE(e.IsTrue());  // 10 < 9 is false as numbers
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

// Title search, casing and comparisons on text outside ASCII, on String, Memo and
// WideString columns and NULL. String and Memo text is Windows-1252, so a cased letter
// without a Windows-1252 form reads "?" there while a WideString keeps it.
TEST(ExpressionTextTest, CasingLikeAndComparisonOfNonAsciiText) {
  struct Case {
    const char* condition;
    const char* text;  // the row's value in every text column; nullptr for NULL
    int expected;
  };
  // The same expected values must hold for every column type. LIKE reads NULL as empty text, so
  // "%" and "" match it while "%AGE%" does not. "Straße" upper-cases to "STRASSE", so "STRA__E"
  // matches and "STRA_E" does not. "é" sorts after "e", which makes "Café" greater than "Cafe". A
  // number pattern such as 5 is compared as its text.
  const Case cases[] = {
      {"upper(s) like upper('%age%')", "Garage Racer 7", 1},
      {"upper(s) like upper('%age%')", "AGE", 1},
      {"upper(s) like upper('%age%')", "ag", 0},
      {"upper(s) like upper('%age%')", nullptr, 0},
      {"upper(s) like upper('%')", nullptr, 1},
      {"upper(s) like upper('%é%')", "Café", 1},
      {"upper(s) like upper('%É%')", "cafe", 0},
      {"upper(s) like upper('%ss%')", "Straße", 1},  // ß upper-cases to SS
      {"upper(s) like upper('%ß%')", "Straße", 1},
      {"upper(s) like 'STRA_E'", "Straße", 0},
      {"upper(s) like 'STRA__E'", "Straße", 1},
      {"upper(s) like upper('ÿ%')", "ÿes", 1},
      {"upper(s) = 'ŸES'", "ÿes", 1},
      {"lower(s) = 'ÿes'", "ŸES", 1},
      {"upper(s) like '_'", "i", 1},
      {"s like '_a%'", "Ça va", 1},
      {"s like '%'", nullptr, 1},
      {"s like ''", nullptr, 1},
      {"s like ''", "x", 0},
      {"s like 'Caf_'", "Café", 1},
      {"s like 'caf_'", "Café", 0},
      {"s like '%fé'", "Café", 1},
      {"s like '%fé_'", "Café", 0},
      {"s not like '%fé'", "Café", 0},
      {"s not like '%fé'", nullptr, 1},
      {"s = 'Café'", "Café", 1},
      {"s = 'Cafe'", "Café", 0},
      {"s < 'Cafe'", "Café", 0},
      {"s > 'Cafe'", "Café", 1},
      {"s = 'Wii'", "Wii U", 0},
      {"s <> 'Wii'", "wii", 1},
      {"s = 'Wii'", nullptr, kNull},
      {"upper(s) like 5", "5", 1},  // a number as the pattern: compared as its text
      {"upper(s) like 5", "x5", 0},
      {"5 like upper(s)", "5", 1},
      {"5 like upper(s)", nullptr, 0},
  };
  // Every case runs once for each of the three text types.
  for (const char* type : {"String", "Memo", "WideString"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(type) + ": " + c.condition + " on " + (c.text ? c.text : "NULL"));
      // The first letters S, M and W tell the three type names apart.
      const TFieldType t = type[0] == 'S' ? kFtString : type[0] == 'M' ? kFtMemo : kFtWideString;
      FakeRows rows({{"t", "", "s", t}});
      TETblValue v;
      // A NULL is typed with the column type. Memo and WideString values use their own setters,
      // and WideString text is read from UTF-8.
      if (!c.text) {
        v.SetNull(t);
      } else if (t == kFtMemo) {
        v.SetMemo(c.text);
      } else if (t == kFtWideString) {
        v.SetWideStringUtf8(c.text);
      } else {
        v.SetString(c.text);
      }
      rows.AddRow({v});
      // The locale is set per case because upper and lower follow it.
      SetEngineLocale("en_US");
      TEasyLexer lexer(c.condition);
      TETblExpression e = Parse(lexer, true);
      e.Bind(rows);
      EXPECT_EQ(Truth(e.Evaluate()), c.expected);
    }
  }
}

// Upper- and lower-casing of String values under several locales. Letters whose cased form has no
// Windows-1252 form come out as "?". In tr_TR, upper-casing "i" and lower-casing "I" both produce
// such letters, while "I" and "i" themselves keep plain forms.
TEST(ExpressionTextTest, CasingOfStringValues) {
  struct Case {
    const char* locale;
    const char* expression;
    const char* text;      // UTF-8 of the String column's value; nullptr for NULL
    const char* expected;  // "NULL" for null
  };
  const Case cases[] = {
      {"en_US", "upper(s)", "Straße élan ÿ", "STRASSE ÉLAN Ÿ"},
      {"en_US", "lower(s)", "ÀÉÎ ŒŠŸ", "àéî œšÿ"},
      {"en_US", "upper(s)", "µ", "?"},  // Greek capital Mu has no Windows-1252 form
      {"en_US", "upper(s)", nullptr, "NULL"},
      {"en_US", "upper(s) || '.'", "mixed Case 42", "MIXED CASE 42."},
      {"tr_TR", "upper(s)", "iI", "?I"},
      {"tr_TR", "lower(s)", "iI", "i?"},
      {"lt_LT", "upper(s)", "ìi", "ÌI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.expression);
    SetEngineLocale(c.locale);
    FakeRows rows({{"t", "", "s", kFtString}});
    rows.AddRow({c.text ? Str(c.text) : Null(kFtString)});
    TEasyLexer lexer(c.expression);
    TETblExpression e = Parse(lexer, false);
    e.Bind(rows);
    const TETblValue& v = e.Evaluate();
    EXPECT_EQ(TextOf(v), c.expected);
    // Casing keeps the String type; the result is not widened to WideString.
    if (!v.IsNull()) EXPECT_EQ(v.Type(), kFtString);
  }
  // Leaves the global locale at en_US for later tests.
  SetEngineLocale("en_US");
}

}  // namespace
}  // namespace hv
