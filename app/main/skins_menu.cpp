/*
 * Builds the "Skins" menu from kSkinMenu and turns each choice into calls on the single
 * TSkinEngine, plus a write of the skin number to row 31 of the `options` table. Each action
 * dispatches on its entry number: 55 goes to ChooseDefault, which toggles skinning and stores
 * kNoSkin, and any other number goes to ChooseSkin. At start-up ApplyStored keeps the stored rows
 * and applies the stored skin. After that, the engine calls the restore hook registered in the
 * constructor, and ApplyRows gives back either fonts only or the fonts and colours.
 */
#include "app/main/skins_menu.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <exception>
#include <utility>

#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/skin_engine.h"
#include "app/main/stored_appearance.h"
#include "app/platform_services.h"
#include "engine/table/easy_table.h"

namespace hv {

// Entry order is menu order, and the MoreSkins flag sends the first fifteen entries to the
// submenu. Number is the engine's skin number, not the entry's position: for example "Skin Dark"
// is 0.
const std::array<TSkinMenuEntry, 42> kSkinMenu = {{
    {"Skin Future 1", 26, true},     {"Skin Future 2", 27, true},
    {"Skin Future 3", 28, true},     {"Skin Future 4", 29, true},
    {"Skin Future 5", 30, true},     {"Skin Future 6", 31, true},
    {"Skin Future 7", 32, true},     {"Skin Future 8", 33, true},
    {"Skin Future 9", 34, true},     {"Skin Future 10", 35, true},
    {"Skin Future 11", 36, true},    {"Skin Future 12", 37, true},
    {"Skin Future 13", 38, true},    {"Skin Future 14", 39, true},
    {"Skin Future 15", 40, true},    {"Default", kDefaultSkinEntry, false},
    {"Skin Vista", 2, false},        {"Skin XP", 14, false},
    {"Skin Office 2003", 17, false}, {"Skin Office 2007", 3, false},
    {"Skin Green", 4, false},        {"Skin Brown", 5, false},
    {"Skin Magneta", 6, false},      {"Skin Blue", 7, false},
    {"Skin Dark", 0, false},         {"Skin Metalblue", 9, false},
    {"Skin Classic Blue", 8, false}, {"Skin Classic Orange", 11, false},
    {"Skin Future", 12, false},      {"Skin Future I", 10, false},
    {"Skin Future II", 1, false},    {"Skin Future III", 20, false},
    {"Skin Future IV", 23, false},   {"Skin Future V", 24, false},
    {"Skin Future VI", 25, false},   {"Skin Grey", 13, false},
    {"Skin Jungle", 15, false},      {"Skin Zune", 16, false},
    {"Skin Sea", 18, false},         {"Skin Dark Blue", 19, false},
    {"Skin Cool Brown", 21, false},  {"Skin Cool Dark", 22, false},
}};

void ApplyStoredSkin(int number) {
  TSkinEngine& engine = TSkinEngine::Instance();
  // Numbers outside 0 to kSkinCount-1, such as 55, load nothing and leave the engine's current
  // skin in place.
  if (number >= 0 && number < kSkinCount) engine.LoadSkin(number);
  if (!engine.Active()) engine.SetActive(true);
  // Skinning was switched on just above, so for 55 this toggle leaves the program unskinned
  // whatever state the engine started in.
  if (number == kNoSkin) engine.Toggle();
}

void TSkinsMenu::ApplyStored(const TStoredAppearance& appearance) {
  appearance_ = appearance;
  // Widgets not polished yet would meet the skins' changes half way (a font set between two
  // sheets got lost): polish them under the current skin first.
  form_.ensurePolished();
  ApplyStoredSkin(appearance.SkinNumber);
  // Shown again even when the number changed nothing, so that the rows are under the skin.
  TSkinEngine::Instance().Reapply();
}

void TSkinsMenu::ApplyRows(bool fonts_only) {
  const std::pair<QWidget*, int> widgets[] = {
      {form_.List(ViewCode::PcCheats), kPcListAppearance},
      {form_.List(ViewCode::OwnBase), kOwnListAppearance},
      {form_.TextView(ViewCode::PcCheats), kPcTextAppearance},
      {form_.TextView(ViewCode::PcWalkthrough), kWalkTextAppearance},
      {form_.TextView(ViewCode::OwnBase), kOwnTextAppearance}};
  for (const auto& [widget, id] : widgets) {
    const TAppearanceRow* row = appearance_.Row(id);
    // A row missing from the table, or a page without that widget, is skipped and keeps its look.
    if (row == nullptr || widget == nullptr) continue;
    // While skinned, only the font name is given back, because the skin draws its own colours.
    if (fonts_only) {
      if (row->FontName.trimmed().isEmpty()) continue;
      QFont font = widget->font();
      font.setFamilies({row->FontName});
      widget->setFont(font);
    } else if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
      ApplyListAppearance(*list, *row);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      ApplyTextAppearance(*text, *row);
    }
  }
}

