/*
 * Drives the links page and two Info windows to save a picture of each dialog. TakeLinkPictures
 * installs a TModalHandler whose lambda recognises each dialog by type, fills in or loads sample
 * content, shows it, waits for painting, saves it under dir and closes it. The commands are then
 * triggered in turn, and each trigger runs its dialog through that lambda.
 */
#include "app/links/link_tour.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "app/edit/editor_tour.h"
#include "app/links/link_windows.h"
#include "app/main/cheat_stats_window.h"
#include "app/main/form1.h"
#include "app/main/history_log_window.h"
#include "app/main/row_source_model.h"
#include "app/main/tour_support.h"

namespace hv {

namespace {

QAction* MenuItem(TForm1& form, const char* menu, const char* item) {
  for (QAction* top : form.menuBar()->actions()) {
    // Menu and item are matched by exact text; nullptr means no such item, and the caller then
    // skips that picture.
    if (top->text() != QLatin1String(menu) || top->menu() == nullptr) continue;
    for (QAction* action : top->menu()->actions()) {
      if (action->text() == QLatin1String(item)) return action;
    }
  }
  return nullptr;
}

}  // namespace

void TakeLinkPictures(TForm1& form, const TEditorTourSteps& steps, const QString& dir) {
  // The window is shown and painted before saving, so the picture holds the drawn window.
  auto shoot = [&](QDialog& window, const QString& name) {
    window.show();
    steps.wait_painted(window);
    steps.save_picture(window, dir + QLatin1Char('/') + name);
  };
  TModalHandler handler(form, [&](QDialog& dialog) {
    if (auto* add = qobject_cast<Turladd*>(&dialog)) {
      add->PageTitle->setText(QStringLiteral("Speedrun Wiki"));
      add->PageUrl->setText(QStringLiteral("http://www.speedrun.example/wiki"));
      add->PageContent->setCurrentText(QStringLiteral("Tips"));
      add->Email->setText(QStringLiteral("admin@speedrun.example"));
      add->Notes->setPlainText(QStringLiteral("Routes and glitches for older PC games."));
      shoot(*add, QStringLiteral("links-Turladd.png"));
      add->CloseClick();
    } else if (auto* edit = qobject_cast<Turledi*>(&dialog)) {
      shoot(*edit, QStringLiteral("links-Turledi.png"));
      edit->CloseButton->click();
    } else if (auto* sort = qobject_cast<Turlsortby*>(&dialog)) {
      shoot(*sort, QStringLiteral("links-Turlsortby.png"));
      sort->CloseButton->click();
    } else if (auto* favo = qobject_cast<Turlfavo*>(&dialog)) {
      favo->LoadButton->click();
      // The list is loaded first; with more than one entry the second is selected and copied into
      // the address field for the picture.
      if (favo->Favourites->count() > 1) {
        favo->Favourites->setCurrentRow(1);
        favo->PageUrl->setText(favo->Favourites->item(1)->text());
      }
      shoot(*favo, QStringLiteral("links-Turlfavo.png"));
      favo->CloseButton->click();
    } else if (auto* stats = qobject_cast<Tcheatstats*>(&dialog)) {
      shoot(*stats, QStringLiteral("info-Tcheatstats.png"));
      stats->CloseButton()->click();
    } else if (auto* history = qobject_cast<Thistory*>(&dialog)) {
      history->SumButton()->click();
      shoot(*history, QStringLiteral("info-Thistory.png"));
      history->CloseButton()->click();
    }
  });
  form.PageControl->setCurrentIndex(form.PageIndex(ViewCode::Links));
  // Pending events run so the page switch takes effect before a row is selected.
  QApplication::processEvents();
  steps.select_row(ViewCode::Links, 2);
  form.AddButton->trigger();
  // The editor on the first link with a logo (the third row when none has one).
  const auto* model = qobject_cast<const TRowSourceModel*>(form.List(ViewCode::Links)->model());
  const RowSource* rows = model ? model->Source() : nullptr;
  // Picks the first row with Graphicflag 1; without a model or such a row, row 2 chosen above
  // stays selected.
  for (int r = 0; rows && r < rows->RowCount(); ++r) {
    if (rows->Value(r, "Graphicflag").toInt() == 1) {
      steps.select_row(ViewCode::Links, r);
      break;
    }
  }
  form.EditButton->trigger();
  form.FilterButton->trigger();
  if (auto* favourites = form.LinksPopup->findChild<QAction*>(QStringLiteral("LinksFavorites")))
    favourites->trigger();
  if (QAction* stats = MenuItem(form, "Info", "Cheat Stats")) stats->trigger();
  if (QAction* history = MenuItem(form, "Info", "History log")) history->trigger();
}

}  // namespace hv
