/*
 * Builds and runs the program's main window: a menu bar, a painted banner, a toolbar, tabbed pages
 * of title lists with text views, popup menus and a status bar, and then opens the catalogue and
 * binds each page's list to its rows and table. Each page's widgets are kept in a PageBinding
 * reached through Binding(view). List clicks, key moves and context menus all go through that
 * binding to read the current row's fields, fill the status panels and detail grids, and open
 * editors. Searches and platform choices rebuild a page's query through ReopenList, which resets
 * the model and makes the first row current. Commands that need the catalogue start disabled until
 * the installers run after the tables open; the usage log and search history are read during
 * construction and written back in the destructor.
 */
#include "app/main/form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/catalogue_datasets.h"
#include "app/edit/editor_opener.h"
#include "app/edit/entry_commands.h"
#include "app/exchange/exchange_commands.h"
#include "app/links/link_commands.h"
#include "app/main/detail_grid.h"
#include "app/main/full_text_search.h"
#include "app/main/history_log_window.h"
#include "app/main/info_commands.h"
#include "app/main/list_keys.h"
#include "app/main/network_window.h"
#include "app/main/news_filter_window.h"
#include "app/main/office_window.h"
#include "app/main/page_tools.h"
#include "app/main/quick_view.h"
#include "app/main/row_source_model.h"
#include "app/main/shell_open.h"
#include "app/main/skin_engine.h"
#include "app/main/skins_menu.h"
#include "app/main/sort_by_window.h"
#include "app/main/text_windows.h"
#include "app/main/title_search.h"
#include "app/main/toolbar_customize.h"
#include "app/main/window_tour.h"
#include "app/platform_services.h"
#include "app/splash.h"
#include "app/usage_log.h"

#ifdef HV_HAVE_HEXEDIT
#include "tools/hexedit/hexed.h"
#endif
#ifdef HV_HAVE_TETRIS
#include "tools/tetris/tetris_window.h"
#endif

// The program's pictures live in a resource file of the static library; it is registered once
// before the first window uses it.
static void InitProgramResources() {
  // A function-local static set by a lambda makes the registration run exactly once, however many
  // windows are built; C++ makes that initialisation thread-safe.
  static const bool done = [] {
    Q_INIT_RESOURCE(hintvault);
    return true;
  }();
  (void)done;
}

namespace hv {

namespace {

// Gives each page's list columns as header caption, row-source field name and optional kind. The
// search engine page gets an empty set because its results live in their own table widget, not in
// a row model.
std::vector<TListColumn> ListColumns(ViewCode view) {
  using K = TListColumn::Kind;
  switch (view) {
    case ViewCode::PcCheats:
    case ViewCode::PcWalkthrough:
      // The flag column has an empty caption because it shows only an icon; MakeList gives every
      // FlagIcon column a fixed width of 24 pixels.
      return {{"", "flag", K::FlagIcon}, {"Title", "titel"}};
    case ViewCode::Console:
      return {{"", "flag", K::FlagIcon},
              {"Title", "titel"},
              {"Platform", "System"},
              {"Typ", "art"},
              {"Cheatdate", "datum", K::Date},
              {"Update", "datumup", K::Date},
              {"Note", "Noteflag"},
              {"Pic", "graphicflag"},
              {"Files", "Fileflag"},
              {"Rating", "rate"},
              {"Stats", "wieoft"},
              {"Year", "Year"}};
    case ViewCode::OwnBase:
      return {{"Title", "titel"}, {"Platform", "system"}};
    case ViewCode::Links:
      return {{"Title", "titel"},
              {"Content", "art"},
              {"Page Url", "url"},
              {"Email", "email"},
              {"Date", "date", K::Date}};
    case ViewCode::SearchEngine:
      break;
  }
  return {};
}

// A command whose window comes with a later part of the program: disabled until then,
// whatever the page or the selected row would allow.
void MarkPending(QAction* action) {
  // EnableUnlessPending reads this dynamic property, so later calls that would enable the action
  // from page or row state leave it disabled.
  action->setProperty("hvPending", true);
  action->setEnabled(false);
}

void EnableUnlessPending(QAction* action, bool enabled) {
  // For example, a pending action asked to be enabled still ends disabled, because the property
  // reads true; an action without the property simply takes the requested state.
  action->setEnabled(enabled && !action->property("hvPending").toBool());
}

// These are the pages with a catalogue table behind their list. PreparePopup offers row commands
// only on them, so the links and search engine pages never get Save, Print or Clone.
bool IsCataloguePage(ViewCode view) {
  return view == ViewCode::PcCheats || view == ViewCode::PcWalkthrough ||
         view == ViewCode::Console || view == ViewCode::OwnBase;
}

// Paints one half of the banner into a pixmap of the given width and a fixed height of 53 pixels.
// The left half carries two rings and the program name, and the right half carries a caption line.
QPixmap BannerPicture(int width, bool left) {
  constexpr int kBannerHeight = 53;
  QPixmap pixmap(width, kBannerHeight);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient runs diagonally over the whole pixmap. The left half ends on the colour (30, 62,
  // 120) and the right half starts on it, so the two halves blend where they meet.
  QLinearGradient gradient(0, 0, width, kBannerHeight);
  gradient.setColorAt(0, left ? QColor(18, 38, 78) : QColor(30, 62, 120));
  gradient.setColorAt(1, left ? QColor(30, 62, 120) : QColor(14, 28, 60));
  painter.fillRect(pixmap.rect(), gradient);
  if (left) {
    painter.setPen(QColor(235, 190, 70));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(10, 8, 37, 37));
    painter.drawEllipse(QRectF(20, 18, 17, 17));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text starts 58 pixels in, just right of the outer ring, which spans 10 to 47 pixels.
    painter.drawText(QRect(58, 0, width - 58, kBannerHeight), Qt::AlignVCenter,
                     QStringLiteral("HintVault-DataBase"));
  } else {
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(QColor(200, 215, 240));
    // adjusted(24, 0, 0, 0) moves the text 24 pixels in from the left edge and keeps it vertically
    // centred.
    painter.drawText(pixmap.rect().adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Cheats  -  Walkthroughs  -  Hints   2016"));
  }
  return pixmap;
}

}  // namespace

// Application-wide filter that hands every key press to the main window before its receiver.
class TForm1::TKeyPreview final : public QObject {
 public:
  explicit TKeyPreview(TForm1* form) : form_(form) {}
  // Only key presses are passed to the window. Returning false lets every event go on to its
  // receiver, so the preview never swallows a key.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress)
      form_->PreviewKey(watched, static_cast<QKeyEvent*>(event));
    return false;
  }

