// Fixtures of the data exchange tests: a registry held in memory, database files of earlier
// editions (a container without password holding an `own` table) and own rows looked up by
// title.
#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/catalogue_database.h"
#include "app/catalogue/catalogue_schema.h"
#include "app/exchange/registry/edition_registry.h"
#include "app/main/row_source.h"

namespace hv {

// Editions by year; Windows paths are paths here.
class MemoryRegistry final : public TEditionRegistry {
 public:
  std::map<int, TEditionValues> editions;
  int reads = 0;

  std::optional<TEditionValues> ReadEdition(int year) override {
    ++reads;
    auto it = editions.find(year);
    if (it == editions.end()) return std::nullopt;
    return it->second;
  }
  std::string LocalPath(std::string_view windows_path) const override {
    return std::string(windows_path);
  }
};

// One own entry of an earlier edition.
struct EarlierEntry {
  std::string title, text, system, art;
};

// Writes a database file with an `own` table holding `entries` (with a rating, a favourite
// mark, flags and dates that the import must not take over).
inline void WriteEarlierEdition(const std::string& file, const std::vector<EarlierEntry>& entries,
                                std::string_view password = "") {
  auto db = TCatalogueDatabase::Create(file, password);
  CreateCatalogueTable(*db, *FindCatalogueTable("own"));
  TCatalogueTableAccess own(*db, "own", false);
  for (const EarlierEntry& e : entries) {
    TCatalogueRow row;
    row.SetString("Titel", e.title);
    row.SetMemo("Text", e.text);
    row.SetString("System", e.system);
    row.SetString("Art", e.art);
    row.SetString("Noteflag", "Yes");
    row.SetString("Fileflag", "Yes");
    row.SetString("FileFlag1", "Yes");
    row.SetString("Graphicflag", "Yes");
    row.SetInteger("wieoft", 17);
    row.SetInteger("rate", 4);
    row.SetInteger("favorit", 1);
    row.SetInteger("own", 1);
    row.SetString("Devel", "Old Developer");
    row.SetString("year", "2009");
    own.AppendRow(row);
  }
  own.Flush();
}

// Positions of the rows of `rows` whose `Titel` is `title`.
inline std::vector<int> RowsTitled(const RowSource& rows, const QString& title) {
  std::vector<int> found;
  for (int r = 0; r < rows.RowCount(); ++r)
    if (rows.Value(r, "Titel").toString() == title) found.push_back(r);
  return found;
}

}  // namespace hv
