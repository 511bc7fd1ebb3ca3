/*
 * Turns the token stream into a tree of expression nodes by recursive descent, with one method per
 * precedence level: Condition (OR) takes AndTerm, then NotTerm, Test and Primary; Predicate takes
 * Value (concatenation), then Sum, Term, Factor and Operand, and Operand takes FieldReference or
 * Function. Every method starts at the current token and consumes what it accepts; returning
 * nullptr without consuming tells the caller nothing matched. Where a reading may be wrong,
 * Primary, Operand and FieldReference save the token position and restore it to try another
 * reading. A nesting counter and each node's Depth bound the recursion and the tree size. Errors
 * are thrown as ETblException with a code and the position of the offending token.
 */
#include "engine/sql/expression_parser.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "engine/sql/date_formater.h"
#include "engine/table/table_exception.h"
#include "engine/table/text_narrowing.h"

namespace hv {
namespace {

TETblExprNodePtr MakeConst(TETblValue value) {
  return std::make_unique<TETblExprNodeConst>(std::move(value));
}

// Children are added in argument order, and a null b or c is skipped, so the node has one to three
// children; `a` must be non-null because AddChild reads its Depth.
template <typename Node>
TETblExprNodePtr MakeNode(TETblExprOperator op, TETblExprNodePtr a, TETblExprNodePtr b = nullptr,
                          TETblExprNodePtr c = nullptr) {
  auto node = std::make_unique<Node>(op);
  node->AddChild(std::move(a));
  if (b) node->AddChild(std::move(b));
  if (c) node->AddChild(std::move(c));
  return node;
}

// Empty text gives a NULL Integer. A number that fits 32 bits becomes Integer and one that fits 64
// bits becomes LargeInt, so "2147483648" is a LargeInt. Text that from_chars rejects, such as
// "99999999999999999999", goes to strtod and is kept as a Float.
TETblValue IntegerConstant(std::string_view text) {
  TETblValue value;
  if (text.empty()) {
    value.SetNull(kFtInteger);
    return value;
  }
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec == std::errc() && end == text.data() + text.size()) {
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
      value.SetInteger(static_cast<int32_t>(n));
    } else {
      value.SetLargeInt(n);
    }
    return value;
  }
  // beyond 64 bits: kept as a float
  value.SetFloat(std::strtod(std::string(text).c_str(), nullptr));
  return value;
}

// Returns false when the text is not all consumed, and Operand then raises 1090. On
// result_out_of_range from_chars leaves d unchanged, so strtod is called for the overflowing or
// underflowing value.
bool FloatConstant(std::string_view text, TETblValue& value) {
  if (text.empty()) {
    value.SetNull(kFtFloat);
    return true;
  }
  double d = 0;
  // "1.5e-3", ".5": the decimal separator is always "."
  std::string s(text);
  if (s[0] == '.') s.insert(0, "0");
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (end != s.data() + s.size()) return false;
  if (ec == std::errc::result_out_of_range) d = std::strtod(s.c_str(), nullptr);
  value.SetFloat(d);
  return true;
}

// Only the first character is checked, so "<=", "||" and "<<" count as operators too; this keeps
// symbol tokens of type tktString from being taken as names.
bool IsOperatorText(std::string_view text) {
  if (text.empty()) return false;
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

// A plain or bracketed name usable as a column or table name.
bool IsNameToken(const TToken& t) {
  return (t.TokenType == tktString && !IsOperatorText(t.Text)) || t.TokenType == tktBracketedString;
}

// "==" and "!=" are accepted as synonyms of "=" and "<>"; reserved words never match here.
TETblExprOperator ComparisonOperator(const TToken& t) {
  if (t.TokenType != tktString) return eoNone;
  if (t.Text == "=" || t.Text == "==") return eoEqual;
  if (t.Text == "<>" || t.Text == "!=") return eoNotEqual;
  if (t.Text == ">") return eoGreater;
  if (t.Text == "<") return eoLess;
  if (t.Text == ">=") return eoGreaterOrEqual;
  if (t.Text == "<=") return eoLessOrEqual;
  return eoNone;
}

// These operators share the multiplicative level, so "a + b & c" parses as a + (b & c) and "a * b
// SHL c" as (a * b) SHL c.
TETblExprOperator TermOperator(const TToken& t) {
  if (t.TokenType == tktReservedWord) {
    switch (t.ReservedWord) {
      case rwMOD:
        return eoModulo;
      case rwSHL:
        return eoShl;
      case rwSHR:
        return eoShr;
      case rwXOR:
        return eoXor;
      default:
        return eoNone;
    }
  }
  if (t.TokenType != tktString) return eoNone;
  if (t.Text == "*") return eoMultiply;
  if (t.Text == "/") return eoDivide;
  if (t.Text == "%") return eoModulo;
  if (t.Text == "&") return eoBitAnd;
  if (t.Text == "|") return eoBitOr;
  if (t.Text == "<<") return eoShl;
  if (t.Text == ">>") return eoShr;
  if (t.Text == "^") return eoXor;
  return eoNone;
}

// kMaxNesting bounds the recursion through Condition and Value. kMaxTreeDepth bounds the left-deep
// chains that Sum and Term build in loops, which add no recursion. Either limit raises 1006.
constexpr int kMaxNesting = 100;
constexpr int kMaxTreeDepth = 1000;

}  // namespace

