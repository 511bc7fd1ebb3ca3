/*
 * Scans the whole SQL text once into commands of tokens. The Scanner walks it byte by byte,
 * recording line and column, and dispatches on each token's first character to read strings,
 * numbers, operators or names. Parameters are put in place as it goes: a ":name" with a supplied
 * parameter becomes a literal token of the parameter's type. At each ";" and at the end it checks
 * parenthesis balance and stores the command's tokens. Reserved words are looked up by position in
 * kWords, which follows the TReservedWord enum. TEasyLexer then exposes one selected command at a
 * time through a read position.
 */
#include "engine/sql/lexer.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "engine/container/locale_text.h"
#include "engine/table/date_time.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Entry k is the text of enum value k + 1, and both ReservedWordText and FindReservedWord rely on
// this. A word added here needs its enum value at the same place and kReservedWordCount raised to
// match.
constexpr std::array<std::string_view, kReservedWordCount> kWords = {
    "ACTION",
    "ADD",
    "ALL",
    "ALLOCATE",
    "ALTER",
    "AND",
    "ANY",
    "ARE",
    "AS",
    "ASC",
    "ASSERTION",
    "AT",
    "AUTHORIZATION",
    "AVG",
    "BEGIN",
    "BETWEEN",
    "BIT",
    "BIT_LENGTH",
    "BOTH",
    "BY",
    "CASCADE",
    "CASCADED",
    "CASE",
    "CAST",
    "CATALOG",
    "CHAR",
    "CHARACTER",
    "CHAR_LENGTH",
    "CHARACTER_LENGTH",
    "CHECK",
    "CLOSE",
    "COALESCE",
    "COLLATE",
    "COLLATION",
    "COLUMN",
    "COMMIT",
    "CONNECT",
    "CONNECTION",
    "CONSTRAINT",
    "CONSTRAINTS",
    "CONTINUE",
    "CONVERT",
    "CORRESPONDING",
    "COUNT",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "CURSOR",
    "DATE",
    "DAY",
    "DEALLOCATE",
    "DEC",
    "DECIMAL",
    "DECLARE",
    "DEFAULT",
    "DEFERRABLE",
    "DEFERRED",
    "DELETE",
    "DESC",
    "DESCRIBE",
    "DESCRIPTOR",
    "DIAGNOSTICS",
    "DISCONNECT",
    "DISTINCT",
    "DOMAIN",
    "DOUBLE",
    "DROP",
    "ELSE",
    "END",
    "END-EXEC",
    "ESCAPE",
    "EXCEPT",
    "EXCEPTION",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXTERNAL",
    "EXTRACT",
    "FALSE",
    "FETCH",
    "FIRST",
    "FLOAT",
    "FOR",
    "FOREIGN",
    "FOUND",
    "FROM",
    "FULL",
    "GET",
    "GLOBAL",
    "GO",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOUR",
    "IDENTITY",
    "IMMEDIATE",
    "IN",
    "INDICATOR",
    "INITIALLY",
    "INNER",
    "INPUT",
    "INSENSITIVE",
    "INSERT",
    "INT",
    "INTEGER",
    "INTERSECT",
    "INTERVAL",
    "INTO",
    "IS",
    "ISNULL",
    "ISOLATION",
    "JOIN",
    "KEY",
    "LANGUAGE",
    "LAST",
    "LEADING",
    "LEFT",
    "LEVEL",
    "LIKE",
    "LOCAL",
    "LOWER",
    "MATCH",
    "MAX",
    "MEMORY",
    "MIN",
    "MINUS",
    "MINUTE",
    "MODULE",
    "MONTH",
    "NAMES",
    "NATIONAL",
    "NATURAL",
    "NCHAR",
    "NEXT",
    "NO",
    "NOT",
    "NULL",
    "NULLIF",
    "NUMERIC",
    "OCTET_LENGTH",
    "OF",
    "ON",
    "ONLY",
    "OPEN",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OUTPUT",
    "OVERLAPS",
    "PAD",
    "PARTIAL",
    "POSITION",
    "PRECISION",
    "PREPARE",
    "PRESERVE",
    "PRIMARY",
    "PRIOR",
    "PRIVILEGES",
    "PROCEDURE",
    "PUBLIC",
    "READ",
    "REAL",
    "REFERENCES",
    "RELATIVE",
    "RESTRICT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROWS",
    "SCHEMA",
    "SCROLL",
    "SECOND",
    "SECTION",
    "SELECT",
    "SESSION",
    "SESSION_USER",
    "SET",
    "SIZE",
    "SMALLINT",
    "SOME",
    "SPACE",
    "SQL",
    "SQLCODE",
    "SQLERROR",
    "SQLSTATE",
    "SUBSTRING",
    "SUM",
    "SYSTEM_USER",
    "TABLE",
    "TEMPORARY",
    "THEN",
    "TIME",
    "TIMESTAMP",
    "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE",
    "TO",
    "TOP",
    "TRAILING",
    "TRANSACTION",
    "TRANSLATE",
    "TRANSLATION",
    "TRIM",
    "TRUE",
    "UNION",
    "UNIQUE",
    "UNKNOWN",
    "UPDATE",
    "UPPER",
    "USAGE",
    "USER",
    "USING",
    "VALUE",
    "VALUES",
    "VARCHAR",
    "VARYING",
    "VIEW",
    "WHEN",
    "WHENEVER",
    "WHERE",
    "WITH",
    "WORK",
    "WRITE",
    "YEAR",
    "ZONE",
    "PASSWORD",
    "BLOBCOMPRESSIONLEVEL",
    "BLOBBLOCKSIZE",
    "LASTAUTOINC",
    "MODIFY",
    "NEW",
    "INDEX",
    "NOCASE",
    "LTRIM",
    "RTRIM",
    "POS",
    "LENGTH",
    "SYSDATE",
    "NOW",
    "TODATE",
    "TOSTRING",
    "AUTOINDEXES",
    "NOAUTOINDEXES",
    "QUARTER",
    "WEEKDAY",
    "DAYOFWEEK",
    "DAYNAME",
    "MONTHNAME",
    "MSECOND",
    "ABS",
    "CEILING",
    "CEIL",
    "FLOOR",
    "MOD",
    "POWER",
    "POW",
    "RANDOM",
    "RAND",
    "ROUND",
    "SIGN",
    "TRUNCATE",
    "TRUNC",
    "SHL",
    "SHR",
    "XOR",
    "HEX",
};

