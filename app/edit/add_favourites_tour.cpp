/*
 * Walks the main window through its add dialogs and its favourites window to save screenshots. A
 * modal handler on the form serves each dialog that opens. It fills an add dialog with sample
 * input, saves a picture and cancels it, and it pictures the favourites window and then closes it.
 * The loop switches to three pages in turn, selects row 2 and triggers Add, which opens the dialog
 * that the handler then serves.
 */
#include "app/edit/add_favourites_tour.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <functional>

#include "app/edit/add_title_dialog.h"
#include "app/edit/editor_tour.h"
#include "app/edit/favourites_window.h"
#include "app/main/form1.h"
#include "app/main/tour_support.h"

namespace hv {

void TakeAddAndFavouritesPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  // Shows the window, waits until it is painted and lets queued events settle for 400 ms, then
  // saves dir/name.
  auto shoot = [&](QDialog& window, const QString& name) {
    window.show();
    steps.wait_painted(window);
    SettleEvents(400);  // the directory tree fills in the background
    steps.save_picture(window, dir + QLatin1Char('/') + name);
  };
  // The handler lives until this function returns, so it serves every dialog opened by the
  // triggers below.
  TModalHandler handler(form, [&](QDialog& dialog) {
    if (auto* add = qobject_cast<TAddTitleDialog*>(&dialog)) {
      add->TitleBox()->setText(QStringLiteral("Prince of Persia: The Two Thrones"));
      add->TextBox()->setPlainText(
          QStringLiteral("Extra life: at the title screen press Up, Up, Down, Down.\n"
                         "All weapons: pause the game and type WEAPONS."));
      if (add->SystemBox()) add->SystemBox()->setCurrentText(QStringLiteral("Playstation 2"));
      // The console dialog is pictured on its Options page, which is tab index 1.
      if (add->Variant().View == ViewCode::Console) add->Pages()->setCurrentIndex(1);
      shoot(*add, QStringLiteral("add-%1.png").arg(add->objectName()));
      add->CancelClick();
    } else if (auto* favourites = qobject_cast<Tmyfav*>(&dialog)) {
      shoot(*favourites, QStringLiteral("favourites.png"));
      favourites->CloseClick();
    }
  });
  for (const ViewCode view : {ViewCode::PcCheats, ViewCode::Console, ViewCode::OwnBase}) {
    form.PageControl->setCurrentIndex(form.PageIndex(view));
    // Lets the page switch take effect before the row is selected.
    QApplication::processEvents();
    steps.select_row(view, 2);
    form.AddButton->trigger();
  }
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::PcCheats));
  QApplication::processEvents();
  form.MyFavoritesButton->trigger();
}

}  // namespace hv
