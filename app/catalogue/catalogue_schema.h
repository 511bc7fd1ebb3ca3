// The catalogue database's tables: one description of every table the program reads, from
// which the tables are created (CREATE TABLE text or a direct engine call), checked and
// exported.
//
//   const TCatalogueTable* t = FindCatalogueTable("cheat");
//   std::string sql = CreateTableStatement(*t);   // "CREATE TABLE [cheat] ([Titel] ..."
//
// Fields are listed in the order the datasets show them. A table's first AutoInc field is
// its hidden record ID: it is stored in no record slot and the datasets show it after the
// stored fields, so the entry tables list `ID` last. Every table is created with automatic
// indexes: "@" + the record-ID name, and for every field that is not a BLOB kind "@" + its
// name (plus "@@" + its name, case-insensitive, for strings). The program opens the tables
// through these ("@ID", "@id", "@titel", or by naming `Titel` to order by).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/field_types.h"

namespace hv {

// One field: name, type code, declared size (strings; 0 for the other types) and whether
// a value is required on post.
struct TCatalogueField {
  std::string_view Name;
  TFieldType Type = kFtUnknown;
  int32_t Size = 0;
  bool Required = false;
};

struct TCatalogueTable {
  std::string_view Name;
  std::vector<TCatalogueField> Fields;
  // TCompressionLevel of the table's BLOB values (0 none, 1 fastest).
  uint8_t BLOBCompression = 0;
  // The index the program opens the table with ("" for none); the entry tables are ordered
  // by naming `Titel`, which selects "@Titel".
  std::string_view OpenIndex;
  // Master link: this table shows the rows whose `LinkField` equals the `ID` of the
  // current row of `MasterTable` ("" for none).
  std::string_view MasterTable;
  std::string_view LinkField;

  // Field of that name (ignoring case), nullptr when none.
  const TCatalogueField* Find(std::string_view name) const;
  // Position (0-based, dataset order) of a field, -1 when none.
  int IndexOf(std::string_view name) const;
  // The record-ID field (the first AutoInc field), nullptr for a table without one.
  const TCatalogueField* RecordIdField() const;
};

// gamelink `tabelle` numbers of the entry tables.
inline constexpr int32_t kTabelleCheat = 1;
inline constexpr int32_t kTabelleWalk = 2;
inline constexpr int32_t kTabelleKonsole = 3;
inline constexpr int32_t kTabelleOwn = 4;

// The 20 tables in creation order: the four entry tables, their note-and-picture and file
// tables, the favourites, urlman, update, gamelink, options.
const std::vector<TCatalogueTable>& CatalogueTables();
// The table of that name (ignoring case), nullptr when none.
const TCatalogueTable* FindCatalogueTable(std::string_view name);

// Value lists of the catalogue.
std::span<const std::string_view> ConsoleSystems();  // konsole `System`, in list order
std::span<const std::string_view> OwnSystems();      // own `System`, in list order
std::span<const std::string_view> EntryKinds();      // `art` of konsole and own
std::span<const std::string_view> LinkKinds();       // `art` of urlman

// The CREATE TABLE statement of a table: names in brackets, one column per field with its
// SQL type word (and size for strings), NOT NULL for required fields, then
// BLOBCOMPRESSIONLEVEL and AUTOINDEXES.
std::string CreateTableStatement(const TCatalogueTable& table);

// The names of the automatic indexes the engine makes for the table, in its order: the
// record-ID index, then "@@" + name (string fields) and "@" + name for every non-BLOB
// field. A table without an AutoInc field gets a record ID of a random name ("id" and
// digits); its index comes first too but is not listed here.
std::vector<std::string> AutomaticIndexNames(const TCatalogueTable& table);

}  // namespace hv
