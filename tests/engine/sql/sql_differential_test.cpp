// Differential test of whole statements: random tables are created in this engine (CREATE
// TABLE and INSERT through the script processor) and in SQLite, random query statements are
// run through TEasyQuery and through SQLite, and the results must agree: as multisets of rows,
// and in the order of the ORDER BY columns where the statement has one.
//
// The generator keeps to what both engines define alike. Where the two dialects differ by
// design, the generator either leaves the construct out or writes the SQLite text so that it
// means what this engine's text means; every such place says why in a comment marked
// "Dialect:". The comparison itself is never relaxed beyond the type normalisation in
// NormalValue (numbers compare by value, because the two engines pick different result types
// for the same arithmetic, e.g. AVG or SUM over Float columns).
//
// Failing statements are printed with both texts; set HV_SQL_DIFF_VERBOSE=1 to print every
// statement, HV_SQL_DIFF_SEED=n for another sequence, HV_SQL_DIFF_PROBE (below) to cut one
// down.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/sql/easy_query.h"
#include "engine/sql/sql_script_processor.h"
#include "engine/table/data_manager.h"
#include "engine/table/field.h"
#include "engine/table/table_exception.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

// A set operation whose first SELECT names one column twice (also under two aliases), e.g.
//   SELECT k, k FROM t1 UNION SELECT k, id FROM t1
// once kept one row per k (duplicates were removed by the first of the equally named columns
// only). Kept as a switch for searching by hand.
constexpr bool kRunRepeatedColumnInSetOperation = true;

// ---- Random data --------------------------------------------------------------------------

// Column kinds: integer, float (multiples of 0.25, so that sums are exact in any order),
// string, day number (a Float holding a whole day number, as the catalogue's AponDate).
enum class Kind { Int, Float, Str, Day };

struct ColumnDef {
  const char* name;
  Kind kind;
};

// Every table has these columns; `id` is unique within a table (it makes orders total).
constexpr ColumnDef kColumns[] = {{"id", Kind::Int},  {"n", Kind::Int}, {"k", Kind::Int},
                                  {"x", Kind::Float}, {"s", Kind::Str}, {"apon", Kind::Day}};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// Dialect: this engine stores an empty string as NULL, so no value or constant is empty.