// Only a to z change, so reserved words match ignoring case only for ASCII letters; UTF-8 bytes
// pass through unchanged.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Serves both as hexadecimal digits and, in decimal numbers, as the source of the exponent letter
// e or E.
bool IsHexLetter(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Characters that end a name or a number being read. Besides blanks, ";", quotes and the
// characters that start a token of their own, "!", "~", "&", "%" and "^" end a name too, so
// that "a%b", "a&b" and "a!=b" read as operators between names.
bool EndsToken(char c) {
  switch (c) {
    case ';':
    case '\'':
    case '"':
    case '[':
    case '.':
    case '(':
    case ')':
    case ',':
    case '>':
    case '<':
    case '=':
    case '/':
    case '*':
    case ':':
    case '|':
    case '+':
    case '-':
    case '!':
    case '~':
    case '&':
    case '%':
    case '^':
      return true;
    default:
      return IsBlank(c);
  }
}

// std::to_chars without a format gives the shortest text that reads back to the same double,
// independent of locale: 0.1 gives "0.1". On failure the text is "0".
std::string FloatText(double value) {
  std::array<char, 64> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), end);
}

// Holds the text, the byte index and the line and column of the next byte. It collects the current
// command's tokens in tokens_ and moves them into commands_ at each ";" and at the end.
class Scanner {
 public:
  Scanner(std::string_view sql, const TSQLParams* params,
          std::vector<std::vector<TToken>>& commands)
      : s_(sql), params_(params), commands_(commands) {}

