/*
 * Drives the search engine page. The constructor puts the option groups above the result grid and
 * wires the buttons, the box's Enter key and the grid's clicks and keys. Search copies the box and
 * the options into a request, creates a TFullTextScan and starts a zero-interval single-shot
 * timer. Each timeout runs RunSlice, which steps the scan in batches of kRecordsPerStep records
 * until kSliceMs have passed, appends the hits and rearms the timer. Finish, Stop and Cancel all
 * go through EndScan, which stops the timer and drops the scan, so a later timeout finds no scan
 * and returns at once.
 */
#include "app/main/full_text_search.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue_datasets.h"
#include "app/main/form1.h"
#include "app/platform_services.h"
#include "app/text/windows_1252.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

// kIncludeCaptions is indexed like the Include check boxes that fill request.Include; kSearchingIn
// is indexed by the scan's Current value.
constexpr const char* kIncludeCaptions[kSearchCatalogueCount] = {"PC-Cheats", "PC-Walkthrough",
                                                                 "Console Cheats", "Own Base"};
constexpr const char* kSearchingIn[kSearchCatalogueCount] = {
    "Searching in PC-Cheats....", "Searching in PC-Walk....", "Searching in Console Cheats....",
    "Searching in Own Base Cheats...."};
// Records tested between two looks at the clock.
constexpr int kRecordsPerStep = 16;

// The page whose editor opens a hit of that catalogue mark.
std::optional<ViewCode> MarkView(const QString& mark) {
  // Marks are compared as whole strings, so a mark such as "01" or " 1" maps to nothing and
  // OpenRow ignores that row.
  if (mark == QLatin1String("1")) return ViewCode::OwnBase;
  if (mark == QLatin1String("2")) return ViewCode::PcCheats;
  if (mark == QLatin1String("3")) return ViewCode::PcWalkthrough;
  if (mark == QLatin1String("4")) return ViewCode::Console;
  return std::nullopt;
}

// Returns an empty string for a cell without an item, which is how the trailing empty row reads.
QString Cell(const QTableWidget& grid, int row, int column) {
  const QTableWidgetItem* item = grid.item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

// The options bar is inserted at the top only when the page's layout is a QVBoxLayout; otherwise
// it is created with the page as parent but is not placed in a layout.
TFullTextSearch::TFullTextSearch(TForm1& form, CatalogueDatasets& catalogue)
    : form_(form), catalogue_(catalogue) {
  QWidget* page = form_.Pages[static_cast<size_t>(form_.PageIndex(ViewCode::SearchEngine))];
  if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout()))
    layout->insertWidget(0, BuildOptions(page));

  QTableWidget* grid = form_.SearchResults;
  grid->setColumnCount(kColumnCount);
  grid->setHorizontalHeaderLabels(
      {QStringLiteral("Title"), QStringLiteral("Platform"), QString(), QString(), QString()});
  // Body, mark and ID stay in the grid for SelectRow and OpenRow to read, but they are hidden from
  // view.
  for (int column : {kBody, kMark, kId}) grid->setColumnHidden(column, true);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of 20 pixels.
  grid->verticalHeader()->setDefaultSectionSize(20);
  // The filter turns printable key presses in the grid into OpenRow calls (see eventFilter).
  grid->installEventFilter(this);
  connect(grid, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenRow(row); });

  for (QAction* action : {form_.FullTextSearchButton, form_.StopSearchButton}) {
    action->setProperty("hvPending", false);
    action->setEnabled(true);
  }
  connect(form_.FullTextSearchButton, &QAction::triggered, this, &TFullTextSearch::Search);
  connect(form_.StopSearchButton, &QAction::triggered, this, &TFullTextSearch::Stop);
  if (QLineEdit* edit = form_.FullTextSearchBox->lineEdit()) {
    // Enter with an empty box does nothing; Search itself also rejects a box that holds only
    // blanks.
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      if (!form_.FullTextSearchBox->currentText().isEmpty()) Search();
    });
  }

  // Being single-shot with a zero interval, each slice runs after the pending events have been
  // handled, and RunSlice rearms the timer for the next slice.
  slice_timer_.setSingleShot(true);
  slice_timer_.setInterval(0);
  connect(&slice_timer_, &QTimer::timeout, this, &TFullTextSearch::RunSlice);
}

TFullTextSearch::~TFullTextSearch() {
  // EndScan also resets the form's cursor, so the form must still be alive when this object is
  // destroyed.
  Cancel();
}