// Dialect: SQLite's UPPER/LOWER fold ASCII letters only, this engine folds by the locale; all
// text is ASCII. Words differ in case, share prefixes and hold the LIKE wildcards.
const std::vector<std::string> kWords = {"apple", "Apple",       "APPLE", "Wii",        "Wii U",
                                         "wii",   "Half-Life 2", "HALF",  "half",       "age",
                                         "Sage",  "Page 2",      "b_c",   "a%b",        "O'Brien",
                                         "zeta",  "Zeta",        "x",     "Mario Kart", "page"};

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string FloatText(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

// A value as both engines' results are compared: "NULL", a number by value ("N" and the
// shortest text that reads back exactly; whole numbers without a fraction), or "S" and text.
std::string NumberValue(double v) {
  if (v == 0) v = 0;  // -0.0
  if (std::floor(v) == v && std::fabs(v) < 1e15) {
    return "N" + std::to_string(static_cast<long long>(v));
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "N%.17g", v);
  return buffer;
}

std::string OurValue(const TField& field) {
  const TETblValue v = field.Value();
  if (v.IsNull()) return "NULL";
  switch (v.Type()) {
    case kFtString:
    case kFtWideString:
    case kFtMemo:
      return "S" + field.AsString();
    case kFtSmallInt:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
      return NumberValue(v.AsInteger());
    case kFtLargeInt:
      return NumberValue(static_cast<double>(v.AsLargeInt()));
    default:
      return NumberValue(v.AsFloat());
  }
}

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

std::string RowText(const Row& row) {
  std::string out;
  for (size_t i = 0; i < row.size(); ++i) out += (i ? " | " : "") + row[i];
  return out;
}

// ---- Statement generator --------------------------------------------------------------------

// One generated text in both dialects.
struct Text {
  std::string ours;
  std::string lite;
};

// An expression: its text, binding strength (higher binds tighter) and whether it holds AND.
struct Expr {
  std::string ours;
  std::string lite;
  int strength = 10;
  bool has_and = false;
};

constexpr int kAtom = 10;
constexpr int kMultiply = 8;
constexpr int kAdd = 7;
constexpr int kConcat = 6;
constexpr int kCompare = 4;
constexpr int kNot = 3;
constexpr int kAnd = 2;
constexpr int kOr = 1;

// A column visible to a query: its text (qualified in joins) and kind.
struct ScopeColumn {
  std::string text;
  Kind kind;
};

// What a generated query statement needs for checking.
struct Query {
  Query() = default;
  Query(std::string ours_sql, std::string lite_sql, bool in_order = false,
        std::vector<int> keys = {})
      : ours(std::move(ours_sql)),
        lite(std::move(lite_sql)),
        ordered(in_order),
        key_columns(std::move(keys)) {}

  std::string ours;
  std::string lite;
  bool ordered = false;  // rows must follow `key_columns`
  std::vector<int> key_columns;
  bool unordered_top = false;  // TOP without ORDER BY: which rows is undefined, only how many
  std::string shape;
};

class Generator {
 public:
  // `tables` tables t0, t1, ... exist.
  Generator(uint32_t seed, int tables) : random_(seed), tables_(tables) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(Uniform(0, static_cast<int>(v.size()) - 1))];
  }

  // ---- Data ----
  // A table of `rows` rows in both dialects: CREATE TABLE and INSERT statements.
  Text Table(const std::string& name, int rows) {
    Text out;
    out.ours = "create table " + name + " (id integer, n integer, k integer, x float, " +
               "s string(16), apon float);\n";
    out.lite = "CREATE TABLE " + name + " (id INTEGER, n INTEGER, k INTEGER, x REAL, s TEXT, " +
               "apon REAL);\n";
    std::vector<int> ids(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) ids[static_cast<size_t>(i)] = i + 1;
    std::shuffle(ids.begin(), ids.end(), random_);
    for (int r = 0; r < rows; ++r) {
      std::string values = std::to_string(ids[static_cast<size_t>(r)]);
      values += ", " + (Chance(15) ? "NULL" : std::to_string(Uniform(-2, 6)));
      values += ", " + (Chance(15) ? "NULL" : std::to_string(Uniform(0, 4)));
      values += ", " + (Chance(15) ? "NULL" : FloatText(Uniform(-8, 24) * 0.25));
      values += ", " + (Chance(15) ? "NULL" : Quote(Pick(kWords)));
      values += ", " + (Chance(15) ? "NULL" : FloatText(42330 + Uniform(0, 15)));
      const std::string insert =
          "insert into " + name + " (id, n, k, x, s, apon) values (" + values + ");\n";
      out.ours += insert;
      out.lite += insert;
    }
    return out;
  }

  // ---- Expressions ----
  static Expr Same(const std::string& text, int strength = kAtom) {
    return {text, text, strength, false};
  }
  static std::string Wrap(const std::string& text, int strength, int needed) {
    return strength < needed ? "(" + text + ")" : text;
  }
  static Expr Binary(const Expr& l, const std::string& op, const Expr& r, int strength) {
    // Left-associative: the right operand needs strictly tighter binding.
    return {Wrap(l.ours, l.strength, strength) + " " + op + " " +
                Wrap(r.ours, r.strength, strength + 1),
            Wrap(l.lite, l.strength, strength) + " " + op + " " +
                Wrap(r.lite, r.strength, strength + 1),
            strength, l.has_and || r.has_and};
  }

  std::vector<const ScopeColumn*> ColumnsOf(Kind kind) const {
    std::vector<const ScopeColumn*> out;
    for (const ScopeColumn& c : scope_) {
      if (c.kind == kind) out.push_back(&c);
    }
    return out;
  }
  Expr Column(Kind kind) {
    const auto columns = ColumnsOf(kind);
    return Same(
        columns[static_cast<size_t>(Uniform(0, static_cast<int>(columns.size()) - 1))]->text);
  }

  Expr IntConst() {
    const int v = Uniform(-3, 9);
    // A negative constant is a unary minus on a number in both grammars.
    return Same(std::to_string(v), v < 0 ? kAdd + 2 : kAtom);
  }
  Expr FloatConst() {
    const double v = Uniform(-8, 24) * 0.25;
    return Same(FloatText(v), v < 0 ? kAdd + 2 : kAtom);
  }

  Expr IntExpr(int depth) {
    const int choice = depth <= 0 ? Uniform(0, 1) : Uniform(0, 7);
    switch (choice) {
      case 0:
        return Column(Kind::Int);
      case 1:
        return IntConst();
      case 2:
        return Binary(IntExpr(depth - 1), Chance(50) ? "+" : "-", IntExpr(depth - 1), kAdd);
      case 3:
        return Binary(IntExpr(depth - 1), "*", IntExpr(depth - 1), kMultiply);
      case 4: {
        // Integer remainder: both truncate toward zero; a zero divisor gives NULL in both.
        // Dialect: SQLite's "%" on floats works on their integer parts, this engine keeps the
        // fraction, so "%" takes integers only.
        Expr divisor = Chance(70) ? Same(std::to_string(Uniform(1, 4))) : IntExpr(depth - 1);
        return Binary(IntExpr(depth - 1), "%", divisor, kMultiply);
      }
      case 5: {
        Expr inner = IntExpr(depth - 1);
        return {"-(" + inner.ours + ")", "-(" + inner.lite + ")", kAdd + 2, inner.has_and};
      }
      case 6: {
        Expr inner = IntExpr(depth - 1);
        return {"ABS(" + inner.ours + ")", "abs(" + inner.lite + ")", kAtom, false};
      }
      default: {
        Expr inner = StrAtom(depth - 1);
        return {"LENGTH(" + inner.ours + ")", "length(" + inner.lite + ")", kAtom, false};
      }
    }
  }

  // Float-valued: Float and day-number columns, float constants, mixed arithmetic.
  Expr FloatExpr(int depth) {
    const int choice = depth <= 0 ? Uniform(0, 2) : Uniform(0, 6);
    switch (choice) {
      case 0:
        return Column(Kind::Float);
      case 1:
        return Chance(30) ? Column(Kind::Day) : Column(Kind::Float);
      case 2:
        return FloatConst();
      case 3:
        return Binary(FloatExpr(depth - 1), Chance(50) ? "+" : "-",
                      Chance(50) ? IntExpr(depth - 1) : FloatExpr(depth - 1), kAdd);
      case 4:
        return Binary(Chance(50) ? IntExpr(depth - 1) : FloatExpr(depth - 1), "*",
                      FloatExpr(depth - 1), kMultiply);
      case 5:
        // Dialect: "/" on two integers truncates in SQLite and gives a Float here; the left
        // operand is always a Float so that both divide in floating point. Dividing by zero
        // gives NULL in both.
        return Binary(FloatExpr(depth - 1), "/",
                      Chance(50) ? IntExpr(depth - 1) : FloatExpr(depth - 1), kMultiply);
      default: {
        Expr inner = FloatExpr(depth - 1);
        return {"-(" + inner.ours + ")", "-(" + inner.lite + ")", kAdd + 2, inner.has_and};
      }
    }
  }

  Expr Numeric(int depth) { return Chance(50) ? IntExpr(depth) : FloatExpr(depth); }

  // A string operand that binds like an atom.
  Expr StrAtom(int depth) {
    const int choice = depth <= 0 ? Uniform(0, 1) : Uniform(0, 4);
    switch (choice) {
      case 0:
        return Column(Kind::Str);
      case 1:
        return Same(Quote(Pick(kWords)));
      case 2:
      case 3: {
        const bool upper = choice == 2;
        Expr inner = StrAtom(depth - 1);
        return {std::string(upper ? "UPPER(" : "LOWER(") + inner.ours + ")",
                std::string(upper ? "upper(" : "lower(") + inner.lite + ")", kAtom, false};
      }
      default: {
        Expr inner = StrAtom(depth - 1);
        const std::string start = std::to_string(Uniform(1, 5));
        const std::string count = std::to_string(Uniform(1, 6));
        // Dialect: an empty result is NULL here (an empty string is NULL), '' in SQLite.
        return {"SUBSTRING(" + inner.ours + " FROM " + start + " FOR " + count + ")",
                "NULLIF(substr(" + inner.lite + ", " + start + ", " + count + "), '')", kAtom,
                false};
      }
    }
  }

  // A string value: an atom or a concatenation (only where a whole value stands, since the
  // operand of "(" ... ")" is a sum here).
  Expr StrValue(int depth) {
    if (depth <= 0 || Chance(75)) return StrAtom(depth);
    Expr a = StrAtom(depth - 1);
    Expr b = StrAtom(depth - 1);
    // Dialect: NULL operands of "||" count as empty strings here and an empty result is NULL.
    return {a.ours + " || " + b.ours,
            "NULLIF(coalesce(" + a.lite + ", '') || coalesce(" + b.lite + ", ''), '')", kConcat,
            false};
  }

  // A LIKE pattern: pieces of the words with "%" and "_", never two "%" in a row.
  // Dialect: a pattern with "%%" matches differently here (the rest of the pattern must be
  // exactly "%" to match the empty rest of a value), so it is not generated.
  std::string Pattern() {
    std::string out;
    const std::string& word = Pick(kWords);
    const int from = Uniform(0, static_cast<int>(word.size()) - 1);
    const std::string piece =
        word.substr(static_cast<size_t>(from), static_cast<size_t>(Uniform(1, 4)));
    if (Chance(60)) out += "%";
    for (const char c : piece) out += Chance(15) ? '_' : c;
    if (Chance(60)) out += "%";
    if (Chance(10)) out = "%";
    if (Chance(5)) out = "_";
    std::string cleaned;
    for (const char c : out) {
      if (c == '%' && !cleaned.empty() && cleaned.back() == '%') continue;
      cleaned += c;
    }
    return cleaned;
  }

  // Correlated sub-queries: the sub-query's table, under the alias q and often the outer
  // table itself, is linked to the outer row by an outer column written qualified (the inner
  // table has columns of the same names, written with or without q). EXISTS, IN over one
  // column, and a scalar aggregate (always one row; COUNT of no rows is 0, MAX of none NULL)
  // compared with a value.
  Expr Correlated() {
    made_correlated_ = true;
    std::vector<const ScopeColumn*> outer;
    for (const ScopeColumn& c : outer_) {
      if (c.kind == Kind::Int || c.kind == Kind::Float) outer.push_back(&c);
    }
    const std::string table = "t" + std::to_string(Uniform(0, tables_ - 1));
    static const std::vector<std::string> ops = {"=", "<>", "<", ">", "<=", ">="};
    const std::string column = Chance(50) ? "n" : "k";
    std::string link =
        (Chance(50) ? "q." : "") + column + " " + Pick(ops) + " " +
        outer[static_cast<size_t>(Uniform(0, static_cast<int>(outer.size()) - 1))]->text;
    if (Chance(30)) {
      link +=
          " AND q.id " + std::string(Chance(50) ? "<" : ">") + " " + std::to_string(Uniform(1, 12));
    }
    const std::string from = " FROM " + table + " q WHERE " + link;
    Expr value = IntExpr(0);
    switch (Uniform(0, 2)) {
      case 0:
        if (Chance(30)) return Same("NOT EXISTS (SELECT *" + from + ")", kNot);
        return Same("EXISTS (SELECT q.id" + from + ")", kNot);
      case 1: {
        const std::string op = Chance(30) ? " NOT IN " : " IN ";
        return Same(Wrap(value.ours, value.strength, kCompare + 1) + op + "(SELECT q." +
                        (Chance(50) ? "n" : "k") + from + ")",
                    kCompare);
      }
      default: {
        static const std::vector<std::string> aggregates = {"COUNT(*)", "MAX(q.n)", "MIN(k)",
                                                            "SUM(q.k)", "COUNT(q.n)"};
        return Same(Wrap(value.ours, value.strength, kCompare + 1) + " " + Pick(ops) + " (SELECT " +
                        Pick(aggregates) + from + ")",
                    kCompare);
      }
    }
  }

  Expr Predicate(int depth) {
    if (extended_ && !in_on_ && Chance(25)) return Correlated();
    const int choice = Uniform(0, 9);
    switch (choice) {
      case 0:
      case 1:
      case 2: {
        static const std::vector<std::string> ops = {"=", "<>", "<", ">", "<=", ">="};
        std::string op = Pick(ops);
        if (choice == 2) {
          // Dialect: strings are ordered by the locale here and by bytes in SQLite, so string
          // comparisons are "=" and "<>" only.
          op = Chance(50) ? "=" : "<>";
          Expr l = StrValue(depth);
          Expr r = Chance(60) ? Same(Quote(Pick(kWords))) : StrValue(depth);
          return Binary(l, op, r, kCompare);
        }
        Expr l = Numeric(depth);
        Expr r = Chance(10) ? Same("NULL") : Numeric(depth);
        // Day numbers are compared with whole numbers written as integers, as the program does.
        if (Chance(20)) {
          l = Column(Kind::Day);
          r = Same(std::to_string(42330 + Uniform(0, 15)));
        }
        // "==" and "!=" are the same operators in both dialects.
        if (op == "=" && Chance(20)) op = "==";
        if (op == "<>" && Chance(20)) op = "!=";
        return Binary(l, op, r, kCompare);
      }
      case 3: {
        // value [NOT] IN (list); a NULL element makes a miss NULL in both.
        const bool strings = Chance(40);
        Expr value = strings ? StrAtom(depth) : IntExpr(depth);
        std::string list;
        const int count = Uniform(1, 4);
        for (int i = 0; i < count; ++i) {
          if (i) list += ", ";
          list += Chance(10) ? "NULL"
                  : strings  ? Quote(Pick(kWords))
                             : std::to_string(Uniform(-2, 6));
        }
        const std::string op = Chance(30) ? " NOT IN (" : " IN (";
        return {Wrap(value.ours, value.strength, kCompare + 1) + op + list + ")",
                Wrap(value.lite, value.strength, kCompare + 1) + op + list + ")", kCompare, false};
      }
      case 4: {
        Expr value = Numeric(depth);
        auto bound = [&] {
          return Chance(8) ? Same("NULL") : Chance(50) ? IntConst() : FloatConst();
        };
        Expr low = bound();
        Expr high = bound();
        const std::string op = Chance(30) ? " NOT BETWEEN " : " BETWEEN ";
        return {
            Wrap(value.ours, value.strength, kCompare + 1) + op + low.ours + " AND " + high.ours,
            Wrap(value.lite, value.strength, kCompare + 1) + op + low.lite + " AND " + high.lite,
            kCompare, false};
      }
      case 5: {
        const int kind = Uniform(0, 3);
        Expr value = kind == 0 ? StrAtom(depth) : kind == 1 ? IntExpr(depth) : Column(Kind::Day);
        if (kind == 3) value = Column(Kind::Float);
        const std::string op = Chance(50) ? " IS NULL" : " IS NOT NULL";
        return {Wrap(value.ours, value.strength, kCompare + 1) + op,
                Wrap(value.lite, value.strength, kCompare + 1) + op, kCompare, false};
      }
      case 6:
      case 7: {
        // Dialect: LIKE is case-sensitive here (SQLite runs with case_sensitive_like on), and a
        // NULL operand takes part as the empty string, so SQLite gets coalesce(value, '').
        Expr value = StrAtom(depth);
        std::string pattern = Quote(Pattern());
        std::string lite_pattern = pattern;
        if (Chance(30)) {
          value = {"UPPER(" + value.ours + ")", "upper(" + value.lite + ")", kAtom, false};
          pattern = "UPPER(" + pattern + ")";
          lite_pattern = "upper(" + lite_pattern + ")";
        }
        const std::string op = Chance(25) ? " NOT LIKE " : " LIKE ";
        return {value.ours + op + pattern, "coalesce(" + value.lite + ", '')" + op + lite_pattern,
                kCompare, false};
      }
      case 8: {
        // Uncorrelated sub-queries: IN over one column, and a scalar aggregate (always one
        // row) compared with a value.
        const std::string table = "t" + std::to_string(Uniform(0, tables_ - 1));
        const std::string column = Chance(50) ? "n" : "k";
        const std::string filter = " WHERE id " + std::string(Chance(50) ? "<" : ">") + " " +
                                   std::to_string(Uniform(1, 12));
        Expr value = IntExpr(0);
        if (Chance(50)) {
          const std::string op = Chance(30) ? " NOT IN " : " IN ";
          const std::string text = Wrap(value.ours, value.strength, kCompare + 1) + op +
                                   "(SELECT " + column + " FROM " + table + filter + ")";
          return Same(text, kCompare);
        }
        static const std::vector<std::string> aggregates = {"COUNT(*)", "MAX(n)", "MIN(k)",
                                                            "SUM(k)"};
        static const std::vector<std::string> ops = {"=", "<>", "<", ">", "<=", ">="};
        const std::string text = Wrap(value.ours, value.strength, kCompare + 1) + " " + Pick(ops) +
                                 " (SELECT " + Pick(aggregates) + " FROM " + table + filter + ")";
        return Same(text, kCompare);
      }
      default: {
        // Columns of two kinds compared.
        Expr l = Column(Chance(50) ? Kind::Int : Kind::Float);
        Expr r = Column(Chance(50) ? Kind::Int : Kind::Day);
        static const std::vector<std::string> ops = {"=", "<>", "<", ">", "<=", ">="};
        return Binary(l, Pick(ops), r, kCompare);
      }
    }
  }

  Expr Condition(int depth) {
    if (depth <= 0) return Predicate(0);
    const int choice = Uniform(0, 5);
    switch (choice) {
      case 0:
      case 1: {
        Expr l = Condition(depth - 1);
        Expr r = Condition(depth - 1);
        Expr out = Binary(l, "AND", r, kAnd);
        out.has_and = true;
        return out;
      }
      case 2:
        return Binary(Condition(depth - 1), "OR", Condition(depth - 1), kOr);
      case 3: {
        // Dialect: AND here stops at its first NULL operand (NULL AND false is NULL, false in
        // SQLite). Only NOT can tell NULL from false in a condition, so NOT never stands above
        // an AND.
        Expr inner = Condition(depth - 1);
        if (inner.has_and) return inner;
        return {"NOT (" + inner.ours + ")", "NOT (" + inner.lite + ")", kNot, false};
      }
      default:
        return Predicate(depth - 1);
    }
  }

  // ---- Statements ----
  struct TableRef {
    std::string name;
    std::string alias;  // empty: unqualified
  };

  void SetScope(const std::vector<TableRef>& tables) {
    scope_.clear();
    outer_.clear();
    for (const TableRef& t : tables) {
      for (const ColumnDef& c : kColumns) {
        scope_.push_back({t.alias.empty() ? c.name : t.alias + "." + c.name, c.kind});
        outer_.push_back({(t.alias.empty() ? t.name : t.alias) + "." + c.name, c.kind});
      }
    }
  }

  // A select list of columns and expressions; `forced` columns (scope indexes) are
  // included. Returns the texts and, in `positions`, where each forced column landed.
  Text SelectList(const std::vector<int>& forced, std::vector<int>& positions, int& width) {
    std::vector<Text> items;
    positions.assign(forced.size(), -1);
    const int count = Uniform(1, 4);
    for (int i = 0; i < count; ++i) {
      if (Chance(60)) {
        const std::string& c =
            scope_[static_cast<size_t>(Uniform(0, static_cast<int>(scope_.size()) - 1))].text;
        items.push_back({c, c});
      } else {
        const int kind = Uniform(0, 2);
        Expr e = kind == 0 ? IntExpr(2) : kind == 1 ? FloatExpr(2) : StrValue(2);
        const std::string alias = " AS e" + std::to_string(i);
        items.push_back({e.ours + alias, e.lite + alias});
      }
    }
    for (size_t f = 0; f < forced.size(); ++f) {
      const int at = Uniform(0, static_cast<int>(items.size()));
      const std::string& c = scope_[static_cast<size_t>(forced[f])].text;
      items.insert(items.begin() + at, {c, c});
      for (size_t g = 0; g < f; ++g) {
        if (positions[g] >= at) ++positions[g];
      }
      positions[f] = at;
    }
    Text out;
    for (size_t i = 0; i < items.size(); ++i) {
      out.ours += (i ? ", " : "") + items[i].ours;
      out.lite += (i ? ", " : "") + items[i].lite;
    }
    width = static_cast<int>(items.size());
    return out;
  }

  // ORDER BY and TOP for a statement whose visible columns are the scope (select-all) or a
  // list. Sort keys are numeric columns.
  // Dialect: strings are ordered by the locale here, so sort keys are numeric columns only.
  Query Finish(const std::string& select_word, bool distinct, const std::string& from_ours,
               const std::string& from_lite, const Expr* where, const std::vector<TableRef>& tables,
               const std::string& shape) {
    Query q;
    q.shape = shape;
    const bool order = Chance(55);
    const bool top = Chance(30);
    std::vector<int> keys;  // scope indexes
    std::vector<bool> descending;
    if (order) {
      std::vector<int> numeric_columns;
      for (size_t i = 0; i < scope_.size(); ++i) {
        if (scope_[i].kind != Kind::Str) numeric_columns.push_back(static_cast<int>(i));
      }
      const int count = Uniform(1, 2);
      for (int i = 0; i < count; ++i) {
        const int c = Pick(numeric_columns);
        if (std::find(keys.begin(), keys.end(), c) != keys.end()) continue;
        keys.push_back(c);
        descending.push_back(Chance(35));
      }
      if (top) {
        // The range must not cut between rows of equal keys: the ids of all tables end the
        // order (in a join the pair of ids identifies a row, NULL for a missing side).
        for (size_t t = 0; t < tables.size(); ++t) {
          const int id = static_cast<int>(t) * kColumnCount;
          if (std::find(keys.begin(), keys.end(), id) != keys.end()) continue;
          keys.push_back(id);
          descending.push_back(Chance(35));
        }
      }
    }
    const bool select_all = Chance(35);
    Text list;
    std::vector<int> positions;
    if (select_all) {
      list = {"*", "*"};
      positions = keys;
    } else {
      int width = 0;
      list = SelectList(keys, positions, width);
    }
    std::string top_ours;
    std::string limit_lite;
    if (top) {
      const int n = Uniform(0, 6);
      top_ours = " TOP " + std::to_string(n);
      limit_lite = " LIMIT " + std::to_string(n);
      if (Chance(60)) {
        // TOP n, m starts with the m-th row (1-based).
        const int m = Uniform(1, 5);
        top_ours += ", " + std::to_string(m);
        limit_lite += " OFFSET " + std::to_string(m - 1);
      }
    }
    const std::string distinct_word = distinct ? " DISTINCT" : "";
    q.ours = select_word + distinct_word + top_ours + " " + list.ours + " FROM " + from_ours;
    q.lite = select_word + distinct_word + " " + list.lite + " FROM " + from_lite;
    if (where) {
      q.ours += " WHERE " + where->ours;
      q.lite += " WHERE " + where->lite;
    }
    if (!keys.empty()) {
      std::string by;
      for (size_t i = 0; i < keys.size(); ++i) {
        by += (i ? ", " : "") + scope_[static_cast<size_t>(keys[i])].text +
              (descending[i] ? " DESC" : "");
      }
      q.ours += " ORDER BY " + by;
      q.lite += " ORDER BY " + by;
      q.ordered = true;
      q.key_columns = positions;
    }
    q.lite += limit_lite;
    q.unordered_top = top && keys.empty();
    return q;
  }

  Query SingleTable(int tables) {
    const std::string name = "t" + std::to_string(Uniform(0, tables - 1));
    std::vector<TableRef> refs = {{name, Chance(30) ? "a" : ""}};
    SetScope(refs);
    const std::string from = refs[0].alias.empty() ? name : name + " " + refs[0].alias;
    Expr where;
    const bool has_where = Chance(85);
    if (has_where) where = Condition(Uniform(0, 3));
    return Finish("SELECT", Chance(20), from, from, has_where ? &where : nullptr, refs, "single");
  }

  Query Join(int tables) {
    const std::string left = "t" + std::to_string(Uniform(0, tables - 1));
    const std::string right = "t" + std::to_string(Uniform(0, tables - 1));
    std::vector<TableRef> refs = {{left, "a"}, {right, "b"}};
    SetScope(refs);
    static const std::vector<std::string> kinds = {",",
                                                   "JOIN",
                                                   "INNER JOIN",
                                                   "LEFT JOIN",
                                                   "LEFT OUTER JOIN",
                                                   "RIGHT JOIN",
                                                   "FULL OUTER JOIN",
                                                   "CROSS JOIN"};
    const std::string& kind = Pick(kinds);
    std::string from = left + " a";
    Expr where;
    bool has_where = Chance(70);
    if (has_where) where = Condition(Uniform(0, 2));
    const std::string key =
        std::string("a.") + (Chance(50) ? "n" : "k") + " = b." + (Chance(50) ? "n" : "k");
    std::string from_lite = from;
    std::string shape = "join " + kind;
    if (kind == ",") {
      from += ", " + right + " b";
      from_lite = from;
      // The join key comes from WHERE.
      if (Chance(85)) {
        Expr k = Same(key, kCompare);
        where = has_where ? Binary(k, "AND", where, kAnd) : k;
        where.has_and = true;
        has_where = true;
      }
    } else if (kind == "CROSS JOIN") {
      from += " CROSS JOIN " + right + " b";
      from_lite = from;
    } else {
      std::string on = key;
      std::string on_lite = key;
      if (Chance(35)) {
        in_on_ = true;
        Expr extra = Condition(1);
        in_on_ = false;
        on += " AND " + Wrap(extra.ours, extra.strength, kAnd + 1);
        on_lite += " AND " + Wrap(extra.lite, extra.strength, kAnd + 1);
        shape += " ON key AND more";
      }
      from += " " + kind + " " + right + " b ON " + on;
      from_lite += " " + kind + " " + right + " b ON " + on_lite;
    }
    return Finish("SELECT", Chance(20), from, from_lite, has_where ? &where : nullptr, refs, shape);
  }

  // GROUP BY with COUNT, SUM, MIN, MAX and AVG.
  Query Grouping(int tables) {
    Query q;
    const bool two = Chance(25);
    std::vector<TableRef> refs = {{"t" + std::to_string(Uniform(0, tables - 1)), two ? "a" : ""}};
    std::string from = refs[0].name + (two ? " a" : "");
    if (two) {
      refs.push_back({"t" + std::to_string(Uniform(0, tables - 1)), "b"});
      from += " JOIN " + refs[1].name + " b ON a.k = b.k";
    }
    SetScope(refs);
    std::vector<int> group;  // scope indexes
    const int group_count = Chance(15) ? 0 : Uniform(1, 2);
    for (int i = 0; i < group_count; ++i) {
      // Any kind: strings group by equality in both engines.
      const int c = Uniform(0, static_cast<int>(scope_.size()) - 1);
      if (std::find(group.begin(), group.end(), c) == group.end()) group.push_back(c);
    }
    std::vector<std::string> items;
    for (int c : group) items.push_back(scope_[static_cast<size_t>(c)].text);
    const int aggregates = Uniform(1, 4);
    for (int i = 0; i < aggregates; ++i) {
      static const std::vector<std::string> functions = {"COUNT", "SUM", "MIN", "MAX", "AVG"};
      const std::string& f = Pick(functions);
      if (Chance(20)) {
        items.push_back(Chance(70) ? "COUNT(*)" : "COUNT(*) * 2 + 1");
        continue;
      }
      // Dialect: MIN and MAX of strings follow the locale here and bytes in SQLite; the
      // argument is numeric (COUNT takes strings too).
      std::string argument =
          Chance(70) ? Column(Chance(50) ? Kind::Int : Kind::Float).ours : IntExpr(1).ours;
      if (f == "COUNT" && Chance(30)) argument = Column(Kind::Str).ours;
      items.push_back(f + "(" + argument + ")");
    }
    // Extended: ORDER BY every GROUP BY column (a total order of the groups), some of them
    // not shown. Dialect: strings are ordered by the locale here, so only numeric ones.
    std::vector<bool> shown(items.size(), true);
    bool order_all_groups = false;
    if (extended_ && !group.empty() && Chance(60)) {
      order_all_groups = true;
      for (int c : group) {
        if (scope_[static_cast<size_t>(c)].kind == Kind::Str) order_all_groups = false;
      }
      for (size_t i = 0; order_all_groups && i < group.size(); ++i) shown[i] = Chance(50);
    }
    std::string list;
    int width = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!shown[i]) continue;
      list += (width++ ? ", " : "") + items[i];
      if (i >= group.size()) list += " AS g" + std::to_string(i);
    }
    Expr where;
    const bool has_where = Chance(50);
    if (has_where) where = Condition(Uniform(0, 2));
    q.ours = "SELECT " + list + " FROM " + from;
    q.lite = q.ours;
    if (has_where) {
      q.ours += " WHERE " + where.ours;
      q.lite += " WHERE " + where.lite;
    }
    if (!group.empty()) {
      std::string by;
      for (size_t i = 0; i < group.size(); ++i) by += (i ? ", " : "") + items[i];
      q.ours += " GROUP BY " + by;
      q.lite += " GROUP BY " + by;
      if (Chance(30)) {
        static const std::vector<std::string> having = {"COUNT(*) > 1", "COUNT(*) < 3",
                                                        "SUM(n) > 2", "MIN(x) < 1", "MAX(k) >= 3"};
        std::string h = Pick(having);
        if (two) {
          // qualified in a join
          for (const char* c : {"(n)", "(x)", "(k)"}) {
            const size_t at = h.find(c);
            if (at != std::string::npos) h.replace(at, 3, std::string("(a.") + c[1] + ")");
          }
        }
        q.ours += " HAVING " + h;
        q.lite += " HAVING " + h;
      }
      if (order_all_groups) {
        std::string by;
        for (size_t i = 0; i < group.size(); ++i)
          by += (i ? ", " : "") + items[i] + (Chance(40) ? " DESC" : "");
        q.ours += " ORDER BY " + by;
        q.lite += " ORDER BY " + by;
        q.ordered = true;
        for (int i = 0; i < width; ++i) q.key_columns.push_back(i);
        q.shape = "group by, ordered by GROUP BY columns";
        return q;
      }
      // Order by the first group column when it is numeric.
      if (scope_[static_cast<size_t>(group[0])].kind != Kind::Str && Chance(50)) {
        const bool desc = Chance(40);
        q.ours += " ORDER BY " + items[0] + (desc ? " DESC" : "");
        q.lite += " ORDER BY " + items[0] + (desc ? " DESC" : "");
        q.ordered = true;
        q.key_columns = {0};
      }
    }
    q.shape = group.empty() ? "aggregate" : "group by";
    return q;
  }

  // UNION [ALL], EXCEPT, INTERSECT of two or three SELECTs over columns of equal kinds.
  Query SetOperation(int tables) {
    Query q;
    q.shape = "set";
    std::vector<Kind> kinds;
    const int width = Uniform(1, 3);
    for (int i = 0; i < width; ++i) {
      Kind kind = static_cast<Kind>(Uniform(0, 3));
      // Only the integer kind has more than one column to choose from.
      if (!kRunRepeatedColumnInSetOperation && kind != Kind::Int &&
          std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) {
        kind = Kind::Int;
      }
      kinds.push_back(kind);
    }
    bool first = true;
    auto select = [&](Text& out) {
      const std::string name = "t" + std::to_string(Uniform(0, tables - 1));
      SetScope({{name, ""}});
      std::string list_ours, list_lite;
      std::vector<std::string> used;
      for (size_t i = 0; i < kinds.size(); ++i) {
        Expr e = Column(kinds[i]);
        if (kinds[i] == Kind::Int && Chance(20)) e = IntExpr(1);
        while (first && !kRunRepeatedColumnInSetOperation &&
               std::find(used.begin(), used.end(), e.ours) != used.end()) {
          e = Column(kinds[i]);
        }
        used.push_back(e.ours);
        list_ours +=
            (i ? ", " : "") + e.ours + (e.strength < kAtom ? " AS c" + std::to_string(i) : "");
        list_lite +=
            (i ? ", " : "") + e.lite + (e.strength < kAtom ? " AS c" + std::to_string(i) : "");
      }
      first = false;
      out.ours = "SELECT " + list_ours + " FROM " + name;
      out.lite = "SELECT " + list_lite + " FROM " + name;
      if (Chance(60)) {
        Expr w = Condition(Uniform(0, 2));
        out.ours += " WHERE " + w.ours;
        out.lite += " WHERE " + w.lite;
      }
    };
    // Dialect: SQLite has no INTERSECT ALL or EXCEPT ALL.
    static const std::vector<std::string> ops = {"UNION", "UNION ALL", "EXCEPT", "INTERSECT"};
    Text a, b;
    select(a);
    select(b);
    const std::string op1 = Pick(ops);
    q.ours = a.ours + " " + op1 + " " + b.ours;
    q.lite = a.lite + " " + op1 + " " + b.lite;
    if (Chance(30)) {
      // Dialect: INTERSECT binds tighter here; SQLite takes all operators from the left. A
      // third operand is joined only where both read the same: not INTERSECT after another
      // operator.
      std::string op2 = Pick(ops);
      if (op2 == "INTERSECT" && op1 != "INTERSECT") op2 = "UNION";
      Text c;
      select(c);
      q.ours += " " + op2 + " " + c.ours;
      q.lite += " " + op2 + " " + c.lite;
    }
    return q;
  }

  // Adds the shapes of correlated sub-queries (in WHERE and HAVING-free conditions, not in
  // ON) and of grouped results ordered by GROUP BY columns they do not show. Off, the
  // statements are those the fixed sequence has always made.
  void SetExtended(bool on) { extended_ = on; }
  // Whether a correlated sub-query was made since the last call.
  bool TakeCorrelated() { return std::exchange(made_correlated_, false); }

 private:
  std::mt19937 random_;
  int tables_;
  std::vector<ScopeColumn> scope_;
  std::vector<ScopeColumn> outer_;  // the scope's columns, always qualified
  bool extended_ = false;
  bool in_on_ = false;
  bool made_correlated_ = false;
};