  void Run() {
    // a text saved with a UTF-8 byte order mark starts after it
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      const char next = Peek(1);
      // A ";" ends the command even inside open parentheses, so "select (1; select 2" raises error
      // 1 there. A ";" inside quotes never gets here, because ScanQuoted consumes it.
      if (c == ';') {
        Step();
        EndCommand();
      } else if (c == '-' && next == '-') {
        while (i_ < s_.size() && s_[i_] != '\n') Step();
      } else if (c == '/' && next == '*') {
        Step();
        Step();
        while (i_ < s_.size() && !(s_[i_] == '*' && Peek(1) == '/')) Step();
        if (i_ < s_.size()) {
          Step();
          Step();
        }
      } else if (IsBlank(c)) {
        Step();
      } else if (c == '\'' || c == '"') {
        ScanQuoted(c, tktQuotedString);
      } else if (c == '[') {
        ScanQuoted(']', tktBracketedString);
      } else if (IsDigit(c) || c == '$' || (c == '.' && IsDigit(next))) {
        ScanNumber();
      } else if (c == '.') {
        Single(tktDot);
      } else if (c == ',') {
        Single(tktComma);
      } else if (c == '(') {
        // Each "(" position is kept, so an unclosed parenthesis is reported at the innermost one
        // still open.
        open_.push_back({line_, col_});
        ++depth_;
        Single(tktLeftParenthesis);
      } else if (c == ')') {
        // The pop is guarded because a surplus ")" drives depth_ negative. Error 2 is then
        // reported at the last ")" seen in the command.
        if (!open_.empty()) open_.pop_back();
        --depth_;
        last_close_ = {line_, col_};
        Single(tktRightParenthesis);
      } else if (!ScanOperator(c, next)) {
        ScanName();
      }
    }
    EndCommand();
  }

 private:
  struct Pos {
    int line = 0;
    int col = 0;
  };

  // Past the end it gives '\0', so any look-ahead test simply fails there.
  char Peek(size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

  // Consumes one byte. A line feed starts a new line, a carriage return keeps the column,
  // UTF-8 continuation bytes belong to the character before them.
  void Step() {
    const auto b = static_cast<unsigned char>(s_[i_++]);
    if (b == '\n') {
      ++line_;
      col_ = 1;
    } else if (b != '\r' && (b & 0xC0) != 0x80) {
      ++col_;
    }
  }

  // The position is taken before any Step, so a token carries the line and column of its first
  // character.
  TToken Start(TTokenType type) const {
    TToken t;
    t.TokenType = type;
    t.LineNum = line_;
    t.ColumnNum = col_;
    return t;
  }

  void Single(TTokenType type) {
    TToken t = Start(type);
    t.Text.assign(1, s_[i_]);
    Step();
    tokens_.push_back(std::move(t));
  }

  // A doubled closing character stands for one literal character: 'it''s' gives it's, and [a]]b]
  // gives a]b. There is no other escape. Error 3 is reported at the opening character.
  void ScanQuoted(char close, TTokenType type) {
    TToken t = Start(type);
    Step();
    for (;;) {
      if (i_ >= s_.size()) throw ETblException(3, {t.LineNum, t.ColumnNum});
      const char c = s_[i_];
      if (c == close) {
        if (Peek(1) == close) {
          t.Text.push_back(c);
          Step();
          Step();
          continue;
        }
        Step();
        break;
      }
      t.Text.push_back(c);
      Step();
    }
    tokens_.push_back(std::move(t));
  }

  [[noreturn]] void BadNumber(std::string_view symbol, int line, int col) const {
    throw ETblException(44, {std::string(symbol), line, col});
  }

  // The text is read until EndsToken. For example, "12" gives tktInt, and "1.5e-3" gives tktFloat.
  // "1.2.3" ends at the second dot, and Run then reads ".3" as a number of its own. A letter such
  // as the "a" in "12a" raises error 44 at that letter.
  void ScanNumber() {
    TToken t = Start(tktInt);
    bool hex = false;
    std::string hex_prefix;
    if (s_[i_] == '$') {
      hex = true;
      hex_prefix = "$";
      Step();
    }
    bool has_dot = false;
    bool has_exp = false;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      // prev is the last character kept, so a sign is accepted only right after the exponent
      // letter, as in "1e+5". In "1+2" the "+" ends the number instead.
      const char prev = t.Text.empty() ? '\0' : t.Text.back();
      if (IsDigit(c)) {
        t.Text.push_back(c);
      } else if (c == '.') {
        if (hex) BadNumber(".", line_, col_);
        if (has_dot || has_exp) break;  // a dot after a float is a token of its own
        has_dot = true;
        t.Text.push_back(c);
      } else if (IsHexLetter(c)) {
        if (!hex) {
          // In a decimal number only one e or E is allowed; any other hex letter, or a second
          // exponent, is error 44.
          if ((c != 'e' && c != 'E') || has_exp) BadNumber(std::string(1, c), line_, col_);
          has_exp = true;
        }
        t.Text.push_back(c);
      } else if ((c == '+' || c == '-') && !hex && (prev == 'e' || prev == 'E')) {
        t.Text.push_back(c);
      } else if ((c == 'x' || c == 'X') && !hex && !has_dot && !has_exp && !t.Text.empty()) {
        // "0x1F": the digits read so far are dropped, the rest is hexadecimal
        hex = true;
        hex_prefix = t.Text + c;
        t.Text.clear();
      } else if (EndsToken(c)) {
        break;
      } else {
        // a letter or any other character that would continue a name
        std::string symbol(1, c);
        size_t k = 1;
        while ((static_cast<unsigned char>(Peek(k)) & 0xC0) == 0x80) symbol.push_back(Peek(k++));
        BadNumber(symbol, line_, col_);
      }
      Step();
    }
    if (hex) {
      FinishHex(t, hex_prefix);
    } else {
      // A number ending in its exponent letter or sign, such as "1e" or "2e+", is incomplete.
      const char last = t.Text.back();
      if (last == 'e' || last == 'E' || last == '+' || last == '-' || t.Text == ".") {
        BadNumber(t.Text, t.LineNum, t.ColumnNum);
      }
      if (has_dot || has_exp) t.TokenType = tktFloat;
    }
    tokens_.push_back(std::move(t));
  }

  // The digits become decimal text, so the token stays tktInt and is read like any integer: "$1F"
  // becomes "31". Leading zeros do not count toward the limit of 16 digits. Because the 64 bits
  // are printed as a signed value, 16 digits with the top bit set give a negative number.
  void FinishHex(TToken& t, const std::string& prefix) const {
    size_t first = t.Text.find_first_not_of('0');
    // "$" or "0x" with no digits after it is reported with just the prefix as the symbol.
    if (t.Text.empty()) BadNumber(prefix, t.LineNum, t.ColumnNum);
    if (first != std::string::npos && t.Text.size() - first > 16) {
      BadNumber(prefix + t.Text, t.LineNum, t.ColumnNum);
    }
    uint64_t value = 0;
    for (const char c : t.Text) {
      const int d = IsDigit(c) ? c - '0' : (AsciiUpper(c) - 'A' + 10);
      value = (value << 4) | static_cast<uint64_t>(d);
    }
    t.Text = std::to_string(static_cast<int64_t>(value));
  }

  // Operators. Returns false when `c` starts a name instead.
  bool ScanOperator(char c, char next) {
    // Two-character forms are "==", "&&", "||", "<=", "<>", "<<", ">=", ">>" and "!=". All
    // operators are tktString tokens, so the parser tells them from names with IsSymbol. ":" is
    // not listed, so it reaches ScanName and starts a parameter.
    std::string text;
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '~':
      case '%':
      case '^':
        text.assign(1, c);
        break;
      case '=':
      case '&':
        text = next == c ? std::string(2, c) : std::string(1, c);
        break;
      case '|':
        text = next == '|' ? "||" : "|";
        break;
      case '<':
        text = (next == '=' || next == '>' || next == '<') ? std::string{c, next} : "<";
        break;
      case '>':
        text = (next == '=' || next == '>') ? std::string{c, next} : ">";
        break;
      case '!':
        text = next == '=' ? "!=" : "!";
        break;
      default:
        return false;
    }
    TToken t = Start(tktString);
    t.Text = text;
    for (size_t k = 0; k < text.size(); ++k) Step();
    tokens_.push_back(std::move(t));
    return true;
  }

  void ScanName() {
    TToken t = Start(tktString);
    // The first character is taken unconditionally. That is how a name can begin with ":", even
    // though ":" otherwise ends a token.
    t.Text.push_back(s_[i_]);
    Step();
    while (i_ < s_.size() && !EndsToken(s_[i_])) {
      t.Text.push_back(s_[i_]);
      Step();
    }
    if (t.Text[0] == ':') {
      FinishParam(t);
    } else if (const TReservedWord word = FindReservedWord(t.Text); word != rwNone) {
      t.TokenType = tktReservedWord;
      t.ReservedWord = word;
    }
    tokens_.push_back(std::move(t));
  }

  // A name with no supplied parameter becomes tktParam, with its text losing the colon. Otherwise
  // the token takes the literal type matching the parameter. A null value keeps that type but has
  // empty text.
  void FinishParam(TToken& t) const {
    const std::string name = t.Text.substr(1);
    const TSQLParam* p = params_ ? FindSQLParam(*params_, name) : nullptr;
    if (!p) {
      t.TokenType = tktParam;
      t.Text = name;
      return;
    }
    t.Text.clear();
    switch (p->DataType) {
      case TSQLParamType::String:
      case TSQLParamType::Memo:
      case TSQLParamType::FmtMemo:
        t.TokenType = tktQuotedString;
        if (!p->IsNull) t.Text = p->Text;
        break;
      case TSQLParamType::Date:
        t.TokenType = tktQuotedString;
        // Date and time values are stored in Float and become quoted text through the date-time
        // formatting functions.
        if (!p->IsNull) t.Text = DateToStr(p->Float);
        break;
      case TSQLParamType::Time:
        t.TokenType = tktQuotedString;
        if (!p->IsNull) t.Text = TimeToStr(p->Float);
        break;
      case TSQLParamType::DateTime:
        t.TokenType = tktQuotedString;
        if (!p->IsNull) t.Text = DateTimeToStr(p->Float);
        break;
      case TSQLParamType::Blob:
      case TSQLParamType::Graphic:
        t.TokenType = tktQuotedString;
        // BLOB and graphic parameters get a marker text built from the parameter's name rather
        // than their data, even when null.
        t.Text = "$Blob$Marker$" + p->Name;
        break;
      case TSQLParamType::WideString:
        t.TokenType = tktQuotedString;
        if (!p->IsNull) {
          // The UTF-8 text serves ordinary string handling, while the original UTF-16 is kept
          // alongside in WideValue.
          t.Text = Utf16ToUtf8(p->Wide);
          t.HasWideValue = true;
          t.WideValue = p->Wide;
        }
        break;
      case TSQLParamType::SmallInt:
      case TSQLParamType::Integer:
      case TSQLParamType::Word:
      case TSQLParamType::AutoInc:
      case TSQLParamType::LargeInt:
        t.TokenType = tktInt;
        if (!p->IsNull) t.Text = std::to_string(p->Int);
        break;
      case TSQLParamType::Float:
      case TSQLParamType::Currency:
      case TSQLParamType::BCD:
        t.TokenType = tktFloat;
        if (!p->IsNull) t.Text = FloatText(p->Float);
        break;
      case TSQLParamType::Boolean:
        // The text is "True" or "False", but the type stays tktString, never tktReservedWord,
        // although TRUE and FALSE are reserved words.
        t.TokenType = tktString;
        if (!p->IsNull) t.Text = p->Bool ? "True" : "False";
        break;
      case TSQLParamType::Unknown:
        t.TokenType = tktString;
        if (!p->IsNull) t.Text = p->Text;
        break;
    }
  }

  // An unclosed "(" is checked before a surplus ")". A command with no tokens, such as the one
  // between ";;", is dropped. The state is reset so the next command counts its parentheses
  // afresh.
  void EndCommand() {
    if (depth_ > 0) throw ETblException(1, {open_.back().line, open_.back().col});
    if (depth_ < 0) throw ETblException(2, {last_close_.line, last_close_.col});
    if (!tokens_.empty()) commands_.push_back(std::move(tokens_));
    tokens_.clear();
    open_.clear();
    depth_ = 0;
  }

  std::string_view s_;
  const TSQLParams* params_;
  std::vector<std::vector<TToken>>& commands_;
  size_t i_ = 0;
  int line_ = 1;
  int col_ = 1;
  std::vector<TToken> tokens_;
  std::vector<Pos> open_;  // positions of "(" not closed yet
  int depth_ = 0;          // parenthesis depth of the command
  Pos last_close_;
};

}  // namespace

