// The generated catalogue content: the same rows for the same seed, rows that fit the
// tables, and attachments, favourites and links that agree with the entries' flags.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/catalogue/catalogue_content.h"
#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue/game_titles.h"
#include "engine/container/locale_text.h"

namespace hv {
namespace {

using Tables = std::map<std::string, std::vector<TCatalogueRow>>;

// Collects every row the generator reports, grouped by table name and kept in the order reported,
// so a table's vector index i holds its (i + 1)-th row; the ID check in
// EntriesAreSharedOutAndNumbered depends on that order.
Tables Generate(int32_t entries, uint32_t seed) {
  Tables tables;
  GenerateCatalogueContent({entries, seed}, [&](std::string_view table, const TCatalogueRow& row) {
    tables[std::string(table)].push_back(row);
  });
  return tables;
}

// An absent field gives "" just as a null or non-text value does through ToString, so this helper
// cannot tell a missing field from an empty or null one.
std::string Text(const TCatalogueRow& row, std::string_view field) {
  const TETblValue* v = row.Find(field);
  return v == nullptr ? "" : v->ToString();
}

// Gives -1 for an absent or null field; any other non-Integer/AutoInc value makes AsInteger raise
// ETblException 2107, so only Integer or AutoInc fields may be read this way.
int32_t Int(const TCatalogueRow& row, std::string_view field) {
  const TETblValue* v = row.Find(field);
  return v == nullptr || v->IsNull() ? -1 : v->AsInteger();
}

// Fields must match pair by pair in the same order, and values are compared as variants, so a
// SmallInt 1 and an Integer 1 differ, and nulls compare as monostate.
bool SameRows(const std::vector<TCatalogueRow>& a, const std::vector<TCatalogueRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Values.size() != b[i].Values.size()) return false;
    for (size_t k = 0; k < a[i].Values.size(); ++k)
      if (a[i].Values[k].first != b[i].Values[k].first ||
          a[i].Values[k].second.ToVariant() != b[i].Values[k].second.ToVariant())
        return false;
  }
  return true;
}

// The 1500-entry tables for seed 11 are generated once for the whole suite and shared by every
// test of the fixture.
class CatalogueContentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tables_ = new Tables(Generate(1500, 11)); }
  static void TearDownTestSuite() { delete tables_; }
  static Tables* tables_;
};
Tables* CatalogueContentTest::tables_ = nullptr;

TEST_F(CatalogueContentTest, SameSeedSameRowsOtherSeedOtherRows) {
  const Tables again = Generate(1500, 11);
  // Equal table counts alone do not prove equal names; again.at(name) throws for any table the
  // second run lacks, which fails the test.
  ASSERT_EQ(again.size(), tables_->size());
  for (const auto& [name, rows] : *tables_) {
    EXPECT_TRUE(SameRows(rows, again.at(name))) << name;
  }
  const Tables other = Generate(1500, 12);
  // Only the cheat table is required to change with the seed.
  EXPECT_FALSE(SameRows(other.at("cheat"), tables_->at("cheat")));
}

TEST_F(CatalogueContentTest, EntriesAreSharedOutAndNumbered) {
  // The four shares must add up to the total, and each entry table must hold exactly its share,
  // numbered 1, 2, 3 ... in row order.
  const TCatalogueEntryCounts counts = SplitCatalogueEntries(1500);
  EXPECT_EQ(counts.Cheat + counts.Walk + counts.Konsole + counts.Own, 1500);
  const std::pair<std::string, int32_t> expected[] = {{"cheat", counts.Cheat},
                                                      {"walk", counts.Walk},
                                                      {"konsole", counts.Konsole},
                                                      {"own", counts.Own}};
  for (const auto& [table, count] : expected) {
    const auto& rows = tables_->at(table);
    ASSERT_EQ(static_cast<int32_t>(rows.size()), count) << table;
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(Int(rows[i], "ID"), static_cast<int32_t>(i + 1));
    }
  }
  // Even with a total of 1, the split still gives cheat and own at least one entry each.
  const TCatalogueEntryCounts tiny = SplitCatalogueEntries(1);
  EXPECT_GE(tiny.Cheat, 1);
  EXPECT_GE(tiny.Own, 1);
}