TSkinsMenu::TSkinsMenu(TForm1& form, QMenu& menu) : QObject(&form), form_(form) {
  setObjectName(QStringLiteral("SkinsMenu"));
  // The hook receives true while skinned, so only the fonts return; with false the stored colours
  // return as well.
  TSkinEngine::Instance().SetRestoreHook(this, [this](bool skinned) { ApplyRows(skinned); });
  more_ = menu.addMenu(QStringLiteral("More Skins"));
  for (const TSkinMenuEntry& entry : kSkinMenu) {
    QAction* action = (entry.MoreSkins ? more_ : &menu)->addAction(QLatin1String(entry.Caption));
    action->setData(entry.Number);
    const int number = entry.Number;
    connect(action, &QAction::triggered, this, [this, number] {
      if (number == kDefaultSkinEntry) {
        ChooseDefault();
      } else {
        ChooseSkin(number);
      }
    });
  }
}

TSkinsMenu::~TSkinsMenu() {
  TSkinEngine::Instance().ClearRestoreHook(this);
}

void TSkinsMenu::ChooseSkin(int number) {
  TSkinEngine& engine = TSkinEngine::Instance();
  engine.LoadSkin(number);
  if (!engine.Active()) engine.SetActive(true);
  Store(number);
}

void TSkinsMenu::ChooseDefault() {
  TSkinEngine::Instance().Toggle();
  Store(kNoSkin);
}

std::shared_ptr<CatalogueTable> TSkinsMenu::Options() const {
  // A table set through SetOptions wins. Otherwise each call makes a new row source over the
  // catalogue's `options` table, and without that table Store writes nothing.
  if (options_) return options_;
  auto* catalogue = dynamic_cast<CatalogueDatasets*>(&form_.Catalogue());
  TEasyTable* table = catalogue ? catalogue->Table("options") : nullptr;
  if (table == nullptr) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

void TSkinsMenu::Store(int number) {
  const std::shared_ptr<CatalogueTable> options = Options();
  if (!options) return;
  try {
    // The row is located before the edit starts: an edit begun first would land on whatever
    // row is current when row 31 is missing, or start a new empty row on an empty table.
    if (options->LocateBy("ID", kSkinAppearance)) {
      options->Edit();
      options->SetFieldValue("color", number);
      options->Post();
      return;
    }
    // There is no row 31 yet, so one is inserted with ID 31; the choice is kept and no other row
    // is overwritten.
    options->Insert();
    options->SetFieldValue("ID", static_cast<int>(kSkinAppearance));
    options->SetFieldValue("color", number);
    options->Post();
  } catch (const std::exception& e) {
    try {
      // A failed edit is cancelled before the message is shown, so the table does not stay in edit
      // state; the skin already applied stays as it is.
      if (options->Editing()) options->Cancel();
    } catch (const std::exception&) {
      // The table is beyond use; its first message is the one to show.
    }
    form_.Services->ShowError(&form_, QString::fromUtf8(e.what()));
  }
}

}  // namespace hv
