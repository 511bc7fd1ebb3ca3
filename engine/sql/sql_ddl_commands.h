// The statements that define tables and indexes.
//
//   CREATE TABLE [MEMORY] table (element {, element})
//   DROP TABLE [MEMORY] table
//   ALTER TABLE [MEMORY] table (ADD | DROP | MODIFY) (element {, element})
//   CREATE [UNIQUE] INDEX index ON [MEMORY] table (key {, key})
//   DROP INDEX [MEMORY] table . index [PASSWORD 'password']
//
// Table elements: a column (name, type word, "(" size ")" for STRING, BYTES and WIDESTRING,
// NULL or NOT NULL), PASSWORD 'password', BLOBCOMPRESSIONLEVEL NONE|FASTEST|DEFAULT|MAX,
// BLOBBLOCKSIZE n, LASTAUTOINC n, PRIMARY KEY (column {, column}), AUTOINDEXES,
// NOAUTOINDEXES; ALTER TABLE also takes NEW PASSWORD 'password'. Index keys: a column
// followed by ASC, DESC, CASE or NOCASE (the last one wins), or PASSWORD 'password'.
//
// Errors of the table engine are raised again as 2014 (CREATE TABLE), 2033 (DROP TABLE)
// and 2047 (ALTER TABLE) with the engine error's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sql/sql_command.h"
#include "engine/table/field_types.h"

namespace hv {

struct TEasyFieldDef {
  std::string Name;
  TFieldType DataType = kFtUnknown;  // kFtUnknown: no type given (ALTER TABLE)
  int32_t Size = 0;                  // 0 for types without a size
  bool Nullable = true;
  bool NullGiven = false;  // NULL or NOT NULL was written (ALTER TABLE)
};

struct TEasyIndexField {
  std::string Name;
  bool Descending = false;
  bool CaseInsensitive = false;
};

class TEasyDDLTableManipulation : public TEasySQLCommand {
 public:
  using TEasySQLCommand::TEasySQLCommand;

  std::string TableName;
  std::string Password;
  int32_t BLOBBlockSize = 0;  // 0: not given
  uint8_t Compression = 0;    // 0: not given; 1 to 4: NONE, FASTEST, DEFAULT, MAX
  bool LastAutoIncGiven = false;
  int64_t LastAutoInc = 0;
  bool AutoIndexes = false;
  std::vector<TEasyFieldDef> Fields;
  std::vector<std::string> PrimaryKey;

 protected:
  // [MEMORY] table: a plain or bracketed name or a reserved word (2003); after MEMORY
  // any name (2152).
  void ParseTableName();
  // "(" element {"," element} ")"; `alter` selects the ALTER TABLE forms.
  void ParseElements(bool alter);

  bool NewPasswordGiven_ = false;
  std::string NewPassword_;

 private:
  // After an element: true after ",", false after ")"; `code` for anything else.
  bool Separator(int code);
  void ParseColumn();
  void ParseAlterColumn();
  // A type word with its size; false (nothing read) when the token names no type.
  bool ParseType(TEasyFieldDef& field, bool required);
  void ParseNotNull(TEasyFieldDef& field);
};

class TEasyDDLCreateTable : public TEasyDDLTableManipulation {
 public:
  explicit TEasyDDLCreateTable(TEasyLexer& lexer);
  void Execute(TSQLQueryContext& query, bool open) override;
};

class TEasyDDLDropTable : public TEasyDDLTableManipulation {
 public:
  explicit TEasyDDLDropTable(TEasyLexer& lexer);
  void Execute(TSQLQueryContext& query, bool open) override;
};

enum TEasyAlterAction : uint8_t { aaAdd = 0, aaDrop = 1, aaModify = 2 };

class TEasyDDLAlterTable : public TEasyDDLTableManipulation {
 public:
  explicit TEasyDDLAlterTable(TEasyLexer& lexer);
  void Execute(TSQLQueryContext& query, bool open) override;

  TEasyAlterAction Action = aaAdd;
  const std::string& NewPassword() const { return NewPassword_; }
  bool NewPasswordGiven() const { return NewPasswordGiven_; }
};

class TEasyDDLCreateIndex : public TEasySQLCommand {
 public:
  explicit TEasyDDLCreateIndex(TEasyLexer& lexer);
  void Execute(TSQLQueryContext& query, bool open) override;

  bool Unique = false;
  std::string IndexName;
  std::string TableName;
  std::string Password;
  std::vector<TEasyIndexField> Fields;
};

class TEasyDDLDropIndex : public TEasySQLCommand {
 public:
  explicit TEasyDDLDropIndex(TEasyLexer& lexer);
  void Execute(TSQLQueryContext& query, bool open) override;

  std::string TableName;
  std::string IndexName;
  std::string Password;
};

}  // namespace hv