 private:
  // Not owned. The window owns this filter through key_preview_ and resets it early in its
  // destructor, so the filter never calls into a window that is being torn down.
  TForm1* form_;
};

namespace {

// Feeds the title lists and catalogue tables of the pages from the opened catalogue datasets
// (a catalogue of another kind, as in tests, binds its own).
void BindCatalogueLists(TForm1& form, CatalogueOpener& opener) {
  // Only the CatalogueDatasets kind knows the pages' named queries. With any other opener the
  // lists stay unbound and none of the commands below are installed.
  auto* catalogue = dynamic_cast<CatalogueDatasets*>(&opener);
  if (catalogue == nullptr) return;
  struct PageLists {
    ViewCode view;
    std::string_view list;
  };
  // Each page is paired with the query name that its rows and table come from. The search engine
  // page has no entry because it has no title list.
  constexpr PageLists kPages[] = {{ViewCode::PcCheats, "Cheatsql"},
                                  {ViewCode::PcWalkthrough, "walk1"},
                                  {ViewCode::Console, "konsole1"},
                                  {ViewCode::OwnBase, "ownsql"},
                                  {ViewCode::Links, "linksql"}};
  for (const PageLists& page : kPages) {
    CatalogueDatasets::PageSources sources = catalogue->Page(page.list);
    // BindList fills the page's model, makes the first row current, shows its text and refits the
    // counter panel.
    form.BindList(page.view, std::move(sources.rows), std::move(sources.table));
  }
  // The command installers run only after every page list has been bound.
  InstallEntryEditors(form, *catalogue);
  InstallEntryCommands(form, *catalogue);
  InstallExchangeCommands(form, *catalogue);
  InstallLinkCommands(form, *catalogue);
  InstallInfoCommands(form, *catalogue);
}

}  // namespace

TForm1::TForm1(std::unique_ptr<CatalogueOpener> catalogue, const QString& exe_dir, QWidget* parent)
    : QMainWindow(parent), catalogue_(std::move(catalogue)), exe_dir_(exe_dir) {
  // The creation time is taken first and handed to the window tour at the very end of
  // construction.
  const TTourClock created = TTourClock::Now();
  setObjectName(QStringLiteral("Form1"));
  InitProgramResources();
  // By default dialogs run with a blocking exec. ShowModal routes every dialog of the window
  // through ExecModal, so replacing it changes how all of them are shown.
  ExecModal = [](QDialog& dialog) { dialog.exec(); };
  // Services is also used by ReopenList to report query errors and is passed on to the news and
  // filter windows.
  Services = &DesktopServices();
  // The window starts with its own skin; the stored choice follows with the appearance.
  TSkinEngine::Instance().LoadDefaultSkin();
  TSkinEngine::Instance().SetActive(true);
  // Every widget exists before the catalogue opens, because binding the lists fills their models
  // and the splash status is shown while they are built.
  BuildWindow();

  // The splash window stays up while the catalogue opens and shows each step.
  tables_open_ = RunOpenSequence(*catalogue_, exe_dir_, SetSplashStatus);
  if (tables_open_) BindCatalogueLists(*this, *catalogue_);
  if (auto* datasets = dynamic_cast<CatalogueDatasets*>(catalogue_.get());
      tables_open_ && datasets)
    full_text_search_ = std::make_unique<TFullTextSearch>(*this, *datasets);
  // The appearance is applied only if the catalogue has one stored. ApplyAppearance needs
  // SkinsMenu, which BuildMainMenu creates.
  if (auto appearance = ReadCatalogueAppearance(*catalogue_)) ApplyAppearance(*appearance);
  // Changes reach the database file within two seconds: the catalogue's own timer writes
  // the due logs while the database is open.

  RestoreLogs();
  hidden_tools_ = LoadHiddenTools(exe_dir_);
  // Entering page 0 sets CurrentView and the toolbar for the first tab. It runs after
  // hidden_tools_ is loaded, so ShowTool already honours the buttons the user chose to hide.
  EnterPage(0);
  // The window sees every key press first (the shortcut to the game).
  key_preview_ = std::make_unique<TKeyPreview>(this);
  // Installed on the application, the filter sees key presses for every widget; PreviewKey then
  // keeps only those meant for this window.
  qApp->installEventFilter(key_preview_.get());
  StartWindowTourFromEnvironment(*this, created);
}

TForm1::~TForm1() {
  // The lists read the catalogue's queries while they are shown; hide them before the
  // catalogue goes (it is destroyed before the widgets are).
  hide();
  // The key filter goes first, so no key event reaches the window while its members are being
  // released.
  key_preview_.reset();
  // SaveLogs reads FullTextSearchBox, which still exists at this point.
  SaveLogs();
  full_text_search_.reset();  // its datasets go before the database
  // The tables close last, after every dataset user above has been hidden or released.
  CloseTablesOnDestroy(*catalogue_);
}

// The banner toolbar is added before ToolBar1, so the break it inserts puts the toolbar on a row
// below it. CenterOnScreen comes last because it centres the frame at its final resized size.
void TForm1::BuildWindow() {
  setWindowTitle(QStringLiteral("  HintVault-DataBase 2016"));
  setWindowIcon(QIcon(QStringLiteral(":/hintvault/hintvault.png")));
  resize(kWidth, kHeight);
  BuildMainMenu();
  BuildBanner();
  BuildToolBar();
  BuildPopupMenus();
  BuildPages();
  BuildStatusBar();
  CenterOnScreen();
}

void TForm1::BuildBanner() {
  // The banner is a toolbar that cannot be moved or floated, and its disabled toggle action keeps
  // the toolbar context menu from hiding it.
  Banner = addToolBar(QStringLiteral("Banner"));
  Banner->setObjectName(QStringLiteral("Banner"));
  Banner->setMovable(false);
  Banner->setFloatable(false);
  Banner->toggleViewAction()->setEnabled(false);
  Banner->setContentsMargins(0, 0, 0, 0);
  // With zero margins and spacing in both the toolbar and the host layout, the two pictures meet
  // edge to edge.
  Banner->layout()->setContentsMargins(0, 0, 0, 0);
  Banner->layout()->setSpacing(0);
  auto* host = new QWidget(Banner);
  auto* layout = new QHBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* left = new QLabel(host);
  left->setObjectName(QStringLiteral("BannerLeft"));
  left->setPixmap(BannerPicture(360, true));
  auto* right = new QLabel(host);
  right->setObjectName(QStringLiteral("BannerRight"));
  // The right picture is painted 1600 pixels wide, but its label has an Ignored horizontal policy
  // and a minimum width of 1. The window can therefore be narrower than the picture: the label
  // takes whatever width is left and the rest is cut off.
  right->setPixmap(BannerPicture(1600, false));
  right->setMinimumWidth(1);
  right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  layout->addWidget(left);
  // Stretch factor 1 gives all the extra width to the right label, so the left picture keeps its
  // 360 pixels.
  layout->addWidget(right, 1);
  host->setFixedHeight(53);
  Banner->addWidget(host);
  // The break makes the next toolbar, ToolBar1, start on a new row.
  addToolBarBreak();
}

void TForm1::BuildToolBar() {
  ToolBar1 = addToolBar(QStringLiteral("Toolbar"));
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setMovable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBar1->setIconSize(QSize(16, 16));
  QStyle* s = style();
  // Creates a toolbar action with a standard style icon and an object name. ShowTool and the saved
  // hidden-tools list match buttons by object name, so these names must stay stable.
  auto add = [&](const QString& text, QStyle::StandardPixmap icon, const char* name) {
    QAction* action = ToolBar1->addAction(s->standardIcon(icon), text);
    action->setObjectName(QLatin1String(name));
    return action;
  };

  // The clear button has only a tooltip and no text, so ToolBarButtons falls back to the tooltip
  // for its name in the customize dialog.
  ClearButton = add(QString(), QStyle::SP_LineEditClearButton, "ClearButton");
  ClearButton->setToolTip(QStringLiteral("Clear Search field"));
  connect(ClearButton, &QAction::triggered, this, &TForm1::ClearSearch);

  TitleSearchBox = new QLineEdit(ToolBar1);
  TitleSearchBox->setObjectName(QStringLiteral("TitleSearchBox"));
  TitleSearchBox->setFixedWidth(180);
  // addWidget returns a QWidgetAction, and hiding that action hides the box. ToolBarButtons skips
  // widget actions, so the user cannot hide the search boxes or the progress bar.
  TitleSearchBoxAction = ToolBar1->addWidget(TitleSearchBox);
  connect(TitleSearchBox, &QLineEdit::returnPressed, this, &TForm1::RunTitleSearch);
  FullTextSearchBox = new QComboBox(ToolBar1);
  FullTextSearchBox->setObjectName(QStringLiteral("FullTextSearchBox"));
  FullTextSearchBox->setEditable(true);
  // With NoInsert, pressing Enter does not add typed text as an item; the items come from the
  // saved search history.
  FullTextSearchBox->setInsertPolicy(QComboBox::NoInsert);
  FullTextSearchBox->setFixedWidth(220);
  FullTextSearchBoxAction = ToolBar1->addWidget(FullTextSearchBox);

  TitleSearchButton =
      add(QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, "TitleSearchButton");
  AddButton = add(QStringLiteral("Add new Title"), QStyle::SP_FileDialogNewFolder, "AddButton");
  EditButton = add(QStringLiteral("Edit Title"), QStyle::SP_FileDialogDetailedView, "EditButton");
  DeleteButton = add(QStringLiteral("Delete Title"), QStyle::SP_TrashIcon, "DeleteButton");
  TakeDataButton = add(QStringLiteral("Take Data"), QStyle::SP_DialogOpenButton, "TakeDataButton");
  NewsButton = add(QStringLiteral("News"), QStyle::SP_MessageBoxInformation, "NewsButton");
  FilterButton = add(QStringLiteral("Filter"), QStyle::SP_FileDialogListView, "FilterButton");
  FullTextSearchButton =
      add(QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, "FullTextSearchButton");
  StopSearchButton = add(QStringLiteral("Stop Search"), QStyle::SP_BrowserStop, "StopSearchButton");
  SearchInfoButton =
      add(QStringLiteral("Search Info"), QStyle::SP_MessageBoxQuestion, "SearchInfoButton");
  MyFavoritesButton =
      add(QStringLiteral("My Favorites"), QStyle::SP_DirHomeIcon, "MyFavoritesButton");
  ProgressBar1 = new QProgressBar(ToolBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setFixedWidth(120);
  ProgressBarAction = ToolBar1->addWidget(ProgressBar1);

  connect(TitleSearchButton, &QAction::triggered, this, &TForm1::RunTitleSearch);
  // The edit button always opens the entry of whichever page is current.
  connect(EditButton, &QAction::triggered, this, [this] { OpenEntry(CurrentView); });
  connect(NewsButton, &QAction::triggered, this, &TForm1::ShowNewsWindow);
  ToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);
  ToolBarPopup = new QMenu(this);
  ToolBarPopup->setObjectName(QStringLiteral("ToolBarPopup"));
  CustomizeToolbarItem = ToolBarPopup->addAction(QStringLiteral("Customize Toolbar"));
  connect(CustomizeToolbarItem, &QAction::triggered, this, &TForm1::CustomizeToolbar);
  // A right click anywhere on the toolbar shows the popup at the clicked point, mapped to screen
  // coordinates.
  connect(ToolBar1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ToolBarPopup->exec(ToolBar1->mapToGlobal(pos)); });
  // The full-text search comes with its part of the program; "Take Data" works once the
  // catalogue's data exchange commands are installed (exchange_commands.h).
  for (QAction* pending : {FullTextSearchButton, StopSearchButton}) MarkPending(pending);
  // Take Data is only disabled and not marked pending, so enabling it later is enough to make it
  // live.
  TakeDataButton->setEnabled(false);
  connect(FilterButton, &QAction::triggered, this, &TForm1::ShowFilterWindow);
  connect(SearchInfoButton, &QAction::triggered, this,
          [this] { ShowTextWindow(static_cast<int>(TTextWindowKind::SearchHelp)); });
}

