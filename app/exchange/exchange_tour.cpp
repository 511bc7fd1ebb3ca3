/*
 * Takes pictures of the exchange windows for the scripted walk. "Take Data" and "Update infos" are
 * triggered from the main window, and a modal handler receives the dialogs they open. The copy
 * window and the Cheat Crawler are built directly on the third row of the PC cheats. Each window
 * is shown, waited on until painted, saved under DIR and hidden again.
 */
#include "app/exchange/exchange_tour.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <functional>

#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue_datasets.h"
#include "app/edit/editor_tour.h"
#include "app/exchange/copy_own_base.h"
#include "app/exchange/online_lookup.h"
#include "app/exchange/take_own_base.h"
#include "app/main/dataset_row_source.h"
#include "app/main/form1.h"
#include "app/main/tour_support.h"
#include "engine/table/easy_table.h"

namespace hv {

void TakeExchangePictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  auto shoot = [&](QDialog& window, const QString& name) {
    window.show();
    steps.wait_painted(window);
    steps.save_picture(window, dir + QLatin1Char('/') + name);
    window.hide();
  };
  {
    // The import window first reads edition 2011, so its picture shows loaded data; each file is
    // named after the dialog's object name, giving exchange-Ttakeownbase.png and
    // exchange-Tupdateform.png.
    TModalHandler handler(form, [&](QDialog& dialog) {
      if (auto* take = qobject_cast<Ttakeownbase*>(&dialog)) take->GetOldData(2011);
      shoot(dialog, QStringLiteral("exchange-%1.png").arg(dialog.objectName()));
    });
    form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::OwnBase));
    QApplication::processEvents();
    form.TakeDataButton->trigger();
    if (auto* update = form.findChild<QAction*>(QStringLiteral("UpdateInfosItem")))
      update->trigger();
  }

  auto* catalogue = dynamic_cast<CatalogueDatasets*>(&form.Catalogue());
  TEasyTable* cheat = catalogue ? catalogue->Table("cheat") : nullptr;
  TEasyTable* own = catalogue ? catalogue->Table("own") : nullptr;
  // Without both tables open there is no row to show or copy against, so the last two pictures are
  // skipped.
  if (cheat == nullptr || own == nullptr || !cheat->Active() || !own->Active()) return;
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
  // Index 2 is the third row, the PC cheat the header names.
  steps.select_row(ViewCode::PcCheats, 2);
  auto entry = std::make_shared<DatasetRowSource>(*cheat);
  {
    // The copy window is destroyed at the end of this block, before the Cheat Crawler is built; it
    // is only shown, never confirmed.
    Tcopyownb copy(CopySourceOf(*entry, kTabelleCheat), std::make_shared<DatasetRowSource>(*own),
                   *form.Services, {}, &form);
    shoot(copy, QStringLiteral("exchange-Tcopyownb.png"));
  }
  Tonline online(kTabelleCheat, entry, *form.Services, &form);
  shoot(online, QStringLiteral("exchange-Tonline.png"));
}

}  // namespace hv
