// The content of a new catalogue database: entries of the four catalogues with their
// notes, pictures, files, favourites and web links, and the rows of urlman, update and
// options. The generator hands out rows as field-name -> value lists, table by table as
// they come, and knows nothing of how they are stored:
//
//   GenerateCatalogueContent({.Entries = 3000, .Seed = 1},
//                            [&](std::string_view table, const TCatalogueRow& row) { ... });
//
// The same options give the same rows. Every row carries its key: the entry tables, lagerXf
// (`ido`), urlman, update and gamelink (`satzzähler`) their record ID, numbered from 1 in
// the order the rows are handed out, so a writer that numbers rows that way stores them as
// given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/table/table_value.h"

namespace hv {

inline constexpr int32_t kDefaultCatalogueEntries = 3000;

struct TCatalogueRow {
  std::vector<std::pair<std::string, TETblValue>> Values;

  // The value of a field (ignoring case), nullptr when the row has none.
  const TETblValue* Find(std::string_view field) const;
  void Set(std::string_view field, TETblValue value);
  // Shorthands; an empty string sets nothing (the field stays NULL).
  void SetString(std::string_view field, std::string_view utf8);
  void SetInteger(std::string_view field, int32_t value);
  void SetFloat(std::string_view field, double value);
  void SetDate(std::string_view field, TDateTime value);
  void SetMemo(std::string_view field, std::string_view utf8);
  void SetBytes(std::string_view field, TFieldType type, std::span<const uint8_t> bytes);
};

using TCatalogueRowSink = std::function<void(std::string_view table, const TCatalogueRow& row)>;

struct TCatalogueContentOptions {
  int32_t Entries = kDefaultCatalogueEntries;  // entries of the four catalogues together
  uint32_t Seed = 1;
};

// How `entries` are shared out: cheat, walk, konsole, own (each at least 1).
struct TCatalogueEntryCounts {
  int32_t Cheat = 0, Walk = 0, Konsole = 0, Own = 0;
};
TCatalogueEntryCounts SplitCatalogueEntries(int32_t entries);

void GenerateCatalogueContent(const TCatalogueContentOptions& options,
                              const TCatalogueRowSink& sink);

// A small 24-bit Windows bitmap (BMP file bytes) with a pattern drawn from `rng_seed`.
std::vector<uint8_t> MakeSmallBitmap(int32_t width, int32_t height, uint32_t rng_seed);

// The day number (whole days since 30 December 1899) of a date-time number.
int32_t DayNumberOf(TDateTime value);

}  // namespace hv