TEST_F(CatalogueContentTest, RowsFitTheirTables) {
  for (const auto& [name, rows] : *tables_) {
    const TCatalogueTable* t = FindCatalogueTable(name);
    ASSERT_NE(t, nullptr) << name;
    for (const TCatalogueRow& row : rows)
      for (const auto& [field, value] : row.Values) {
        const TCatalogueField* f = t->Find(field);
        ASSERT_NE(f, nullptr) << name << "." << field;
        // The limit applies to the Windows-1252 length: "Grüße" is 6 bytes in UTF-8 but 5 after
        // narrowing, so it fits a Size of 5.
        if (f->Type == kFtString) {
          EXPECT_LE(Utf8ToAnsi(value.ToString()).size(), size_t(f->Size)) << field;
        }
      }
  }
  // These tables must not be empty at 1500 entries, or the flag and link checks in later tests
  // would pass without checking anything.
  for (const char* t : {"lager", "lagerw", "lagerk", "lagero", "lagerf", "lagerwf", "lagerkf",
                        "lagerof", "favorit", "favoritw", "favoritc", "favorito", "gamelink"})
    EXPECT_FALSE(tables_->at(t).empty()) << t;
}

TEST_F(CatalogueContentTest, EntryValuesFollowTheConventions) {
  std::set<std::string> systems_seen;
  std::set<int32_t> flags;
  for (const char* table : {"cheat", "walk", "konsole", "own"}) {
    SCOPED_TRACE(table);
    // The own table skips the flag, AponDate and UDate checks below and has its own System list
    // and own column instead.
    const bool own = std::string_view(table) == "own";
    for (const TCatalogueRow& row : tables_->at(table)) {
      EXPECT_FALSE(Text(row, "Titel").empty());
      EXPECT_GT(Text(row, "Text").size(), 40u);
      ASSERT_NE(FindDeveloper(Text(row, "Devel")), nullptr) << Text(row, "Devel");
      EXPECT_EQ(Text(row, "Devurl"), FindDeveloper(Text(row, "Devel"))->Url);
      EXPECT_EQ(Text(row, "year").size(), 4u);
      EXPECT_EQ(Text(row, "FileFlag1"), "No");
      // A missing rate reads as -1 and fails the range 0..5, so every entry must carry one.
      const int32_t rate = Int(row, "rate");
      EXPECT_TRUE(rate >= 0 && rate <= 5);
      EXPECT_GE(Int(row, "wieoft"), 0);
      // ADate is dereferenced unchecked, so it must be present, and AsDateTime raises 2140 unless
      // it is a non-null Date, Time or DateTime.
      const TDateTime added = row.Find("ADate")->AsDateTime();
      if (!own) {
        const int32_t flag = Int(row, "flag");
        flags.insert(flag);
        // "seite" is empty exactly when flag is 0.
        EXPECT_EQ(Text(row, "seite").empty(), flag == 0);
        // AponDate is a Float holding the day number of ADate, and it must be exactly equal.
        EXPECT_EQ(row.Find("AponDate")->AsFloat(), DayNumberOf(added));
        // UDate is optional; when it is present, UponDate mirrors its day number and the update
        // must come after ADate.
        if (const TETblValue* u = row.Find("UDate")) {
          EXPECT_EQ(row.Find("UponDate")->AsFloat(), DayNumberOf(u->AsDateTime()));
          EXPECT_GT(u->AsDateTime(), added);
        }
        // Release entries were added before 8 January 2016 (day 42377), later ones after.
        if (flag == 1) {
          EXPECT_LT(DayNumberOf(added), 42377);
        }
        if (flag != 1) {
          EXPECT_GE(DayNumberOf(added), 42377);
        }
      }
      if (std::string_view(table) == "konsole") {
        const std::string system = Text(row, "System");
        systems_seen.insert(system);
        bool known = false;
        for (std::string_view s : ConsoleSystems()) known = known || s == system;
        EXPECT_TRUE(known) << system;
        // For konsole entries, Datum must repeat ADate exactly.
        EXPECT_EQ(row.Find("Datum")->AsDateTime(), added);
      }
      if (own) {
        EXPECT_EQ(Int(row, "own"), 1);
        bool known = false;
        for (std::string_view s : OwnSystems()) known = known || s == Text(row, "System");
        EXPECT_TRUE(known) << Text(row, "System");
      }
      // The art field is optional; when it is present, it must be one of EntryKinds.
      if (row.Find("art") != nullptr) {
        bool known = false;
        for (std::string_view k : EntryKinds()) known = known || k == Text(row, "art");
        EXPECT_TRUE(known);
      }
    }
  }
  // Across cheat, walk and konsole, flag must take exactly the values 0, 1 and 2, so each value
  // appears and a missing flag (-1) would fail.
  EXPECT_EQ(flags, (std::set<int32_t>{0, 1, 2}));
  // Each system seen was already checked to be in ConsoleSystems, so equal sizes mean every
  // console system occurs at least once.
  EXPECT_EQ(systems_seen.size(), ConsoleSystems().size());
}

