/*
 * Parses and runs CREATE/DROP/ALTER TABLE and CREATE/DROP INDEX. Each constructor consumes its
 * whole statement through the TEasyParser helpers, filling the table name, password, column
 * definitions, primary key and options. The table statements share TEasyDDLTableManipulation's
 * name, element, type and column parsers; the `alter` flag switches to ALTER's optional-type
 * columns and allows NEW PASSWORD. Execute builds a TSQLTableTarget, where the query's InMemory
 * flag also selects memory, and calls the table-access functions. The table statements wrap that
 * work in ReraiseAs so failures surface under one error code. ALTER TABLE reads the table's
 * current definitions, computes the new field and index lists, and restructures the table in one
 * call.
 */
#include "engine/sql/sql_ddl_commands.h"

#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>

#include "engine/container/locale_text.h"
#include "engine/sql/sql_table_access.h"
#include "engine/table/blob_store.h"
#include "engine/table/easy_table.h"
#include "engine/table/field_defs.h"
#include "engine/table/index_header.h"
#include "engine/table/table_exception.h"
#include "engine/table/table_restructure.h"

namespace hv {
namespace {

// Case folding covers ASCII letters only; bytes above 127 must match exactly. It is used for the
// compression level names.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

std::string JoinNames(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += separator;
    out += n;
  }
  return out;
}

uint32_t RandomNonNegative() {
  static thread_local std::mt19937 engine{std::random_device{}()};
  // The mask keeps 31 bits, so the result lies in 0..2147483647.
  return engine() & 0x7FFFFFFFu;
}

// "PK_" + the first key column + a random non-negative number not yet naming an index of
// `taken`.
std::string PrimaryIndexName(const std::vector<std::string>& key, const TIndexDefs& taken) {
  // Retries until the generated name is not in `taken`. key.front() needs a non-empty key; both
  // callers check PrimaryKey first.
  for (;;) {
    std::string name = "PK_" + key.front() + std::to_string(RandomNonNegative());
    if (taken.IndexOf(name) < 0) return name;
  }
}

// Runs `body`; any failure becomes ETblException `code` with the failure's text.
template <typename Body>
void ReraiseAs(int code, Body&& body) {
  try {
    body();
  } catch (const ETblException& e) {
    if (e.NativeError() == code) throw;
    throw ETblException(code, {std::string(e.what())});
  } catch (const std::exception& e) {
    throw ETblException(code, {std::string(e.what())});
  }
}

}  // namespace

// --- table elements -------------------------------------------------------------------------

void TEasyDDLTableManipulation::ParseTableName() {
  // After MEMORY, any name kind is accepted; without it, a quoted string is refused with 2003.
  if (AtMemoryKeyword()) {
    InMemory = true;
    Next();
    if (!IsAnyName(Tok())) Error(2152);
  } else if (!IsPlainOrBracketedOrWord(Tok())) {
    Error(2003);
  }
  TableName = Tok().Text;
  Next();
}

bool TEasyDDLTableManipulation::Separator(int code) {
  if (At(tktComma)) {
    Next();
    return true;
  }
  if (At(tktRightParenthesis)) {
    Next();
    return false;
  }
  // Error never returns, so no value is needed on this path.
  Error(code);
}

