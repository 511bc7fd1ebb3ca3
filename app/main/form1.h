// The main window TForm1: the program's only long-lived window.
//
// Creating it opens the catalogue (with progress on the splash window), then restores the
// usage log and the search history; destroying it writes both back beside the executable and
// closes the tables. It owns the catalogue for the life of the process.
//
// Layout: caption "  HintVault-DataBase 2016", 935 x 705, centred; a tool bar with the title
// and full-text search boxes, the page control with the six catalogue pages, and a status bar
// of three panels (110 and 300 pixels wide, the third taking the rest).
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <array>
#include <memory>

#include "app/catalogue_opener.h"
#include "app/view_code.h"

namespace hv {

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 935;
  static constexpr int kHeight = 705;

  // exe_dir: the directory of the executable with a trailing separator; the catalogue file and
  // both logs are named with it in full.
  TForm1(std::unique_ptr<CatalogueOpener> catalogue, const QString& exe_dir,
         QWidget* parent = nullptr);
  ~TForm1() override;

  CatalogueOpener& Catalogue() { return *catalogue_; }
  // True when every table and query of the catalogue was opened at creation.
  bool TablesOpen() const { return tables_open_; }
  const QString& ExeDir() const { return exe_dir_; }

  // Places the window in the middle of its screen.
  void CenterOnScreen();

  // Page model.
  ViewCode CurrentView = ViewCode::PcCheats;

  // Start of this run, kept for the usage log.
  double RunStartTime = 0;  // time of day as a fraction of a day
  QString datum;            // start date as "y.mm.dd"
  QString szeit;            // start time as text
  QStringList logbuch;      // lines of the usage log

  // Controls.
  QToolBar* ToolBar1;
  QLineEdit* TitleSearchBox;
  QComboBox* FullTextSearchBox;  // its item list is the search history, newest first
  QTabWidget* PageControl;
  std::array<QWidget*, 6> Pages{};  // in tab order
  std::array<QLabel*, 3> StatusPanels{};

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void RestoreLogs();
  void SaveLogs() noexcept;

  std::unique_ptr<CatalogueOpener> catalogue_;
  QString exe_dir_;
  bool tables_open_ = false;
  // False when cheatlog.txt existed but could not be read: the file is then left alone at
  // shutdown instead of being replaced by this run's single line.
  bool usage_log_loaded_ = true;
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