class TETblExprParser::NestingGuard {
 public:
  // The counter goes up on entry and down again in the destructor, which also runs while an
  // exception unwinds the guarded method.
  explicit NestingGuard(TETblExprParser& parser) : parser_(parser) {
    if (++parser_.nesting_ > kMaxNesting) parser_.Expected(1006);
  }
  ~NestingGuard() { --parser_.nesting_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  TETblExprParser& parser_;
};

void TETblExprParser::CheckDepth(const TETblExprNode& node) const {
  if (node.Depth > kMaxTreeDepth) Expected(1006);
}

// --- errors -------------------------------------------------------------------------------

void TETblExprParser::Expected(int code, std::initializer_list<TTblArg> prefix) const {
  // Always throws. At the end of input the error is 1008 with the line of the last token.
  // Otherwise the prefix arguments come first, followed by the current token's text, line and
  // column.
  const TToken& t = Tok();
  if (t.TokenType == tktNone) throw ETblException(1008, {lx_.LastToken().LineNum});
  std::vector<TTblArg> args(prefix);
  args.emplace_back(t.Text);
  args.emplace_back(t.LineNum);
  args.emplace_back(t.ColumnNum);
  throw ETblException(code, std::move(args));
}

// Unlike Expected, the arguments are the function's name and the position; the token text is not
// included.
void TETblExprParser::ArgumentExpected(int code, std::string_view function) const {
  const TToken& t = Tok();
  if (t.TokenType == tktNone) throw ETblException(1008, {lx_.LastToken().LineNum});
  throw ETblException(code, {std::string(function), t.LineNum, t.ColumnNum});
}

void TETblExprParser::Expect(TTokenType type, int code) {
  if (!At(type)) Expected(code);
  Next();
}

// The caller works out `ok` itself, so any test can be used; `expected` goes into the message as
// the first argument.
void TETblExprParser::ExpectToken(bool ok, std::string_view expected, int code) {
  if (!ok) Expected(code, {std::string(expected)});
  Next();
}

TETblExprNodePtr TETblExprParser::RequiredValue(int code) {
  TETblExprNodePtr v = Value();
  if (!v) Expected(code);
  return v;
}

// --- conditions ---------------------------------------------------------------------------

TETblExprNodePtr TETblExprParser::Condition() {
  // An OR chain becomes one n-ary node with a child for each operand rather than a nested binary
  // tree; a single operand is returned as it is. A missing operand after OR raises 1037.
  const NestingGuard guard(*this);
  TETblExprNodePtr first = AndTerm();
  if (!first || !AtWord(rwOR)) return first;
  auto node = std::make_unique<TETblExprNodeBoolean>(eoOr);
  node->AddChild(std::move(first));
  while (AtWord(rwOR)) {
    Next();
    TETblExprNodePtr next = AndTerm();
    if (!next) Expected(1037);
    node->AddChild(std::move(next));
  }
  return node;
}

// Built the same way as Condition one level down, so AND binds tighter than OR; a missing operand
// after AND raises 1038.
TETblExprNodePtr TETblExprParser::AndTerm() {
  TETblExprNodePtr first = NotTerm();
  if (!first || !AtWord(rwAND)) return first;
  auto node = std::make_unique<TETblExprNodeBoolean>(eoAnd);
  node->AddChild(std::move(first));
  while (AtWord(rwAND)) {
    Next();
    TETblExprNodePtr next = NotTerm();
    if (!next) Expected(1038);
    node->AddChild(std::move(next));
  }
  return node;
}

// The prefix "!" is taken here as NOT. Its operand is one NotTermBody, so "NOT a AND b" is (NOT a)
// AND b. The operand becomes the only child of an eoNot comparison node.
TETblExprNodePtr TETblExprParser::NotTerm() {
  if (AtWord(rwNOT) || AtSymbol("!")) {
    Next();
    TETblExprNodePtr operand = NotTermBody();
    if (!operand) Expected(1040);
    return MakeNode<TETblExprNodeComparison>(eoNot, std::move(operand));
  }
  return NotTermBody();
}

TETblExprNodePtr TETblExprParser::NotTermBody() {
  // The sub-query is parsed straight from the token stream after "(", which has been consumed, and
  // its closing ")" must follow (2111). The node has no child.
  if (AtWord(rwEXISTS)) {
    Next();
    ExpectToken(At(tktLeftParenthesis), "(", 81);
    auto node = std::make_unique<TETblExprNodeSubQueryExists>(SubQuery());
    ExpectRight(2111);
    return node;
  }
  return Test();
}

// Handles IS [NOT] TRUE/FALSE/UNKNOWN after a Primary. IS [NOT] NULL has already been consumed by
// Predicate, so any other word after IS raises 1044.
TETblExprNodePtr TETblExprParser::Test() {
  TETblExprNodePtr primary = Primary();
  if (!primary || !AtWord(rwIS)) return primary;
  Next();
  const bool negated = AtWord(rwNOT);
  if (negated) Next();
  TETblExprOperator op = eoNone;
  if (AtWord(rwTRUE)) op = negated ? eoIsNotTrue : eoIsTrue;
  if (AtWord(rwFALSE)) op = negated ? eoIsNotFalse : eoIsFalse;
  if (AtWord(rwUNKNOWN)) op = negated ? eoIsNotUnknown : eoIsUnknown;
  if (op == eoNone) Expected(1044, {"TRUE"});
  Next();
  return MakeNode<TETblExprNodeBoolean>(op, std::move(primary));
}

// A token after a parenthesised condition that shows the parentheses belonged to a value.
bool TETblExprParser::ContinuesValue() const {
  // Used by Primary after "(condition)". For "(a) > 3" the inner condition is only "a", and the
  // ">" shows the parentheses enclosed a value, so Primary rewinds and parses the whole
  // comparison. IS counts only before [NOT] NULL, because IS TRUE is applied to the parenthesised
  // condition by Test.
  const TToken& t = Tok();
  if (ComparisonOperator(t) != eoNone || TermOperator(t) != eoNone) return true;
  if (t.IsSymbol("+") || t.IsSymbol("-") || t.IsSymbol("||")) return true;
  if (t.Is(rwLIKE) || t.Is(rwIN) || t.Is(rwBETWEEN)) return true;
  if (t.Is(rwNOT)) {
    const TToken& n = Peek();
    return n.Is(rwLIKE) || n.Is(rwIN) || n.Is(rwBETWEEN);
  }
  if (t.Is(rwIS)) return Peek().Is(rwNULL) || (Peek().Is(rwNOT) && Peek(2).Is(rwNULL));
  return false;
}

// Matches both "(SELECT" and "((SELECT".
bool TETblExprParser::StartsSubQuery() const {
  // the lexer stands on "("
  return Peek().Is(rwSELECT) || (Peek().TokenType == tktLeftParenthesis && Peek(2).Is(rwSELECT));
}

TETblExprNodePtr TETblExprParser::Primary() {
  // First tries the parentheses as enclosing a whole condition. If nothing parses, the ")" is
  // missing, or a value operator follows, the position is restored and the same tokens are read
  // again as a predicate. An exception from Condition is not caught here.
  if (At(tktLeftParenthesis) && !StartsSubQuery()) {
    const int saved = lx_.Position();
    Next();
    TETblExprNodePtr inner = Condition();
    if (inner && At(tktRightParenthesis)) {
      Next();
      if (!ContinuesValue()) return inner;
    }
    lx_.SetPosition(saved);
  }
  return Predicate();
}

// Takes one value and at most one predicate operator, so "a = b = c" leaves the second "="
// unconsumed. The right operand of a comparison is a Value, not a condition.
TETblExprNodePtr TETblExprParser::Predicate() {
  TETblExprNodePtr value = Value();
  if (!value) return nullptr;
  if (const TETblExprOperator op = ComparisonOperator(Tok()); op != eoNone) {
    Next();
    return MakeNode<TETblExprNodeComparison>(op, std::move(value), RequiredValue(1090));
  }
  bool negated = false;
  // NOT is consumed here only directly before LIKE, IN or BETWEEN; otherwise it is left for
  // NotTerm.
  if (AtWord(rwNOT) && (Peek().Is(rwLIKE) || Peek().Is(rwIN) || Peek().Is(rwBETWEEN))) {
    negated = true;
    Next();
  }
  if (AtWord(rwLIKE)) {
    Next();
    return MakeNode<TETblExprNodeBoolean>(negated ? eoNotLike : eoLike, std::move(value),
                                          RequiredValue(1090));
  }
  if (!negated && AtWord(rwIS) && (Peek().Is(rwNULL) || (Peek().Is(rwNOT) && Peek(2).Is(rwNULL)))) {
    // Consumes IS, then the optional NOT, then NULL.
    Next();
    const bool is_not = AtWord(rwNOT);
    if (is_not) Next();
    Next();  // NULL
    return MakeNode<TETblExprNodeBoolean>(is_not ? eoIsNotNull : eoIsNull, std::move(value));
  }
  // The bounds are Values, which never consume AND. In "x BETWEEN 1 AND 2 AND y" the first AND
  // therefore belongs to BETWEEN and the second to AndTerm. The children are value, low and high.
  if (AtWord(rwBETWEEN)) {
    Next();
    TETblExprNodePtr low = RequiredValue(1090);
    ExpectToken(AtWord(rwAND), "AND", 81);
    TETblExprNodePtr high = RequiredValue(1090);
    return MakeNode<TETblExprNodeBoolean>(negated ? eoNotBetween : eoBetween, std::move(value),
                                          std::move(low), std::move(high));
  }
  if (AtWord(rwIN)) {
    Next();
    if (!At(tktLeftParenthesis)) Expected(81, {"("});
    if (StartsSubQuery()) {
      Next();
      auto node = std::make_unique<TETblExprNodeSubQueryIN>(negated, std::move(value), SubQuery());
      ExpectRight(2111);
      return node;
    }
    // The tested value is the first child and each list element follows it; the list needs at
    // least one element.
    Next();
    auto node = std::make_unique<TETblExprNodeBoolean>(negated ? eoNotIn : eoIn);
    node->AddChild(std::move(value));
    node->AddChild(RequiredValue(1090));
    while (At(tktComma)) {
      Next();
      node->AddChild(RequiredValue(1090));
    }
    ExpectRight(2111);
    return node;
  }
  return value;
}

// --- values -------------------------------------------------------------------------------

TETblExprNodePtr TETblExprParser::Value() {
  const NestingGuard guard(*this);
  TETblExprNodePtr value;
  // NULL is accepted here and after each "||". Like OR, a concatenation chain becomes a single
  // n-ary node.
  if (AtWord(rwNULL)) {
    Next();
    value = MakeConst(TETblValue());
  } else {
    value = Sum();
    if (!value) return nullptr;
  }
  if (!AtSymbol("||")) return value;
  auto concat = std::make_unique<TETblExprNodeStringFunction>(eoConcat);
  concat->AddChild(std::move(value));
  while (AtSymbol("||")) {
    Next();
    if (AtWord(rwNULL)) {
      Next();
      concat->AddChild(MakeConst(TETblValue()));
      continue;
    }
    TETblExprNodePtr next = Sum();
    if (!next) Expected(1090);
    concat->AddChild(std::move(next));
  }
  return concat;
}

TETblExprNodePtr TETblExprParser::Sum() {
  TETblExprNodePtr sum = Term();
  if (!sum) return nullptr;
  // Left associative, so "a - b - c" is (a - b) - c. Each step adds one to Depth, which CheckDepth
  // keeps within kMaxTreeDepth.
  while (AtSymbol("+") || AtSymbol("-")) {
    const TETblExprOperator op = AtSymbol("+") ? eoAdd : eoSubtract;
    Next();
    TETblExprNodePtr term = Term();
    if (!term) Expected(1090);
    sum = MakeNode<TETblExprNodeArithmetic>(op, std::move(sum), std::move(term));
    CheckDepth(*sum);
  }
  return sum;
}

TETblExprNodePtr TETblExprParser::Term() {
  // A prefixed operand is returned at once, so no multiplicative operator is joined after it here.
  // "!" builds the same eoNot node as NOT, and "~" builds eoBitNot.
  if (AtSymbol("!") || AtSymbol("~")) {
    const bool logical = AtSymbol("!");
    Next();
    TETblExprNodePtr factor = Factor();
    if (!factor) Expected(1090);
    if (logical) return MakeNode<TETblExprNodeComparison>(eoNot, std::move(factor));
    return MakeNode<TETblExprNodeArithmetic>(eoBitNot, std::move(factor));
  }
  TETblExprNodePtr term = Factor();
  if (!term) return nullptr;
  for (TETblExprOperator op = TermOperator(Tok()); op != eoNone; op = TermOperator(Tok())) {
    Next();
    TETblExprNodePtr factor = Factor();
    if (!factor) Expected(1090);
    term = MakeNode<TETblExprNodeArithmetic>(op, std::move(term), std::move(factor));
    CheckDepth(*term);
  }
  return term;
}

TETblExprNodePtr TETblExprParser::Factor() {
  // A unary "+" only drops the sign.
  if (!AtSymbol("+") && !AtSymbol("-")) return Operand();
  const bool negative = AtSymbol("-");
  Next();
  TETblExprNodePtr operand = Operand();
  if (!operand) Expected(1090);
  if (!negative) return operand;
  // a negative number is a constant of its own
  if (auto* constant = dynamic_cast<TETblExprNodeConst*>(operand.get());
      constant && !constant->Value.IsNull()) {
    const TETblValue& v = constant->Value;
    TETblValue negated;
    if (v.Type() == kFtInteger) {
      const int64_t n = -static_cast<int64_t>(v.AsInteger());
      if (n <= std::numeric_limits<int32_t>::max()) {
        negated.SetInteger(static_cast<int32_t>(n));
      } else {
        negated.SetLargeInt(n);
      }
    } else if (v.Type() == kFtLargeInt && v.AsLargeInt() != std::numeric_limits<int64_t>::min()) {
      negated.SetLargeInt(-v.AsLargeInt());
    } else if (v.Type() == kFtFloat) {
      negated.SetFloat(-v.AsFloat());
    }
    if (negated.Type() != kFtUnknown) {
      constant->SetValue(std::move(negated));
      return operand;
    }
  }
  return MakeNode<TETblExprNodeArithmetic>(eoNegate, std::move(operand));
}

TETblExprNodePtr TETblExprParser::Operand() {
  const TToken& t = Tok();
  switch (t.TokenType) {
    case tktInt: {
      TETblValue v = IntegerConstant(t.Text);
      Next();
      return MakeConst(std::move(v));
    }
    case tktFloat: {
      TETblValue v;
      if (!FloatConstant(t.Text, v)) Expected(1090);
      Next();
      return MakeConst(std::move(v));
    }
    case tktQuotedString: {
      TETblValue v;
      // Text that Windows-1252 can represent is kept as a String; otherwise it is stored as a
      // WideString.
      if (t.HasWideValue) {
        v.SetWideString(t.WideValue);
      } else if (!FitsWindows1252(t.Text)) {
        // Characters Windows-1252 has no form for: a WideString keeps them, and a String
        // field narrows them where the value is stored.
        v.SetWideStringUtf8(t.Text);
      } else {
        v.SetString(t.Text);
      }
      Next();
      return MakeConst(std::move(v));
    }
    case tktParam:
      // a parameter without a value is NULL
      Next();
      return MakeConst(TETblValue());
    case tktLeftParenthesis: {
      // Both the sub-query here and the IN and EXISTS forms leave the "(" consumed before
      // SubQuery, which expects that.
      if (StartsSubQuery()) {
        Next();
        auto node = std::make_unique<TETblExprNodeSubQuery>(eoSubQuery, SubQuery());
        ExpectRight(2111);
        return node;
      }
      const int saved = lx_.Position();
      Next();
      TETblExprNodePtr inner = Value();
      // When no value follows "(", the position is restored so the caller sees the parenthesis
      // again.
      if (!inner) {
        lx_.SetPosition(saved);
        return nullptr;
      }
      ExpectRight(2111);
      return inner;
    }
    case tktString:
    case tktBracketedString:
      return FieldReference();
    // Function returns nullptr without consuming anything for words that are not values, such as
    // AND, so they stay for the levels above.
    case tktReservedWord:
      return Function(t.ReservedWord);
    default:
      return nullptr;
  }
}

// "name" gives a reference with an empty table name, and "t.f" gives table t and field f. After
// the dot a quoted string or a reserved word is also accepted as the field name; any other token
// raises 1009.
TETblExprNodePtr TETblExprParser::FieldReference() {
  if (!IsNameToken(Tok())) return nullptr;
  const int saved = lx_.Position();
  std::string first = Tok().Text;
  Next();
  if (!At(tktDot)) return std::make_unique<TETblExprNodeField>(std::string(), std::move(first));
  Next();
  const TToken& second = Tok();
  // For "t.*" the position goes back to before "t" and nullptr is returned, so the select list can
  // read the tokens itself.
  if (second.IsSymbol("*")) {
    // "t.*" belongs to the select list
    lx_.SetPosition(saved);
    return nullptr;
  }
  if (!IsNameToken(second) && second.TokenType != tktQuotedString &&
      second.TokenType != tktReservedWord) {
    Expected(1009);
  }
  std::string field = second.Text;
  Next();
  return std::make_unique<TETblExprNodeField>(std::move(first), std::move(field));
}

std::unique_ptr<TETblSubQuery> TETblExprParser::SubQuery() {
  // Error 55 is raised when no sub-query parser is set and when it returns no query; the sub-query
  // parser reads from the same token stream.
  if (!sub_queries_) throw ETblException(55);
  std::unique_ptr<TETblSubQuery> query = sub_queries_->ParseSubQuery(lx_);
  if (!query) throw ETblException(55);
  return query;
}

// --- functions ----------------------------------------------------------------------------

TETblExprNodePtr TETblExprParser::Function(TReservedWord word) {
  // Each handler consumes its own function word. Aliases such as CEILING, POW, TRUNCATE and RAND
  // map to one operator each.
  switch (word) {
    case rwTRUE:
    case rwFALSE: {
      TETblValue v;
      v.SetBoolean(word == rwTRUE);
      Next();
      return MakeConst(std::move(v));
    }
    case rwNULL:
      Next();
      return MakeConst(TETblValue());
    case rwCAST:
      return Cast();
    case rwISNULL:
      return IsNullFunction();
    case rwCOUNT:
      return Aggregate(eoCount);
    case rwSUM:
      return Aggregate(eoSum);
    case rwAVG:
      return Aggregate(eoAvg);
    case rwMIN:
      return Aggregate(eoMin);
    case rwMAX:
      return Aggregate(eoMax);
    case rwUPPER:
      // The three codes are used for a missing "(", a missing argument and a missing ")"
      // respectively.
      return StringFunction(eoUpper, 2094, 2096, 2095);
    case rwLOWER:
      return StringFunction(eoLower, 2094, 2096, 2095);
    case rwTRIM:
      return StringFunction(eoTrim, 2094, 2096, 2095);
    case rwLTRIM:
      return StringFunction(eoLTrim, 2094, 2096, 2095);
    case rwRTRIM:
      return StringFunction(eoRTrim, 2094, 2096, 2095);
    case rwLENGTH:
      return StringFunction(eoLength, 2137, 2138, 2139);
    case rwPOS:
      return Pos();
    case rwSUBSTRING:
      return Substring();
    case rwTOSTRING:
      return DateFormatFunction(eoToString);
    case rwTODATE:
      return DateFormatFunction(eoToDate);
    case rwSYSDATE:
    case rwNOW:
    case rwCURRENT_TIMESTAMP:
    case rwCURRENT_DATE:
    case rwCURRENT_TIME: {
      // NOW and CURRENT_TIMESTAMP both give eoSysDate. The empty "()" after these words is
      // optional, but an argument inside it is not accepted.
      const TETblExprOperator op = word == rwCURRENT_DATE   ? eoCurrentDate
                                   : word == rwCURRENT_TIME ? eoCurrentTime
                                                            : eoSysDate;
      Next();
      // "NOW()" is accepted as well
      if (At(tktLeftParenthesis) && Peek().TokenType == tktRightParenthesis) {
        Next();
        Next();
      }
      return std::make_unique<TETblExprNodeDateFunction>(op);
    }
    case rwYEAR:
      return DatePart(eoYear);
    case rwQUARTER:
      return DatePart(eoQuarter);
    case rwMONTH:
      return DatePart(eoMonth);
    case rwDAY:
      return DatePart(eoDay);
    case rwHOUR:
      return DatePart(eoHour);
    case rwMINUTE:
      return DatePart(eoMinute);
    case rwSECOND:
      return DatePart(eoSecond);
    case rwMSECOND:
      return DatePart(eoMSecond);
    case rwWEEKDAY:
      return DatePart(eoWeekDay);
    case rwDAYOFWEEK:
      return DatePart(eoDayOfWeek);
    case rwDAYNAME:
      return DatePart(eoDayName);
    case rwMONTHNAME:
      return DatePart(eoMonthName);
    case rwEXTRACT:
      return Extract();
    case rwABS:
      // The arguments are the minimum and maximum argument counts and whether the parentheses may
      // be left out; only RANDOM/RAND may be used without them.
      return NumericFunction(eoAbs, 1, 1, false);
    case rwCEIL:
    case rwCEILING:
      return NumericFunction(eoCeil, 1, 1, false);
    case rwFLOOR:
      return NumericFunction(eoFloor, 1, 1, false);
    case rwSIGN:
      return NumericFunction(eoSign, 1, 1, false);
    case rwMOD:
      return NumericFunction(eoModulo, 2, 2, false);
    case rwPOWER:
    case rwPOW:
      return NumericFunction(eoPower, 2, 2, false);
    case rwROUND:
      return NumericFunction(eoRound, 1, 2, false);
    case rwTRUNC:
    case rwTRUNCATE:
      return NumericFunction(eoTrunc, 1, 2, false);
    case rwHEX:
      return NumericFunction(eoHex, 1, 2, false);
    case rwRANDOM:
    case rwRAND:
      return NumericFunction(eoRandom, 0, 1, true);
    case rwUSER:
    case rwCURRENT_USER:
    case rwSESSION_USER:
    case rwSYSTEM_USER: {
      // The word is kept as written, so Text() reproduces it.
      std::string text(ReservedWordText(word));
      Next();
      return std::make_unique<TETblExprNodeSystem>(eoUser, std::move(text));
    }
    default:
      return nullptr;
  }
}

TETblExprNodePtr TETblExprParser::StringFunction(TETblExprOperator op, int left, int missing,
                                                 int right) {
  const std::string name(ExprOperatorText(op));
  Next();
  ExpectLeft(left);
  TETblExprNodePtr arg = Value();
  // ArgumentExpected always throws, so for LENGTH the error carries the name and position; the
  // other functions' errors also include the token text.
  if (!arg) {
    if (op == eoLength) ArgumentExpected(missing, name);
    Expected(missing, {name});
  }
  ExpectRight(right);
  return MakeNode<TETblExprNodeStringFunction>(op, std::move(arg));
}

TETblExprNodePtr TETblExprParser::Pos() {
  const std::string name = "POS";
  Next();
  ExpectLeft(2132);
  TETblExprNodePtr sub = Value();
  if (!sub) ArgumentExpected(2134, name);
  // POS(sub, text) and POS(sub IN text) are equivalent; the children are sub, then text.
  ExpectToken(At(tktComma) || AtWord(rwIN), ",", 2135);
  TETblExprNodePtr text = Value();
  if (!text) ArgumentExpected(2136, name);
  ExpectRight(2133);
  return MakeNode<TETblExprNodeStringFunction>(eoPos, std::move(sub), std::move(text));
}

TETblExprNodePtr TETblExprParser::Substring() {
  const std::string name = "SUBSTRING";
  Next();
  ExpectLeft(2126);
  TETblExprNodePtr text = Value();
  if (!text) ArgumentExpected(2127, name);
  // Commas and FROM/FOR can be mixed, for example "SUBSTRING(s, 2 FOR 3)". Without a count,
  // MakeNode skips the null and the node has only two children.
  ExpectToken(At(tktComma) || AtWord(rwFROM), "FROM", 2128);
  TETblExprNodePtr start = Value();
  if (!start) ArgumentExpected(2129, name);
  TETblExprNodePtr count;
  if (At(tktComma) || AtWord(rwFOR)) {
    Next();
    count = Value();
    if (!count) ArgumentExpected(2129, name);
  } else if (!At(tktRightParenthesis)) {
    Expected(2130, {"FOR"});
  }
  ExpectRight(2131);
  return MakeNode<TETblExprNodeStringFunction>(eoSubstring, std::move(text), std::move(start),
                                               std::move(count));
}

TETblExprNodePtr TETblExprParser::DateFormatFunction(TETblExprOperator op) {
  const bool to_date = op == eoToDate;
  const std::string name(ExprOperatorText(op));
  Next();
  ExpectLeft(to_date ? 2142 : 2147);
  TETblExprNodePtr arg = Value();
  if (!arg) ArgumentExpected(to_date ? 2141 : 2148, name);
  ExpectToken(At(tktComma), ",", to_date ? 2143 : 2149);
  // The format must be a quoted literal. It is compiled once here, not for every row.
  if (!At(tktQuotedString)) Expected(2144);
  auto format = std::make_unique<TDateFormater>(Tok().Text);
  Next();
  ExpectRight(2145);
  // TODATE becomes a date node and TOSTRING a string-function node, and each owns the compiled
  // format.
  if (to_date) {
    auto node = std::make_unique<TETblExprNodeDateFunction>(op);
    node->AddChild(std::move(arg));
    node->Format = std::move(format);
    return node;
  }
  auto node = std::make_unique<TETblExprNodeStringFunction>(op);
  node->AddChild(std::move(arg));
  node->Format = std::move(format);
  return node;
}

TETblExprNodePtr TETblExprParser::DatePart(TETblExprOperator op) {
  const std::string name(ExprOperatorText(op));
  Next();
  ExpectLeft(71);
  TETblExprNodePtr arg = Value();
  if (!arg) ArgumentExpected(73, name);
  ExpectRight(72);
  return MakeNode<TETblExprNodeDateFunction>(op, std::move(arg));
}

TETblExprNodePtr TETblExprParser::Extract() {
  Next();
  ExpectLeft(74);
  TETblExprOperator op = eoNone;
  // Only the listed parts are accepted, so DAYNAME and MONTHNAME raise 86. EXTRACT(YEAR FROM d)
  // builds the same node as YEAR(d).
  switch (Tok().TokenType == tktReservedWord ? Tok().ReservedWord : rwNone) {
    case rwYEAR:
      op = eoYear;
      break;
    case rwQUARTER:
      op = eoQuarter;
      break;
    case rwMONTH:
      op = eoMonth;
      break;
    case rwDAY:
      op = eoDay;
      break;
    case rwHOUR:
      op = eoHour;
      break;
    case rwMINUTE:
      op = eoMinute;
      break;
    case rwSECOND:
      op = eoSecond;
      break;
    case rwMSECOND:
      op = eoMSecond;
      break;
    case rwWEEKDAY:
      op = eoWeekDay;
      break;
    case rwDAYOFWEEK:
      op = eoDayOfWeek;
      break;
    default:
      ArgumentExpected(86, "EXTRACT");
  }
  Next();
  if (!At(tktComma) && !AtWord(rwFROM)) Expected(75);
  Next();
  TETblExprNodePtr arg = Value();
  if (!arg) ArgumentExpected(86, "EXTRACT");
  ExpectRight(72);
  return MakeNode<TETblExprNodeDateFunction>(op, std::move(arg));
}

TETblExprNodePtr TETblExprParser::NumericFunction(TETblExprOperator op, int min_args, int max_args,
                                                  bool parentheses_optional) {
  // The name is the token's own word, so messages show an alias such as CEILING as written.
  const std::string name(ReservedWordText(Tok().ReservedWord));
  Next();
  auto node = std::make_unique<TETblExprNodeArithmetic>(op);
  if (!At(tktLeftParenthesis)) {
    if (parentheses_optional && min_args == 0) return node;
    Expected(78);
  }
  Next();
  // For RANDOM() the empty parentheses give a node with no child.
  if (max_args == 0 || (min_args == 0 && At(tktRightParenthesis))) {
    ExpectRight(80);
    return node;
  }
  TETblExprNodePtr first = Value();
  if (!first) ArgumentExpected(79, name);
  node->AddChild(std::move(first));
  // ROUND(x) skips the second argument because no comma follows and the minimum is one. POWER(x)
  // comes here because its minimum is two, and raises 81 expecting ",".
  if (max_args > 1 && (At(tktComma) || min_args > 1)) {
    ExpectToken(At(tktComma), ",", 81);
    TETblExprNodePtr second = Value();
    if (!second) ArgumentExpected(82, name);
    node->AddChild(std::move(second));
  }
  ExpectRight(80);
  return node;
}

TETblExprNodePtr TETblExprParser::Aggregate(TETblExprOperator op) {
  const std::string name(ExprOperatorText(op));
  Next();
  ExpectLeft(2155);
  // COUNT(*) becomes eoCountAll with no child. With any other aggregate "*" is not a value, so
  // error 70 follows.
  if (op == eoCount && AtSymbol("*")) {
    Next();
    ExpectRight(2154);
    return std::make_unique<TETblExprNodeAggregated>(eoCountAll);
  }
  if (AtWord(rwALL)) Next();
  TETblExprNodePtr arg = Value();
  if (!arg) {
    // At the end of input Expected raises 1008 instead of 70.
    if (Tok().TokenType == tktNone) Expected(70);
    throw ETblException(70, {name});
  }
  ExpectRight(2154);
  return MakeNode<TETblExprNodeAggregated>(op, std::move(arg));
}

TETblExprNodePtr TETblExprParser::Cast() {
  Next();
  ExpectLeft(2104);
  TETblExprNodePtr value = Value();
  if (!value) ArgumentExpected(2105, "CAST");
  ExpectToken(AtWord(rwAS), "AS", 81);
  const TToken& type_token = Tok();
  if (type_token.TokenType != tktReservedWord && !IsNameToken(type_token)) Expected(2006);
  const TFieldType type = FieldTypeFromSQL(type_token.Text);
  // Unknown and unsupported types are rejected with 2007, as are BLOB types, Bytes and BCD, at the
  // type word's position.
  if (type == kFtUnknown || !IsSupportedFieldType(type) || IsBLOBType(type) || type == kFtBytes ||
      type == kFtBCD) {
    throw ETblException(2007, {type_token.Text, type_token.LineNum, type_token.ColumnNum});
  }
  std::string word = type_token.Text;
  Next();
  int size = 0;
  // The size is taken for any type and capped at 1 << 20 (1048576). "VARCHAR(20)" is kept whole as
  // the type word for Text().
  if (At(tktLeftParenthesis)) {
    Next();
    if (!At(tktInt)) Expected(2009);
    size =
        static_cast<int>(std::min<int64_t>(std::strtoll(Tok().Text.c_str(), nullptr, 10), 1 << 20));
    word += "(" + Tok().Text + ")";
    Next();
    ExpectRight(2010);
  }
  ExpectRight(2106);
  auto node = std::make_unique<TETblExprNodeCast>(type, std::move(word), size);
  node->AddChild(std::move(value));
  return node;
}

TETblExprNodePtr TETblExprParser::IsNullFunction() {
  Next();
  ExpectLeft(69);
  TETblExprNodePtr value = Value();
  if (!value) ArgumentExpected(66, "ISNULL");
  ExpectToken(At(tktComma), ",", 85);
  TETblExprNodePtr replacement = Value();
  if (!replacement) ArgumentExpected(84, "ISNULL");
  ExpectRight(67);
  // Exactly two arguments are taken: the value, then its replacement.
  auto node = std::make_unique<TETblExprNodeIsNullFunction>();
  node->AddChild(std::move(value));
  node->AddChild(std::move(replacement));
  return node;
}

}  // namespace hv
