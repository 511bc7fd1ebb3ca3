/*
 * Describes every table of the catalogue database and turns a description into SQL. Small helpers
 * build field entries, and the per-kind functions assemble the entry, note, file and favourite
 * field lists. BuildTables puts all tables together, and CatalogueTables caches that list once, so
 * pointers from FindCatalogueTable stay valid for the program's lifetime. CreateTableStatement
 * renders a table as CREATE TABLE with bracketed names, sizes for string types, a compression word
 * and AUTOINDEXES. AutomaticIndexNames lists index names in a fixed order, and fixed word lists
 * for systems and kinds are handed out as spans.
 */
#include "app/catalogue/catalogue_schema.h"

#include <algorithm>
#include <array>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

// String sizes are this catalogue's own choice; the program never shows them.
constexpr int32_t kTitleSize = 100;
constexpr int32_t kPageSize = 100;
constexpr int32_t kFlagSize = 5;  // "Yes" / "No"
constexpr int32_t kYearSize = 4;
// `year` is stored as four characters of text, not as a number.
constexpr int32_t kDevelSize = 60;
constexpr int32_t kUrlSize = 255;
constexpr int32_t kDevUrlSize = 100;  // a developer's home page: a short address
constexpr int32_t kSystemSize = 30;
constexpr int32_t kKindSize = 20;
constexpr int32_t kFileNameSize = 255;

// Size is 0 for every non-string helper; CreateTableStatement writes a size only for String and
// WideString, as STRING(n).
TCatalogueField Str(std::string_view name, int32_t size) {
  return {name, kFtString, size, false};
}
TCatalogueField Int(std::string_view name) {
  return {name, kFtInteger, 0, false};
}
TCatalogueField Flt(std::string_view name) {
  return {name, kFtFloat, 0, false};
}
TCatalogueField Dat(std::string_view name) {
  return {name, kFtDate, 0, false};
}
TCatalogueField Memo(std::string_view name) {
  return {name, kFtMemo, 0, false};
}
// This type marks the table's record ID; RecordIdField finds the field by it.
TCatalogueField AutoInc(std::string_view name) {
  return {name, kFtAutoInc, 0, false};
}

// The entry tables. `Titel` is first, `Text` second and `ID` (the record ID) last.
// `Devel` is the third field on purpose: the full-text search in title mode appends the
// third stored field to the title, so a search for a developer's name finds its games.
// The full-text search also reads `System` by position: 15th in konsole, 14th in own, and
// `own` 16th in own; the entries below keep those places.
std::vector<TCatalogueField> PcEntryFields() {
  // cheat and walk both use this list; unlike konsole and own it has no System field.
  return {Str("Titel", kTitleSize),
          Memo("Text"),
          Str("Devel", kDevelSize),
          Int("flag"),
          Str("seite", kPageSize),
          Dat("ADate"),
          Flt("AponDate"),
          Dat("UDate"),
          Flt("UponDate"),
          Dat("EDate"),
          Str("Noteflag", kFlagSize),
          Str("Fileflag", kFlagSize),
          Str("FileFlag1", kFlagSize),
          Str("Graphicflag", kFlagSize),
          Int("wieoft"),
          Int("favorit"),
          Int("rate"),
          Str("year", kYearSize),
          Str("Devurl", kDevUrlSize),
          AutoInc("ID")};
}

// Same start as the cheat/walk list, with Datum, datumup, System and art added; the trailing
// numbers are stored positions counted from 1.
std::vector<TCatalogueField> KonsoleFields() {
  return {Str("Titel", kTitleSize),       // 1
          Memo("Text"),                   // 2
          Str("Devel", kDevelSize),       // 3
          Int("flag"),                    // 4
          Str("seite", kPageSize),        // 5
          Dat("ADate"),                   // 6
          Flt("AponDate"),                // 7
          Dat("UDate"),                   // 8
          Flt("UponDate"),                // 9
          Dat("EDate"),                   // 10
          Dat("Datum"),                   // 11
          Dat("datumup"),                 // 12
          Str("Noteflag", kFlagSize),     // 13
          Str("Fileflag", kFlagSize),     // 14
          Str("System", kSystemSize),     // 15
          Str("FileFlag1", kFlagSize),    // 16
          Str("Graphicflag", kFlagSize),  // 17
          Int("wieoft"),                  // 18
          Int("favorit"),                 // 19
          Int("rate"),                    // 20
          Str("year", kYearSize),         // 21
          Str("Devurl", kDevUrlSize),     // 22
          Str("art", kKindSize),          // 23
          AutoInc("ID")};                 // 24
}