// Builds one page's list: a read-only table view with single-row selection over a TRowSourceModel
// with the page's columns. It registers the list and model in the page's binding and wires clicks,
// double clicks, current-row changes and the context menu.
QTableView* TForm1::MakeList(ViewCode view, const QString& name, QWidget* parent) {
  auto* list = new QTableView(parent);
  list->setObjectName(name);
  // The model is parented to the list, so it is deleted along with the list.
  auto* model = new TRowSourceModel(ListColumns(view), list);
  list->setModel(model);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSortingEnabled(false);
  list->setWordWrap(false);
  list->setAlternatingRowColors(true);
  list->horizontalHeader()->setSectionsMovable(false);
  list->horizontalHeader()->setHighlightSections(false);
  list->verticalHeader()->hide();
  // Fixed row heights: the view never measures rows, so 100 000 rows cost what the screen shows.
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row is 20 pixels high.
  list->verticalHeader()->setDefaultSectionSize(20);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // Flag-icon columns are fixed at 24 pixels and cannot be resized by the user.
  const std::vector<TListColumn> columns = ListColumns(view);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].kind == TListColumn::Kind::FlagIcon) {
      list->horizontalHeader()->setSectionResizeMode(static_cast<int>(c), QHeaderView::Fixed);
      list->setColumnWidth(static_cast<int>(c), 24);
    }
  }
  if (view == ViewCode::PcCheats || view == ViewCode::PcWalkthrough || view == ViewCode::OwnBase) {
    list->horizontalHeader()->setStretchLastSection(true);
  }
  // Column widths: the columns of the console and links pages fit the window's width.
  auto widths = [list](std::initializer_list<int> pixels) {
    int column = 0;
    for (int w : pixels) list->setColumnWidth(column++, w);
  };
  if (view == ViewCode::OwnBase) widths({215});
  if (view == ViewCode::Console) {
    widths({24, 200, 130, 84, 92, 92, 40, 34, 40, 46, 44, 40});
    list->horizontalHeader()->setStretchLastSection(true);
  }
  if (view == ViewCode::Links) {
    widths({190, 80, 230, 230});
    list->horizontalHeader()->setStretchLastSection(true);
    // Mouse tracking makes the viewport receive MouseMove without a button held. eventFilter turns
    // the links viewport's mouse events into ListKeyMove calls that refresh the status panels.
    list->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
  }
  // The list itself is filtered so that Return or Enter opens the entry and first/last-row keys
  // move the current row.
  list->installEventFilter(this);

  // The binding keeps plain pointers to the list and model; the widgets belong to their Qt
  // parents.
  PageBinding& binding = Binding(view);
  binding.list = list;
  binding.model = model;
  connect(list, &QTableView::clicked, this, [this, view] { ListClick(view); });
  connect(list, &QTableView::doubleClicked, this, [this, view] { OpenEntry(view); });
  // A change of current row updates the text view, whether the user moved the row or the code
  // called setCurrentIndex.
  connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, view] { ShowCurrentText(view); });
  connect(list, &QWidget::customContextMenuRequested, this, [this, view, list](const QPoint& pos) {
    // The links list has its own menu. Every other list shares PopupMenu1, whose captions
    // EnterPage changes to suit each page.
    QMenu* menu = view == ViewCode::Links ? LinksPopup : PopupMenu1;
    menu->exec(list->viewport()->mapToGlobal(pos));
  });
  return list;
}

void TForm1::BuildPages() {
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // Builds a read-only text view whose vertical scroll bar is always shown and whose context menu
  // is the shared TextPopup.
  auto make_text = [this](const QString& name, QWidget* parent) {
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(name);
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(text, &QWidget::customContextMenuRequested, this, [this, text](const QPoint& pos) {
      TextPopup->exec(text->viewport()->mapToGlobal(pos));
    });
    return text;
  };
  // A list on the left, the detail grid (if any) above the text view on the right.
  auto list_and_text = [&](QWidget* page, ViewCode view, const QString& list_name,
                           const QString& text_name, QTableWidget* grid) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* splitter = new QSplitter(Qt::Horizontal, page);
    QTableView* list = MakeList(view, list_name, splitter);
    auto* right = new QWidget(splitter);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(2);
    if (grid) {
      grid->setParent(right);
      right_layout->addWidget(grid);
    }
    QPlainTextEdit* text = make_text(text_name, right);
    right_layout->addWidget(text);
    splitter->addWidget(list);
    splitter->addWidget(right);
    // Stretch factor 1 on the right pane sends any resize to the text side; the starting split is
    // 360 and 560 pixels.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({360, 560});
    layout->addWidget(splitter);
    Binding(view).text = text;
    Binding(view).grid = grid;
  };

  // One tab is made per kMainPages entry, in table order. EnterPage and PageIndex use the same
  // table, so a tab's index is its kMainPages index.
  for (size_t i = 0; i < kMainPages.size(); ++i) {
    Pages[i] = new QWidget(PageControl);
    Pages[i]->setObjectName(QStringLiteral("Page%1").arg(i + 1));
    PageControl->addTab(Pages[i], QString::fromLatin1(kMainPages[i].caption));
  }
  // Two detail grids are made, one for the PC cheats page and one for the walkthroughs page. They
  // are created with the window as parent and reparented by list_and_text.
  mGrid1 = MakeDetailGrid(QStringLiteral("mGrid1"), this);
  mgrid2 = MakeDetailGrid(QStringLiteral("mgrid2"), this);
  list_and_text(Pages[0], ViewCode::PcCheats, QStringLiteral("PcList"), QStringLiteral("PcText"),
                mGrid1);
  list_and_text(Pages[1], ViewCode::PcWalkthrough, QStringLiteral("WalkList"),
                QStringLiteral("WalkText"), mgrid2);
  {
    // The console page has the platform panel on the left and the list in the rest of the space.
    // It has no text view or grid, so ShowCurrentText does nothing there.
    auto* layout = new QHBoxLayout(Pages[2]);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(MakePlatformPanel(Pages[2]));
    layout->addWidget(MakeList(ViewCode::Console, QStringLiteral("ConsoleList"), Pages[2]), 1);
  }
  {
    auto* layout = new QVBoxLayout(Pages[3]);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* splitter = new QSplitter(Qt::Horizontal, Pages[3]);
    // The search engine page gets a results table and a preview but no row model. BindList and the
    // refresh methods therefore skip it, and TextView returns SearchPreview directly.
    SearchResults = new QTableWidget(0, 2, splitter);
    SearchResults->setObjectName(QStringLiteral("SearchResults"));
    SearchResults->setHorizontalHeaderLabels({"Title", "Platform"});
    SearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    SearchResults->setSelectionMode(QAbstractItemView::SingleSelection);
    SearchResults->verticalHeader()->hide();
    SearchResults->horizontalHeader()->setSectionsMovable(false);
    SearchResults->horizontalHeader()->setStretchLastSection(true);
    SearchResults->setColumnWidth(0, 220);
    SearchPreview = make_text(QStringLiteral("SearchPreview"), splitter);
    splitter->addWidget(SearchResults);
    splitter->addWidget(SearchPreview);
    splitter->setSizes({340, 580});
    layout->addWidget(splitter);
  }
  // The own page has a text view but no detail grid.
  list_and_text(Pages[4], ViewCode::OwnBase, QStringLiteral("OwnList"), QStringLiteral("OwnText"),
                nullptr);
  {
    auto* layout = new QVBoxLayout(Pages[5]);
    layout->setContentsMargins(2, 2, 2, 2);
    // The links page shows only its list, with no text view.
    layout->addWidget(MakeList(ViewCode::Links, QStringLiteral("LinksList"), Pages[5]));
  }
  setCentralWidget(PageControl);
  // The signal is connected only after all tabs exist, so adding them triggers no EnterPage calls;
  // the constructor enters page 0 itself.
  connect(PageControl, &QTabWidget::currentChanged, this, &TForm1::EnterPage);
}