// Builds the three groups. The Include boxes, "whole word" and "Title" start checked; "exact word"
// starts unchecked.
QWidget* TFullTextSearch::BuildOptions(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("SearchOptions"));
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* include = new QGroupBox(QStringLiteral("Include"), bar);
  include->setObjectName(QStringLiteral("IncludeGroup"));
  auto* include_layout = new QHBoxLayout(include);
  for (int i = 0; i < kSearchCatalogueCount; ++i) {
    Include[static_cast<size_t>(i)] = new QCheckBox(QLatin1String(kIncludeCaptions[i]), include);
    Include[static_cast<size_t>(i)]->setChecked(true);
    include_layout->addWidget(Include[static_cast<size_t>(i)]);
  }

  auto* options = new QGroupBox(QStringLiteral("Options"), bar);
  options->setObjectName(QStringLiteral("OptionsGroup"));
  auto* options_layout = new QHBoxLayout(options);
  WholeWord = new QCheckBox(QStringLiteral("whole word"), options);
  WholeWord->setChecked(true);
  ExactWord = new QCheckBox(QStringLiteral("exact word"), options);
  options_layout->addWidget(WholeWord);
  options_layout->addWidget(ExactWord);

  auto* by = new QGroupBox(QStringLiteral("Search by"), bar);
  by->setObjectName(QStringLiteral("SearchByGroup"));
  auto* by_layout = new QHBoxLayout(by);
  ByTitle = new QRadioButton(QStringLiteral("Title"), by);
  ByTitle->setChecked(true);
  ByContent = new QRadioButton(QStringLiteral("Content"), by);
  by_layout->addWidget(ByTitle);
  by_layout->addWidget(ByContent);

  for (QGroupBox* group : {include, options, by}) {
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(group);
  }
  layout->addStretch();
  // The groups keep their own height; the grid and the preview take the rest of the page.
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return bar;
}

// The query goes to the front of the history even when it is already listed, and entries beyond
// kHistoryLength are dropped from the end. For example, with 8 entries present, inserting a ninth
// removes the oldest.
void TFullTextSearch::Search() {
  const QString text = form_.FullTextSearchBox->currentText();
  if (text.trimmed().isEmpty()) return;
  Cancel();  // a running search ends before the new one starts

  form_.ProgressBarAction->setVisible(true);
  // A range of 0..0 shows a busy bar until the first step sets a real range.
  form_.ProgressBar1->setRange(0, 0);
  form_.ProgressBar1->setValue(0);
  form_.setCursor(Qt::WaitCursor);
  for (QLabel* panel : form_.StatusPanels) panel->clear();
  form_.SearchPreview->clear();
  form_.SearchResults->clearContents();
  // This leaves one empty row: each hit is written into the last row, and a new empty row is
  // appended below it.
  form_.SearchResults->setRowCount(1);

  QComboBox* box = form_.FullTextSearchBox;
  box->insertItem(0, text);
  while (box->count() > kHistoryLength) box->removeItem(box->count() - 1);
  box->setCurrentIndex(0);

  TFullTextRequest request;
  request.Query = Utf16ToCp1252(text.toStdU16String());
  request.Content = ByContent->isChecked();
  request.WholeWord = WholeWord->isChecked();
  // The check box captioned "exact word" controls the request's ExactCase flag.
  request.ExactCase = ExactWord->isChecked();
  for (size_t i = 0; i < Include.size(); ++i) request.Include[i] = Include[i]->isChecked();
  // This lambda configures each table the scan opens: the catalogue's session and alias, not in
  // memory, with automatic indexes and caching.
  scan_ = std::make_unique<TFullTextScan>(std::move(request), [](TEasyTable& table) {
    table.SetSessionName(CatalogueDatasets::kSessionName);
    table.SetDatabaseName(CatalogueDatasets::kAlias);
    table.SetInMemory(false);
    table.SetAutoIndexes(true);
    table.SetCacheEnabled(true);
  });
  // A value of -1 makes ShowCatalogueStatus write panel 1 on the first step.
  shown_catalogue_ = -1;
  hits_ = 0;
  // clock_ runs from here until Finish, which stores LastSearchMs; a stopped search never writes
  // it.
  clock_.start();
  // The window repaints before the first slice.
  slice_timer_.start();
}