std::string_view ReservedWordText(TReservedWord word) {
  // Word k is found at kWords[k - 1]; values outside 1 to kReservedWordCount give an empty view.
  if (word <= rwNone || word > kReservedWordCount) return {};
  return kWords[static_cast<size_t>(word) - 1];
}

TReservedWord FindReservedWord(std::string_view text) {
  // The map is built on the first call; since C++11 such a local static is initialised exactly
  // once. Its keys view the entries of kWords, which lives for the whole program.
  static const std::unordered_map<std::string_view, TReservedWord> kByText = [] {
    std::unordered_map<std::string_view, TReservedWord> map;
    for (size_t k = 0; k < kWords.size(); ++k) {
      map.emplace(kWords[k], static_cast<TReservedWord>(k + 1));
    }
    return map;
  }();
  // Longer text skips the copy and the lookup. This limit must stay at least the length of the
  // longest entry in kWords.
  if (text.empty() || text.size() > 24) return rwNone;
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  const auto it = kByText.find(upper);
  return it == kByText.end() ? rwNone : it->second;
}

TEasyLexer::TEasyLexer(std::string_view sql, const TSQLParams* params) {
  // All scanning happens here, so a lexical error escapes from the constructor and no lexer is
  // made.
  Scanner(sql, params, commands_).Run();
}