void TEasyDDLTableManipulation::ParseElements(bool alter) {
  if (!At(tktLeftParenthesis)) Error(2004);
  Next();
  for (;;) {
    // Every element must start with a name-like token. Reserved words such as PASSWORD pass this
    // test and are told apart below, while a number or symbol fails with 2005.
    if (!IsAnyName(Tok())) Error(2005);
    // This is the error for a bad token after the element. AUTOINDEXES/NOAUTOINDEXES and column
    // definitions keep 2044.
    int separator_code = 2044;
    if (AtWord(rwPASSWORD)) {
      Next();
      Password = QuotedPassword(2016);
      separator_code = 2017;
    } else if (alter && AtWord(rwNEW)) {
      Next();
      if (!AtWord(rwPASSWORD)) Error(2016);
      Next();
      NewPassword_ = QuotedPassword(2016);
      NewPasswordGiven_ = true;
      separator_code = 2017;
    } else if (AtWord(rwBLOBCOMPRESSIONLEVEL)) {
      Next();
      if (!IsPlainName(Tok()) && !AtKeyword()) Error(2019);
      static constexpr std::string_view kLevels[] = {"NONE", "FASTEST", "DEFAULT", "MAX"};
      // The level is stored as its index plus one, so 0 means none was given. For example,
      // "default" gives 3, which Execute turns into the stored value 2.
      Compression = 0;
      for (size_t i = 0; i < 4; ++i)
        if (SameText(Tok().Text, kLevels[i])) Compression = static_cast<uint8_t>(i + 1);
      if (Compression == 0) Error(2020);
      Next();
      separator_code = 2021;
    } else if (AtWord(rwBLOBBLOCKSIZE)) {
      Next();
      // A value of 0 is accepted but leaves the block size as is, since Execute only applies
      // positive values.
      BLOBBlockSize = static_cast<int32_t>(IntegerValue(2023, 1008, 0, INT32_MAX));
      separator_code = 2024;
    } else if (AtWord(rwLASTAUTOINC)) {
      Next();
      LastAutoInc = IntegerValue(2026, 1008, INT32_MIN, INT32_MAX);
      // The flag is kept separately because 0 is a valid LastAutoInc.
      LastAutoIncGiven = true;
      separator_code = 2027;
    } else if (AtWord(rwPRIMARY) && Peek().Is(rwKEY)) {
      Next();
      Next();
      if (!At(tktLeftParenthesis)) Error(2004);
      Next();
      // A repeated PRIMARY KEY element replaces the earlier list.
      PrimaryKey.clear();
      do {
        if (!IsPlainName(Tok()) && !AtKeyword()) Error(2119);
        PrimaryKey.push_back(Tok().Text);
        Next();
      } while (Separator(2120));
      separator_code = 2120;
    } else if (AtWord(rwAUTOINDEXES) || AtWord(rwNOAUTOINDEXES)) {
      AutoIndexes = AtWord(rwAUTOINDEXES);
      Next();
    } else if (alter) {
      ParseAlterColumn();
    } else {
      ParseColumn();
    }
    if (!Separator(separator_code)) return;
  }
}

bool TEasyDDLTableManipulation::ParseType(TEasyFieldDef& field, bool required) {
  if (!IsPlainOrBracketedOrWord(Tok())) {
    if (required) Error(2006);
    return false;
  }
  const TFieldType type = FieldTypeFromSQL(Tok().Text);
  if (type == kFtUnknown) {
    if (required) Error(2007);
    return false;
  }
  Next();
  field.DataType = type;
  field.Size = 0;
  // String and bytes types require a size. Other types may take a bracketed number, which is
  // checked and dropped: INTEGER(10) keeps Size 0, while VARCHAR(20) sets 20.
  const bool sized = IsStringType(type) || type == kFtBytes;
  if (sized && !At(tktLeftParenthesis)) Error(2008);
  if (At(tktLeftParenthesis)) {
    Next();
    const int64_t size = IntegerValue(2009, 1008, 0, INT32_MAX);
    if (!At(tktRightParenthesis)) Error(2010);
    Next();
    if (sized) field.Size = static_cast<int32_t>(size);
  }
  return true;
}

void TEasyDDLTableManipulation::ParseNotNull(TEasyFieldDef& field) {
  Next();  // NOT
  // NOT followed by a non-keyword raises 2012, also at the statement's end. A keyword other than
  // NULL raises 2011.
  if (!AtKeyword()) Error(2012, 2012);
  if (!AtWord(rwNULL)) Error(2011);
  Next();
  field.Nullable = false;
  field.NullGiven = true;
}

void TEasyDDLTableManipulation::ParseColumn() {
  TEasyFieldDef field;
  field.Name = Tok().Text;
  Next();
  // CREATE TABLE requires a type right after the column name.
  ParseType(field, true);
  for (;;) {
    if (AtWord(rwNULL)) {
      field.Nullable = true;
      field.NullGiven = true;
      Next();
    } else if (AtWord(rwNOT)) {
      ParseNotNull(field);
    } else if (IsAnyName(Tok())) {
      // Any other name or word after the type is skipped without effect.
      Next();  // other words are ignored
    } else if (At(tktComma) || At(tktRightParenthesis)) {
      break;
    } else {
      Error(2044);
    }
  }
  Fields.push_back(std::move(field));
}

void TEasyDDLTableManipulation::ParseAlterColumn() {
  TEasyFieldDef field;
  field.Name = Tok().Text;
  Next();
  for (;;) {
    if (AtWord(rwNULL)) {
      field.Nullable = true;
      field.NullGiven = true;
      Next();
    } else if (AtWord(rwNOT)) {
      ParseNotNull(field);
    } else if (ParseType(field, false)) {
      // type word and size read
    } else if (IsAnyName(Tok())) {
      Next();
    } else if (At(tktComma) || At(tktRightParenthesis)) {
      break;
    } else {
      Error(2044);
    }
  }
  Fields.push_back(std::move(field));
}

