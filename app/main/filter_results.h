// What the two filter windows (TSortby, "Filter Condition", and Tpcfilter, " What's New
// Pussycat?") share: three query datasets of their own, one each for `cheat`, `walk` and
// `konsole`, so the main window's lists stay as they are; the result list that fits the page
// the window was opened on (titles for PC cheats and walkthroughs, titles and systems for
// console cheats); the catalogue box; a status bar of three panels; the no-result flag; and
// opening a listed entry in its editor.
//
//   RunStatement("Select * from cheat where Flag = 0 order by titel");  // shows the rows
//   ShowNoResult();  // closes the three queries: empty list, clicks do nothing
//
// Selecting a row (click, arrow keys, mouse press, move or release over the list) fills the
// panels with "Cheat "/"Walk " + position + " / " + count, the title and "System: ...", and
// calls ShowRowDetails. Double-click or Enter opens the entry through the context's
// open-entry hook (the main window's), then puts the list back on that entry. While the
// no-result flag is set (from opening until a first statement ran) the list ignores clicks,
// keys and double-clicks. The queries run on the catalogue's database ("hintvault") and are
// closed when the window goes.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "app/view_code.h"

class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;

namespace hv {

class PlatformServices;
class TEasyQuery;
class TRowSourceModel;

// What a filter window borrows from the main window.
struct TFilterWindowContext {
  ViewCode view = ViewCode::PcCheats;    // PcCheats, PcWalkthrough or Console
  PlatformServices* services = nullptr;  // error messages of failing statements
  // Opens the page's editor modally on the entry `id` (the main window's open-entry hook);
  // empty: opening does nothing.
  std::function<void(ViewCode, int id)> open_entry;
  // Shows the window's own modal windows ("Info  "); empty: QDialog::exec.
  std::function<void(QDialog&)> exec_modal;
};

// The catalogue name the catalogue box shows: "PC-Cheats", "PC-Walkthrough", "Console-Cheats".
QString FilterCatalogueName(ViewCode view);
// The entry table of a filter page: "cheat", "walk" or "konsole".
QString FilterTableName(ViewCode view);

class TFilterWindow : public QDialog {
  Q_OBJECT

 public:
  ~TFilterWindow() override;

  ViewCode View() const { return context_.view; }
  bool NoResult() const { return no_result_; }
  // The list of the window's page (the other one stays hidden).
  QTableView* ResultList() const;
  QTableView* TitleList() const { return title_list_; }
  QTableView* TitleSystemList() const { return title_system_list_; }
  QLineEdit* CatalogueBox() const { return catalogue_box_; }
  std::array<QLabel*, 3> StatusPanels{};
  // The query of the window's page.
  TEasyQuery& PageQuery() const;

  // Closes the page's query, gives it `sql` and opens it, with the hourglass up; the
  // panels (and ClearDetails) are cleared first and the no-result flag goes. A failing
  // statement shows the engine's message; the list is empty then. False on failure.
  bool RunStatement(const QString& sql);
  // Closes all three queries and sets the no-result flag.
  void ShowNoResult();
  // Fills the panels from the current row (when the flag is clear and the title not empty).
  void ShowSelection();
  // Opens the current row's entry and puts the list back on it afterwards.
  void OpenSelected();

 protected:
  TFilterWindow(TFilterWindowContext context, QWidget* parent);

  // The result area (both lists) and the status bar, for the subclass's layout.
  QWidget* ResultArea() const { return result_area_; }
  QStatusBar* StatusBar() const { return status_bar_; }
  void ClearPanels();
  // Run before each statement, and after a row was selected.
  virtual void ClearDetails() {}
  virtual void ShowRowDetails(int /*row*/) {}
  // The value of `field` in `row` of the page's result.
  QVariant ResultValue(int row, std::string_view field) const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void ExecModal(QDialog& dialog);

 private:
  QTableView* MakeList(bool with_system);
  int CurrentRow() const;
  TRowSourceModel* PageModel() const;
  void CloseQueries() noexcept;

  TFilterWindowContext context_;
  // cheat, walk, konsole.
  std::array<std::unique_ptr<TEasyQuery>, 3> queries_;
  QWidget* result_area_ = nullptr;
  QTableView* title_list_ = nullptr;
  QTableView* title_system_list_ = nullptr;
  TRowSourceModel* title_model_ = nullptr;
  TRowSourceModel* title_system_model_ = nullptr;
  QLineEdit* catalogue_box_ = nullptr;
  QStatusBar* status_bar_ = nullptr;
  bool no_result_ = true;
};

}  // namespace hv