// own has no flag, seite, UDate or float fields and adds the integer `own`, so its positions
// differ from konsole's and must be checked per table.
std::vector<TCatalogueField> OwnFields() {
  return {Str("Titel", kTitleSize),       // 1
          Memo("Text"),                   // 2
          Str("Devel", kDevelSize),       // 3
          Dat("ADate"),                   // 4
          Dat("EDate"),                   // 5
          Str("Noteflag", kFlagSize),     // 6
          Str("Fileflag", kFlagSize),     // 7
          Str("FileFlag1", kFlagSize),    // 8
          Str("Graphicflag", kFlagSize),  // 9
          Int("wieoft"),                  // 10
          Int("favorit"),                 // 11
          Int("rate"),                    // 12
          Str("year", kYearSize),         // 13
          Str("System", kSystemSize),     // 14
          Str("art", kKindSize),          // 15
          Int("own"),                     // 16
          Str("Devurl", kDevUrlSize),     // 17
          AutoInc("ID")};                 // 18
}

// Note and picture of an entry (at most one row per entry); `ID` is the entry's.
std::vector<TCatalogueField> NoteFields(std::string_view id_name) {
  // The first field takes the name the caller passes (`ID` or `id`), matching the spelling used in
  // that table's other strings in BuildTables.
  return {Int(id_name),
          Memo("Note"),
          {"Graphic", kFtGraphic, 0, false},
          Str("Graphicname", kFileNameSize)};
}

// Attached files of an entry; `ido` is the row's own key (the record ID).
std::vector<TCatalogueField> FileFields(std::string_view id_name) {
  // The entry's key comes first, under the name the caller passes, and the row's own AutoInc key
  // second.
  return {Int(id_name),
          AutoInc("ido"),
          Str("filename", kFileNameSize),
          {"File", kFtBlob, 0, false},
          Memo("filetext")};
}

std::vector<TCatalogueField> FavouriteFields(bool with_system) {
  // Every favourite table holds an entry ID and a title; only the ones built with true also store
  // System.
  std::vector<TCatalogueField> f = {Int("ID"), Str("Titel", kTitleSize)};
  if (with_system) f.push_back(Str("System", kSystemSize));
  return f;
}

std::vector<TCatalogueTable> BuildTables() {
  std::vector<TCatalogueTable> t;
  // Each entry gives a name, the fields, a BLOB compression level and three further strings; level
  // 0 is written by CompressionWord as NONE.
  t.push_back({"cheat", PcEntryFields(), 0, "@Titel", "", ""});
  t.push_back({"walk", PcEntryFields(), 0, "@Titel", "", ""});
  t.push_back({"konsole", KonsoleFields(), 0, "@Titel", "", ""});
  t.push_back({"own", OwnFields(), 0, "@Titel", "", ""});
  // lager and lagerf keep their BLOBs with the fastest compression, the others uncompressed.
  t.push_back({"lager", NoteFields("ID"), 1, "@ID", "cheat", "ID"});
  // lagerw spells its key `id` and lager spells it `ID`; the spellings are kept as written in both
  // the field and the strings.
  t.push_back({"lagerw", NoteFields("id"), 0, "@id", "walk", "id"});
  t.push_back({"lagerk", NoteFields("ID"), 0, "@ID", "konsole", "ID"});
  t.push_back({"lagero", NoteFields("ID"), 0, "@ID", "own", "ID"});
  // Level 1 is written as BLOBCOMPRESSIONLEVEL FASTEST.
  t.push_back({"lagerf", FileFields("id"), 1, "@id", "cheat", "id"});
  t.push_back({"lagerwf", FileFields("ID"), 0, "@ID", "walk", "ID"});
  t.push_back({"lagerkf", FileFields("ID"), 0, "@ID", "konsole", "ID"});
  t.push_back({"lagerof", FileFields("ID"), 0, "@ID", "own", "ID"});
  t.push_back({"favorit", FavouriteFields(false), 0, "@titel", "", ""});
  t.push_back({"favoritw", FavouriteFields(false), 0, "@titel", "", ""});
  // Only favoritc and favorito pass true and so get the System field.
  t.push_back({"favoritc", FavouriteFields(true), 0, "@titel", "", ""});
  t.push_back({"favorito", FavouriteFields(true), 0, "@titel", "", ""});
  // urlman.Graphicflag is an integer, 1 when a logo is loaded and 0 otherwise: the link
  // manager's windows read and write it as a number (unlike the "Yes"/"No" flags of the
  // entry tables).
  t.push_back({"urlman",
               {AutoInc("ID"),
                Str("Titel", kTitleSize),
                Str("art", kKindSize),
                Str("url", kUrlSize),
                Str("email", kUrlSize),
                Dat("date"),
                Memo("Text"),
                {"Graphic", kFtGraphic, 0, false},
                Int("Graphicflag")},
               0,
               "@titel",
               "",
               ""});
  // The `OK` string uses the five-character flag size, like the "Yes"/"No" flags.
  t.push_back({"update",
               {AutoInc("ID"), Str("Issue", kTitleSize), Str("OK", kFlagSize)},
               0,
               "@ID",
               "",
               ""});
  // gamelink: `url` third, `satzzähler` (the record counter, the record ID) fourth.
  t.push_back({"gamelink",
               {Int("id"), Int("tabelle"), Str("url", kUrlSize), AutoInc("satzzähler")},
               0,
               "",
               "",
               ""});
  // options has no AutoInc field, so RecordIdField returns nullptr for it and AutomaticIndexNames
  // starts with its first field.
  t.push_back(
      {"options", {Int("ID"), Str("fontname", 64), Int("fontcolor"), Int("color")}, 0, "", "", ""});
  return t;
}

