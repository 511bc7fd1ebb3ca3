// The main window TForm1: the program's only long-lived window.
//
// Creating it opens the catalogue (with progress on the splash window), then restores the
// usage log and the search history; destroying it writes both back beside the executable and
// closes the tables. It owns the catalogue for the life of the process.
//
// Layout: caption "  HintVault-DataBase 2016", 935 x 705, centred; from top to bottom the
// main menu, a banner of two pictures (53 pixels high), the tool bar, the page control with
// the six catalogue pages and a status bar of three panels (110 and 300 pixels wide, the third
// taking the rest).
//
// Lists and data: each title list is a QTableView over a TRowSourceModel that reads the
// page's RowSource; the page's CatalogueTable is what clicks, the pop-up menu and the
// commands locate (see row_source.h). BindList() connects a page to its two; until the
// catalogue's datasets are bound the lists are empty. Later windows follow the same pattern:
// read rows through a RowSource, change or open entries through a located CatalogueTable.
//
// Appearance: after the catalogue opens, the PC cheats and own base lists and the text views
// take their fonts and colours from the catalogue's `options` rows (stored_appearance.h).
//
// Testing: every modal window this window opens goes through ExecModal, which tests replace
// to see the window instead of waiting on it.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/catalogue_opener.h"
#include "app/main/game_shortcut.h"
#include "app/main/row_source.h"
#include "app/main/stored_appearance.h"
#include "app/view_code.h"

class QAction;
class QDialog;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTableView;
class QTableWidget;

namespace hv {

class PlatformServices;
class TFullTextSearch;
class TRowSourceModel;
class TSkinsMenu;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 935;
  static constexpr int kHeight = 705;
  // Status panel 0 (the record counter) is at least this wide, and wider when the counter of
  // the catalogue's longest list needs it.
  static constexpr int kCounterPanelMinWidth = 110;

  // exe_dir: the data folder (app/data_folder.h: beside the executable, or the user's data
  // folder for an installed program) with a trailing separator; the catalogue file and both
  // logs are named with it in full.
  TForm1(std::unique_ptr<CatalogueOpener> catalogue, const QString& exe_dir,
         QWidget* parent = nullptr);
  ~TForm1() override;

  CatalogueOpener& Catalogue() { return *catalogue_; }
  // True when every table and query of the catalogue was opened at creation.
  bool TablesOpen() const { return tables_open_; }
  const QString& ExeDir() const { return exe_dir_; }

  // Places the window in the middle of its screen.
  void CenterOnScreen();

  // Shows `rows` in the title list of `view` (not the search engine page) and makes `table`
  // its catalogue table. Either may be null. The window shares both with their owner.
  void BindList(ViewCode view, std::shared_ptr<const RowSource> rows,
                std::shared_ptr<CatalogueTable> table);
  // Repaints the list of `view` after its rows changed; the current row is kept where possible.
  void RefreshList(ViewCode view);
  // Repaints the list of `view` and makes the row of entry `id` current; it is looked for from
  // the current row outwards (an edited title moves its row only a little, mostly). The
  // current row stays where it was when the list no longer shows the entry.
  void RefreshListOn(ViewCode view, int id);
  // Gives the PC cheats and own base lists and the PC cheats, walkthrough and own base text
  // views their stored fonts and colours and applies the stored skin (skins_menu.h).
  void ApplyAppearance(const TStoredAppearance& appearance);

  QTableView* List(ViewCode view) const;
  QPlainTextEdit* TextView(ViewCode view) const;  // null on the console and links pages
  int PageIndex(ViewCode view) const;

  // Page model.
  ViewCode CurrentView = ViewCode::PcCheats;
  int QuickViewSource = 1;  // 1 PC cheats, 2 walkthroughs, 3 console, 4 own base
  QString PrintBuffer;      // text assembled for printing
  // Skin number read from the stored appearance at start-up (kNoSkin: the plain look).
  int SkinNumber = kNoSkin;

  // Start of this run, kept for the usage log.
  double RunStartTime = 0;  // time of day as a fraction of a day
  QString datum;            // start date as "y.mm.dd"
  QString szeit;            // start time as text
  QStringList logbuch;      // lines of the usage log

  // The search engine page's search (full_text_search.h); null until the catalogue's
  // datasets are open.
  TFullTextSearch* FullTextSearch() const { return full_text_search_.get(); }