// --- CREATE TABLE ---------------------------------------------------------------------------

TEasyDDLCreateTable::TEasyDDLCreateTable(TEasyLexer& lexer) : TEasyDDLTableManipulation(lexer) {
  // The caller has already recognised CREATE TABLE; both words are skipped unchecked.
  Next();  // CREATE
  Next();  // TABLE
  if (AtEnd()) EndError(1004);
  ParseTableName();
  ParseElements(false);
  CheckTrailing(2015);
}

void TEasyDDLCreateTable::Execute(TSQLQueryContext& query, bool /*open*/) {
  const TSQLTableTarget target{TableName, Password, InMemory || query.InMemory};
  bool exists = false;
  // The existence check is wrapped separately so that 2117 below is thrown outside ReraiseAs and
  // is not turned into 2014.
  ReraiseAs(2014, [&] { exists = SQLTableExists(query, target); });
  if (exists) throw ETblException(2117, {TableName});
  ReraiseAs(2014, [&] {
    std::vector<TFieldDef> fields;
    for (const TEasyFieldDef& f : Fields) {
      for (const TFieldDef& before : fields) {
        // Names are compared case-insensitively under the locale, so "Name" and "NAME" clash.
        if (AnsiCompareText(before.Name, f.Name) == 0)
          throw std::runtime_error("Duplicate field name '" + f.Name + "'");
      }
      // Required is the inverse of Nullable.
      fields.push_back({f.Name, f.DataType, f.Size, !f.Nullable});
    }
    TIndexDefs indexes;
    if (!PrimaryKey.empty()) {
      // The engine's field lists are separated by ";" (a "," would name one field
      // "a,b" and fail).
      indexes.Add(PrimaryIndexName(PrimaryKey, indexes), JoinNames(PrimaryKey, ";"), kIndexPrimary);
    }
    TCreateTableOptions options;
    options.auto_indexes = AutoIndexes;
    // Compression - 1 maps NONE, FASTEST, DEFAULT and MAX to 0..3.
    if (Compression > 0) options.blob_compression = static_cast<uint8_t>(Compression - 1);
    if (BLOBBlockSize > 0) options.blob_block_size = BLOBBlockSize;
    // The table is encrypted exactly when a non-empty password is given.
    options.encrypted = !Password.empty();
    options.password = Password;
    SQLCreateTable(query, target, fields, indexes.Items(), options);
    // This runs inside ReraiseAs after the table exists, so a failure here also surfaces as 2014.
    if (LastAutoIncGiven) SQLSetLastAutoInc(query, target, static_cast<int32_t>(LastAutoInc));
  });
}

// --- DROP TABLE -----------------------------------------------------------------------------

TEasyDDLDropTable::TEasyDDLDropTable(TEasyLexer& lexer) : TEasyDDLTableManipulation(lexer) {
  Next();  // DROP
  Next();  // TABLE
  if (AtEnd()) EndError(2037);
  ParseTableName();
  CheckTrailing(2015);
}

void TEasyDDLDropTable::Execute(TSQLQueryContext& query, bool /*open*/) {
  // DROP TABLE passes no password.
  const TSQLTableTarget target{TableName, {}, InMemory || query.InMemory};
  ReraiseAs(2033, [&] { SQLDeleteTable(query, target); });
}

// --- ALTER TABLE ----------------------------------------------------------------------------

TEasyDDLAlterTable::TEasyDDLAlterTable(TEasyLexer& lexer) : TEasyDDLTableManipulation(lexer) {
  Next();  // ALTER
  Next();  // TABLE
  if (AtEnd()) EndError(2039);
  ParseTableName();
  // The word after the table name selects the action. Another reserved word raises 2040, anything
  // else 2041, and the end of the statement 2042.
  if (AtWord(rwADD)) {
    Action = aaAdd;
  } else if (AtWord(rwDROP)) {
    Action = aaDrop;
  } else if (AtWord(rwMODIFY)) {
    Action = aaModify;
  } else if (AtKeyword()) {
    Error(2040);
  } else {
    Error(2041, 2042);
  }
  Next();
  if (AtEnd()) EndError(2042);
  ParseElements(true);
  CheckTrailing(2043);
}

