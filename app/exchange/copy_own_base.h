// Tcopyownb ("Copy File to Own Base"): copies the entry of a PC cheat, walkthrough or console
// editor into the own catalogue, overwriting the own entry of the same title and system.
//
//   Tcopyownb window(CopySourceOf(*entry_rows, kTabelleCheat), own, services, refresh, parent);
//   services.ExecModal(window);
//
// Opening looks for the first own row (in title order) whose `Titel` equals the source title
// exactly; when its `System` is the source system ("PC", "Walk" or the console entry's
// `System`), it is listed in the grid, "Title is already available in the DataBase!!
// Overwrite it??? " shows and "Copy" overwrites that row (it keeps its `ID`, its attachments
// and the fields a copy does not write). Otherwise "Copy" adds a new own row.
//
// "Copy" (once per window; later presses only list again): writes `Titel`, `Text`, `ADate`
// today, the four flags "No", `wieoft` 0, `System`, `Art`, `own` 1, `favorit` 0, and from PC
// and console entries also `Devel`, `Devurl`, `year` and `rate`; the progress bar rises to
// 100; "Copy" is disabled and "Title sucessfully copyied to your Own Base" shows. Then the
// grid lists every own row of the title, the "already available" text hides and the own table
// and list are read again. A failed post shows the engine's message and drops the row's
// changes. Closing reads the own table again.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "app/main/row_source.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace hv {

class PlatformServices;

// What is copied: the values of the source entry.
struct TCopySource {
  int tabelle = 0;  // 1 PC cheats, 2 walkthroughs, 3 console cheats
  QString title, text, devel, devurl, year, system, art;
  int rate = 0;
};

// The values of the current row of `entry`, a row of the catalogue of `tabelle`.
TCopySource CopySourceOf(const CatalogueTable& entry, int tabelle);

class Tcopyownb : public QDialog {
  Q_OBJECT

 public:
  // The fixed text of "Info".
  static const QString& InfoText();

  Tcopyownb(TCopySource source, std::shared_ptr<TableRows> own, PlatformServices& services,
            std::function<void()> own_list_changed, QWidget* parent = nullptr);

  void CopyClick();
  void InfoClick();
  // The own favourites table. An own entry that is overwritten loses its favourite mark
  // (`favorit` 0); its row there goes with it, so that the two keep agreeing.
  void SetOwnFavourites(std::shared_ptr<TableRows> favourites) {
    favourites_ = std::move(favourites);
  }

  bool Overwriting() const { return overwrite_; }
  bool Copied() const { return copied_; }
  QLineEdit* TitleBox() const { return title_; }
  QProgressBar* Progress() const { return progress_; }
  QTableWidget* Grid() const { return grid_; }
  QLabel* AlreadyText() const { return already_; }
  QLabel* SuccessText() const { return success_; }
  QPushButton* CopyButton() const { return copy_; }

 protected:
  void done(int result) override;

 private:
  void ListRow(int row);
  void WriteFields();
  void RebuildGrid();
  void RefreshOwn();

  TCopySource source_;
  std::shared_ptr<TableRows> own_;
  PlatformServices& services_;
  std::function<void()> own_list_changed_;
  bool overwrite_ = false;
  bool copied_ = false;
  int found_id_ = 0;

  QLineEdit* title_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QLabel* already_ = nullptr;
  QLabel* success_ = nullptr;
  QPushButton* copy_ = nullptr;
  std::shared_ptr<TableRows> favourites_;  // the own favourites (may be null)
};

}  // namespace hv
