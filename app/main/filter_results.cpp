/*
 * Sets up and drives the parts the filter windows share: three named queries on the catalogue
 * session, two result lists, a read-only catalogue box and three status panels. Only the page's
 * list is shown, and only its model gets a DatasetRowSource over the page's query. RunStatement
 * reopens that query with new SQL and resets the model, and ShowSelection reads the current row
 * back through the model's source into the panels. OpenSelected hands the row's ID to the
 * open-entry hook and then finds the row again. An event filter on the page's list and its
 * viewport routes keys and mouse events, and swallows them while the no-result flag is set.
 */
#include "app/main/filter_results.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/list_keys.h"
#include "app/main/row_source_model.h"
#include "app/platform_services.h"
#include "engine/sql/easy_query.h"

namespace hv {

namespace {

// Gives the index into queries_, in the order of kQueryNames (cheat, walk, konsole). Any other
// view uses the cheat query, matching the constructor's mapping to PcCheats.
size_t QueryIndex(ViewCode view) {
  switch (view) {
    case ViewCode::PcWalkthrough:
      return 1;
    case ViewCode::Console:
      return 2;
    default:
      return 0;
  }
}

// The hourglass while a statement runs.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

QString FilterCatalogueName(ViewCode view) {
  switch (view) {
    case ViewCode::PcWalkthrough:
      return QStringLiteral("PC-Walkthrough");
    case ViewCode::Console:
      return QStringLiteral("Console-Cheats");
    default:
      return QStringLiteral("PC-Cheats");
  }
}

QString FilterTableName(ViewCode view) {
  switch (view) {
    case ViewCode::PcWalkthrough:
      return QStringLiteral("walk");
    case ViewCode::Console:
      return QStringLiteral("konsole");
    default:
      return QStringLiteral("cheat");
  }
}

TFilterWindow::TFilterWindow(TFilterWindowContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)) {
  // Narrows the view to the three pages so that FilterCatalogueName, QueryIndex, ResultList and
  // the status texts all agree on one page.
  if (context_.view != ViewCode::PcWalkthrough && context_.view != ViewCode::Console)
    context_.view = ViewCode::PcCheats;
  constexpr const char* kQueryNames[] = {"FilterCheat", "FilterWalk", "FilterKonsole"};
  for (size_t i = 0; i < queries_.size(); ++i) {
    queries_[i] = std::make_unique<TEasyQuery>(kQueryNames[i]);
    queries_[i]->SetSessionName(CatalogueDatasets::kSessionName);
    queries_[i]->SetDatabaseName(CatalogueDatasets::kAlias);
  }

  result_area_ = new QWidget(this);
  auto* layout = new QVBoxLayout(result_area_);
  layout->setContentsMargins(0, 0, 0, 0);
  title_list_ = MakeList(false);
  title_system_list_ = MakeList(true);
  // These casts hold because MakeList gives each list a TRowSourceModel.
  title_model_ = static_cast<TRowSourceModel*>(title_list_->model());
  title_system_model_ = static_cast<TRowSourceModel*>(title_system_list_->model());
  layout->addWidget(title_list_);
  layout->addWidget(title_system_list_);
  const bool console = context_.view == ViewCode::Console;
  title_list_->setVisible(!console);
  title_system_list_->setVisible(console);
  // Only the page's model gets a source; the hidden list's model stays without one.
  PageModel()->SetSource(std::make_shared<DatasetRowSource>(PageQuery()));

  catalogue_box_ = new QLineEdit(FilterCatalogueName(context_.view), this);
  catalogue_box_->setObjectName(QStringLiteral("CatalogueBox"));
  catalogue_box_->setReadOnly(true);

  status_bar_ = new QStatusBar(this);
  status_bar_->setSizeGripEnabled(false);
  constexpr int kPanelWidths[] = {110, 300};
  for (size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = new QLabel(status_bar_);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    // The first two panels (position, title) get minimum widths, and the third (system) takes the
    // stretch.
    if (i < 2) {
      StatusPanels[i]->setMinimumWidth(kPanelWidths[i]);
      status_bar_->addWidget(StatusPanels[i]);
    } else {
      status_bar_->addWidget(StatusPanels[i], 1);
    }
  }
}

TFilterWindow::~TFilterWindow() {
  // The lists let go of the rows before the queries close.
  title_model_->SetSource(nullptr);
  title_system_model_->SetSource(nullptr);
  CloseQueries();
}

QTableView* TFilterWindow::MakeList(bool with_system) {
  using K = TListColumn::Kind;
  std::vector<TListColumn> columns = {{"", "flag", K::FlagIcon}, {"Title", "titel"}};
  if (with_system) columns.push_back({"System", "System"});
  auto* list = new QTableView(result_area_);
  list->setObjectName(with_system ? QStringLiteral("TitleSystemList")
                                  : QStringLiteral("TitleList"));
  list->setModel(new TRowSourceModel(std::move(columns), list));
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setWordWrap(false);
  list->setAlternatingRowColors(true);
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(20);
  list->horizontalHeader()->setSectionsMovable(false);
  list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  list->setColumnWidth(0, 24);
  if (with_system) list->setColumnWidth(1, 260);
  list->horizontalHeader()->setStretchLastSection(true);
  // Installed on both because key presses reach the view while mouse events reach its viewport.
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  // A double-click opens the entry only once a statement has run. eventFilter passes double-clicks
  // on so that this signal fires.
  connect(list, &QTableView::doubleClicked, this, [this] {
    if (!no_result_) OpenSelected();
  });
  return list;
}

QTableView* TFilterWindow::ResultList() const {
  return context_.view == ViewCode::Console ? title_system_list_ : title_list_;
}

TEasyQuery& TFilterWindow::PageQuery() const {
  return *queries_[QueryIndex(context_.view)];
}

TRowSourceModel* TFilterWindow::PageModel() const {
  return context_.view == ViewCode::Console ? title_system_model_ : title_model_;
}

// Each failure is caught and logged so the remaining queries still close. The destructor calls
// this, and an exception must not escape there.
void TFilterWindow::CloseQueries() noexcept {
  for (auto& query : queries_) {
    try {
      query->Close();
    } catch (const std::exception& e) {
      qWarning("Closing a filter query failed: %s", e.what());
    }
  }
}

void TFilterWindow::ExecModal(QDialog& dialog) {
  if (context_.exec_modal) {
    context_.exec_modal(dialog);
  } else {
    dialog.exec();
  }
}

void TFilterWindow::ClearPanels() {
  for (QLabel* panel : StatusPanels) panel->clear();
}

bool TFilterWindow::RunStatement(const QString& sql) {
  // The cursor is restored when `wait` goes out of scope, on every return path.
  TWaitCursor wait;
  ClearPanels();
  ClearDetails();
  no_result_ = false;
  bool opened = true;
  TEasyQuery& query = PageQuery();
  try {
    query.Close();
    query.SetSQLText(sql.toStdString());
    query.Open();
  } catch (const std::exception& e) {
    opened = false;
    if (context_.services) context_.services->ShowError(this, QString::fromUtf8(e.what()));
  }
  // The model is reset even after a failure, so the list shows the new, possibly empty, result
  // rather than the previous rows. Clearing the current index leaves no row selected.
  PageModel()->Reset();
  ResultList()->setCurrentIndex({});
  return opened;
}

void TFilterWindow::ShowNoResult() {
  CloseQueries();
  no_result_ = true;
  // Both models are reset so that neither list keeps showing rows of the closed queries.
  title_model_->Reset();
  title_system_model_->Reset();
}

int TFilterWindow::CurrentRow() const {
  const QModelIndex index = ResultList()->currentIndex();
  // Also returns -1 when the index points past the rows, as after a reset that left fewer rows.
  if (!index.isValid() || index.row() >= PageModel()->rowCount()) return -1;
  return index.row();
}

QVariant TFilterWindow::ResultValue(int row, std::string_view field) const {
  const RowSource* rows = PageModel()->Source();
  return rows ? rows->Value(row, field) : QVariant();
}

void TFilterWindow::ShowSelection() {
  if (no_result_) return;
  const int row = CurrentRow();
  if (row < 0) return;
  const QString title = ResultValue(row, "titel").toString();
  if (title.isEmpty()) return;
  const char* prefix = context_.view == ViewCode::PcWalkthrough ? "Walk " : "Cheat ";
  // The position counts from 1, so row 0 of 12 rows shows "Cheat 1 / 12".
  StatusPanels[0]->setText(QLatin1String(prefix) + QString::number(row + 1) +
                           QStringLiteral(" / ") + QString::number(PageModel()->rowCount()));
  StatusPanels[1]->setText(title);
  switch (context_.view) {
    case ViewCode::PcWalkthrough:
      StatusPanels[2]->setText(QStringLiteral("System: PC-Walk"));
      break;
    case ViewCode::Console:
      StatusPanels[2]->setText(QStringLiteral("System: ") + ResultValue(row, "system").toString());
      break;
    default:
      StatusPanels[2]->setText(QStringLiteral("System: PC-Cheat"));
      break;
  }
  ShowRowDetails(row);
}

void TFilterWindow::OpenSelected() {
  if (no_result_) return;
  const int row = CurrentRow();
  if (row < 0 || ResultValue(row, "titel").toString().isEmpty()) return;
  const int id = ResultValue(row, "ID").toInt();
  if (!context_.open_entry) return;
  context_.open_entry(context_.view, id);
  // Back on the entry: the editor may have moved it (a changed title) or taken it out.
  TRowSourceModel* model = PageModel();
  model->Reset();
  // If the ID is no longer listed, the old position is kept but clamped to the last row: row 4
  // becomes row 3 when only 4 rows remain. With no rows left the target is -1 and nothing is
  // selected.
  const int found = FindRowOfId(*model->Source(), id, row);
  const int count = model->rowCount();
  const int target = found >= 0 ? found : std::min(row, count - 1);
  if (target >= 0) {
    // Column 1 is the title column, which both lists have.
    const QModelIndex index = model->index(target, 1);
    ResultList()->setCurrentIndex(index);
    ResultList()->scrollTo(index);
    ShowSelection();
  }
}

bool TFilterWindow::eventFilter(QObject* watched, QEvent* event) {
  QTableView* list = ResultList();
  const QEvent::Type type = event->type();
  const bool on_list = watched == list;
  const bool on_viewport = watched == list->viewport();
  // Only the page's list and its viewport are handled here. The hidden list and all other objects
  // go to the default filter.
  if (!on_list && !on_viewport) return QDialog::eventFilter(watched, event);
  const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
  const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                     type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
  if (!key && !mouse) return QDialog::eventFilter(watched, event);
  if (no_result_) return true;  // nothing to select or open yet
  if (on_list && type == QEvent::KeyPress) {
    auto* key_event = static_cast<QKeyEvent*>(event);
    if (key_event->key() == Qt::Key_Return || key_event->key() == Qt::Key_Enter) {
      OpenSelected();
      return true;
    }
    // When MoveToFirstOrLastRow takes the key, the current row is already set, so the panels are
    // filled at once and the key is consumed.
    if (MoveToFirstOrLastRow(*list, *key_event)) {
      ShowSelection();
      return true;
    }
  }
  // Passed on untouched so that the view emits doubleClicked, which opens the entry.
  if (type == QEvent::MouseButtonDblClick) return QDialog::eventFilter(watched, event);
  if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
    // The list moves its current row after this filter: fill the panels afterwards.
    QMetaObject::invokeMethod(this, &TFilterWindow::ShowSelection, Qt::QueuedConnection);
  } else {
    // Releases and moves arrive after the list has set its row, so the panels can be filled now.
    ShowSelection();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace hv