// ---- The two engines --------------------------------------------------------------------

class SqlDifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PinLocale();
    verbose_ = std::getenv("HV_SQL_DIFF_VERBOSE") != nullptr;
  }
  void TearDown() override { CloseEngines(); }

  void OpenEngines() {
    CloseEngines();
    // A new path each time: table managers are shared by database path.
    const std::string path = "diff" + std::to_string(++databases_);
    files_ = std::make_unique<TMemoryPlainFileSystem>(path);
    store_ = std::make_unique<TSimpleDatabaseStore>(path, files_.get());
    ASSERT_EQ(sqlite3_open(":memory:", &lite_), SQLITE_OK);
    // Dialect: LIKE is case-sensitive here.
    LiteExec("PRAGMA case_sensitive_like = ON");
  }
  void CloseEngines() {
    store_.reset();
    files_.reset();
    if (lite_) sqlite3_close(lite_);
    lite_ = nullptr;
  }

  void LiteExec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(lite_, sql.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
  }

  // Rows of `sql` in SQLite; fails the test when SQLite cannot run it (a generator fault).
  bool LiteRows(const std::string& sql, Rows& rows) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(lite_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "SQLite rejects the generated statement: " << sqlite3_errmsg(lite_) << "\n  "
                    << sql;
      return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        switch (sqlite3_column_type(stmt, i)) {
          case SQLITE_NULL:
            row.push_back("NULL");
            break;
          case SQLITE_INTEGER:
            row.push_back(NumberValue(static_cast<double>(sqlite3_column_int64(stmt, i))));
            break;
          case SQLITE_FLOAT:
            row.push_back(NumberValue(sqlite3_column_double(stmt, i)));
            break;
          default:
            row.push_back("S" +
                          std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
      ADD_FAILURE() << "SQLite fails running: " << sqlite3_errmsg(lite_) << "\n  " << sql;
      return false;
    }
    return true;
  }

  // Rows of `sql` here; the error text when it fails.
  bool OurRows(const std::string& sql, Rows& rows, std::string& error) {
    try {
      TEasyQuery query;
      query.SetDatabaseStore(store_.get());
      query.SetSQLText(sql);
      query.Open();
      for (query.First(); !query.Eof(); query.Next()) {
        Row row;
        for (int i = 0; i < query.FieldCount(); ++i) row.push_back(OurValue(query.Fields(i)));
        rows.push_back(std::move(row));
      }
      query.Close();
      return true;
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }

  static Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static std::vector<Row> Keys(const Rows& rows, const std::vector<int>& columns) {
    std::vector<Row> out;
    for (const Row& row : rows) {
      Row key;
      for (int c : columns)
        key.push_back(c >= 0 && c < static_cast<int>(row.size()) ? row[static_cast<size_t>(c)]
                                                                 : "?");
      out.push_back(std::move(key));
    }
    return out;
  }

  // Runs `q` in both engines; returns an empty string when they agree, else a report.
  std::string Compare(const Query& q) {
    Rows lite;
    if (!LiteRows(q.lite, lite)) return "SQLite failed";
    Rows ours;
    std::string error;
    if (!OurRows(q.ours, ours, error)) return "engine error: " + error;
    std::string problem;
    if (q.unordered_top) {
      if (ours.size() != lite.size()) problem = "row counts differ";
    } else if (Sorted(ours) != Sorted(lite)) {
      problem = "rows differ";
    } else if (q.ordered && Keys(ours, q.key_columns) != Keys(lite, q.key_columns)) {
      problem = "order differs";
    }
    if (problem.empty()) return {};
    std::string out = problem + "\n  ours (" + std::to_string(ours.size()) + "):";
    for (size_t i = 0; i < ours.size() && i < 12; ++i) out += "\n    " + RowText(ours[i]);
    out += "\n  SQLite (" + std::to_string(lite.size()) + "):";
    for (size_t i = 0; i < lite.size() && i < 12; ++i) out += "\n    " + RowText(lite[i]);
    return out;
  }

  // Runs `rounds` rounds of `queries_per_round` generated statements on `tables` new random
  // tables each, in both engines; the statements of `probes` are printed in round
  // `probe_round`.
  void RunRounds(Generator& gen, int rounds, int queries_per_round, int tables, int probe_round,
                 const std::vector<std::string>& probes) {
    constexpr int kMaxReports = 15;
    std::map<std::string, std::pair<int, int>> by_shape;  // shape -> (run, failed)
    int reports = 0;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
      OpenEngines();
      for (int t = 0; t < tables; ++t) {
        // Empty and one-row tables now and then.
        const int rows = round == 0 && t == 0 ? 0 : round == 1 && t == 1 ? 1 : gen.Uniform(4, 22);
        const Text table = gen.Table("t" + std::to_string(t), rows);
        ASSERT_NO_THROW(ExecSQL(*store_, table.ours)) << table.ours;
        LiteExec(table.lite);
      }
      if (probe_round == round) {
        // Shrinking aid: run the probe statements on this round's tables and print both results.
        for (const std::string& sql : probes) {
          Rows lite;
          Rows ours;
          std::string error;
          LiteRows(sql, lite);
          OurRows(sql, ours, error);
          std::printf("%s\n  ours%s:", sql.c_str(), error.empty() ? "" : (" " + error).c_str());
          for (const Row& r : Sorted(ours)) std::printf(" [%s]", RowText(r).c_str());
          std::printf("\n  SQLite:");
          for (const Row& r : Sorted(lite)) std::printf(" [%s]", RowText(r).c_str());
          std::printf("\n");
        }
      }
      for (int i = 0; i < queries_per_round; ++i) {
        const int shape = gen.Uniform(0, 9);
        Query q;
        if (shape <= 3) {
          q = gen.SingleTable(tables);
        } else if (shape <= 5) {
          q = gen.Join(tables);
        } else if (shape <= 7) {
          q = gen.Grouping(tables);
        } else {
          q = gen.SetOperation(tables);
        }
        if (gen.TakeCorrelated()) q.shape += ", correlated";
        if (verbose_) std::printf("%s\n", q.ours.c_str());
        const std::string problem = Compare(q);
        auto& counts = by_shape[q.shape];
        ++counts.first;
        if (problem.empty()) continue;
        ++counts.second;
        ++failures;
        if (reports++ < kMaxReports) {
          ADD_FAILURE() << "round " << round << ", query " << i << ": " << problem
                        << "\n  ours:   " << q.ours << "\n  SQLite: " << q.lite;
        }
      }
    }
    std::string summary;
    for (const auto& [shape, counts] : by_shape) {
      summary += "  " + shape + ": " + std::to_string(counts.first) + " run, " +
                 std::to_string(counts.second) + " differ\n";
    }
    std::printf("%s", summary.c_str());
    EXPECT_EQ(failures, 0) << summary;
  }

  std::unique_ptr<TMemoryPlainFileSystem> files_;
  std::unique_ptr<TSimpleDatabaseStore> store_;
  sqlite3* lite_ = nullptr;
  int databases_ = 0;
  bool verbose_ = false;
};

