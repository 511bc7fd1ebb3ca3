/*
 * Checks the SQL lexer TEasyLexer: how a text splits into commands at semicolons, the type and
 * text of each token for literals, operators, names and comments, the reserved-word table, token
 * line and column numbers, the errors raised with their native codes and positions, and the
 * replacement of ":name" parameters by tokens of the parameter's type. Tokens and ExpectTokens
 * reduce each token to its type and text, so a one-command text can be compared with an expected
 * list; the other token fields are checked in the tests that need them.
 */
#include "engine/sql/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

struct Tok {
  TTokenType type;
  std::string text;
};

// Copies each token of the given command, in lexer order.
std::vector<Tok> Tokens(const TEasyLexer& lexer, int command) {
  std::vector<Tok> out;
  for (const TToken& t : lexer.CommandTokens(command)) out.push_back({t.TokenType, t.Text});
  return out;
}

// Requires exactly one command; SCOPED_TRACE puts the SQL into every failure below, and each
// per-token message names the token index.
void ExpectTokens(std::string_view sql, const std::vector<Tok>& expected) {
  SCOPED_TRACE(std::string(sql));
  TEasyLexer lexer(sql);
  ASSERT_EQ(lexer.CommandCount(), 1);
  const std::vector<Tok> got = Tokens(lexer, 0);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, expected[i].type) << "token " << i << " '" << got[i].text << "'";
    EXPECT_EQ(got[i].text, expected[i].text) << "token " << i;
  }
}

TEST(LexerTest, ProgramQueryGivesElevenTokens) {
  TEasyLexer lexer("Select * from cheat where rate = 1 order by titel");
  ASSERT_EQ(lexer.CommandCount(), 1);
  const auto& tokens = lexer.CommandTokens(0);
  ASSERT_EQ(tokens.size(), 11u);
  // Only the keywords are reserved words: "*", "cheat", "rate", "=" and "titel" are all tktString,
  // and "1" is tktInt.
  const std::vector<std::pair<TTokenType, TReservedWord>> kinds = {
      {tktReservedWord, rwSELECT}, {tktString, rwNone},        {tktReservedWord, rwFROM},
      {tktString, rwNone},         {tktReservedWord, rwWHERE}, {tktString, rwNone},
      {tktString, rwNone},         {tktInt, rwNone},           {tktReservedWord, rwORDER},
      {tktReservedWord, rwBY},     {tktString, rwNone}};
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].TokenType, kinds[i].first) << i;
    EXPECT_EQ(tokens[i].ReservedWord, kinds[i].second) << i;
  }
  EXPECT_EQ(tokens[0].Text, "Select");  // the text keeps its letter case
  EXPECT_EQ(tokens[1].Text, "*");
  EXPECT_EQ(tokens[6].Text, "=");
  EXPECT_EQ(tokens[10].Text, "titel");
  // ColumnNum is 1-based: "Select" takes columns 1 to 6, and counting on gives 45 for the first
  // letter of "titel".
  EXPECT_EQ(tokens[10].ColumnNum, 45);
}