// Builds a fixed-width box with one button per platform entry; each click reopens the console list
// for that platform. The chosen platform is kept in a hidden line edit, which starts at
// kAllSystems and is read by SearchTitles.
QWidget* TForm1::MakePlatformPanel(QWidget* parent) {
  auto* panel = new QGroupBox(QStringLiteral("Console"), parent);
  panel->setObjectName(QStringLiteral("PlatformPanel"));
  panel->setFixedWidth(150);
  auto* panel_layout = new QVBoxLayout(panel);
  panel_layout->setContentsMargins(2, 2, 2, 2);
  // The 22 entries do not always fit the page's height: they scroll.
  auto* scroll = new QScrollArea(panel);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* entries = new QWidget(scroll);
  auto* layout = new QVBoxLayout(entries);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (const QString& caption : PlatformEntries()) {
    auto* button = new QPushButton(caption, entries);
    button->setObjectName(QStringLiteral("PlatformButton"));
    button->setFixedHeight(22);
    // The buttons never take the keyboard focus, so choosing a platform leaves the focus where it
    // was.
    button->setFocusPolicy(Qt::NoFocus);
    // Each lambda keeps its own copy of the caption.
    connect(button, &QPushButton::clicked, this, [this, caption] { ChoosePlatform(caption); });
    layout->addWidget(button);
  }
  // The trailing stretch keeps the buttons packed at the top when the panel is taller than they
  // are.
  layout->addStretch();
  scroll->setWidget(entries);
  panel_layout->addWidget(scroll);
  // The hidden line edit only holds the platform text. TitleSearchStatement reads it, and
  // ClearSearch resets it on the console page.
  SelectedPlatform = new QLineEdit(QLatin1String(kAllSystems), panel);
  SelectedPlatform->setObjectName(QStringLiteral("SelectedPlatform"));
  SelectedPlatform->hide();
  PlatformPanel = panel;
  return panel;
}

void TForm1::BuildPopupMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // EnterPage overwrites the Add, Edit, Delete and Print captions for each page that supplies its
  // own.
  PopupAdd = PopupMenu1->addAction(QStringLiteral("Add Cheat"));
  PopupEdit = PopupMenu1->addAction(QStringLiteral("Edit Cheat"));
  PopupQuickView = PopupMenu1->addAction(QStringLiteral("Quick View"));
  PopupDelete = PopupMenu1->addAction(QStringLiteral("Delete Cheat"));
  PopupClone = PopupMenu1->addAction(QStringLiteral("Clone Cheat"));
  PopupFavorites = PopupMenu1->addMenu(QStringLiteral("Favorites"));
  PopupAddFavorite = PopupFavorites->addAction(QStringLiteral("Add to Favorites"));
  PopupRemoveFavorite = PopupFavorites->addAction(QStringLiteral("Remove from Favorites"));
  PopupSave = PopupMenu1->addAction(QStringLiteral("Save as *.Txtfile"));
  PopupPrint = PopupMenu1->addAction(QStringLiteral("Print Cheat"));
  PopupMyFavorites = PopupMenu1->addAction(QStringLiteral("My Favorites"));
  PopupGoOnline = PopupMenu1->addAction(QStringLiteral("Go Online"));
  PopupOwnInfo = PopupMenu1->addAction(QStringLiteral("Own Info"));
  // PreparePopup runs each time before the menu opens and enables items according to the current
  // row.
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PreparePopup(); });
  connect(PopupEdit, &QAction::triggered, this, [this] { OpenEntry(CurrentView); });
  connect(PopupQuickView, &QAction::triggered, this, &TForm1::QuickView);
  // Own Info acts only on the own page, even where EnterPage leaves it visible.
  connect(PopupOwnInfo, &QAction::triggered, this, [this] {
    if (CurrentView == ViewCode::OwnBase) {
      ShowTextWindow(static_cast<int>(TTextWindowKind::OwnInfo));
    }
  });
  connect(PopupAddFavorite, &QAction::triggered, this, &TForm1::AddFavourite);
  connect(PopupRemoveFavorite, &QAction::triggered, this, &TForm1::RemoveFavourite);
  connect(PopupSave, &QAction::triggered, this, &TForm1::SaveEntryText);
  connect(PopupPrint, &QAction::triggered, this, &TForm1::PrintEntryText);
  connect(PopupClone, &QAction::triggered, this, &TForm1::CloneOwnEntry);
  // "Go Online" opens the online look-up window; the data exchange part connects it (and
  // makes it live) once the catalogue is there.
  MarkPending(PopupGoOnline);

  LinksPopup = new QMenu(this);
  LinksPopup->setObjectName(QStringLiteral("LinksPopup"));
  // The link manager's commands (link_commands.h) enable them once the catalogue is bound.
  const std::pair<const char*, const char*> link_items[] = {{"Add Url", "LinksAddUrl"},
                                                            {"Edit Url", "LinksEditUrl"},
                                                            {"Delete Url", "LinksDeleteUrl"},
                                                            {"IE Favorites", "LinksFavorites"},
                                                            {"Filter Url", "LinksFilterUrl"}};
  // These items are told apart only by object name and start disabled; the link commands enable
  // them once the catalogue is bound.
  for (const auto& [text, name] : link_items) {
    QAction* action = LinksPopup->addAction(QLatin1String(text));
    action->setObjectName(QLatin1String(name));
    action->setEnabled(false);
  }
  LinksGoOnline = LinksPopup->addAction(QStringLiteral("Go Online"));
  // Go Online opens the current row's url. A missing, blank or whitespace-only url does nothing.
  connect(LinksGoOnline, &QAction::triggered, this, [this] {
    const QString url = ListValue(ViewCode::Links, "url").toString();
    if (!url.trimmed().isEmpty()) OpenInShell(url);
  });

  // All text views share this menu; its commands act on the current page's text view through
  // TextCommand and the save and print methods.
  TextPopup = new QMenu(this);
  TextPopup->setObjectName(QStringLiteral("TextPopup"));
  connect(TextPopup->addAction(QStringLiteral("copy")), &QAction::triggered, this,
          [this] { TextCommand(false); });
  connect(TextPopup->addAction(QStringLiteral("Select all")), &QAction::triggered, this,
          [this] { TextCommand(true); });
  connect(TextPopup->addAction(QStringLiteral("Save as *.txt")), &QAction::triggered, this,
          &TForm1::SaveEntryText);
  connect(TextPopup->addAction(QStringLiteral("Print text")), &QAction::triggered, this,
          &TForm1::PrintEntryText);
}

