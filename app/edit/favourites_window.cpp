/*
 * Builds the favourites dialog. It has one read-only list per catalogue, each with a row-source
 * model over that catalogue's favourites table, one shared pop-up menu and an event filter on
 * every list. Every command works on the active tab: ShowTab sets active_, and lists_, models_,
 * tables_ and kTabInfo are all indexed by it. Selecting and opening reach the main window only
 * through the hooks. Switching tabs, opening an editor and removing a favourite each end in
 * ReadAgain, which refreshes the table, resets the model and puts both the table cursor and the
 * list selection back on a clamped row.
 */
#include "app/edit/favourites_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

#include "app/catalogue_datasets.h"
#include "app/main/dataset_row_source.h"
#include "app/main/row_source.h"
#include "app/main/row_source_model.h"
#include "app/platform_services.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

// Constants for one tab. The position in kTabInfo is the tab index, and FavouriteTablesOf reads
// the same array, so tables and tabs line up by construction. shows_system adds a System column to
// the list.
struct TTabInfo {
  const char* caption;
  std::string_view favourites;
  std::string_view entries;
  ViewCode view;
  bool shows_system;
  const char* key_prefix;   // panel 0 after a key ("Favorit " after a click)
  const char* system_text;  // panel 2; nullptr: "System: " + the row's system
};

constexpr std::array<TTabInfo, Tmyfav::kTabs> kTabInfo = {{
    {"PC-Cheats", "favorit", "cheat", ViewCode::PcCheats, false, "Cheat ", "System: PC-Cheat"},
    {"PC-Walkthroughs", "favoritw", "walk", ViewCode::PcWalkthrough, false, "Cheat ",
     "System: PC-Walkthrough"},
    {"Console", "favoritc", "konsole", ViewCode::Console, true, "Favorit ", nullptr},
    {"Own Base", "favorito", "own", ViewCode::OwnBase, true, "Cheat ", nullptr},
}};

constexpr char kFixedText[] =
    "Your favourite games, one list for each catalogue.\n\n"
    "Double-click a title (or select it and press Enter) to open its cheats. "
    "Right-click a title and choose \"Remove from Favorites\" to take it off the list.\n\n"
    "A title becomes a favourite with \"Add to Favorites\" in its editor or in the "
    "pop-up menu of the main window's lists.";

// A gold star on a dark disc.
QPixmap FavouritesPicture() {
  constexpr int kSize = 96;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(30, 62, 120));
  painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
  QPainterPath star;
  const QPointF centre(kSize / 2.0, kSize / 2.0 + 3);
  // The ten corners alternate between outer radius 38 and inner radius 16, 36 degrees apart,
  // starting straight up. With the centre at (48, 51), i = 0 gives angle -π/2 and so the point
  // (48, 13).
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? 38.0 : 16.0;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    if (i == 0) {
      star.moveTo(point);
    } else {
      star.lineTo(point);
    }
  }
  star.closeSubpath();
  painter.setBrush(QColor(250, 200, 40));
  painter.setPen(QPen(QColor(200, 140, 20), 2));
  painter.drawPath(star);
  return pixmap;
}

// Returns null for a table the catalogue lacks or has not opened, so callers can tell which tables
// are usable.
std::shared_ptr<TableRows> OpenRows(const CatalogueDatasets& catalogue, std::string_view name) {
  TEasyTable* table = catalogue.Table(name);
  if (table == nullptr || !table->Active()) return nullptr;
  return std::make_shared<DatasetRowSource>(*table);
}

}  // namespace

// Tab i gets the favourites table and the entry table named in kTabInfo[i].
std::array<TFavouriteTables, Tmyfav::kTabs> FavouriteTablesOf(const CatalogueDatasets& catalogue) {
  std::array<TFavouriteTables, Tmyfav::kTabs> tables;
  for (size_t i = 0; i < tables.size(); ++i) {
    tables[i] = {OpenRows(catalogue, kTabInfo[i].favourites),
                 OpenRows(catalogue, kTabInfo[i].entries)};
  }
  return tables;
}

// Views without a catalogue of their own leave the switch and get catalogue 1, the same as
// PcCheats.
int FavouritesCatalogueOfView(ViewCode view) {
  switch (view) {
    case ViewCode::PcWalkthrough:
      return 2;
    case ViewCode::Console:
      return 3;
    case ViewCode::OwnBase:
      return 4;
    case ViewCode::PcCheats:
    case ViewCode::SearchEngine:
    case ViewCode::Links:
      break;
  }
  return 1;
}