// kOwnSystems holds all 21 of these plus Atari, PC and Walk, 24 in all.
constexpr std::array<std::string_view, 21> kConsoleSystems = {
    "Dreamcast",      "DVD",           "Gameboy Advance", "Gameboy Color", "Gamecube",
    "iPhone",         "N-Gage",        "Nintendo DS",     "Nintendo64",    "Playstation 1",
    "Playstation 2",  "Playstation 3", "Playstation 4",   "Sega",          "Sony PSP",
    "Super Nintendo", "Wii",           "Wii U",           "XBox",          "XBox 360",
    "XBox One"};

constexpr std::array<std::string_view, 24> kOwnSystems = {"Atari",
                                                          "Dreamcast",
                                                          "DVD",
                                                          "Gameboy Advance",
                                                          "Gameboy Color",
                                                          "Gamecube",
                                                          "iPhone",
                                                          "N-Gage",
                                                          "Nintendo DS",
                                                          "Nintendo64",
                                                          "Playstation 1",
                                                          "Playstation 2",
                                                          "Playstation 3",
                                                          "Playstation 4",
                                                          "PC",
                                                          "Sega",
                                                          "Sony PSP",
                                                          "Super Nintendo",
                                                          "Wii",
                                                          "Wii U",
                                                          "XBox",
                                                          "XBox 360",
                                                          "XBox One",
                                                          "Walk"};

constexpr std::array<std::string_view, 4> kEntryKinds = {"Cheat", "Hint", "Tip", "Walkthrough"};

constexpr std::array<std::string_view, 10> kLinkKinds = {
    "Cheats", "Games", "Downloads", "Music", "Tips", "Movie", "Pics", "Infos", "Friends", "Other"};

// A type with no case yields an empty word.
std::string_view SqlTypeWord(TFieldType type) {
  switch (type) {
    case kFtString:
      return "STRING";
    case kFtSmallInt:
      return "SMALLINT";
    case kFtInteger:
      return "INTEGER";
    case kFtWord:
      return "WORD";
    case kFtBoolean:
      return "LOGICAL";
    case kFtFloat:
      return "FLOAT";
    case kFtCurrency:
      return "CURRENCY";
    case kFtDate:
      return "DATE";
    case kFtTime:
      return "TIME";
    case kFtDateTime:
      return "DATETIME";
    case kFtAutoInc:
      return "AUTOINC";
    case kFtBlob:
      return "BLOB";
    case kFtMemo:
      return "MEMO";
    case kFtGraphic:
      return "GRAPHIC";
    case kFtFmtMemo:
      return "FMTMEMO";
    case kFtWideString:
      return "WIDESTRING";
    case kFtLargeInt:
      return "LARGEINT";
    default:
      return "";
  }
}