  // Shows a modal window; replaced in tests.
  std::function<void(QDialog&)> ExecModal;
  // File dialogs, printer, desktop and message boxes of the windows this window opens;
  // tests hand in a fake.
  PlatformServices* Services;
  // Opens the editor of a page on an entry (the catalogue row is located); until the editors
  // exist it is empty and opening an entry only locates the row.
  std::function<void(ViewCode, int id)> OpenEditor;
  // Set when the link manager's commands are installed (link_commands.h): the links page's
  // add, edit, delete and filter buttons work only then.
  bool LinkCommandsInstalled = false;

  // Controls.
  QToolBar* Banner;
  QToolBar* ToolBar1;
  QAction* ClearButton;
  QLineEdit* TitleSearchBox;
  QAction* TitleSearchBoxAction;
  QComboBox* FullTextSearchBox;  // its item list is the search history, newest first
  QAction* FullTextSearchBoxAction;
  QAction* TitleSearchButton;
  QAction* AddButton;
  QAction* EditButton;
  QAction* DeleteButton;
  QAction* TakeDataButton;
  QAction* NewsButton;
  QAction* FilterButton;
  QAction* FullTextSearchButton;
  QAction* StopSearchButton;
  QAction* SearchInfoButton;
  QAction* MyFavoritesButton;
  QProgressBar* ProgressBar1;
  QAction* ProgressBarAction;

  QTabWidget* PageControl;
  std::array<QWidget*, 6> Pages{};  // in tab order
  std::array<QLabel*, 3> StatusPanels{};
  QTableWidget* mGrid1;  // PC cheats detail grid
  QTableWidget* mgrid2;  // walkthrough detail grid
  QTableWidget* SearchResults;
  QPlainTextEdit* SearchPreview;

  // Pop-up menu of the catalogue lists.
  QMenu* PopupMenu1;
  QAction* PopupAdd;
  QAction* PopupEdit;
  QAction* PopupQuickView;
  QAction* PopupDelete;
  QAction* PopupClone;
  QMenu* PopupFavorites;
  QAction* PopupAddFavorite;
  QAction* PopupRemoveFavorite;
  QAction* PopupSave;
  QAction* PopupPrint;
  QAction* PopupMyFavorites;
  QAction* PopupGoOnline;
  QAction* PopupOwnInfo;
  // Pop-up menus of the links list and of the text views.
  QMenu* LinksPopup;
  QAction* LinksGoOnline;
  QMenu* TextPopup;

  // Main menu items the window acts on.
  QAction* ExitItem;
  QAction* HexEditorItem;
  // "Options": "What's New " and "Filter Condition", each for "PC-Cheats", "PC-Walk" and
  // "Console" in this order.
  std::array<QAction*, 3> NewsItems{};
  std::array<QAction*, 3> FilterItems{};
  QAction* TetrisItem;
  // The "Skins" menu (skins_menu.h).
  TSkinsMenu* SkinsMenu = nullptr;

  // Entering a page: clears the panels, sets CurrentView, empties the title search box and
  // sets the tool bar and pop-up menu for the page.
  void EnterPage(int index);
  // A click on a cell of a list.
  void ListClick(ViewCode view);
  // Key down / key up in a list (and mouse moves over the links list).
  void ListKeyMove(ViewCode view);
  void ShowRowPanel2(ViewCode view);
  // Double-click, Enter or the edit command.
  void OpenEntry(ViewCode view);
  // Runs as the catalogue pop-up menu opens: locates the table row, enables "Go Online" and
  // the "Favorites" submenu. False when the list has no current row.
  bool PreparePopup();
  // "Quick View" of the pop-up menu.
  void QuickView();
  // "Add to Favorites" and "Remove from Favorites" of the pop-up menu, on the list row: the
  // entry's `favorit` and its row in the catalogue's favourites table change together.
  void AddFavourite();
  void RemoveFavourite();
  // Save and print the body of the page's current entry with the footer (pop-up menus, the
  // quick view's "Save"): PC, walkthrough and own text views, the console list row, the
  // search engine's preview; nothing on the links page.
  void SaveEntryText();
  void PrintEntryText();
  // "Clone Own Cheat": a new own entry with the title, body, system and kind of the row.
  void CloneOwnEntry();