TEST_F(CatalogueContentTest, FlagsAgreeWithAttachmentsAndFavourites) {
  // For each entry table: its notes, files and favourites tables, the link column name as the
  // files and notes tables spell it, and the tabelle number that marks its rows in gamelink.
  struct Family {
    const char *entries, *notes, *files, *file_link, *note_link, *favourites;
    int32_t tabelle;
  };
  const Family families[] = {
      {"cheat", "lager", "lagerf", "id", "ID", "favorit", 1},
      {"walk", "lagerw", "lagerwf", "ID", "id", "favoritw", 2},
      {"konsole", "lagerk", "lagerkf", "ID", "ID", "favoritc", 3},
      {"own", "lagero", "lagerof", "ID", "ID", "favorito", 4},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.entries);
    std::map<int32_t, const TCatalogueRow*> notes, favourites;
    std::map<int32_t, int> files, links;
    // operator[] inserts an empty vector for a table that was not generated, so such a table reads
    // as having no rows here; a duplicate note ID fails through emplace's false result.
    for (const TCatalogueRow& r : (*tables_)[f.notes]) {
      EXPECT_TRUE(notes.emplace(Int(r, f.note_link), &r).second) << "one note row per entry";
    }
    for (const TCatalogueRow& r : (*tables_)[f.files]) ++files[Int(r, f.file_link)];
    for (const TCatalogueRow& r : (*tables_)[f.favourites])
      EXPECT_TRUE(favourites.emplace(Int(r, "ID"), &r).second);
    for (const TCatalogueRow& r : (*tables_)["gamelink"])
      if (Int(r, "tabelle") == f.tabelle) ++links[Int(r, "id")];
    const auto& entries = tables_->at(f.entries);
    for (const TCatalogueRow& e : entries) {
      const int32_t id = Int(e, "ID");
      const auto note = notes.find(id);
      // A note row may exist without a Note field (carrying only Graphic), so Noteflag depends on
      // the field and not just on the row.
      EXPECT_EQ(Text(e, "Noteflag") == "Yes", note != notes.end() && note->second->Find("Note"));
      EXPECT_EQ(Text(e, "Graphicflag") == "Yes",
                note != notes.end() && note->second->Find("Graphic") != nullptr);
      // count on a std::map is 0 or 1, so this tests whether any file row links to the entry, not
      // how many do.
      EXPECT_EQ(Text(e, "Fileflag") == "Yes", files.count(id) == 1);
      const auto fav = favourites.find(id);
      // A favourite exists exactly when favorit is 1, and it repeats the entry's Titel.
      EXPECT_EQ(Int(e, "favorit") == 1, fav != favourites.end());
      if (fav != favourites.end()) {
        EXPECT_EQ(Text(*fav->second, "Titel"), Text(e, "Titel"));
      }
    }
    // Every gamelink and file row must point at an existing entry ID from 1 to the table's row
    // count.
    for (const auto& [id, n] : links) {
      EXPECT_TRUE(id >= 1 && id <= int32_t(entries.size()));
    }
    for (const auto& [id, n] : files) {
      EXPECT_TRUE(id >= 1 && id <= int32_t(entries.size()));
    }
  }
}