TEST(LexerTest, TokenShapes) {
  ExpectTokens("upper('%abc%')", {{tktReservedWord, "upper"},
                                  {tktLeftParenthesis, "("},
                                  {tktQuotedString, "%abc%"},
                                  {tktRightParenthesis, ")"}});
  // Quotes and brackets are doubled to escape them: "''" gives "'", "\"\"" gives "\"" and "]]"
  // gives "]"; the delimiters are not part of the token text.
  ExpectTokens("'it''s' [my table] \"a\"\"b\" [x]]y]", {{tktQuotedString, "it's"},
                                                        {tktBracketedString, "my table"},
                                                        {tktQuotedString, "a\"b"},
                                                        {tktBracketedString, "x]y"}});
  // Hex literals written as "0x" or "$" become tktInt whose text is the decimal value (0x1F gives
  // "31", $ff gives "255"); a leading "." or an exponent makes a float.
  ExpectTokens("1.5e-3 0x1F $ff 12 .5 2E+4", {{tktFloat, "1.5e-3"},
                                              {tktInt, "31"},
                                              {tktInt, "255"},
                                              {tktInt, "12"},
                                              {tktFloat, ".5"},
                                              {tktFloat, "2E+4"}});
  // Sixteen hex digits of F come out as "-1", a signed 64-bit value, while 0x100000000 stays
  // 4294967296, so integers are not cut to 32 bits.
  ExpectTokens("0xFFFFFFFFFFFFFFFF 0x100000000", {{tktInt, "-1"}, {tktInt, "4294967296"}});
  // A dot between names is its own tktDot, but after digits a second dot starts a new float:
  // "1.2.3" gives "1.2" and ".3".
  ExpectTokens(
      "t.x 1.2.3",
      {{tktString, "t"}, {tktDot, "."}, {tktString, "x"}, {tktFloat, "1.2"}, {tktFloat, ".3"}});
  // Each two-character operator is one tktString token, not two one-character tokens.
  ExpectTokens("a<=b<>c>=d!=e==f<<g>>h||i&&j",
               {
                   {tktString, "a"}, {tktString, "<="}, {tktString, "b"}, {tktString, "<>"},
                   {tktString, "c"}, {tktString, ">="}, {tktString, "d"}, {tktString, "!="},
                   {tktString, "e"}, {tktString, "=="}, {tktString, "f"}, {tktString, "<<"},
                   {tktString, "g"}, {tktString, ">>"}, {tktString, "h"}, {tktString, "||"},
                   {tktString, "i"}, {tktString, "&&"}, {tktString, "j"},
               });
  // A minus after a name is an operator: "a-1" gives "-" and the tktInt "1", not a negative
  // literal.
  ExpectTokens(
      "a-1+b*c/d%e&f|g^h ~i !j",
      {
          {tktString, "a"}, {tktString, "-"}, {tktInt, "1"},    {tktString, "+"}, {tktString, "b"},
          {tktString, "*"}, {tktString, "c"}, {tktString, "/"}, {tktString, "d"}, {tktString, "%"},
          {tktString, "e"}, {tktString, "&"}, {tktString, "f"}, {tktString, "|"}, {tktString, "g"},
          {tktString, "^"}, {tktString, "h"}, {tktString, "~"}, {tktString, "i"}, {tktString, "!"},
          {tktString, "j"},
      });
  // "@" stays in the text of "@titel", and a name may hold non-ASCII letters.
  ExpectTokens("f(a,b) @titel satzzähler", {{tktString, "f"},
                                            {tktLeftParenthesis, "("},
                                            {tktString, "a"},
                                            {tktComma, ","},
                                            {tktString, "b"},
                                            {tktRightParenthesis, ")"},
                                            {tktString, "@titel"},
                                            {tktString, "satzzähler"}});
  // comments end tokens and are dropped
  ExpectTokens("a--x\nb/*y*/c /* unterminated",
               {{tktString, "a"}, {tktString, "b"}, {tktString, "c"}});
}

TEST(LexerTest, ReservedWordList) {
  EXPECT_EQ(FindReservedWord("select"), rwSELECT);
  EXPECT_EQ(FindReservedWord("Hex"), rwHEX);
  EXPECT_EQ(FindReservedWord("END-EXEC"), rwEND_EXEC);
  EXPECT_EQ(FindReservedWord("ABSOLUTE"), rwNone);
  EXPECT_EQ(FindReservedWord("titel"), rwNone);
  int count = 0;
  // Reserved words are numbered from 1 to kReservedWordCount; each number's text must be non-empty
  // and look up to that same number.
  for (int w = 1; w <= kReservedWordCount; ++w) {
    const std::string_view text = ReservedWordText(static_cast<TReservedWord>(w));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(FindReservedWord(text), w) << text;
    ++count;
  }
  // Pins the table at 271 entries, with HEX as the last one.
  EXPECT_EQ(count, 271);
  EXPECT_EQ(ReservedWordText(rwACTION), "ACTION");
  EXPECT_EQ(ReservedWordText(static_cast<TReservedWord>(271)), "HEX");
}