void TForm1::BuildMainMenu() {
  QMenuBar* bar = menuBar();
  // Adds a menu item that starts disabled and returns it, so the caller can name it.
  auto disabled = [](QMenu* menu, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setEnabled(false);  // its window comes with a later part of the program
    return action;
  };

  QMenu* main = bar->addMenu(QStringLiteral("Main"));
  ExitItem = main->addAction(QStringLiteral("Exit"));
  connect(ExitItem, &QAction::triggered, this, &QWidget::close);

  QMenu* options = bar->addMenu(QStringLiteral("Options"));
  // The same three pages serve both the news submenu and the filter submenu.
  constexpr std::pair<const char*, ViewCode> kFilterPages[] = {
      {"PC-Cheats", ViewCode::PcCheats},
      {"PC-Walk", ViewCode::PcWalkthrough},
      {"Console", ViewCode::Console}};
  // The loop runs twice. With news true it builds the What's New submenu, and with news false the
  // Filter Condition submenu. Item i is kept in NewsItems[i] or FilterItems[i].
  for (const bool news : {true, false}) {
    QMenu* sub = options->addMenu(news ? QStringLiteral("What's New ")
                                       : QStringLiteral("Filter Condition"));
    for (size_t i = 0; i < std::size(kFilterPages); ++i) {
      const ViewCode view = kFilterPages[i].second;
      QAction* item = sub->addAction(QLatin1String(kFilterPages[i].first));
      (news ? NewsItems : FilterItems)[i] = item;
      connect(item, &QAction::triggered, this, [this, view, news] {
        // Switching the tab first runs EnterPage through currentChanged, so the window that opens
        // next sees the chosen page as CurrentView. If that tab is already current, CurrentView
        // already matches.
        PageControl->setCurrentIndex(PageIndex(view));
        if (news) {
          ShowNewsWindow();
        } else {
          ShowFilterWindow();
        }
      });
    }
  }

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  HexEditorItem = tools->addAction(QStringLiteral("Hex-Editor"));
  TetrisItem = tools->addAction(QStringLiteral("Tetris"));
#ifdef HV_HAVE_HEXEDIT
  connect(HexEditorItem, &QAction::triggered, this, [this] { ShowHexEditor(this); });
#else
  HexEditorItem->setEnabled(false);
#endif
#ifdef HV_HAVE_TETRIS
  connect(TetrisItem, &QAction::triggered, this, [this] {
    // The dialog lives on the stack and is gone once ShowModal returns.
    Tform99 game(this);
    ShowModal(game);
  });
#else
  TetrisItem->setEnabled(false);
#endif

  QMenu* info = bar->addMenu(QStringLiteral("Info"));
  connect(info->addAction(QStringLiteral("History log")), &QAction::triggered, this, [this] {
    // The history window reads the usage log file in the program's directory, the same file that
    // RestoreLogs and SaveLogs use.
    Thistory window(exe_dir_ + QLatin1String(kUsageLogFileName), *Services, this);
    ShowModal(window);
  });
  QMenu* network = info->addMenu(QStringLiteral("Network"));
  // There is one item per network site, and the captured index tells the window which site to
  // show.
  for (int i = 0; i < static_cast<int>(kNetworkSites.size()); ++i) {
    connect(network->addAction(QString::fromUtf8(kNetworkSites[static_cast<size_t>(i)].name)),
            &QAction::triggered, this, [this, i] {
              TNetworkWindow window(i, this);
              ShowModal(window);
            });
  }
  // Enabled with the catalogue (info_commands.h).
  disabled(info, QStringLiteral("Cheat Stats"))->setObjectName(QStringLiteral("CheatStatsItem"));

  QMenu* update = bar->addMenu(QStringLiteral("Update"));
  // Enabled with the data exchange commands (exchange_commands.h).
  disabled(update, QStringLiteral("Update infos"))->setObjectName(QStringLiteral("UpdateInfosItem"));

  QMenu* office = bar->addMenu(QStringLiteral("Office"));
  const std::pair<const char*, Thvoffice::Page> office_items[] = {
      {"Submit a Cheat", Thvoffice::SubmitCheat},
      {"Proposol...", Thvoffice::Proposal},
      {"Newsletter", Thvoffice::Newsletter},
      {"Hintvault Forum", Thvoffice::Forum}};
  for (const auto& [text, page] : office_items) {
    connect(office->addAction(QLatin1String(text)), &QAction::triggered, this,
            [this, page = page] { ShowOffice(page); });
  }

  QMenu* skins = bar->addMenu(QStringLiteral("Skins"));
  // TSkinsMenu fills the Skins menu. ApplyAppearance calls it later, so it must exist before the
  // constructor reads the stored appearance.
  SkinsMenu = new TSkinsMenu(*this, *skins);

  QMenu* trainers = bar->addMenu(QStringLiteral("Game Trainers"));
  connect(trainers->addAction(QStringLiteral("Trainers")), &QAction::triggered, this,
          [this] { ShowTextWindow(static_cast<int>(TTextWindowKind::Trainers)); });

  QMenu* about = bar->addMenu(QStringLiteral("?"));
  connect(about->addAction(QStringLiteral("Info")), &QAction::triggered, this,
          [this] { ShowTextWindow(static_cast<int>(TTextWindowKind::Info)); });
}

// The first two panels have fixed widths of 110 and 300 pixels, and any further panel stretches.
// Panel 0 shows the counter and is refitted by FitCounterPanel, panel 1 the title, and panel 2 the
// platform or address.
void TForm1::BuildStatusBar() {
  constexpr int kPanelWidths[] = {110, 300};
  for (size_t i = 0; i < StatusPanels.size(); ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
    if (i < 2) {
      StatusPanels[i]->setFixedWidth(kPanelWidths[i]);
      statusBar()->addWidget(StatusPanels[i]);
    } else {
      statusBar()->addWidget(StatusPanels[i], 1);
    }
  }
}