// A timeout that arrives after EndScan finds no scan and returns.
void TFullTextSearch::RunSlice() {
  if (!scan_) return;
  QElapsedTimer slice;
  slice.start();
  std::vector<TFullTextHit> hits;
  // At least one step runs per slice, then more while the slice is under kSliceMs. For example, if
  // each step of 16 records takes 2 ms, the eighth step ends at 16 ms and the timer is rearmed.
  do {
    ShowCatalogueStatus();
    hits.clear();
    try {
      scan_->Step(kRecordsPerStep, hits);
    } catch (const std::exception& e) {
      EndScan();
      form_.Services->ShowError(&form_, QString::fromUtf8(e.what()));
      return;
    }
    for (const TFullTextHit& hit : hits) AppendHit(hit);
    if (scan_->Done()) {
      Finish();
      return;
    }
    // The bar gets its real range only while the scan continues; Finish hides the bar.
    form_.ProgressBar1->setRange(0, scan_->RecordCount());
    form_.ProgressBar1->setValue(scan_->Position());
  } while (slice.elapsed() < kSliceMs);
  slice_timer_.start();
}

void TFullTextSearch::ShowCatalogueStatus() {
  // Panel 1 is rewritten only when the scan moves to another catalogue.
  const int current = static_cast<int>(scan_->Current());
  // Nothing is written once the scan is done.
  if (scan_->Done() || current == shown_catalogue_) return;
  shown_catalogue_ = current;
  form_.StatusPanels[1]->setText(QLatin1String(kSearchingIn[current]));
}

void TFullTextSearch::AppendHit(const TFullTextHit& hit) {
  QTableWidget* grid = form_.SearchResults;
  // The hit fills the empty last row and a fresh empty row is inserted below it, so exactly one
  // empty row stays at the end while hits arrive.
  const int row = grid->rowCount() - 1;  // the empty row below the hits
  const QString values[kColumnCount] = {
      QString::fromStdString(hit.Title), QString::fromStdString(hit.Platform),
      QString::fromStdString(hit.Body), QString::fromStdString(hit.Mark), QString::number(hit.Id)};
  for (int column = 0; column < kColumnCount; ++column)
    grid->setItem(row, column, new QTableWidgetItem(values[column]));
  grid->insertRow(grid->rowCount());
  ++hits_;
}

void TFullTextSearch::Finish() {
  EndScan();
  // With no hits, the single empty row stays in the grid.
  if (hits_ == 0) {
    form_.StatusPanels[0]->setText(QStringLiteral("  Cheats found: 0"));
  } else {
    form_.SearchResults->removeRow(form_.SearchResults->rowCount() - 1);
    form_.StatusPanels[0]->setText(QStringLiteral(" Cheats found: ") + QString::number(hits_));
  }
  form_.ProgressBarAction->setVisible(false);
  form_.StatusPanels[1]->clear();
  // This is the only place last_search_ms_ is written.
  last_search_ms_ = clock_.elapsed();
  emit Finished();
}

void TFullTextSearch::Stop() {
  // The hits found so far, the empty row below them and the progress bar stay; the count is
  // not written.
  EndScan();
}

// Does the same as Stop; the two differ only in where they are called from.
void TFullTextSearch::Cancel() {
  EndScan();
}

// EndScan itself touches neither the grid nor the status panels; Finish updates them after calling
// it.
void TFullTextSearch::EndScan() {
  slice_timer_.stop();
  scan_.reset();
  form_.unsetCursor();
}

void TFullTextSearch::SelectRow(int row) {
  const QTableWidget& grid = *form_.SearchResults;
  const QString title = Cell(grid, row, kTitle);
  // A row without a title, such as the trailing empty row, changes nothing.
  if (title.isEmpty()) return;
  form_.SearchPreview->clear();
  form_.SearchPreview->setPlainText(Cell(grid, row, kBody));
  form_.StatusPanels[2]->setText(QStringLiteral("Platform: ") + Cell(grid, row, kPlatform));
  form_.StatusPanels[1]->setText(title);
}

void TFullTextSearch::OpenRow(int row) {
  if (row < 0) return;
  const QTableWidget& grid = *form_.SearchResults;
  const std::optional<ViewCode> view = MarkView(Cell(grid, row, kMark));
  if (!view) return;  // the empty row
  bool ok = false;
  // An ID that is not a number, or an unset OpenEditor callback, opens nothing.
  const int id = Cell(grid, row, kId).toInt(&ok);
  if (ok && form_.OpenEditor) form_.OpenEditor(*view, id);
}

// A printable key typed in the grid opens the current row's hit and is consumed; other keys and
// events pass on unchanged.
bool TFullTextSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_.SearchResults && event->type() == QEvent::KeyPress) {
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
      OpenRow(form_.SearchResults->currentRow());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace hv