bool TEasyLexer::NextCommand() {
  // Once past the last command, command_ stays at CommandCount, so TokenCount gives 0 and every
  // further call returns false.
  if (command_ + 1 >= CommandCount()) {
    command_ = CommandCount();
    pos_ = 0;
    return false;
  }
  ++command_;
  pos_ = 0;
  const auto& tokens = commands_[static_cast<size_t>(command_)];
  end_token_ = TToken{};
  // EndCommand never stores an empty command, so back() exists. The end token sits one column
  // after the start of the last token, not after its end.
  end_token_.LineNum = tokens.back().LineNum;
  end_token_.ColumnNum = tokens.back().ColumnNum + 1;
  return true;
}

int TEasyLexer::TokenCount() const {
  if (command_ < 0 || command_ >= CommandCount()) return 0;
  return static_cast<int>(commands_[static_cast<size_t>(command_)].size());
}

const TToken& TEasyLexer::TokenAt(int index) const {
  // Any index outside the command, including look-ahead past its end, yields the tktNone end
  // token.
  if (index < 0 || index >= TokenCount()) return end_token_;
  return commands_[static_cast<size_t>(command_)][static_cast<size_t>(index)];
}

const TToken& TEasyLexer::LastToken() const {
  const int n = TokenCount();
  return n == 0 ? end_token_ : TokenAt(n - 1);
}

}  // namespace hv
