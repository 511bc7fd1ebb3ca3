// The catalogue's table descriptions: the field places the program relies on, types and
// compression, and the CREATE TABLE text made from them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/catalogue/catalogue_schema.h"

namespace hv {
namespace {

// Collects the field names in declaration order, so a test can turn them into a set and compare
// without regard to order; a table with no fields gives an empty vector.
std::vector<std::string> Names(const TCatalogueTable& t) {
  std::vector<std::string> names;
  for (const TCatalogueField& f : t.Fields) names.emplace_back(f.Name);
  return names;
}

// Lookup by name ignores case: "KONSOLE" finds the table stored as "konsole", and the returned
// table keeps its stored spelling; an unknown name gives nullptr.
TEST(CatalogueSchema, TwentyTablesFoundIgnoringCase) {
  const std::set<std::string> expected = {"cheat",    "walk",    "konsole", "own",      "lager",
                                          "lagerw",   "lagerk",  "lagero",  "lagerf",   "lagerwf",
                                          "lagerkf",  "lagerof", "favorit", "favoritw", "favoritc",
                                          "favorito", "urlman",  "update",  "gamelink", "options"};
  std::set<std::string> names;
  for (const TCatalogueTable& t : CatalogueTables()) names.emplace(t.Name);
  EXPECT_EQ(names, expected);
  // The set on the line above would merge a table listed twice, so the count of 20 is checked on
  // its own.
  EXPECT_EQ(CatalogueTables().size(), 20u);
  // ASSERT rather than EXPECT, because the next line dereferences the result and must not run on
  // nullptr.
  ASSERT_NE(FindCatalogueTable("KONSOLE"), nullptr);
  EXPECT_EQ(FindCatalogueTable("KONSOLE")->Name, "konsole");
  EXPECT_EQ(FindCatalogueTable("nothing"), nullptr);
  // IndexOf is 0-based and matches without regard to case: "TITEL" finds the field "Titel" in the
  // first place.
  EXPECT_EQ(FindCatalogueTable("cheat")->IndexOf("TITEL"), 0);
}

// Places (1-based, as the datasets show the fields with ID last) the full-text search and
// the title search rely on.
TEST(CatalogueSchema, EntryTablesKeepTheFixedPlaces) {
  // count is the expected total number of fields; places pairs a field name with its expected
  // 1-based position.
  struct Case {
    std::string_view table;
    size_t count;
    std::vector<std::pair<std::string_view, int>> places;
  };
  const Case cases[] = {
      {"cheat", 20, {{"Titel", 1}, {"Text", 2}, {"Devel", 3}, {"ID", 20}}},
      {"walk", 20, {{"Titel", 1}, {"Text", 2}, {"Devel", 3}, {"ID", 20}}},
      {"konsole", 24, {{"Titel", 1}, {"Text", 2}, {"Devel", 3}, {"System", 15}, {"ID", 24}}},
      {"own",
       18,
       {{"Titel", 1}, {"Text", 2}, {"Devel", 3}, {"System", 14}, {"own", 16}, {"ID", 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const TCatalogueTable& t = *FindCatalogueTable(c.table);
    EXPECT_EQ(t.Fields.size(), c.count);
    for (const auto& [name, place] : c.places) {
      // IndexOf is 0-based, so adding one gives the 1-based place; for example, ID at index 19 of
      // cheat's 20 fields gives place 20, the last field.
      EXPECT_EQ(t.IndexOf(name) + 1, place) << name;
    }
    // Each entry table names ID as its record id field; ASSERT is used because the next line
    // dereferences the result.
    ASSERT_NE(t.RecordIdField(), nullptr);
    EXPECT_EQ(t.RecordIdField()->Name, "ID");
    // The opening index is the title field with "@" in front; the attachment tables below follow
    // the same pattern with their link field.
    EXPECT_EQ(t.OpenIndex, "@Titel");
  }
}

// The expected set is the 15 common names plus the extras for each table: cheat and walk give
// 15+5=20, konsole gives 15+5+4=24, and own gives 15+3=18, which matches the counts in the
// previous test.
TEST(CatalogueSchema, EntryTablesHoldTheirFields) {
  const std::vector<std::string> common = {
      "Titel",  "Text",    "ADate", "EDate", "Noteflag", "Fileflag", "FileFlag1", "Graphicflag",
      "wieoft", "favorit", "rate",  "year",  "Devel",    "Devurl",   "ID"};
  const std::vector<std::string> catalogue = {"flag", "seite", "AponDate", "UDate", "UponDate"};
  for (std::string_view table : {"cheat", "walk", "konsole", "own"}) {
    SCOPED_TRACE(table);
    const TCatalogueTable& t = *FindCatalogueTable(table);
    std::set<std::string> want(common.begin(), common.end());
    // own does not take the five catalogue fields, so AponDate is checked further down only for
    // the other three tables.
    if (table != "own") want.insert(catalogue.begin(), catalogue.end());
    if (table == "konsole") want.insert({"Datum", "datumup", "System", "art"});
    if (table == "own") want.insert({"System", "art", "own"});
    const std::vector<std::string> names = Names(t);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
    EXPECT_EQ(t.Find("Text")->Type, kFtMemo);
    EXPECT_EQ(t.Find("ADate")->Type, kFtDate);
    EXPECT_EQ(t.Find("Noteflag")->Type, kFtString);
    EXPECT_EQ(t.Find("wieoft")->Type, kFtInteger);
    if (table != "own") {
      EXPECT_EQ(t.Find("AponDate")->Type, kFtFloat);
    }
  }
}

TEST(CatalogueSchema, AttachmentTablesAndTheirMasters) {
  struct Case {
    std::string_view table, master, link;
    uint8_t compression;
  };
  const Case cases[] = {
      {"lager", "cheat", "ID", 1},     {"lagerw", "walk", "id", 0},  {"lagerk", "konsole", "ID", 0},
      {"lagero", "own", "ID", 0},      {"lagerf", "cheat", "id", 1}, {"lagerwf", "walk", "ID", 0},
      {"lagerkf", "konsole", "ID", 0}, {"lagerof", "own", "ID", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const TCatalogueTable& t = *FindCatalogueTable(c.table);
    EXPECT_EQ(t.MasterTable, c.master);
    EXPECT_EQ(t.LinkField, c.link);
    EXPECT_EQ(t.BLOBCompression, c.compression);
    // The link field must exist under its own spelling and be an integer, because it holds the
    // master entry's ID.
    ASSERT_NE(t.Find(c.link), nullptr);
    EXPECT_EQ(t.Find(c.link)->Type, kFtInteger);
    EXPECT_EQ("@" + std::string(c.link), t.OpenIndex);
  }
  // lagerf's record id field is "ido", not its link field "id"; lager has no record id field, so
  // RecordIdField returns nullptr.
  EXPECT_EQ(FindCatalogueTable("lagerf")->RecordIdField()->Name, "ido");
  EXPECT_EQ(FindCatalogueTable("lager")->RecordIdField(), nullptr);
  EXPECT_EQ(FindCatalogueTable("lager")->Find("Graphic")->Type, kFtGraphic);
  EXPECT_EQ(FindCatalogueTable("lagerf")->Find("File")->Type, kFtBlob);
}

TEST(CatalogueSchema, SmallTables) {
  const TCatalogueTable& urlman = *FindCatalogueTable("urlman");
  EXPECT_EQ(urlman.Find("Graphicflag")->Type, kFtInteger);
  EXPECT_EQ(urlman.RecordIdField()->Name, "ID");
  const TCatalogueTable& gamelink = *FindCatalogueTable("gamelink");
  // 0-based places: url is the third field and satzzähler the fourth; the non-ASCII name is looked
  // up exactly as written.
  EXPECT_EQ(gamelink.IndexOf("url"), 2);
  EXPECT_EQ(gamelink.IndexOf("satzzähler"), 3);
  EXPECT_EQ(gamelink.RecordIdField()->Name, "satzzähler");
  EXPECT_EQ(FindCatalogueTable("favoritc")->Fields.size(), 3u);
  EXPECT_EQ(FindCatalogueTable("favorit")->Fields.size(), 2u);
  EXPECT_EQ(FindCatalogueTable("options")->RecordIdField(), nullptr);
  // The two system lists have different lengths; OwnSystems has "PC" at index 14 and "Walk" as its
  // last entry.
  EXPECT_EQ(ConsoleSystems().size(), 21u);
  EXPECT_EQ(OwnSystems().size(), 24u);
  EXPECT_EQ(OwnSystems()[14], "PC");
  EXPECT_EQ(OwnSystems().back(), "Walk");
}

TEST(CatalogueSchema, CreateTableStatements) {
  // A complete statement: one bracketed line per field with its type (STRING carries its size),
  // then the compression line (NONE for level 0), then AUTOINDEXES and the closing parenthesis.
  EXPECT_EQ(CreateTableStatement(*FindCatalogueTable("update")),
            "CREATE TABLE [update] (\n"
            "  [ID] AUTOINC,\n"
            "  [Issue] STRING(100),\n"
            "  [OK] STRING(5),\n"
            "  BLOBCOMPRESSIONLEVEL NONE,\n"
            "  AUTOINDEXES\n"
            ")");
  const std::string lager = CreateTableStatement(*FindCatalogueTable("lager"));
  EXPECT_NE(lager.find("[Note] MEMO,\n  [Graphic] GRAPHIC,"), std::string::npos) << lager;
  EXPECT_NE(lager.find("BLOBCOMPRESSIONLEVEL FASTEST"), std::string::npos);
  const std::string cheat = CreateTableStatement(*FindCatalogueTable("cheat"));
  // The statement begins with the first three fields in declaration order, the same places the
  // search relies on.
  EXPECT_TRUE(
      cheat.starts_with("CREATE TABLE [cheat] (\n  [Titel] STRING(100),\n  [Text] MEMO,\n"
                        "  [Devel] STRING(60),\n"))
      << cheat;
  EXPECT_NE(cheat.find("[AponDate] FLOAT,"), std::string::npos);
  EXPECT_NE(cheat.find("[ADate] DATE,"), std::string::npos);
  // One column line per field, every table.
  for (const TCatalogueTable& t : CatalogueTables()) {
    const std::string sql = CreateTableStatement(t);
    size_t lines = 0;
    // Each column line starts with a newline, two spaces and "["; the compression and AUTOINDEXES
    // lines do not, so the count equals the number of fields. Searching from p + 1 moves past the
    // match just found.
    for (size_t p = sql.find("\n  ["); p != std::string::npos; p = sql.find("\n  [", p + 1))
      ++lines;
    EXPECT_EQ(lines, t.Fields.size()) << t.Name;
  }
  // The one field has a size of 3 and a true flag, which is written as NOT NULL. A "]" inside a
  // name is doubled in its bracketed form: "a]b" becomes "[a]]b]" and "x]" becomes "[x]]]".
  TCatalogueTable odd{"a]b", {{"x]", kFtString, 3, true}}, 0, "", "", ""};
  EXPECT_EQ(CreateTableStatement(odd),
            "CREATE TABLE [a]]b] (\n  [x]]] STRING(3) NOT NULL,\n  BLOBCOMPRESSIONLEVEL NONE,\n"
            "  AUTOINDEXES\n)");
}

TEST(CatalogueSchema, AutomaticIndexesIncludeTheOpeningIndex) {
  for (const TCatalogueTable& t : CatalogueTables()) {
    // Tables with no opening index have nothing to check.
    if (t.OpenIndex.empty()) continue;
    const std::vector<std::string> names = AutomaticIndexNames(t);
    bool found = false;
    for (const std::string& n : names) {
      std::string a = n, b(t.OpenIndex);
      // Each char is cast to unsigned char before tolower, because a negative char value, such as
      // a byte of a UTF-8 "ä", is undefined behaviour for tolower.
      for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      found = found || a == b;
    }
    EXPECT_TRUE(found) << t.Name << " " << t.OpenIndex;
  }
  const std::vector<std::string> favorit = AutomaticIndexNames(*FindCatalogueTable("favorit"));
  // The exact list and order for favorit: "@ID", then "@@Titel", then "@Titel".
  EXPECT_EQ(favorit, (std::vector<std::string>{"@ID", "@@Titel", "@Titel"}));
}

}  // namespace
}  // namespace hv