TEST(LexerTest, CommandsAndNavigation) {
  TEasyLexer two("select 1; select 2;");
  EXPECT_EQ(two.CommandCount(), 2);
  // NextCommand has to be called before CurrentToken refers to a command's tokens.
  ASSERT_TRUE(two.NextCommand());
  EXPECT_EQ(two.CurrentToken().Text, "select");
  two.Advance();
  EXPECT_EQ(two.CurrentToken().Text, "1");
  // Position and SetPosition save and restore the token index inside the current command.
  const int saved = two.Position();
  two.Advance();
  // Past the last token, CurrentToken is a tktNone token and AtEnd is true.
  EXPECT_EQ(two.CurrentToken().TokenType, tktNone);
  EXPECT_TRUE(two.AtEnd());
  two.SetPosition(saved);
  EXPECT_EQ(two.CurrentToken().Text, "1");
  // The token after "1" is already beyond the command, so NextToken gives tktNone.
  EXPECT_EQ(two.NextToken().TokenType, tktNone);
  ASSERT_TRUE(two.NextCommand());
  EXPECT_EQ(two.CurrentToken().Text, "select");
  // Columns count from the start of the line, not of the command: the second "select" begins at
  // column 11 of "select 1; select 2;".
  EXPECT_EQ(two.CurrentToken().ColumnNum, 11);
  EXPECT_FALSE(two.NextCommand());

  // Texts with only comments, empty runs of semicolons or no tokens give no commands; a semicolon
  // inside quotes does not split the text.
  EXPECT_EQ(TEasyLexer("-- only a comment").CommandCount(), 0);
  EXPECT_EQ(TEasyLexer(" ; ;; /* x */ ;").CommandCount(), 0);
  EXPECT_EQ(TEasyLexer("select ';' from t").CommandCount(), 1);
}

TEST(LexerTest, LinesAndColumns) {
  TEasyLexer lexer("select\r\n  a,\n\tb 'x\ny' c");
  ASSERT_TRUE(lexer.NextCommand());
  const auto& t = lexer.CommandTokens(0);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(std::make_pair(t[0].LineNum, t[0].ColumnNum), std::make_pair(1, 1));
  // "\r\n" counts as one line break and the CR takes no column, so "a" after two spaces is at
  // column 3.
  EXPECT_EQ(std::make_pair(t[1].LineNum, t[1].ColumnNum), std::make_pair(2, 3));  // CR no column
  EXPECT_EQ(std::make_pair(t[2].LineNum, t[2].ColumnNum), std::make_pair(2, 4));
  // A tab counts as one column, so "b" after it is at column 2.
  EXPECT_EQ(std::make_pair(t[3].LineNum, t[3].ColumnNum), std::make_pair(3, 2));
  EXPECT_EQ(std::make_pair(t[4].LineNum, t[4].ColumnNum), std::make_pair(3, 4));
  EXPECT_EQ(std::make_pair(t[5].LineNum, t[5].ColumnNum), std::make_pair(4, 4));
  EXPECT_EQ(lexer.LastToken().Text, "c");
  // a byte order mark is no character of the text
  TEasyLexer bom("\xEF\xBB\xBFselect 1");
  EXPECT_TRUE(bom.CommandTokens(0)[0].Is(rwSELECT));
  EXPECT_EQ(bom.CommandTokens(0)[0].ColumnNum, 1);
  // a multi-byte character counts as one column
  TEasyLexer umlaut("ä b");
  // "ä" is two bytes in UTF-8 but one column, so "b" is at column 3.
  EXPECT_EQ(umlaut.CommandTokens(0)[1].ColumnNum, 3);
}

// One failing text with the native error code and the whole what() text it must raise.
struct ErrorCase {
  const char* sql;
  int code;
  const char* message;
};