void TEasyDDLAlterTable::Execute(TSQLQueryContext& query, bool /*open*/) {
  const TSQLTableTarget target{TableName, Password, InMemory || query.InMemory};
  ReraiseAs(2047, [&] {
    TEasyTable table;
    // The table is opened only to read its current definitions and is closed again before
    // RestructureTable takes the same object.
    SQLSetUpTable(table, query, target);
    if (!Password.empty()) table.SetEncrypted(true);
    table.Open();
    // The table's definitions and settings as they stand.
    TFieldDefs old_fields = table.FieldDefs();
    TIndexDefs indexes = table.IndexDefs();
    int32_t last_auto_inc = table.DataManager()->Header().LastAutoInc;
    const TBLOBStore* blobs = table.DataManager()->BLOBs();
    // The block size comes from the table's BLOB store when it has one, otherwise from the table's
    // own setting.
    int32_t block_size = blobs != nullptr ? blobs->BlockSize() : table.BLOBBlockSize();
    uint8_t compression = table.BLOBCompression();
    table.Close();

    TFieldDefs fields;
    // Finds the statement's first column with this name, compared case-insensitively under the
    // locale.
    auto named = [this](std::string_view name) {
      for (const TEasyFieldDef& f : Fields)
        if (AnsiCompareText(f.Name, name) == 0) return &f;
      return static_cast<const TEasyFieldDef*>(nullptr);
    };
    switch (Action) {
      case aaAdd:
        // ADD keeps the old fields and appends the new ones at the end; a column without a type is
        // refused.
        fields = old_fields;
        for (const TEasyFieldDef& f : Fields) {
          if (f.DataType == kFtUnknown) {
            throw std::runtime_error("Error in TEasyDDLAlterTable - no field type for column '" +
                                     f.Name + "'.");
          }
          fields.Add(f.Name, f.DataType, f.Size, !f.Nullable);
        }
        break;
      case aaDrop:
        // DROP keeps every old field not named in the statement; names matching no field change
        // nothing.
        for (const TFieldDef& f : old_fields)
          if (named(f.Name) == nullptr) fields.Add(f.Name, f.Type, f.Size, f.Required);
        break;
      case aaModify:
        for (const TEasyFieldDef& f : Fields)
          if (old_fields.IndexOf(f.Name) < 0) throw ETblException(2048, {f.Name});
        for (const TFieldDef& old : old_fields) {
          TFieldDef changed = old;
          if (const TEasyFieldDef* f = named(old.Name)) {
            // A given type replaces both type and size. Nullability changes only when NULL or NOT
            // NULL was written. Fields keep their old order.
            if (f->DataType != kFtUnknown) {
              changed.Type = f->DataType;
              changed.Size = f->Size;
            }
            if (f->NullGiven) changed.Required = !f->Nullable;
          }
          fields.Add(changed.Name, changed.Type, changed.Size, changed.Required);
        }
        break;
    }
    // The first primary index is taken out. The others are copied with their descending and
    // case-insensitive field lists, which Add does not take.
    for (int i = 0; i < indexes.Count(); ++i) {
      if ((indexes[i].Options & kIndexPrimary) == 0) continue;
      TIndexDefs rest;
      for (int j = 0; j < indexes.Count(); ++j) {
        if (j == i) continue;
        TIndexDef& copy = rest.Add(indexes[j].Name, indexes[j].Fields, indexes[j].Options);
        copy.DescFields = indexes[j].DescFields;
        copy.CaseInsFields = indexes[j].CaseInsFields;
      }
      indexes = std::move(rest);
      break;
    }
    // A primary index is added only when the statement lists PRIMARY KEY; otherwise the table ends
    // up without one.
    if (!PrimaryKey.empty())
      indexes.Add(PrimaryIndexName(PrimaryKey, indexes), JoinNames(PrimaryKey, ";"), kIndexPrimary);
    if (LastAutoIncGiven) last_auto_inc = static_cast<int32_t>(LastAutoInc);
    if (BLOBBlockSize > 0) block_size = BLOBBlockSize;
    if (Compression > 0) compression = static_cast<uint8_t>(Compression - 1);
    // NEW PASSWORD replaces the password, and encryption follows whether the resulting password is
    // non-empty.
    const std::string password = NewPasswordGiven_ ? NewPassword_ : Password;

    table.SetAutoIndexes(AutoIndexes);
    RestructureTable(table, fields, indexes, compression, password, !password.empty(), block_size);
    // LastAutoInc is written after the restructure, using the password the table now has.
    SQLSetLastAutoInc(query, {TableName, password, target.InMemory}, last_auto_inc);
  });
}

