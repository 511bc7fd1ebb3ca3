/*
 * Holds the four editor variants as one constant table and looks rows up by gamelink `tabelle`
 * code or by main window page. It also builds the year list once. Each table row is read by
 * position, in the order TEditorVariant declares its members.
 */
#include "app/edit/editor_variant.h"

#include <array>

#include "app/catalogue/catalogue_schema.h"

namespace hv {

namespace {

// Pictures: the bitmap filter first, then every picture kind the program shows.
constexpr char kFileFilter[] =
    "Zip Files (*.Zip *.zip);;Rar Files (*.Rar *.rar);;Doc Files (*.Doc *.doc);;"
    "Txt Files (*.txt);;All Files (*)";
// Like kFileFilter with an Arj entry before All Files; only the walkthrough row uses it.
constexpr char kWalkFileFilter[] =
    "Zip Files (*.Zip *.zip);;Rar Files (*.Rar *.rar);;Doc Files (*.Doc *.doc);;"
    "Txt Files (*.txt);;Arj Files (*.Arj *.arj);;All Files (*)";
// The File to Disk filter of the PC cheats row; every other row passes an empty filter.
constexpr char kPcSaveFilter[] = "(*.zip);;(*.rar);;(*.doc);;(*.txt);;All Files (*)";

// Aggregate initialisation by position: each row gives all 27 members of TEditorVariant in
// declaration order, so adding or reordering a member shifts every later value. Only the PC cheats
// row opens in edit state and has a File to Disk filter.
const std::array<TEditorVariant, 4> kVariants = {{
    {"Teditpc",
     kTabelleCheat,
     ViewCode::PcCheats,
     "cheat",
     "lager",
     "lagerf",
     "favorit",
     "HintVault-DataBase - Edit PC Cheats - ",
     "Cheats",
     "Gamelinks",
     "Cheat Date",
     false,
     false,
     false,
     false,
     true,
     true,
     "-pccheat",
     false,
     "PC-CheatUpdate for - ",
     true,
     true,
     true,
     kFileFilter,
     "zip",
     "",
     kPcSaveFilter},
    {"TEditwalk",
     kTabelleWalk,
     ViewCode::PcWalkthrough,
     "walk",
     "lagerw",
     "lagerwf",
     "favoritw",
     "HintVault-DataBase - Edit Walkthrough - ",
     "Walkthrough",
     "Links",
     "Walk Date",
     false,
     false,
     false,
     false,
     true,
     true,
     "-walkthr",
     false,
     "PC-WalkUpdate for - ",
     false,
     false,
     false,
     kWalkFileFilter,
     "zip",
     "bmp",
     ""},
    {"TEditkon",
     kTabelleKonsole,
     ViewCode::Console,
     "konsole",
     "lagerk",
     "lagerkf",
     "favoritc",
     "HintVault-DataBase - Edit Console Cheat - ",
     "Cheats",
     "Links",
     "Cheat Date",
     true,
     true,
     true,
     false,
     true,
     true,
     "",
     true,
     "CheatUpdate for - ",
     false,
     false,
     false,
     kFileFilter,
     "zip",
     "",
     ""},
    {"TEditown",
     kTabelleOwn,
     ViewCode::OwnBase,
     "own",
     "lagero",
     "lagerof",
     "favorito",
     "HintVault-DataBase - Edit Own Cheat - ",
     "Cheats",
     "Links",
     "Cheat Date",
     true,
     true,
     true,
     true,
     false,
     false,
     "",
     true,
     "CheatUpdate for - ",
     true,
     false,
     false,
     kFileFilter,
     "zip",
     "bmp",
     ""},
}};

// 43 entries: 2016 down to 1979 is 38, then 2017 to 2021 is 5; the array size must follow either
// range.
std::array<QString, 43> MakeYears() {
  std::array<QString, 43> years;
  size_t i = 0;
  for (int y = 2016; y >= 1979; --y) years[i++] = QString::number(y);
  for (int y = 2017; y <= 2021; ++y) years[i++] = QString::number(y);
  return years;
}

}  // namespace

const TEditorVariant& EditorVariant(int tabelle) {
  for (const TEditorVariant& v : kVariants)
    if (v.Tabelle == tabelle) return v;
  // Unknown codes, such as 0 or 5, fall back to the PC cheats row.
  return kVariants[0];
}

const TEditorVariant* EditorVariantOfView(ViewCode view) {
  for (const TEditorVariant& v : kVariants)
    if (v.View == view) return &v;
  return nullptr;
}

std::span<const QString> YearChoices() {
  // Built on the first call; the returned span points into this static array and stays valid
  // afterwards.
  static const std::array<QString, 43> years = MakeYears();
  return years;
}

}  // namespace hv