void TForm1::CenterOnScreen() {
  // The window's own screen is used if it has one, and the primary screen otherwise. With no
  // screen at all the position stays unchanged.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  // Centring on the available geometry leaves out areas such as task bars.
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

// ---- Binding and reading the lists ----

void TForm1::BindList(ViewCode view, std::shared_ptr<const RowSource> rows,
                      std::shared_ptr<CatalogueTable> table) {
  PageBinding& binding = Binding(view);
  if (!binding.model) return;  // the search engine page has no title list
  // The binding keeps its own share of the rows, which CurrentRow and ListValue read, while the
  // model receives the other.
  binding.rows = rows;
  binding.table = std::move(table);
  binding.model->SetSource(std::move(rows));
  // The model gets its source before a row is made current, and a row is current before its text
  // is shown.
  MakeFirstRowCurrent(view);
  ShowCurrentText(view);
  FitCounterPanel();
}

void TForm1::FitCounterPanel() {
  // Sizes the counter panel for the longest page. For example, if the largest page has 1234 rows,
  // the counter is measured as "Cheat 8888 / 8888" and the frame, margins and 12 pixels of slack
  // are added. With no rows the count is "0", so one digit is measured.
  int most = 0;
  for (const auto& [view, binding] : bindings_) {
    if (binding.rows) most = std::max(most, binding.rows->RowCount());
  }
  // The longest counter: "Cheat " and the count twice, in the widest digits.
  const QString digits(QString::number(most).size(), QLatin1Char('8'));
  const QString longest = QStringLiteral("Cheat ") + digits + QStringLiteral(" / ") + digits;
  QLabel* panel = StatusPanels[0];
  const int width = panel->fontMetrics().horizontalAdvance(longest) + 2 * panel->frameWidth() +
                    2 * panel->margin() + 12;
  // The panel never gets narrower than kCounterPanelMinWidth.
  panel->setFixedWidth(std::max(kCounterPanelMinWidth, width));
}

// A list over rows always has a current row, as its dataset has a current record: the first
// one until the user moves.
void TForm1::MakeFirstRowCurrent(ViewCode view) {
  PageBinding& binding = Binding(view);
  // Nothing happens when there is no model, the list is empty or a row is already current, so a
  // position the user chose is never moved.
  if (!binding.model || binding.model->rowCount() == 0 || binding.list->currentIndex().isValid())
    return;
  // When the first column is a flag icon and there is another column, the current cell goes to
  // column 1, the title, rather than the icon.
  const int column = binding.model->columnCount() > 1 &&
                             ListColumns(view).front().kind == TListColumn::Kind::FlagIcon
                         ? 1
                         : 0;
  binding.list->setCurrentIndex(binding.model->index(0, column));
}

void TForm1::RefreshList(ViewCode view) {
  PageBinding& binding = Binding(view);
  if (!binding.model) return;
  // The position is kept by row number. For example, if row 49 was current and the list shrinks to
  // 30 rows, row 29 becomes current; if no row was current, MakeFirstRowCurrent picks row 0.
  const int row = CurrentRow(view);
  // Reset makes the model read its source again.
  binding.model->Reset();
  FitCounterPanel();
  const int count = binding.model->rowCount();
  if (row >= 0 && count > 0)
    binding.list->setCurrentIndex(binding.model->index(std::min(row, count - 1), 0));
  MakeFirstRowCurrent(view);
  ShowCurrentText(view);
}

// After a reset, finds the row whose ID matches id, searching outward from the old current row.
// With from = 10 it checks rows 10, then 9 and 11, then 8 and 12, and so on until both ends are
// out of range, so the nearest match wins.
void TForm1::RefreshListOn(ViewCode view, int id) {
  PageBinding& binding = Binding(view);
  if (!binding.model || !binding.rows) return;
  // With no current row the search starts at row 0.
  const int from = std::max(CurrentRow(view), 0);
  binding.model->Reset();
  FitCounterPanel();
  const int count = binding.rows->RowCount();
  int found = -1;
  for (int distance = 0; found < 0 && (from - distance >= 0 || from + distance < count);
       ++distance) {
    for (const int row : {from - distance, from + distance}) {
      if (row >= 0 && row < count && binding.rows->Value(row, "ID").toInt() == id) {
        found = row;
        break;
      }
    }
  }
  // With no match the old row is kept, clamped to the last row. An empty list gives min(from, -1)
  // = -1, and then nothing is selected.
  const int row = found >= 0 ? found : std::min(from, count - 1);
  if (row >= 0) {
    const QModelIndex index = binding.model->index(row, 0);
    binding.list->setCurrentIndex(index);
    // The found row is scrolled into view, since it may lie far from the old position.
    binding.list->scrollTo(index);
  }
  MakeFirstRowCurrent(view);
  ShowCurrentText(view);
}

void TForm1::ApplyAppearance(const TStoredAppearance& appearance) {
  // The skin number is remembered on the window, and the skins menu applies the rest of the stored
  // choice.
  SkinNumber = appearance.SkinNumber;
  SkinsMenu->ApplyStored(appearance);
}

const TForm1::PageBinding* TForm1::FindBinding(ViewCode view) const {
  const auto it = bindings_.find(view);
  // Returns null for a page that was never bound. The const readers below use this and never
  // create a binding.
  return it == bindings_.end() ? nullptr : &it->second;
}

QTableView* TForm1::List(ViewCode view) const {
  const PageBinding* binding = FindBinding(view);
  return binding ? binding->list : nullptr;
}

QPlainTextEdit* TForm1::TextView(ViewCode view) const {
  // The search preview is not part of any binding, so it is returned directly.
  if (view == ViewCode::SearchEngine) return SearchPreview;
  const PageBinding* binding = FindBinding(view);
  return binding ? binding->text : nullptr;
}

int TForm1::PageIndex(ViewCode view) const {
  for (size_t i = 0; i < kMainPages.size(); ++i) {
    if (kMainPages[i].view == view) return static_cast<int>(i);
  }
  // Returns -1 when no tab shows the view.
  return -1;
}

int TForm1::CurrentRow(ViewCode view) const {
  const PageBinding* binding = FindBinding(view);
  // Returns -1 when the page has no list or rows, when no index is current, or when the index lies
  // past the rows' count.
  if (!binding || !binding->list || !binding->rows) return -1;
  const QModelIndex index = binding->list->currentIndex();
  if (!index.isValid() || index.row() >= binding->rows->RowCount()) return -1;
  return index.row();
}

QVariant TForm1::ListValue(ViewCode view, std::string_view field) const {
  const int row = CurrentRow(view);
  if (row < 0) return {};
  // A row of 0 or more means the binding and its rows exist, so FindBinding cannot return null
  // here.
  return FindBinding(view)->rows->Value(row, field);
}

bool TForm1::HasCurrentEntry(ViewCode view) const {
  if (CurrentRow(view) < 0) return false;
  // On the PC cheats page an entry needs a positive ID. On every other page it needs a non-empty
  // title field.
  if (view == ViewCode::PcCheats) return ListValue(view, "ID").toInt() > 0;
  return !ListValue(view, "titel").toString().isEmpty();
}

QString TForm1::CounterText(ViewCode view) const {
  const char* prefix = "Cheat ";
  if (view == ViewCode::PcWalkthrough) prefix = "Walk ";
  if (view == ViewCode::Links) prefix = "Url  ";
  // For example, with row 4 current on a walkthrough page of 120 rows this gives "Walk 5 / 120".
  // With no current row the number shown is 0.
  return QLatin1String(prefix) + QString::number(CurrentRow(view) + 1) + QStringLiteral(" / ") +
         QString::number(FindBinding(view)->rows->RowCount());
}

void TForm1::ClearPanels() {
  for (QLabel* panel : StatusPanels) panel->clear();
}

void TForm1::ShowCurrentText(ViewCode view) {
  const PageBinding* binding = FindBinding(view);
  // Pages without a text view do nothing. An empty or missing Text value clears the view.
  if (!binding || !binding->text) return;
  binding->text->setPlainText(ListValue(view, "Text").toString());
}

// ---- Pages, selection and commands ----

void TForm1::EnterPage(int index) {
  // Indexes outside kMainPages are ignored, such as the -1 that PageIndex returns for a view
  // without a tab.
  if (index < 0 || index >= static_cast<int>(kMainPages.size())) return;
  const ViewCode view = kMainPages[static_cast<size_t>(index)].view;
  // The panels are cleared and CurrentView is set before the tools are changed, so everything
  // below reflects the new page.
  ClearPanels();
  CurrentView = view;
  // The title box is cleared on every page except the search engine page, where it keeps its text.
  if (view != ViewCode::SearchEngine) TitleSearchBox->clear();

  // PageToolsFor decides what the page shows; ShowTool also hides any button the user chose to
  // hide.
  const TPageTools& tools = PageToolsFor(view);
  ShowTool(TitleSearchBoxAction, tools.title_search);
  ShowTool(TitleSearchButton, tools.title_search);
  for (QAction* a :
       {FullTextSearchBoxAction, FullTextSearchButton, StopSearchButton, SearchInfoButton}) {
    ShowTool(a, tools.full_text);
  }
  // Add, Edit and Delete are shown only on pages that supply captions for them.
  for (QAction* a : {AddButton, EditButton, DeleteButton})
    ShowTool(a, tools.tool_captions.has_value());
  if (tools.tool_captions) {
    AddButton->setText(QLatin1String(tools.tool_captions->add));
    EditButton->setText(QLatin1String(tools.tool_captions->edit));
    DeleteButton->setText(QLatin1String(tools.tool_captions->del));
  }
  ShowTool(TakeDataButton, tools.take_data);
  ShowTool(NewsButton, tools.news);
  ShowTool(FilterButton, tools.filter);
  if (tools.popup_captions) {
    PopupAdd->setText(QLatin1String(tools.popup_captions->add));
    PopupEdit->setText(QLatin1String(tools.popup_captions->edit));
    PopupDelete->setText(QLatin1String(tools.popup_captions->del));
    PopupPrint->setText(QLatin1String(tools.popup_captions->print));
  }
  // These settings are optional. When one is unset, the item keeps the state the previous page
  // left it in.
  if (tools.clone_shown) {
    PopupClone->setVisible(*tools.clone_shown);
    if (*tools.clone_shown) PopupClone->setText(QStringLiteral("Clone Own Cheat"));
  }
  if (tools.go_online_shown) PopupGoOnline->setVisible(*tools.go_online_shown);
  if (tools.own_info_shown) PopupOwnInfo->setVisible(*tools.own_info_shown);

  // The links page's add, edit, delete and filter belong to the link manager, which needs
  // the catalogue.
  for (QAction* a : {AddButton, EditButton, DeleteButton, FilterButton})
    a->setEnabled(view != ViewCode::Links || LinkCommandsInstalled);

  // The progress bar is hidden every time a page is entered.
  ProgressBarAction->setVisible(false);
  // The clear and favourites buttons are shown on every page, unless the user hid them, and are
  // always enabled.
  ShowTool(ClearButton, true);
  ClearButton->setEnabled(true);
  ShowTool(MyFavoritesButton, true);
  MyFavoritesButton->setEnabled(true);
}

void TForm1::ListClick(ViewCode view) {
  if (!HasCurrentEntry(view)) {
    // A click on a row that is not a real entry clears the panels on the PC cheats page; other
    // pages keep what they showed.
    if (view == ViewCode::PcCheats) ClearPanels();
    return;
  }
  PageBinding& binding = Binding(view);
  const QString title = ListValue(view, "titel").toString();
  const int id = ListValue(view, "ID").toInt();
  bool located = false;
  // The table's record is located by ID on every page except the own page, and the result decides
  // whether the detail grid is filled.
  if (view != ViewCode::OwnBase && binding.table) located = binding.table->Locate(id);

  StatusPanels[0]->setText(CounterText(view));
  StatusPanels[1]->setText(title);
  switch (view) {
    case ViewCode::PcCheats:
    case ViewCode::PcWalkthrough: {
      StatusPanels[2]->setText(view == ViewCode::PcCheats
                                   ? QStringLiteral("Platform: PC")
                                   : QStringLiteral("Platform: PC-Walkthrough"));
      if (located) {
        CatalogueTable* table = binding.table.get();
        // A click fills the detail grid from the located table record's fields, not from the row
        // source.
        SetDetailGridValues(binding.grid, DetailGridValues([table](std::string_view f) {
                              return table->FieldValue(f);
                            }));
      } else {
        ClearDetailGridValues(binding.grid);  // no such row in the table: show nothing stale
      }
      break;
    }
    case ViewCode::Console:
    case ViewCode::OwnBase:
    case ViewCode::Links:
      ShowRowPanel2(view);
      break;
    case ViewCode::SearchEngine:
      break;
  }
}

// Panel 2 of the console and own pages names the platform, of the links page the address;
// clicks and key moves set it alike.
void TForm1::ShowRowPanel2(ViewCode view) {
  if (view == ViewCode::Links) {
    StatusPanels[2]->setText(QStringLiteral("pageurl: ") + ListValue(view, "url").toString());
  } else {
    StatusPanels[2]->setText(QStringLiteral("Platform: ") + ListValue(view, "System").toString());
  }
}

// Unlike a click, a key move does not locate the table record: the detail grid is filled from the
// row source at the current row, and panel 2 is left unchanged on the PC pages.
void TForm1::ListKeyMove(ViewCode view) {
  const int row = CurrentRow(view);
  if (row < 0) return;
  const PageBinding& binding = Binding(view);
  StatusPanels[0]->setText(CounterText(view));
  StatusPanels[1]->setText(ListValue(view, "titel").toString());
  switch (view) {
    case ViewCode::PcCheats:
    case ViewCode::PcWalkthrough: {
      const RowSource* rows = binding.rows.get();
      SetDetailGridValues(binding.grid, DetailGridValues([rows, row](std::string_view f) {
                            return rows->Value(row, f);
                          }));
      break;  // panel 2 keeps its text
    }
    case ViewCode::Console:
    case ViewCode::OwnBase:
    case ViewCode::Links:
      ShowRowPanel2(view);
      break;
    case ViewCode::SearchEngine:
      break;
  }
}

void TForm1::OpenEntry(ViewCode view) {
  if (view == ViewCode::SearchEngine) return;
  // A row without a title is not an entry, so nothing opens.
  if (ListValue(view, "titel").toString().isEmpty()) return;
  const int id = ListValue(view, "ID").toInt();
  const int row = CurrentRow(view);
  PageBinding& binding = Binding(view);
  // When the page has a table and the ID cannot be found in it, no editor opens.
  if (binding.table && !binding.table->Locate(id)) return;
  // When OpenEditor is unset, nothing opens.
  if (OpenEditor) OpenEditor(view, id);
  // This runs only when the links page is also the current page, because SearchTitles searches
  // CurrentView. The row was remembered before the editor opened and is clamped to the new result;
  // for example, row 7 in a 5-row result becomes row 4.
  if (view == ViewCode::Links && CurrentView == ViewCode::Links) {
    // The link editor may have changed the title: the search runs again with the box's text
    // and the list goes back to the remembered position.
    SearchTitles();
    const int count = binding.model ? binding.model->rowCount() : 0;
    if (count > 0) {
      const QModelIndex index = binding.model->index(std::min(row, count - 1), 0);
      binding.list->setCurrentIndex(index);
      binding.list->scrollTo(index);
    }
  }
}

// ---- Title search and platform list ----

void TForm1::RunTitleSearch() {
  // An empty box starts no search; ClearSearch is the way back to the full list.
  if (TitleSearchBox->text().isEmpty()) return;
  SearchTitles();
}

void TForm1::SearchTitles() {
  // TitleSearchStatement may return no statement, and then the list stays as it is.
  const std::optional<TListStatement> statement =
      TitleSearchStatement(CurrentView, TitleSearchBox->text(), SelectedPlatform->text());
  if (statement) ReopenList(CurrentView, statement->query, statement->sql);
}

void TForm1::ClearSearch() {
  TitleSearchBox->clear();
  if (CurrentView == ViewCode::SearchEngine) {
    // The results stay; only the full-text box and its history entry are let go.
    FullTextSearchBox->setCurrentIndex(-1);
    FullTextSearchBox->clearEditText();
    return;
  }
  // Only the console page goes back to all platforms.
  if (CurrentView == ViewCode::Console) SelectedPlatform->setText(QLatin1String(kAllSystems));
  ClearPanels();
  // ClearStatement may return no statement, and then only the box and panels are cleared.
  if (const std::optional<TListStatement> statement = ClearStatement(CurrentView))
    ReopenList(CurrentView, statement->query, statement->sql);
}

void TForm1::ChoosePlatform(const QString& caption) {
  ClearPanels();
  // Choosing a platform drops the title search, so the list shows all of that platform's titles.
  TitleSearchBox->clear();
  SelectedPlatform->setText(caption);
  const TListStatement statement = PlatformStatement(caption);
  ReopenList(ViewCode::Console, statement.query, statement.sql);
}

void TForm1::ShowTool(QAction* action, bool shown) {
  // A button is visible only when the page wants it and its object name is not in the user's
  // hidden list.
  action->setVisible(shown && !hidden_tools_.contains(action->objectName()));
}

// Lists the buttons the user may hide; separators and widget actions (the search boxes and
// progress bar) are left out. The names tell the two Search buttons apart and use plain Add, Edit
// and Delete, because those captions change from page to page.
std::vector<std::pair<QAction*, QString>> TForm1::ToolBarButtons() const {
  std::vector<std::pair<QAction*, QString>> buttons;
  for (QAction* a : ToolBar1->actions()) {
    if (a->isSeparator() || qobject_cast<QWidgetAction*>(a)) continue;
    QString name = a->text().isEmpty() ? a->toolTip() : a->text();
    if (a == TitleSearchButton) name += QStringLiteral(" (titles)");
    if (a == FullTextSearchButton) name += QStringLiteral(" (full text)");
    if (a == AddButton) name = QStringLiteral("Add");
    if (a == EditButton) name = QStringLiteral("Edit");
    if (a == DeleteButton) name = QStringLiteral("Delete");
    buttons.emplace_back(a, name);
  }
  return buttons;
}

void TForm1::CustomizeToolbar() {
  TCustomizeToolbar dialog(ToolBarButtons(), hidden_tools_, this);
  ShowModal(dialog);
  // A cancelled dialog changes nothing.
  if (dialog.result() != QDialog::Accepted) return;
  hidden_tools_ = dialog.Hidden();
  SaveHiddenTools(exe_dir_, hidden_tools_);
  // The page decides again what it shows, now without the hidden buttons.
  const int page = PageIndex(CurrentView);
  const QString search = TitleSearchBox->text();
  // EnterPage clears the title box, so its text is saved before the call and put back after it.
  EnterPage(page);
  TitleSearchBox->setText(search);
}

void TForm1::ShowNewsWindow() {
  // Only the two PC pages and the console page have news.
  if (CurrentView != ViewCode::PcCheats && CurrentView != ViewCode::PcWalkthrough &&
      CurrentView != ViewCode::Console)
    return;
  // The window receives the page, the services, the editor opener and the modal runner.
  Tpcfilter window({CurrentView, Services, OpenEditor, ExecModal}, this);
  ShowModal(window);
}

void TForm1::ShowFilterWindow() {
  if (CurrentView != ViewCode::PcCheats && CurrentView != ViewCode::PcWalkthrough &&
      CurrentView != ViewCode::Console)
    return;  // the links page's filter is the link manager's
  ClearPanels();
  // Only the PC cheats page's grid is cleared.
  ClearDetailGridValues(mGrid1);
  TSortby window({CurrentView, Services, OpenEditor, ExecModal}, this);
  ShowModal(window);
}

// Opens the named query with the new SQL and returns whether it opened. On failure the error is
// shown and the list is still reset, so it shows the closed query's empty result.
bool TForm1::ReopenList(ViewCode view, const char* query, const QString& sql) {
  PageBinding& binding = Binding(view);
  bool opened = true;
  try {
    catalogue_->OpenQuery(query, sql.toStdString());
  } catch (const std::exception& e) {
    // The query stays closed: the list is empty until the next statement that opens.
    opened = false;
    Services->ShowError(this, QString::fromUtf8(e.what()));
  }
  if (binding.model) {
    binding.model->Reset();
    // Dropping the old current index lets MakeFirstRowCurrent select the first row of the new
    // result.
    binding.list->setCurrentIndex({});
    MakeFirstRowCurrent(view);
    if (binding.model->rowCount() > 0) binding.list->scrollToTop();
    ShowCurrentText(view);
  }
  return opened;
}

// Both favourites commands start enabled (unless pending) and then one is turned off: a located
// row with a nonzero favorit field keeps only Remove, and any other located row keeps only Add.
// Without a located row, both are off.
bool TForm1::PreparePopup() {
  const ViewCode view = CurrentView;
  EnableUnlessPending(PopupAddFavorite, true);
  EnableUnlessPending(PopupRemoveFavorite, true);
  bool has_row = IsCataloguePage(view) && CurrentRow(view) >= 0;
  bool located = false;
  if (has_row) {
    PageBinding& binding = Binding(view);
    // A row counts as located only if the table finds its ID and the page allows favourites to
    // change.
    located = binding.table && binding.table->Locate(ListValue(view, "ID").toInt()) &&
              CanChangeFavourites(view);
    if (located && binding.table->FieldValue("favorit").toInt() != 0) {
      PopupAddFavorite->setEnabled(false);
    } else {
      PopupRemoveFavorite->setEnabled(false);
    }
  }
  if (!located) {
    // Nothing to act on: neither favourites command applies.
    PopupAddFavorite->setEnabled(false);
    PopupRemoveFavorite->setEnabled(false);
  }
  // Go Online needs a current row whose flag field is nonzero, and the action must not be pending.
  EnableUnlessPending(PopupGoOnline, has_row && ListValue(view, "flag").toInt() != 0);
  // Save, Print and Clone need a current row on a catalogue page.
  for (QAction* output : {PopupSave, PopupPrint, PopupClone}) output->setEnabled(has_row);
  return has_row;
}

void TForm1::QuickView() {
  // Pages 1 to 4 of kSourcePages follow the PC cheats, walkthroughs, console and own pages. On any
  // other page QuickViewSource keeps the value set last and picks the page to view.
  switch (CurrentView) {
    case ViewCode::PcCheats:
      QuickViewSource = 1;
      break;
    case ViewCode::PcWalkthrough:
      QuickViewSource = 2;
      break;
    case ViewCode::Console:
      QuickViewSource = 3;
      break;
    case ViewCode::OwnBase:
      QuickViewSource = 4;
      break;
    default:
      break;
  }
  constexpr ViewCode kSourcePages[] = {ViewCode::PcCheats, ViewCode::PcWalkthrough,
                                       ViewCode::Console, ViewCode::OwnBase};
  const ViewCode source_page = kSourcePages[QuickViewSource - 1];
  // The source page needs a current entry, and its table record must be found by ID.
  if (!HasCurrentEntry(source_page)) return;
  PageBinding& binding = Binding(source_page);
  if (!binding.table || !binding.table->Locate(ListValue(source_page, "ID").toInt())) return;
  // The window shows the title and text read from the table record, not from the list row.
  Tcheatgros window(QuickViewSource, binding.table->FieldValue("Titel").toString(),
                    binding.table->FieldValue("Text").toString(), this);
  window.SaveButton()->setEnabled(true);
  connect(window.SaveButton(), &QPushButton::clicked, this, &TForm1::SaveEntryText);
  ShowModal(window);
}

void TForm1::TextCommand(bool select_all) {
  // The console and links pages have no text view, so these commands do nothing there.
  if (CurrentView == ViewCode::Console || CurrentView == ViewCode::Links) return;
  QPlainTextEdit* text = TextView(CurrentView);
  if (!text) return;
  if (select_all) {
    text->selectAll();
  } else {
    text->copy();
  }
}

void TForm1::ShowTextWindow(int kind) {
  // MakeTextWindow may return null, and then nothing is shown.
  std::unique_ptr<TTextWindow> window = MakeTextWindow(static_cast<TTextWindowKind>(kind), this);
  if (window) ShowModal(*window);
}

void TForm1::ShowOffice(int page) {
  Thvoffice office(static_cast<Thvoffice::Page>(page), this);
  ShowModal(office);
}

void TForm1::PreviewKey(QObject* receiver, QKeyEvent* event) {
  // Each key press counts once, at its first receiver: the focus widget, or this window when
  // nothing has the focus.
  if (!receiver->isWidgetType()) return;
  auto* widget = static_cast<QWidget*>(receiver);
  QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
  // The widget must also belong to this window, so keys typed in dialogs never count.
  if (widget != first || widget->window() != this) return;
  // KeyPress receives each key together with its Control state and returns true when the shortcut
  // is complete; builds without the game open nothing.
  if (game_shortcut_.KeyPress(event->key(), event->modifiers().testFlag(Qt::ControlModifier))) {
#ifdef HV_HAVE_TETRIS
    Tform99 game(this);
    ShowModal(game);
#endif
  }
}

void TForm1::ShowModal(QDialog& dialog) {
  // When ExecModal is unset, no dialog is shown at all.
  if (ExecModal) ExecModal(dialog);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Events other than key and mouse events go straight to the base class.
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
    return QMainWindow::eventFilter(watched, event);
  }
  for (auto& [view, binding] : bindings_) {
    if (!binding.list) continue;
    if (watched == binding.list && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Return or Enter on a list opens its entry and is consumed.
      if (type == QEvent::KeyPress && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        OpenEntry(view);
        return true;
      }
      // Moves to the first or last row are handled here and consumed, and the panels follow the
      // new row at once.
      if (MoveToFirstOrLastRow(*binding.list, *static_cast<QKeyEvent*>(event))) {
        ListKeyMove(view);
        return true;
      }
      // Other keys refresh the panels and still reach the list. The filter runs before the list
      // handles the key, so a press shows the row it started from and the release shows the row it
      // moved to.
      ListKeyMove(view);
      break;
    }
    // Mouse moves, presses and releases over the links list's viewport refresh its panels.
    if (view == ViewCode::Links && watched == binding.list->viewport() &&
        type != QEvent::KeyPress && type != QEvent::KeyRelease) {
      ListKeyMove(view);
      break;
    }
  }
  // Every event handled above without being consumed is still passed on.
  return QMainWindow::eventFilter(watched, event);
}