TEST_F(CatalogueContentTest, LinksUpdatesAndOptions) {
  std::set<std::string> kinds;
  int logos = 0;
  for (const TCatalogueRow& r : tables_->at("urlman")) {
    kinds.insert(Text(r, "art"));
    // Graphicflag is an Integer 1 exactly when a Graphic logo is stored; the sum below must show
    // at least one logo.
    EXPECT_EQ(Int(r, "Graphicflag") == 1, r.Find("Graphic") != nullptr);
    logos += Int(r, "Graphicflag");
    EXPECT_TRUE(Text(r, "url").starts_with("http://"));
  }
  // The distinct art values must be as many as LinkKinds has.
  EXPECT_EQ(kinds.size(), LinkKinds().size());
  EXPECT_GT(logos, 0);
  std::set<std::string> ok;
  for (const TCatalogueRow& r : tables_->at("update")) ok.insert(Text(r, "OK"));
  // OK must take both "No" and "Yes" and no other value.
  EXPECT_EQ(ok, (std::set<std::string>{"No", "Yes"}));
  std::map<int32_t, const TCatalogueRow*> options;
  // Options are keyed by ID; the exact set of IDs must be 1, 2, 13, 14, 25, 26 and 31.
  for (const TCatalogueRow& r : tables_->at("options")) options[Int(r, "ID")] = &r;
  std::set<int32_t> ids;
  for (const auto& [id, r] : options) ids.insert(id);
  EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 13, 14, 25, 26, 31}));
  EXPECT_EQ(Int(*options[31], "color"), 55);
  EXPECT_FALSE(Text(*options[14], "fontname").empty());
}

TEST(CatalogueBitmap, IsAWindowsBitmapOfTheGivenSize) {
  const std::vector<uint8_t> bmp = MakeSmallBitmap(17, 5, 3);
  // The 54-byte header is a 14-byte file header plus a 40-byte info header; a row of 17 pixels at
  // 3 bytes each is 51 bytes, padded to 52, so 5 rows give 260 and the total is 314.
  ASSERT_EQ(bmp.size(), 54u + 52u * 5u);  // rows padded to 4 bytes
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // Bytes 2-3 are the low 16 bits of the little-endian file size, enough here for 314; bytes 18,
  // 22 and 28 are the low bytes of width, height and bits per pixel.
  EXPECT_EQ(bmp[2] | bmp[3] << 8, static_cast<int>(bmp.size()));
  EXPECT_EQ(bmp[18], 17);
  EXPECT_EQ(bmp[22], 5);
  EXPECT_EQ(bmp[28], 24);
}

TEST(GameTitles, EveryTitleHasAKnownDeveloperAndYear) {
  size_t count = 0;
  for (auto list : {PcGameTitles(), ConsoleGameTitles(), AtariGameTitles()})
    for (const TGameTitle& t : list) {
      ++count;
      EXPECT_NE(FindDeveloper(t.Developer), nullptr) << t.Title;
      // Titles must be dated 1977 to 2016 and fit 100 bytes after narrowing to Windows-1252; the
      // three lists together must hold more than 300.
      EXPECT_TRUE(t.Year >= 1977 && t.Year <= 2016) << t.Title;
      EXPECT_LE(Utf8ToAnsi(t.Title).size(), 100u);
    }
  EXPECT_GT(count, 300u);
  for (const TGameTitle& t : ConsoleGameTitles()) {
    bool known = false;
    for (std::string_view s : ConsoleSystems()) known = known || s == t.System;
    EXPECT_TRUE(known) << t.Title << " " << t.System;
  }
}

}  // namespace
}  // namespace hv
