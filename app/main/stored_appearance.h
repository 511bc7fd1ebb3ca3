// The stored appearance: fonts and colours of the title lists and text views, and the skin,
// kept in rows of the catalogue table `options` and applied once as the main window starts.
//
//   options row  applies to                          fields read
//   1            title list of the PC cheats page     fontname, fontcolor
//   13           title list of the own base page      fontname, fontcolor
//   14           text view of the PC cheats page      fontname, fontcolor, color (background)
//   25           text view of the walkthrough page    fontname, fontcolor, color (background)
//   26           text view of the own base page       fontname, fontcolor, color (background)
//   31           the whole program                    color: skin number, 55 = no skin
//
// Row 2 (the walkthrough list) belongs to the appearance dialog, which never reads a value
// from it, so the walkthrough list keeps the plain look.
//
// Colours are stored as the platform's colour numbers: 0x00BBGGRR for a plain colour (red in
// the low byte), or a system colour, whose number is negative (top byte 0x80 or 0xFF) and
// whose low byte names the system colour (5 window background, 8 window text, 15 button
// face, ...). System colours take the matching colour of the application palette. The two
// special numbers "none" (0x1FFFFFFF) and "default" (0x20000000), an unknown system colour
// and an empty field leave the widget's own colour; an empty font name keeps its font.
//
// A row that is missing from the table changes nothing (the widget keeps its look), as does
// an `options` table that is not open.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QVariant>
#include <map>
#include <optional>

#include "app/catalogue_opener.h"
#include "app/main/row_source.h"

class QAbstractItemView;
class QPlainTextEdit;

namespace hv {

// Row IDs of `options` used by the main window.
enum TAppearanceRowId : int {
  kPcListAppearance = 1,
  kOwnListAppearance = 13,
  kPcTextAppearance = 14,
  kWalkTextAppearance = 25,
  kOwnTextAppearance = 26,
  kSkinAppearance = 31,
};

// Skin number meaning "no skin, the plain look".
inline constexpr int kNoSkin = 55;

// The colour a stored colour number stands for; invalid when the widget keeps its own colour.
QColor StoredColor(qint64 value, const QPalette& palette);

// One `options` row as stored; null variants for empty fields.
struct TAppearanceRow {
  QString FontName;
  QVariant FontColor;
  QVariant Color;
};

struct TStoredAppearance {
  std::map<int, TAppearanceRow> Rows;  // rows 1, 13, 14, 25, 26 that exist, by ID
  int SkinNumber = kNoSkin;            // `color` of row 31 (55 when missing or empty)

  const TAppearanceRow* Row(int id) const;
};

// Reads rows 1, 13, 14, 25, 26 and 31 from the `options` table, each found with Locate on
// `ID` (the table's cursor moves; nothing is written).
TStoredAppearance ReadStoredAppearance(CatalogueTable& options);

// The stored appearance of the program's catalogue (a CatalogueDatasets); nullopt for another
// kind of catalogue, when its `options` table is not open (the catalogue failed to open and
// the start-up has said "Tables not open...") or when reading fails (logged).
std::optional<TStoredAppearance> ReadCatalogueAppearance(CatalogueOpener& catalogue);

// Applies a row to a title list: font name and font colour (background unchanged).
void ApplyListAppearance(QAbstractItemView& list, const TAppearanceRow& row);
// Applies a row to a text view: font name, font colour and background colour.
void ApplyTextAppearance(QPlainTextEdit& text, const TAppearanceRow& row);

}  // namespace hv