// ---- Logs ----

void TForm1::RestoreLogs() {
  const QDateTime now = QDateTime::currentDateTime();
  // datum holds the run's start date as written to the usage log.
  datum = FormatRunStartDate(now.date());

  const QString log_path = exe_dir_ + QLatin1String(kUsageLogFileName);
  // A missing log file leaves logbuch empty and saving allowed. An unreadable one sets
  // usage_log_loaded_ to false, so SaveLogs will not overwrite it.
  if (QFileInfo::exists(log_path)) {
    if (auto lines = LoadTextLines(log_path)) {
      logbuch = std::move(*lines);
    } else {
      usage_log_loaded_ = false;
      qWarning("The usage log %s cannot be read; it is left unchanged.", qUtf8Printable(log_path));
    }
  }

  // The start time is stored as a fraction of the day; szeit holds its formatted text.
  RunStartTime = TimeOfDayFraction(QTime::currentTime());
  szeit = FormatTimeOfDay(RunStartTime);

  const QString history_path = exe_dir_ + QLatin1String(kSearchHistoryFileName);
  if (auto lines = LoadTextLines(history_path)) FullTextSearchBox->addItems(*lines);
  // No history item is selected, so the box starts empty.
  FullTextSearchBox->setCurrentIndex(-1);
}

// The method is noexcept because the destructor calls it.
void TForm1::SaveLogs() noexcept {
  // The run length in seconds is worked out from the start and end times of day.
  const long long seconds = RunLengthSeconds(RunStartTime, TimeOfDayFraction(QTime::currentTime()));
  // One line is appended per run, with the start date, start time and length.
  logbuch << UsageLogLine(datum, FormatTimeOfDay(RunStartTime), seconds);
  // The log is written only if it was read, or if there was none to read.
  if (usage_log_loaded_) SaveTextLines(exe_dir_ + QLatin1String(kUsageLogFileName), logbuch);

  QStringList history;
  for (int i = 0; i < FullTextSearchBox->count(); ++i) history << FullTextSearchBox->itemText(i);
  // The search history is always written, with the box's items in order.
  SaveTextLines(exe_dir_ + QLatin1String(kSearchHistoryFileName), history);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A running full-text search is cancelled before the tables close on the window's close; the
  // destructor closes them for good later.
  if (full_text_search_) full_text_search_->Cancel();
  CloseTablesOnClose(*catalogue_);
  QMainWindow::closeEvent(event);
}

}  // namespace hv