  // Title search (title_search.h). Enter in the box and the title "Search" run it when the
  // box is not empty; SearchTitles runs it with whatever the box holds (the links page after
  // its editor closes). On the search engine page nothing happens.
  void RunTitleSearch();
  void SearchTitles();
  // The clear button: empties the box and gives the page's list back all its titles.
  void ClearSearch();
  // A click on an entry of the console page's platform list.
  void ChoosePlatform(const QString& caption);
  // "News" and "Filter" (not on the links page): the What's New window (news_filter_window.h)
  // or the filter condition window (sort_by_window.h) of the PC cheats, walkthrough or
  // console page; other pages open neither.
  void ShowNewsWindow();
  void ShowFilterWindow();
  // "Customize Toolbar" of the tool bar's pop-up menu (toolbar_customize.h): the buttons the
  // user unchecks stay hidden on every page, kept in the settings file beside the executable.
  void CustomizeToolbar();
  // The tool bar's buttons with the names the customise dialog lists.
  std::vector<std::pair<QAction*, QString>> ToolBarButtons() const;
  QMenu* ToolBarPopup;
  QAction* CustomizeToolbarItem;
  // The console page's platform list "Console" and the hidden selected platform ("All
  // Systems" or a system name); changing pages keeps it.
  QWidget* PlatformPanel;
  QLineEdit* SelectedPlatform;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct PageBinding {
    QTableView* list = nullptr;
    TRowSourceModel* model = nullptr;
    std::shared_ptr<const RowSource> rows;
    std::shared_ptr<CatalogueTable> table;
    QPlainTextEdit* text = nullptr;
    QTableWidget* grid = nullptr;
  };

  void BuildWindow();
  void BuildBanner();
  void BuildToolBar();
  void BuildPages();
  void BuildPopupMenus();
  void BuildMainMenu();
  void BuildStatusBar();
  QTableView* MakeList(ViewCode view, const QString& name, QWidget* parent);
  void RestoreLogs();
  void SaveLogs() noexcept;

  PageBinding& Binding(ViewCode view) { return bindings_[view]; }
  // The favourites table of a catalogue page (null without the catalogue's datasets).
  std::shared_ptr<TableRows> FavouriteRows(ViewCode view) const;
  bool CanChangeFavourites(ViewCode view) const;
  // The text a save or print of the page sends out and the file name a save proposes; false
  // when the page has nothing to send.
  bool EntryOutputSource(QString& text, QString& file_name) const;
  const PageBinding* FindBinding(ViewCode view) const;
  int CurrentRow(ViewCode view) const;  // -1 when the list has no current row
  void MakeFirstRowCurrent(ViewCode view);
  QVariant ListValue(ViewCode view, std::string_view field) const;
  bool HasCurrentEntry(ViewCode view) const;
  QString CounterText(ViewCode view) const;
  void ClearPanels();
  void ShowCurrentText(ViewCode view);
  void TextCommand(bool select_all);
  void ShowTextWindow(int kind);
  void ShowOffice(int page);
  void ShowModal(QDialog& dialog);
  void PreviewKey(QObject* receiver, QKeyEvent* event);
  // Reopens the list query of `view` with `sql` and shows its rows from the first; a failing
  // statement shows the engine's message and leaves the list empty. False on failure.
  bool ReopenList(ViewCode view, const char* query, const QString& sql);
  QWidget* MakePlatformPanel(QWidget* parent);
  void FitCounterPanel();
  // Shows a tool bar action where the page shows it, unless the user hid it.
  void ShowTool(QAction* action, bool shown);

  class TKeyPreview;
  std::unique_ptr<TKeyPreview> key_preview_;
  std::unique_ptr<TFullTextSearch> full_text_search_;

  std::unique_ptr<CatalogueOpener> catalogue_;
  QString exe_dir_;
  bool tables_open_ = false;
  // False when cheatlog.txt existed but could not be read: the file is then left alone at
  // shutdown instead of being replaced by this run's single line.
  bool usage_log_loaded_ = true;
  std::map<ViewCode, PageBinding> bindings_;
  TGameShortcut game_shortcut_;
  QSet<QString> hidden_tools_;  // object names of the tool bar buttons the user hid
};

// Tab captions of the pages and their views, in tab order.
struct PageInfo {
  const char* caption;
  ViewCode view;
};
inline constexpr std::array<PageInfo, 6> kMainPages = {{
    {"PC-Cheats   ", ViewCode::PcCheats},
    {"PC-Walkthrough   ", ViewCode::PcWalkthrough},
    {"Console   ", ViewCode::Console},
    {"Search Engine  ", ViewCode::SearchEngine},
    {"Own Base ", ViewCode::OwnBase},
    {"Links  ", ViewCode::Links},
}};

}  // namespace hv
