/*
 * Implements TEasyParser's token-kind tests and the helpers that raise its parse errors. Each
 * error helper sizes its message arguments by counting the "%s"/"%d" directives in the error
 * code's own template, so a code gets no arguments, only a line, or the token text with line and
 * column. At the statement's end, Error and ErrorExpecting hand over to EndError, which reports
 * the position of the lexer's last token. QuotedPassword and IntegerValue check one token and
 * advance past it only when it passes.
 */
#include "engine/sql/sql_command.h"

#include <charconv>
#include <vector>

#include "engine/table/table_exception.h"

namespace hv {
namespace {

// An empty text counts as an operator, so an empty plain-string token is never a plain name.
// Otherwise only the first character decides: "<=" and "-x" are operators, "a+" is not.
bool IsOperatorText(std::string_view text) {
  if (text.empty()) return true;
  switch (text[0]) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '|':
    case '&':
    case '%':
    case '^':
      return true;
    default:
      return false;
  }
}

// Number of "%s"/"%d" directives of a message template.
int DirectiveCount(std::string_view pattern) {
  int n = 0;
  // A directive needs two characters, so the loop stops one short of the end. A "%" always
  // consumes the character after it, so "%%d" counts zero: the "%%" pair is skipped and the "d" is
  // never read as a directive.
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (pattern[i + 1] == 's' || pattern[i + 1] == 'd') ++n;
    ++i;
  }
  return n;
}

// Arguments for a message about `t`, cut to what the code's template takes: none, the
// line, or the token text (after `prefix`) with line and column.
std::vector<TTblArg> TokenArgs(int code, const TToken& t, std::string_view prefix,
                               bool has_prefix) {
  // The prefix is only added when the template has four or more directives. For example,
  // ErrorExpecting(code, "BY") with a four-directive template yields {"BY", text, line, column}.
  // Two or three directives get text, line and column.
  const int n = DirectiveCount(TblMessageTemplate(code));
  std::vector<TTblArg> args;
  if (n == 0) return args;
  if (n == 1) {
    args.emplace_back(t.LineNum);
    return args;
  }
  if (has_prefix && n >= 4) args.emplace_back(std::string(prefix));
  args.emplace_back(t.Text);
  args.emplace_back(t.LineNum);
  args.emplace_back(t.ColumnNum);
  return args;
}

}  // namespace

bool TEasyParser::IsPlainName(const TToken& t) {
  return t.TokenType == tktString && !IsOperatorText(t.Text);
}

bool TEasyParser::IsAnyName(const TToken& t) {
  return IsPlainName(t) || t.TokenType == tktQuotedString || t.TokenType == tktBracketedString ||
         t.TokenType == tktReservedWord;
}

bool TEasyParser::IsPlainOrBracketedOrWord(const TToken& t) {
  return IsPlainName(t) || t.TokenType == tktBracketedString || t.TokenType == tktReservedWord;
}

bool TEasyParser::IsAliasName(const TToken& t) {
  return IsPlainName(t) || t.TokenType == tktQuotedString || t.TokenType == tktBracketedString;
}

bool TEasyParser::AtMemoryKeyword() const {
  if (!AtWord(rwMEMORY)) return false;
  // This is the token after MEMORY. tktNone here means the statement ends right after MEMORY, so
  // MEMORY must then be the table's name.
  const TToken& n = Peek();
  switch (n.TokenType) {
    case tktNone:
    case tktLeftParenthesis:
    case tktRightParenthesis:
    case tktComma:
    case tktDot:
      return false;
    default:
      break;
  }
  for (const TReservedWord w :
       {rwVALUES, rwSELECT, rwPASSWORD, rwSET, rwWHERE, rwADD, rwDROP, rwMODIFY}) {
    if (n.Is(w)) return false;
  }
  return true;
}

void TEasyParser::Error(int code, int end_code) const {
  // EndError never returns, so the throw below only runs while a token remains.
  if (AtEnd()) EndError(end_code);
  throw ETblException(code, TokenArgs(code, Tok(), {}, false));
}

void TEasyParser::ErrorExpecting(int code, std::string_view expected, int end_code) const {
  if (AtEnd()) EndError(end_code);
  throw ETblException(code, TokenArgs(code, Tok(), expected, true));
}

void TEasyParser::EndError(int code) const {
  const TToken& last = lexer_.LastToken();
  // A fresh token carries only the last token's line and column, so the message points to where
  // the statement stopped.
  TToken end;
  end.LineNum = last.LineNum;
  end.ColumnNum = last.ColumnNum;
  throw ETblException(code, TokenArgs(code, end, {}, false));
}

void TEasyParser::CheckTrailing(int code) const {
  // This only raises while a token is left, so the default end code is never used here.
  if (!AtEnd()) Error(code);
}

std::string TEasyParser::QuotedPassword(int code, int end_code) {
  if (!At(tktQuotedString)) Error(code, end_code);
  // The text is copied before Next because Tok() refers to the lexer's current token, which Next
  // replaces.
  std::string password = Tok().Text;
  Next();
  return password;
}

int64_t TEasyParser::IntegerValue(int code, int end_code, int64_t min, int64_t max) {
  if (!At(tktInt)) Error(code, end_code);
  const std::string& text = Tok().Text;
  int64_t value = 0;
  // from_chars rejects a text that does not start with a number and reports overflow. The ptr
  // check also rejects a partial read. For example, with max 10 the token "12" fails, and so does
  // a 20-digit number beyond int64.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max)
    Error(code, end_code);
  // The lexer advances only after every check, so an error names the offending token.
  Next();
  return value;
}

}  // namespace hv