TEST(LexerTest, ErrorsCarryCodeAndPosition) {
  // Codes seen here: 44 for a bad numeric symbol, 1 for a missing ")", 2 for an unexpected symbol
  // and 3 for an unterminated string. The position is the offending character for a stray letter
  // ("12g" reports column 10), the start of the literal when the whole literal is bad ("1e" at
  // column 5), the unmatched "(" even when an inner pair is closed, and the opening quote or
  // bracket of an unterminated string.
  const ErrorCase cases[] = {
      {"select 12g from t", 44,
       "Invalid numeric symbol 'g' at line 1, column 10 - Native error: 00044"},
      {"select 1ab", 44, "Invalid numeric symbol 'a' at line 1, column 9 - Native error: 00044"},
      {"x = 1e", 44, "Invalid numeric symbol '1e' at line 1, column 5 - Native error: 00044"},
      {"x = 0x", 44, "Invalid numeric symbol '0x' at line 1, column 5 - Native error: 00044"},
      {"x = 0x12345678901234567", 44,
       "Invalid numeric symbol '0x12345678901234567' at line 1, column 5 - Native error: 00044"},
      {"x = $1.5", 44, "Invalid numeric symbol '.' at line 1, column 7 - Native error: 00044"},
      {"select (a from t", 1,
       "Missing right parenthesis at line 1, column 8 - Native error: 00001"},
      {"select (a, (b)\n from t", 1,
       "Missing right parenthesis at line 1, column 8 - Native error: 00001"},
      {"select a) from t", 2,
       "Unexpected symbol ')' found at line 1, column 9 - Native error: 00002"},
      {"select 1;\nselect 'abc from t", 3,
       "Unterminated string at line 2, column 8 - Native error: 00003"},
      {"select [abc", 3, "Unterminated string at line 1, column 8 - Native error: 00003"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      TEasyLexer lexer(c.sql);
      // Lexing happens in the constructor, so reaching this line means no exception was thrown.
      ADD_FAILURE() << "no error";
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), c.code);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // the parenthesis check is per command
  EXPECT_THROW(TEasyLexer("select (1; select 2)"), ETblException);
  EXPECT_NO_THROW(TEasyLexer("select (1); select (2)"));
}

TEST(LexerTest, ParametersBecomeTokensOfTheirType) {
  // Pins the locale and a "dd.mm.yyyy" date format so the text of the date parameter below is
  // predictable.
  SetEngineLocale("en_US");
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.DateSeparator = '.';
  SetFormatSettings(fs);
  // Parameter names are matched without letter case: ":rate" in the text picks up "Rate".
  TSQLParams params = {
      TSQLParam::OfString("name", "it's"),
      TSQLParam::OfInteger("Rate", 3),
      TSQLParam::OfInteger("big", 5000000000, TSQLParamType::LargeInt),
      TSQLParam::OfFloat("f", 1.25),
      TSQLParam::OfDateTime("d", 41703, TSQLParamType::Date),  // 5 March 2014
      TSQLParam::OfNull("b", TSQLParamType::Blob),
      TSQLParam::OfNull("n", TSQLParamType::Integer),
  };
  // A wide-string parameter filled in field by field; its token carries the UTF-8 text and also
  // the original UTF-16 value.
  TSQLParam wide;
  wide.Name = "w";
  wide.DataType = TSQLParamType::WideString;
  wide.IsNull = false;
  wide.Wide = u"\u20ACx";
  params.push_back(wide);
  // Each ":name" is replaced while lexing; ":missing" has no parameter and stays a tktParam with
  // the bare name as its text.
  TEasyLexer lexer(":name :rate :big :f :d :b :n :w :missing", &params);
  const auto& t = lexer.CommandTokens(0);
  ASSERT_EQ(t.size(), 9u);
  // Strings and dates become quoted strings, the date formatted with the settings above; the null
  // Blob becomes a marker text carrying its name, and the null Integer a tktInt with empty text.
  const std::vector<Tok> expected = {{tktQuotedString, "it's"},
                                     {tktInt, "3"},
                                     {tktInt, "5000000000"},
                                     {tktFloat, "1.25"},
                                     {tktQuotedString, "05.03.2014"},
                                     {tktQuotedString, "$Blob$Marker$b"},
                                     {tktInt, ""},
                                     {tktQuotedString,
                                      "\xE2\x82\xAC"
                                      "x"},
                                     {tktParam, "missing"}};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].TokenType, expected[i].type) << i;
    EXPECT_EQ(t[i].Text, expected[i].text) << i;
  }
  EXPECT_TRUE(t[7].HasWideValue);
  EXPECT_EQ(t[7].WideValue, u"\u20ACx");
  // without parameters every ":name" stays a parameter token
  TEasyLexer bare("where x = :rate");
  EXPECT_EQ(bare.CommandTokens(0)[3].TokenType, tktParam);
  EXPECT_EQ(bare.CommandTokens(0)[3].Text, "rate");
  // Sets the locale again for the tests that follow.
  SetEngineLocale("en_US");
}

}  // namespace
}  // namespace hv