// --- CREATE INDEX ---------------------------------------------------------------------------

TEasyDDLCreateIndex::TEasyDDLCreateIndex(TEasyLexer& lexer) : TEasySQLCommand(lexer) {
  Next();  // CREATE
  if (AtWord(rwUNIQUE)) {
    Unique = true;
    Next();
    // UNIQUE must be followed by a keyword, and that keyword must be INDEX.
    if (!AtKeyword()) Error(2052);
  }
  if (!AtWord(rwINDEX)) Error(2052);
  Next();
  if (!IsAnyName(Tok())) Error(2053);
  IndexName = Tok().Text;
  Next();
  if (!AtWord(rwON)) Error(2054);
  Next();
  int name_code = 2055;
  if (AtMemoryKeyword()) {
    InMemory = true;
    name_code = 2160;
    Next();
  }
  if (!IsAnyName(Tok())) Error(name_code);
  TableName = Tok().Text;
  Next();
  if (!At(tktLeftParenthesis)) Error(2056);
  Next();
  for (;;) {
    if (AtEnd()) EndError(2058);
    // PASSWORD may appear anywhere among the key columns.
    if (AtWord(rwPASSWORD)) {
      Next();
      Password = QuotedPassword(2059, 2058);
    } else {
      if (!IsAnyName(Tok())) Error(2057);
      TEasyIndexField key;
      key.Name = Tok().Text;
      Next();
      // Every name-like token after a column is read as a modifier, and unknown ones are skipped.
      // The last one wins, so "a DESC ASC" is ascending.
      while (IsAnyName(Tok())) {
        if (AtWord(rwASC)) key.Descending = false;
        if (AtWord(rwDESC)) key.Descending = true;
        if (AtWord(rwCASE)) key.CaseInsensitive = false;
        if (AtWord(rwNOCASE)) key.CaseInsensitive = true;
        Next();
      }
      Fields.push_back(std::move(key));
    }
    if (AtEnd()) EndError(2058);
    if (At(tktComma)) {
      Next();
      continue;
    }
    if (!At(tktRightParenthesis)) Error(2050);
    Next();
    break;
  }
  CheckTrailing(2050);
}

void TEasyDDLCreateIndex::Execute(TSQLQueryContext& query, bool /*open*/) {
  const TSQLTableTarget target{TableName, Password, InMemory || query.InMemory};
  std::vector<std::string> names, case_ins, desc;
  for (const TEasyIndexField& f : Fields) {
    names.push_back(f.Name);
    if (f.CaseInsensitive) case_ins.push_back(f.Name);
    if (f.Descending) desc.push_back(f.Name);
  }
  TIndexDef index;
  index.Name = IndexName;
  // The field lists are ";"-separated; case_ins and desc hold the subsets marked NOCASE and DESC.
  index.Fields = JoinNames(names, ";");
  index.CaseInsFields = JoinNames(case_ins, ";");
  index.DescFields = JoinNames(desc, ";");
  index.Options = Unique ? kIndexUnique : 0;
  SQLAddIndex(query, target, index);
}

// --- DROP INDEX -----------------------------------------------------------------------------

TEasyDDLDropIndex::TEasyDDLDropIndex(TEasyLexer& lexer) : TEasySQLCommand(lexer) {
  Next();  // DROP
  Next();  // INDEX
  if (AtEnd()) EndError(2060);
  // The statement's form is table.index, optionally followed by PASSWORD.
  if (AtMemoryKeyword()) {
    InMemory = true;
    Next();
    if (!IsAnyName(Tok())) Error(2161, 2161);
  } else if (!IsAnyName(Tok())) {
    Error(2003);
  }
  TableName = Tok().Text;
  Next();
  if (AtEnd()) EndError(2063);
  // The expected "." is named in the message before the token found.
  if (!At(tktDot)) ErrorExpecting(2064, ".");
  Next();
  if (AtEnd()) EndError(2065);
  if (!IsAnyName(Tok())) Error(2053);
  IndexName = Tok().Text;
  Next();
  if (AtWord(rwPASSWORD)) {
    Next();
    Password = QuotedPassword(2066);
  }
  CheckTrailing(2061);
}

void TEasyDDLDropIndex::Execute(TSQLQueryContext& query, bool /*open*/) {
  const TSQLTableTarget target{TableName, Password, InMemory || query.InMemory};
  SQLDeleteIndex(query, target, IndexName);
}

}  // namespace hv
