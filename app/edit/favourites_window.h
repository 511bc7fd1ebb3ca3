// Tmyfav, the favourites window "My Favorites ": one tab per catalogue listing its favourites
// in title order ("PC-Cheats", "PC-Walkthroughs", "Console", "Own Base"; the console and own
// lists show the system too), a fixed text, a picture and "Close".
//
//   Tmyfav window(FavouriteTablesOf(catalogue), FavouritesCatalogueOfView(view), services,
//                 hooks, this);
//   services.ExecModal(window);
//
// The window only reads and deletes favourites rows (the entry editor writes them):
//   selecting a row (click, Up or Down) writes the main window's status panels: the position
//     ("Favorit " after a click, "Cheat " after a key; the console list always "Favorit "),
//     the title and the system ("System: PC-Cheat", "System: PC-Walkthrough" or the row's);
//   double-click, or any character key (Enter too) in a list, opens the entry's editor
//     through the main window's open-entry hook; the list is read again when it closes;
//   "Remove from Favorites" (every list's pop-up menu) deletes the active tab's selected
//     favourites row and sets `favorit` 0 on its entry; a favourites row whose entry no longer
//     exists is deleted alone;
//   "Close" clears the three status panels and closes.
// Rows with an empty title are passed over by selecting and opening.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "app/view_code.h"

class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace hv {

class CatalogueDatasets;
class PlatformServices;
class TRowSourceModel;
class TableRows;

// The favourites table of a catalogue and its entry table.
struct TFavouriteTables {
  std::shared_ptr<TableRows> favourites;
  std::shared_ptr<TableRows> entries;
};

// What the window asks of the main window.
struct TFavouritesHooks {
  std::function<void(int panel, const QString& text)> set_panel;  // panels 0 to 2
  std::function<void(ViewCode view, int id)> open_entry;          // the entry's editor
};

// The four catalogues' tables in tab order (favorit/cheat, favoritw/walk, favoritc/konsole,
// favorito/own); members are null for tables that are not open.
std::array<TFavouriteTables, 4> FavouriteTablesOf(const CatalogueDatasets& catalogue);
// The catalogue number (1 to 4) the window opens on for a main window page: 1 PC cheats and
// every page without a catalogue, 2 walkthroughs, 3 console, 4 own base.
int FavouritesCatalogueOfView(ViewCode view);

class Tmyfav : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 700;
  static constexpr int kHeight = 460;
  static constexpr int kTabs = 4;

  // `catalogue` is the catalogue number 1 to 4 whose tab is shown first. Every table must be
  // open.
  Tmyfav(std::array<TFavouriteTables, kTabs> tables, int catalogue, PlatformServices& services,
         TFavouritesHooks hooks, QWidget* parent = nullptr);
  ~Tmyfav() override;

  int ActiveTab() const { return active_; }

  // Commands.
  // Shows tab `tab` (0 to 3): reads its favourites again and selects the first row.
  void ShowTab(int tab);
  // What selecting row `row` of the active tab writes into the status panels.
  void SelectRow(int row, bool by_key);
  // Opens the editor of the entry of row `row` of the active tab.
  void OpenRow(int row);
  void RemoveFavourite();
  void CloseClick();

  // Controls.
  QTabWidget* Tabs() const { return tabs_; }
  QTableView* List(int tab) const { return lists_.at(static_cast<size_t>(tab)); }
  QMenu* ListMenu() const { return menu_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableView* MakeList(int tab);
  int CurrentRow() const;  // of the active list; -1 when none
  void SetPanel(int panel, const QString& text);
  void ReadAgain(int keep_row);

  std::array<TFavouriteTables, kTabs> tables_;
  PlatformServices& services_;
  TFavouritesHooks hooks_;
  int active_ = 0;

  QTabWidget* tabs_ = nullptr;
  std::array<QTableView*, kTabs> lists_{};
  std::array<TRowSourceModel*, kTabs> models_{};
  QMenu* menu_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace hv