Tmyfav::Tmyfav(std::array<TFavouriteTables, kTabs> tables, int catalogue,
               PlatformServices& services, TFavouritesHooks hooks, QWidget* parent)
    : QDialog(parent), tables_(std::move(tables)), services_(services), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("Tmyfav"));
  setWindowTitle(QStringLiteral("My Favorites "));
  resize(kWidth, kHeight);

  auto* layout = new QHBoxLayout(this);
  auto* side = new QVBoxLayout;
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Picture"));
  picture->setPixmap(FavouritesPicture());
  picture->setAlignment(Qt::AlignHCenter);
  side->addWidget(picture);
  auto* text = new QLabel(QLatin1String(kFixedText), this);
  text->setObjectName(QStringLiteral("FixedText"));
  text->setWordWrap(true);
  text->setFixedWidth(190);
  text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  side->addWidget(text, 1);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  connect(close_, &QPushButton::clicked, this, &Tmyfav::CloseClick);
  side->addWidget(close_);
  layout->addLayout(side);

  menu_ = new QMenu(this);
  connect(menu_->addAction(QStringLiteral("Remove from Favorites")), &QAction::triggered, this,
          &Tmyfav::RemoveFavourite);

  tabs_ = new QTabWidget(this);
  for (int tab = 0; tab < kTabs; ++tab)
    tabs_->addTab(MakeList(tab), QLatin1String(kTabInfo[static_cast<size_t>(tab)].caption));
  layout->addWidget(tabs_, 1);

  // An out-of-range catalogue number is clamped first: 0 opens tab 0, and 7 opens tab 3 (catalogue
  // 4).
  const int first = std::clamp(catalogue, 1, kTabs) - 1;
  tabs_->setCurrentIndex(first);
  ShowTab(first);
  // This is connected only after the explicit ShowTab, so the starting tab is read exactly once,
  // directly.
  connect(tabs_, &QTabWidget::currentChanged, this, &Tmyfav::ShowTab);
}

Tmyfav::~Tmyfav() = default;

// Creates the list for `tab` and its model over that tab's favourites table. Both are stored in
// lists_ and models_, which the other methods index by active_.
QTableView* Tmyfav::MakeList(int tab) {
  const TTabInfo& info = kTabInfo[static_cast<size_t>(tab)];
  std::vector<TListColumn> columns = {{QStringLiteral("Title"), "titel"}};
  if (info.shows_system) columns.push_back({QStringLiteral("System"), "system"});
  auto* list = new QTableView(this);
  list->setObjectName(QStringLiteral("FavoritesList%1").arg(tab + 1));
  auto* model = new TRowSourceModel(std::move(columns), list);
  model->SetSource(tables_[static_cast<size_t>(tab)].favourites);
  list->setModel(model);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(20);
  list->horizontalHeader()->setStretchLastSection(true);
  if (info.shows_system) list->setColumnWidth(0, 260);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter lets eventFilter catch Enter, character keys and Up/Down releases, but it acts only
  // for the active list.
  list->installEventFilter(this);
  connect(list, &QWidget::customContextMenuRequested, this,
          [this, list](const QPoint& pos) { menu_->exec(list->viewport()->mapToGlobal(pos)); });
  connect(list, &QTableView::clicked, this,
          [this](const QModelIndex& index) { SelectRow(index.row(), false); });
  connect(list, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OpenRow(index.row()); });
  lists_[static_cast<size_t>(tab)] = list;
  models_[static_cast<size_t>(tab)] = model;
  return list;
}

void Tmyfav::ShowTab(int tab) {
  // Rejects indexes outside 0 to 3, such as the -1 QTabWidget reports when it has no current tab.
  if (tab < 0 || tab >= kTabs) return;
  active_ = tab;
  ReadAgain(0);
}