TEST_F(SqlDifferentialTest, RandomQueriesAgreeWithSQLite) {
  constexpr int kRounds = 10;
  constexpr int kQueriesPerRound = 220;
  constexpr int kTables = 3;
  // HV_SQL_DIFF_SEED=n runs another fixed sequence (to search further by hand).
  const char* seed = std::getenv("HV_SQL_DIFF_SEED");
  Generator gen(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 20261212u, kTables);
  // HV_SQL_DIFF_PROBE="round;statement;statement..." prints both engines' rows of the
  // statements on the tables of that round (to cut a differing statement down by hand).
  int probe_round = -1;
  std::vector<std::string> probes;
  if (const char* probe = std::getenv("HV_SQL_DIFF_PROBE")) {
    std::string text = probe;
    size_t at = 0;
    while (at <= text.size()) {
      const size_t end = std::min(text.find(';', at), text.size());
      probes.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    probe_round = std::atoi(probes.front().c_str());
    probes.erase(probes.begin());
  }
  RunRounds(gen, kRounds, kQueriesPerRound, kTables, probe_round, probes);
}

// The shapes that scripts written for other engines use: correlated sub-queries (one
// statement in four has one in a condition) and grouped results ordered by GROUP BY
// columns they do not show. A sequence of its own, so the one above stays as it was.
TEST_F(SqlDifferentialTest, RandomCorrelatedAndGroupOrdersAgreeWithSQLite) {
  constexpr int kTables = 3;
  Generator gen(20261213u, kTables);
  gen.SetExtended(true);
  RunRounds(gen, 4, 150, kTables, -1, {});
}

// Fixed small tables and statements: the shapes the random test found differing, cut down,
// and the edges the catalogue's queries rely on.
class SqlDifferentialCasesTest : public SqlDifferentialTest {
 protected:
  void SetUp() override {
    SqlDifferentialTest::SetUp();
    OpenEngines();
    const std::string tables =
        "create table l (id integer, n integer, s string(10));\n"
        "create table r (id integer, n integer, s string(10));\n"
        "insert into l (id, n, s) values (1, 1, 'Wii');\n"
        "insert into l (id, n, s) values (2, 2, 'Wii U');\n"
        "insert into l (id, n, s) values (3, NULL, 'wii');\n"
        "insert into l (id, n, s) values (4, 4, NULL);\n"
        "insert into l (id, n, s) values (5, 2, 'Half');\n"
        "insert into r (id, n, s) values (1, 1, 'a');\n"
        "insert into r (id, n, s) values (2, 3, 'b');\n"
        "insert into r (id, n, s) values (3, 2, NULL);\n";
    ExecSQL(*store_, tables);
    LiteExec(tables);
  }
  void Check(const std::vector<Query>& cases) {
    for (const Query& q : cases) {
      const std::string problem = Compare(q);
      EXPECT_TRUE(problem.empty())
          << problem << "\n  ours:   " << q.ours << "\n  SQLite: " << q.lite;
    }
  }
  static Query Both(const std::string& sql, std::vector<int> keys = {}) {
    Query q{sql, sql};
    q.ordered = !keys.empty();
    q.key_columns = std::move(keys);
    return q;
  }
};

TEST_F(SqlDifferentialCasesTest, ProgramShapesAndEdges) {
  Check({
      Both("SELECT * FROM l WHERE s = 'Wii'"),  // not "Wii U", not "wii"
      Both("SELECT * FROM l WHERE n = 2 ORDER BY id", {0}),
      Both("SELECT * FROM l WHERE n <> 2"),  // the NULL row passes neither
      Both("SELECT * FROM l WHERE n IN (1, NULL)"),
      Both("SELECT * FROM l WHERE NOT (n IN (1, NULL))"),
      Both("SELECT * FROM l ORDER BY n DESC, id", {1, 0}),
      {"SELECT TOP 2, 3 * FROM l ORDER BY id",
       "SELECT * FROM l ORDER BY id LIMIT 2 OFFSET 2",
       true,
       {0}},
      {"SELECT TOP 0 * FROM l ORDER BY id", "SELECT * FROM l ORDER BY id LIMIT 0", true, {0}},
      {"SELECT * FROM l WHERE UPPER(s) LIKE UPPER('%wii%')",
       "SELECT * FROM l WHERE upper(s) LIKE upper('%wii%')"},
      Both("SELECT n, COUNT(*), COUNT(s), SUM(id), MIN(id), MAX(id) FROM l GROUP BY n"),
      Both("SELECT COUNT(*), SUM(n), MIN(n) FROM l WHERE id > 9"),
      Both("SELECT l.id, r.id FROM l LEFT JOIN r ON l.n = r.n"),
      Both("SELECT l.id, r.id FROM l FULL JOIN r ON l.n = r.n WHERE l.id > 1 OR r.id > 1"),
      Both("SELECT n FROM l UNION SELECT n FROM r"),
      Both("SELECT n FROM l EXCEPT SELECT n FROM r"),
      Both("SELECT n FROM l INTERSECT SELECT n FROM r"),
  });
}

// An outer join keeps every row of its preserved side; the ON condition only decides which
// rows of the other side are joined to it.
TEST_F(SqlDifferentialCasesTest, OuterJoinOnConditions) {
  Check({
      Both("SELECT l.id, r.id FROM l LEFT JOIN r ON l.n = r.n AND l.id > 1"),
      Both("SELECT l.id, r.id FROM l LEFT JOIN r ON l.n = r.n AND r.id > 1"),
      Both("SELECT l.id, r.id FROM l LEFT JOIN r ON l.n = r.n AND 1 = 0"),
      Both("SELECT l.id, r.id FROM l RIGHT JOIN r ON l.n = r.n AND l.id > 1"),
      Both("SELECT l.id, r.id FROM l RIGHT JOIN r ON l.n = r.n AND r.id > 1"),
      Both("SELECT l.id, r.id FROM l FULL JOIN r ON l.n = r.n AND l.id > 1"),
      Both("SELECT l.id, r.id FROM l FULL JOIN r ON l.n = r.n AND l.id < r.id"),
  });
}

// Grouped results ordered by GROUP BY columns the select list does not show, in both
// directions, with NULL groups, no rows, and TOP.
TEST_F(SqlDifferentialCasesTest, GroupOrderedByColumnsNotShown) {
  ExecSQL(*store_, "create table e (id integer, n integer);");
  LiteExec("CREATE TABLE e (id INTEGER, n INTEGER);");
  Check({
      Both("SELECT COUNT(*) FROM l GROUP BY n ORDER BY n", {0}),
      Both("SELECT COUNT(*) AS c, MAX(id) FROM l GROUP BY n ORDER BY n DESC", {0, 1}),
      Both("SELECT MIN(id) FROM l GROUP BY id, n ORDER BY n DESC, id", {0}),
      Both("SELECT n, COUNT(*), MIN(s) FROM l GROUP BY id, n ORDER BY n, id DESC", {0, 1, 2}),
      Both("SELECT SUM(id) FROM l WHERE id > 9 GROUP BY n ORDER BY n"),
      Both("SELECT COUNT(*) FROM e GROUP BY n ORDER BY n DESC"),
      Both("SELECT COUNT(*) FROM l GROUP BY n HAVING COUNT(*) > 1 ORDER BY n", {0}),
      Both("SELECT l.id FROM l JOIN r ON l.n = r.n ORDER BY r.id DESC", {0}),
      Both("SELECT MAX(l.id) FROM l JOIN r ON l.n = r.n GROUP BY r.id ORDER BY r.id", {0}),
      {"SELECT TOP 2 COUNT(*) FROM l GROUP BY n ORDER BY n DESC",
       "SELECT COUNT(*) FROM l GROUP BY n ORDER BY n DESC LIMIT 2",
       true,
       {0}},
  });
}

// What standard SQL refuses stays refused: ordering groups by a column that is not one value
// per group, and DISTINCT rows by a column they do not show.
TEST_F(SqlDifferentialCasesTest, GroupOrderByWhatTheRowsDoNotCarryIsRefused) {
  for (const char* sql : {"SELECT COUNT(*) FROM l GROUP BY n ORDER BY id",
                          "SELECT DISTINCT COUNT(*) FROM l GROUP BY n ORDER BY n",
                          "SELECT DISTINCT l.s FROM l JOIN r ON l.n = r.n ORDER BY r.id"}) {
    Rows rows;
    std::string error;
    EXPECT_FALSE(OurRows(sql, rows, error)) << sql;
    EXPECT_NE(error.find("from ORDER BY clause not found"), std::string::npos)
        << sql << ": " << error;
  }
}

// Correlated sub-queries, run for every outer row: EXISTS, IN, a scalar aggregate in WHERE
// and in the select list; outer columns whose names the inner table also has (qualified by
// the outer table's name while the inner one is aliased, or by the outer alias), NULL links,
// no inner rows, an empty inner table, a sub-query inside a sub-query, an uncorrelated one
// beside them, and outer columns compared with constants inside the sub-query.
TEST_F(SqlDifferentialCasesTest, CorrelatedSubQueries) {
  ExecSQL(*store_, "create table e (id integer, n integer);");
  LiteExec("CREATE TABLE e (id INTEGER, n INTEGER);");
  // Without indexes, then with them: a link to the outer row limits the inner table to an
  // index range while the sub-query runs for that row.
  const std::vector<Query> cases = {
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM r WHERE r.n = l.n)"),
      Both("SELECT id FROM l WHERE NOT EXISTS (SELECT * FROM r WHERE r.n = l.n)"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM l AS i WHERE i.n = l.n AND i.id <> l.id)"),
      Both("SELECT id FROM l o WHERE EXISTS (SELECT * FROM l WHERE n = o.n AND id > o.id)"),
      Both("SELECT id FROM l WHERE n IN (SELECT n FROM l AS i WHERE i.id > l.id)"),
      Both("SELECT id FROM l WHERE n NOT IN (SELECT r.n FROM r WHERE r.id >= l.id)"),
      Both("SELECT id FROM l WHERE id = (SELECT MAX(i.id) FROM l i WHERE i.n = l.n)"),
      Both("SELECT id FROM l WHERE 0 = (SELECT COUNT(*) FROM r WHERE r.s = l.s)"),
      Both("SELECT id FROM l WHERE n > (SELECT MIN(r.n) FROM r WHERE r.id > l.id)"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM e WHERE e.n = l.n) OR id < 2"),
      Both("SELECT id, (SELECT COUNT(*) FROM r WHERE r.n <= l.n) AS c FROM l"),
      Both("SELECT id, (SELECT MAX(r.id) FROM r WHERE r.n = l.n) AS m FROM l"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT l.s FROM r WHERE r.id = l.id)"),
      Both("SELECT l.id, r.id FROM l JOIN r ON l.n = r.n "
           "WHERE EXISTS (SELECT * FROM r AS q WHERE q.id > r.id AND q.n <> l.n)"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM r WHERE r.n = l.n AND "
           "EXISTS (SELECT * FROM l AS k WHERE k.id = r.id AND k.s <> l.s))"),
      Both("SELECT n, COUNT(*) FROM l GROUP BY n "
           "HAVING COUNT(*) >= (SELECT COUNT(*) FROM r WHERE r.n = l.n)"),
      Both("SELECT id FROM l WHERE n IN (SELECT n FROM r WHERE id < 3) "
           "AND EXISTS (SELECT * FROM r WHERE r.id = l.id)"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM l AS i WHERE l.n = 2 AND i.id < l.id)"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM r WHERE r.n BETWEEN l.id AND l.n + 1)"),
      Both("SELECT id FROM l WHERE EXISTS (SELECT * FROM r WHERE l.id >= r.n AND r.s = l.s)"),
  };
  Check(cases);
  ExecSQL(*store_,
          "create index ln on l (n); create index li on l (id); create index rn on r (n); "
          "create index ri on r (id); create index rs on r (s); create index en on e (n)");
  Check(cases);
}

}  // namespace
}  // namespace hv