// Levels 1 to 3 map to FASTEST, DEFAULT and MAX; 0 and any value above 3 give NONE.
std::string_view CompressionWord(uint8_t level) {
  switch (level) {
    case 1:
      return "FASTEST";
    case 2:
      return "DEFAULT";
    case 3:
      return "MAX";
    default:
      return "NONE";
  }
}

// A bracketed name: "]" doubled inside.
std::string Bracketed(std::string_view name) {
  // For example, a]b becomes [a]]b]; other bytes, such as the umlaut in satzzähler, are copied
  // unchanged.
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

}  // namespace

const TCatalogueField* TCatalogueTable::Find(std::string_view name) const {
  const int i = IndexOf(name);
  // Both lookups ignore case and take the first match, e.g. Find("titel") returns the `Titel`
  // field.
  return i < 0 ? nullptr : &Fields[static_cast<size_t>(i)];
}

int TCatalogueTable::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < Fields.size(); ++i)
    if (AnsiSameText(Fields[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TCatalogueField* TCatalogueTable::RecordIdField() const {
  // Returns the first AutoInc field, or nullptr for tables such as favorit and options that have
  // none.
  for (const TCatalogueField& f : Fields)
    if (f.Type == kFtAutoInc) return &f;
  return nullptr;
}

const std::vector<TCatalogueTable>& CatalogueTables() {
  // Built on the first call; a function-local static is initialised once even with concurrent
  // callers, and the vector is never changed afterwards.
  static const std::vector<TCatalogueTable> tables = BuildTables();
  return tables;
}

const TCatalogueTable* FindCatalogueTable(std::string_view name) {
  // For example, "CHEAT" finds cheat; an unknown name gives nullptr.
  for (const TCatalogueTable& t : CatalogueTables())
    if (AnsiSameText(t.Name, name)) return &t;
  return nullptr;
}

// The arrays are constexpr with static storage, so the returned spans never dangle.
std::span<const std::string_view> ConsoleSystems() {
  return kConsoleSystems;
}
std::span<const std::string_view> OwnSystems() {
  return kOwnSystems;
}
std::span<const std::string_view> EntryKinds() {
  return kEntryKinds;
}
std::span<const std::string_view> LinkKinds() {
  return kLinkKinds;
}

std::string CreateTableStatement(const TCatalogueTable& table) {
  // For update this gives "CREATE TABLE [update] (", then "[ID] AUTOINC,", "[Issue] STRING(100),",
  // "[OK] STRING(5),", "BLOBCOMPRESSIONLEVEL NONE," and "AUTOINDEXES" on separate lines, then ")".
  std::string sql = "CREATE TABLE " + Bracketed(table.Name) + " (\n";
  for (const TCatalogueField& f : table.Fields) {
    sql += "  " + Bracketed(f.Name) + " " + std::string(SqlTypeWord(f.Type));
    // Only String and WideString carry a size, e.g. Titel becomes [Titel] STRING(100).
    if (f.Type == kFtString || f.Type == kFtWideString) sql += "(" + std::to_string(f.Size) + ")";
    if (f.Required) sql += " NOT NULL";
    sql += ",\n";
  }
  // Every field line ends in a comma because the compression clause and AUTOINDEXES always follow
  // it.
  sql += "  BLOBCOMPRESSIONLEVEL " + std::string(CompressionWord(table.BLOBCompression)) +
         ",\n  AUTOINDEXES\n)";
  return sql;
}

std::vector<std::string> AutomaticIndexNames(const TCatalogueTable& table) {
  std::vector<std::string> names;
  // The record-ID index comes first, then two names per string field and one per other field, with
  // BLOBs skipped; for update: @ID, @@Issue, @Issue, @@OK, @OK.
  if (const TCatalogueField* id = table.RecordIdField(); id != nullptr)
    names.push_back("@" + std::string(id->Name));
  for (const TCatalogueField& f : table.Fields) {
    // Compares addresses, so only the record-ID field itself is skipped, never another field with
    // the same name.
    if (&f == table.RecordIdField() || IsBLOBType(f.Type)) continue;
    if (IsStringType(f.Type)) names.push_back("@@" + std::string(f.Name));
    names.push_back("@" + std::string(f.Name));
  }
  return names;
}

}  // namespace hv