// Reads the active favourites table again and puts list and table on `keep_row` (clamped).
void Tmyfav::ReadAgain(int keep_row) {
  const size_t tab = static_cast<size_t>(active_);
  TableRows& favourites = *tables_[tab].favourites;
  // A failed refresh is reported but does not stop the reread: the model is still reset to
  // whatever the table now holds.
  try {
    favourites.Refresh();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  models_[tab]->Reset();
  const int count = favourites.RowCount();
  // An empty list keeps no selection and moves no cursor.
  if (count == 0) return;
  // For example, removing the last of three rows calls this with keep_row 2 while count is now 2,
  // so row 1 is selected.
  const int row = std::clamp(keep_row, 0, count - 1);
  favourites.MoveToRow(row);
  lists_[tab]->setCurrentIndex(models_[tab]->index(row, 0));
}

int Tmyfav::CurrentRow() const {
  const QModelIndex index = lists_[static_cast<size_t>(active_)]->currentIndex();
  const int count = tables_[static_cast<size_t>(active_)].favourites->RowCount();
  // Returns -1 both when nothing is selected and when the selected row lies past the table's row
  // count, as after a refresh has shrunk the table.
  return index.isValid() && index.row() < count ? index.row() : -1;
}

void Tmyfav::SetPanel(int panel, const QString& text) {
  if (hooks_.set_panel) hooks_.set_panel(panel, text);
}

void Tmyfav::SelectRow(int row, bool by_key) {
  const TTabInfo& info = kTabInfo[static_cast<size_t>(active_)];
  const TableRows& favourites = *tables_[static_cast<size_t>(active_)].favourites;
  if (row < 0 || row >= favourites.RowCount()) return;
  const QString title = favourites.Value(row, "titel").toString();
  if (title.isEmpty()) return;
  // A click always writes "Favorit "; a key uses the tab's key_prefix. Clicking row index 1 of 5
  // writes "Favorit 2 / 5".
  const char* prefix = by_key ? info.key_prefix : "Favorit ";
  SetPanel(0, QLatin1String(prefix) + QString::number(row + 1) + QStringLiteral(" / ") +
                  QString::number(favourites.RowCount()));
  SetPanel(1, title);
  // A null system_text means the tab shows the row's own system field.
  SetPanel(2, info.system_text
                  ? QLatin1String(info.system_text)
                  : QStringLiteral("System: ") + favourites.Value(row, "system").toString());
}

void Tmyfav::OpenRow(int row) {
  const size_t tab = static_cast<size_t>(active_);
  const TableRows& favourites = *tables_[tab].favourites;
  if (row < 0 || row >= favourites.RowCount()) return;
  if (favourites.Value(row, "titel").toString().isEmpty()) return;
  // The editor is opened on the ID; the row index is kept only to reselect the same place
  // afterwards.
  const int id = favourites.Value(row, "ID").toInt();
  if (hooks_.open_entry) hooks_.open_entry(kTabInfo[tab].view, id);
  // The editor may have taken the entry off the favourites or renamed it.
  ReadAgain(row);
}

void Tmyfav::RemoveFavourite() {
  const size_t tab = static_cast<size_t>(active_);
  TableRows& favourites = *tables_[tab].favourites;
  TableRows& entries = *tables_[tab].entries;
  const int row = CurrentRow();
  const int id = row >= 0 ? favourites.Value(row, "ID").toInt() : 0;
  // With no selection, or with an ID of 0, nothing is removed.
  if (id == 0) return;
  try {
    // The favourites row is deleted only when the locate really landed on a row carrying that ID.
    if (favourites.LocateBy("ID", id) && favourites.FieldValue("ID").toInt() == id)
      favourites.Delete();
    // The entry is looked for before the edit starts: a favourite whose entry is gone must
    // not clear the mark of whichever entry the table stands on.
    if (entries.Locate(id)) {
      entries.Edit();
      entries.SetFieldValue("favorit", 0);
      entries.Post();
    }
  } catch (const std::exception& e) {
    // A failure during the entry edit cancels it, so the entry table is not left in edit state.
    if (entries.Editing()) entries.Cancel();
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  // Rereading with the old row index keeps the selection in place, clamped to the now shorter
  // list.
  ReadAgain(row);
}

void Tmyfav::CloseClick() {
  // Panels 0 to 2 are emptied before the dialog closes.
  for (int panel = 0; panel < 3; ++panel) SetPanel(panel, {});
  accept();
}

bool Tmyfav::eventFilter(QObject* watched, QEvent* event) {
  const auto* list = qobject_cast<QTableView*>(watched);
  // Other widgets, and the lists of hidden tabs, go to the default handling.
  const bool ours = list && list == lists_[static_cast<size_t>(active_)];
  if (!ours) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = key->text();
    // Any printable character without Ctrl or Alt counts, Shift-letters included, so typing in a
    // list opens the current entry.
    const bool character = !text.isEmpty() && text.at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (enter || character) {
      OpenRow(CurrentRow());
      // Returning true consumes the key, so the view never receives it.
      return true;
    }
  } else if (event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // This is handled on release because by then the view has moved its current index, so
    // CurrentRow already gives the new row.
    if (key == Qt::Key_Up || key == Qt::Key_Down) SelectRow(CurrentRow(), true);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace hv
