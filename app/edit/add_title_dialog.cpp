/*
 * Builds the add-a-title dialog shared by the PC cheat, walkthrough, console and own variants,
 * each picked by its view from a fixed table of TAddVariant rows. The dialog has a Text page; an
 * Options page with a drive list, a directory tree and a file list; and a row of buttons. Choosing
 * a directory lists its matching text files, Start runs a TFileSearch whose signals fill the same
 * list, and clicking a file loads its decoded text. OK checks the input, then inserts and posts a
 * row through the shared TableRows, keeps its ID and accepts; if the insert fails, the row is
 * cancelled and the dialog stays open.
 */
#include "app/edit/add_title_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>
#include <exception>
#include <string>

#include "app/catalogue/catalogue_schema.h"
#include "app/edit/file_search.h"
#include "app/main/row_source.h"
#include "app/main/text_windows.h"
#include "app/message_box.h"
#include "app/platform_services.h"
#include "app/text/rtf_text.h"
#include "engine/container/locale_text.h"

namespace hv {

namespace {

// A file list entry showing `text` for the file at `path`.
void AddFileItem(QListWidget& list, const QString& text, const QString& path) {
  // The list owns the new item. The full path is stored under Qt::UserRole, so FileClicked can
  // load the file while the item shows only the text.
  auto* item = new QListWidgetItem(text, &list);
  item->setData(Qt::UserRole, path);
}

// The file list's patterns, split by TFileSearch::Patterns; the "Search for:" box starts narrower,
// at *.txt.
constexpr char kFileMask[] = "*.txt;*.doc;*.rtf";

// The kind box lists these in this order; a variant's StartKind is looked up among them.
constexpr std::array<const char*, 4> kGameTypes = {"Cheat", "Hint", "Tip", "Walkthrough"};

constexpr std::array<const char*, 21> kConsoleSystems = {
    "Dreamcast",      "DVD",           "Gameboy Advance", "Gameboy Color", "Gamecube",
    "iPhone",         "N-Gage",        "Nintendo DS",     "Nintendo64",    "Playstation 1",
    "Playstation 2",  "Playstation 3", "Playstation 4",   "Sega",          "Sony PSP",
    "Super Nintendo", "Wii",           "Wii U",           "XBox",          "XBox 360",
    "XBox One"};

// The own dialog's list is its own: no "iPhone", and "X.Box 360" as the first edition wrote it.
constexpr std::array<const char*, 23> kOwnSystems = {"Atari",
                                                     "Dreamcast",
                                                     "DVD",
                                                     "Gameboy Advance",
                                                     "Gameboy Color",
                                                     "Gamecube",
                                                     "N-Gage",
                                                     "Nintendo DS",
                                                     "Nintendo64",
                                                     "Playstation 1",
                                                     "Playstation 2",
                                                     "Playstation 3",
                                                     "Playstation 4",
                                                     "PC",
                                                     "Sega",
                                                     "Sony PSP",
                                                     "Super Nintendo",
                                                     "XBox",
                                                     "X.Box 360",
                                                     "XBox One",
                                                     "Walk",
                                                     "Wii",
                                                     "Wii U"};

// The systems a console dialog may preselect from the main window's platform filter; a filter that
// is not in this list leaves no system chosen.
constexpr std::array<const char*, 18> kPreselectable = {
    "Dreamcast",  "DVD",           "Gameboy Advance", "Gameboy Color",
    "Gamecube",   "iPhone",        "N-Gage",          "Nintendo DS",
    "Nintendo64", "Playstation 1", "Playstation 2",   "Playstation 3",
    "Sega",       "Sony PSP",      "Super Nintendo",  "Wii",
    "XBox",       "XBox 360"};

// One row per view, with values in TAddVariant's field order. AddVariantOfView returns the first
// match, and both PC variants share the class name Taddnewtitl.
const std::array<TAddVariant, 4> kVariants = {{
    {"Taddnewtitl",
     ViewCode::PcCheats,
     "cheat",
     "Add a new PC-Cheat",
     " Title ",
     " No Cheat Title!",
     false,
     true,
     "",
     {},
     true,
     false,
     false},
    {"Taddnewtitl",
     ViewCode::PcWalkthrough,
     "walk",
     "Add a new PC-Walkthrough",
     " Title ",
     " No Walktrough Title!",
     false,
     true,
     "",
     {},
     true,
     false,
     false},
    {"Taddkonsole", ViewCode::Console, "konsole", "Add a new Console Cheat",
     " Type in your Title here  ", " No Cheat Title!", true, false, "Cheat", kConsoleSystems, true,
     true, false},
    {"Taddown", ViewCode::OwnBase, "own", "Add a new OWN Cheat", " Type in your Title here  ",
     " No Cheat Title!", true, false, "", kOwnSystems, false, false, true},
}};

constexpr char kInfoText[] =
    "Adding a new title\n\n"
    "Type the game's title into the title box. Console and own cheats also need the kind of "
    "entry (\"Game Type:\") and the system it runs on (\"Which System?\").\n\n"
    "Type or paste the cheats into the page \" Text \". To take them from a file, open the "
    "page \" Options \": choose a drive and a folder, then click a text file (*.txt, *.rtf) in "
    "the file list and its text is copied into the page \" Text \". \"Start\" looks for the "
    "files matching \"Search for:\" in the chosen folder and every folder below it; Esc stops "
    "a long search.\n\n"
    "\"OK\" adds the title to the catalogue. Notes, pictures, files and web links are added "
    "afterwards in the editor of the new title.";

// Day 0 of the day numbers kept in `AponDate`.
const QDate kDayZero(1899, 12, 30);

// Converts line ends to CRLF for storage. CRLF pairs are first collapsed so they are not doubled:
// "a\r\nb\nc" becomes "a\r\nb\r\nc".
QString ToStored(const QString& text) {
  QString stored = text;
  stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The text of a file's bytes: RTF through the RTF reader, else UTF-8 or Windows-1252.
QString TextOfBytes(const QByteArray& bytes) {
  // A non-owning view over bytes, valid only while bytes lives.
  const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
  QString text;
  if (LooksLikeRtf(view)) {
    text = QString::fromStdString(RtfToText(view));
  } else {
    // Decodes the whole buffer in one call. Any invalid sequence sets hasError, and then the whole
    // file is decoded again by AnsiToUtf8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromStdString(AnsiToUtf8(view));
    // Without this step, a leading byte-order mark would become the first character of the entry
    // text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  }
  // Leaves plain \n lines: CRLF pairs are replaced first, then lone CRs, so "a\r\nb\rc" becomes
  // "a\nb\nc", which ToStored can convert back the same way.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

// A linear search of kVariants; it returns nullptr for SearchEngine and Links, which have no row.
const TAddVariant* AddVariantOfView(ViewCode view) {
  for (const TAddVariant& variant : kVariants) {
    if (variant.View == view) return &variant;
  }
  return nullptr;
}

std::span<const char* const> AddGameTypes() {
  return kGameTypes;
}

std::span<const char* const> PreselectableSystems() {
  return kPreselectable;
}

// Replaces a root start directory with home, unless home is empty, is itself a root, or does not
// exist. For example, current "/" with home "/home/u" gives "/home/u", while current "/tmp" stays
// as it is.
QString AddDialogStartDirectory(const QString& current, const QString& home) {
  if (QDir(current).isRoot() && !home.isEmpty() && !QDir(home).isRoot() && QDir(home).exists())
    return home;
  return current;
}

// start_directory is cleaned so the drive match and ChosenDirectory compare paths without trailing
// slashes or dot segments. search_ is a child QObject and is deleted with the dialog.
TAddTitleDialog::TAddTitleDialog(const TAddVariant& variant, std::shared_ptr<TableRows> entry,
                                 PlatformServices& services, const QString& start_directory,
                                 const QString& platform_filter, QWidget* parent)
    : QDialog(parent),
      variant_(variant),
      entry_(std::move(entry)),
      services_(services),
      start_directory_(QDir::cleanPath(start_directory)),
      search_(new TFileSearch(this)) {
  // The object name is the variant's class name, which the tour uses in picture names such as
  // add-Taddkonsole.png.
  setObjectName(QLatin1String(variant.ClassName));
  BuildWindow();
  // Only console dialogs preselect, and the filter must equal an entry of kPreselectable exactly;
  // otherwise the system box stays empty and CheckInput asks for a choice.
  if (system_ && variant.View == ViewCode::Console) {
    for (const char* name : kPreselectable) {
      if (platform_filter == QLatin1String(name)) system_->setCurrentText(platform_filter);
    }
  }
  // Search hits are shown as full paths, unlike directory listings, which show only file names;
  // both keep the full path for loading.
  connect(search_, &TFileSearch::Found, this,
          [this](const QString& path) { AddFileItem(*files_, path, path); });
  // Progress replaces the status text on each report, so the status shows the latest directory and
  // the running count.
  connect(search_, &TFileSearch::Progress, this, [this](const QString& directory, int count) {
    SetStatus(QStringLiteral(" Searching %1 ... %2 found (Esc stops)").arg(directory).arg(count));
  });
  // SearchFinished restores the cursor and the Start button that StartSearch changed.
  connect(search_, &TFileSearch::Finished, this, &TAddTitleDialog::SearchFinished);
}

TAddTitleDialog::~TAddTitleDialog() = default;

void TAddTitleDialog::BuildWindow() {
  setWindowTitle(QLatin1String(variant_.Caption));
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);

  auto* title_group = new QGroupBox(QLatin1String(variant_.TitleGroup), this);
  auto* title_layout = new QVBoxLayout(title_group);
  title_ = new QLineEdit(title_group);
  title_->setObjectName(QStringLiteral("TitleBox"));
  if (variant_.HasKindAndSystem) title_->setToolTip(QStringLiteral("Type your Title"));
  // What is typed is what is stored: the box holds no more than the title field keeps.
  if (const TCatalogueTable* table = FindCatalogueTable(variant_.EntryTable)) {
    // When the Titel field is missing or has size 0, QLineEdit keeps its default length limit.
    if (const TCatalogueField* field = table->Find("Titel"); field && field->Size > 0)
      title_->setMaxLength(field->Size);
  }
  title_layout->addWidget(title_);
  layout->addWidget(title_group);

  if (variant_.HasKindAndSystem) {
    auto* lists = new QGridLayout;
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("KindBox"));
    for (const char* kind : kGameTypes) kind_->addItem(QLatin1String(kind));
    // findText returns -1 when StartKind is not in kGameTypes; for example, the own variant's
    // empty StartKind leaves no kind chosen.
    kind_->setCurrentIndex(kind_->findText(QLatin1String(variant_.StartKind)));
    system_ = new QComboBox(this);
    system_->setObjectName(QStringLiteral("SystemBox"));
    system_->setMaxVisibleItems(24);
    for (const char* system : variant_.Systems) system_->addItem(QLatin1String(system));
    // No system is preselected here, so the user must pick one before CheckInput passes; only the
    // constructor's console preselection sets one.
    system_->setCurrentIndex(-1);
    lists->addWidget(new QLabel(QStringLiteral("Game Type:"), this), 0, 0);
    lists->addWidget(kind_, 1, 0);
    lists->addWidget(new QLabel(QStringLiteral("Which System?"), this), 0, 1);
    lists->addWidget(system_, 1, 1);
    lists->setColumnStretch(2, 1);
    layout->addLayout(lists);
  }

  // Tab order matters: index 0 is Text and index 1 is Options, the index the tour opens for the
  // console picture.
  pages_ = new QTabWidget(this);
  pages_->addTab(BuildTextPage(), QStringLiteral(" Text "));
  pages_->addTab(BuildOptionsPage(), QStringLiteral(" Options "));
  layout->addWidget(pages_, 1);

  auto* buttons = new QHBoxLayout;
  // The Info button exists only for variants with HasInfo; info_ stays unset otherwise.
  if (variant_.HasInfo) {
    info_ = new QPushButton(QStringLiteral("Info"), this);
    connect(info_, &QPushButton::clicked, this, &TAddTitleDialog::InfoClick);
    buttons->addWidget(info_);
  }
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setToolTip(QStringLiteral("Cancel your Action"));
  connect(ok_, &QPushButton::clicked, this, &TAddTitleDialog::OkClick);
  connect(cancel_, &QPushButton::clicked, this, &TAddTitleDialog::CancelClick);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  auto* status_bar = new QStatusBar(this);
  status_bar->setSizeGripEnabled(false);
  status_ = new QLabel(status_bar);
  status_->setObjectName(QStringLiteral("StatusPanel"));
  status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The minimum height keeps the status line from collapsing while its text is empty or a single
  // space.
  status_->setMinimumHeight(status_->fontMetrics().height() + 6);
  status_bar->addWidget(status_, 1);
  layout->addWidget(status_bar);
}

QWidget* TAddTitleDialog::BuildTextPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* group = new QGroupBox(QStringLiteral(" Type in your Text here "), page);
  auto* group_layout = new QVBoxLayout(group);
  text_ = new QPlainTextEdit(group);
  text_->setObjectName(QStringLiteral("TextBox"));
  text_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(text_);
  connect(menu->addAction(QStringLiteral("cut")), &QAction::triggered, text_, &QPlainTextEdit::cut);
  connect(menu->addAction(QStringLiteral("copy")), &QAction::triggered, text_,
          &QPlainTextEdit::copy);
  connect(menu->addAction(QStringLiteral("paste")), &QAction::triggered, text_,
          &QPlainTextEdit::paste);
  connect(menu->addAction(QStringLiteral("Select all")), &QAction::triggered, text_,
          &QPlainTextEdit::selectAll);
  // The menu is a child of text_ and is reused on every right-click; pos arrives in viewport
  // coordinates, so it is mapped from the viewport.
  connect(text_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& pos) { menu->exec(text_->viewport()->mapToGlobal(pos)); });
  group_layout->addWidget(text_);
  layout->addWidget(group);
  return page;
}

QWidget* TAddTitleDialog::BuildOptionsPage() {
  auto* page = new QWidget(this);
  auto* layout = new QGridLayout(page);

  // Drives: the mounted file systems.
  drives_ = new QComboBox(page);
  drives_->setObjectName(QStringLiteral("DriveList"));
  // Skips volumes that are invalid or not ready. Each item's data holds the root path that
  // ChooseDrive and the start-drive match below read.
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    drives_->addItem(volume.rootPath(), volume.rootPath());
  }
  layout->addWidget(drives_, 0, 0);

  tree_model_ = new QFileSystemModel(this);
  // Only directories are shown, so files never appear in the tree; they go to files_ instead.
  tree_model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  tree_model_->setRootPath(QDir::rootPath());
  tree_ = new QTreeView(page);
  tree_->setObjectName(QStringLiteral("DirectoryTree"));
  tree_->setModel(tree_model_);
  // Keeps only the name column of the file-system model; the header is hidden too.
  for (int column = 1; column < tree_model_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->header()->hide();
  layout->addWidget(tree_, 1, 0, 2, 1);

  auto* mask = new QLabel(QLatin1String(kFileMask), page);
  mask->setObjectName(QStringLiteral("MaskLabel"));
  layout->addWidget(mask, 0, 1);
  files_ = new QListWidget(page);
  files_->setObjectName(QStringLiteral("FileList"));
  layout->addWidget(files_, 1, 1);

  auto* search = new QHBoxLayout;
  search->addWidget(new QLabel(QStringLiteral("Search for:"), page));
  search_mask_ = new QLineEdit(QStringLiteral("*.txt"), page);
  search_mask_->setObjectName(QStringLiteral("SearchMask"));
  search->addWidget(search_mask_, 1);
  start_ = new QPushButton(QStringLiteral("Start"), page);
  start_->setToolTip(QStringLiteral("Start search"));
  search->addWidget(start_);
  layout->addLayout(search, 2, 1);
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(1, 1);

  connect(start_, &QPushButton::clicked, this, &TAddTitleDialog::StartSearch);
  connect(files_, &QListWidget::itemClicked, this, &TAddTitleDialog::FileClicked);
  // Every change of the current tree item lists that directory, which also stops a running search
  // through ShowDirectory.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) {
            if (index.isValid()) ShowDirectory(tree_model_->filePath(index));
          });
  connect(drives_, &QComboBox::activated, this, &TAddTitleDialog::ChooseDrive);

  // The tree starts on the drive that holds the start directory, on that directory.
  int drive = -1;
  // Picks the longest root that holds start_directory_, so /home/u on a /home mount picks /home
  // over /. Appending '/' before the prefix test keeps /homework from matching a root of /home.
  for (int i = 0; i < drives_->count(); ++i) {
    const QString root = drives_->itemData(i).toString();
    const bool holds = start_directory_ == root ||
                       start_directory_.startsWith(
                           root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
    if (holds && (drive < 0 || root.size() > drives_->itemData(drive).toString().size())) drive = i;
  }
  // When no root matched, drive stays -1 and the drive box shows no selection.
  drives_->setCurrentIndex(drive);
  tree_->setRootIndex(tree_model_->index(QDir::rootPath()));
  // Fills the file list for the start directory even when the model gives no index for it.
  SelectDirectory(start_directory_);
  return page;
}

// Ignores index -1 (no drive); otherwise it re-roots the tree at the chosen drive and selects that
// root, which lists the files at the root.
void TAddTitleDialog::ChooseDrive(int index) {
  if (index < 0) return;
  const QString root = drives_->itemData(index).toString();
  tree_->setRootIndex(tree_model_->index(root));
  SelectDirectory(root);
}

void TAddTitleDialog::SelectDirectory(const QString& directory) {
  const QModelIndex index = tree_model_->index(directory);
  // An invalid index leaves the tree as it is, but the file list below is still filled from the
  // path.
  if (index.isValid()) {
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    tree_->expand(index);
  }
  ShowDirectory(directory);
}

QString TAddTitleDialog::ChosenDirectory() const {
  const QModelIndex index = tree_->currentIndex();
  // With no current tree item, the directory falls back to start_directory_, so Start always has a
  // folder to search.
  return index.isValid() ? tree_model_->filePath(index) : start_directory_;
}

void TAddTitleDialog::ShowDirectory(const QString& directory) {
  // Stops any running search first, since it would otherwise keep adding results to the list being
  // replaced.
  if (search_->Running()) search_->Stop();
  files_->clear();
  QDir dir(directory);
  dir.setNameFilters(TFileSearch::Patterns(QLatin1String(kFileMask)));
  // Lists only files directly in this directory, sorted by name regardless of case; subfolders are
  // not entered here.
  for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    AddFileItem(*files_, file.fileName(), file.absoluteFilePath());
  }
}

QString TAddTitleDialog::StatusText() const {
  return status_->text();
}

void TAddTitleDialog::SetStatus(const QString& text) {
  status_->setText(text);
}

// ---- Search and files ----

void TAddTitleDialog::StartSearch() {
  // Search results replace the directory listing. The busy cursor and the disabled Start button
  // last until SearchFinished.
  files_->clear();
  setCursor(Qt::BusyCursor);
  start_->setEnabled(false);
  search_->Start(ChosenDirectory(), search_mask_->text());
}

// A stopped search reports its count only in the status line; a search that ran to its end clears
// the status and shows the count in a message box.
void TAddTitleDialog::SearchFinished(int count, bool stopped) {
  unsetCursor();
  start_->setEnabled(true);
  if (stopped) {
    SetStatus(QStringLiteral(" Search stopped: %1 File(s) found ").arg(count));
    return;
  }
  SetStatus(QStringLiteral(" "));
  ShowMessage(QString::number(count) + QStringLiteral(" File(s) found! "));
}

void TAddTitleDialog::keyPressEvent(QKeyEvent* event) {
  // Esc only stops a running search; otherwise QDialog handles the key, which rejects the dialog.
  if (event->key() == Qt::Key_Escape && search_->Running()) {
    search_->Stop();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TAddTitleDialog::FileClicked(QListWidgetItem* item) {
  if (item) LoadFile(item->data(Qt::UserRole).toString());
}

// Refuses, each time with an error shown through services_: files over kMaxTextFileBytes (checked
// by size and again by bytes read), files that cannot be opened or read, and files with a NUL
// byte. Any other file's decoded text replaces the Text page.
void TAddTitleDialog::LoadFile(const QString& path) {
  const QFileInfo info(path);
  // The size test comes before opening so an oversized file is never read. The MB figure is
  // integer division: a limit of 4194304 bytes shows 4.
  if (info.isFile() && info.size() > kMaxTextFileBytes) {
    services_.ShowError(this, QStringLiteral("%1 is larger than %2 MB and is not read as text.")
                                  .arg(QDir::toNativeSeparators(path))
                                  .arg(kMaxTextFileBytes / (1024 * 1024)));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    services_.ShowError(this,
                        QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
    return;
  }
  // Read one byte past the limit: a file that grew after the size test is still refused.
  const QByteArray bytes = file.read(kMaxTextFileBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    services_.ShowError(this,
                        QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString());
    return;
  }
  if (bytes.size() > kMaxTextFileBytes) {
    services_.ShowError(this, QStringLiteral("%1 is larger than %2 MB and is not read as text.")
                                  .arg(QDir::toNativeSeparators(path))
                                  .arg(kMaxTextFileBytes / (1024 * 1024)));
    return;
  }
  // A NUL byte is taken as binary content, and nothing is loaded.
  if (bytes.contains('\0')) {
    services_.ShowError(
        this, QStringLiteral("%1 is not a text file.").arg(QDir::toNativeSeparators(path)));
    return;
  }
  // The loaded text replaces whatever was typed on the Text page.
  text_->setPlainText(TextOfBytes(bytes));
}

// ---- OK, Cancel, Info ----

bool TAddTitleDialog::CheckInput() {
  // Checks the title, then the kind, then the system, stopping at the first gap with that gap's
  // status text; each passing check clears the status line.
  if (title_->text().isEmpty()) {
    SetStatus(QLatin1String(variant_.NoTitleMessage));
    return false;
  }
  SetStatus(QStringLiteral(" "));
  // Variants without kind and system need only a title.
  if (!variant_.HasKindAndSystem) return true;
  if (kind_->currentText().isEmpty()) {
    SetStatus(QStringLiteral(" Choose Game Type!"));
    return false;
  }
  SetStatus(QStringLiteral(" "));
  if (system_->currentText().isEmpty()) {
    SetStatus(QStringLiteral(" Choose Game System!"));
    return false;
  }
  SetStatus(QStringLiteral(" "));
  return true;
}

void TAddTitleDialog::InsertEntry() {
  TableRows& entry = *entry_;
  const QDate today = QDate::currentDate();
  // Insert starts a new row; every field set below goes into it, and only Post writes it.
  entry.Insert();
  entry.SetFieldValue("Titel", title_->text());
  entry.SetFieldValue("Text", ToStored(text_->toPlainText()));
  entry.SetFieldValue("ADate", today);
  if (variant_.WritesDayNumberAndFlag) {
    // Stored as a whole number of days since kDayZero, as a double: on day zero itself the value
    // is 0, and on the next day it is 1.
    entry.SetFieldValue("AponDate", static_cast<double>(kDayZero.daysTo(today)));
    entry.SetFieldValue("Flag", 0);
  }
  if (variant_.WritesDatum) entry.SetFieldValue("Datum", today);
  // A new entry starts with its note, file and picture flags at "No" and its three counters at 0.
  for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
    entry.SetFieldValue(flag, QStringLiteral("No"));
  for (const char* counter : {"wieoft", "favorit", "rate"}) entry.SetFieldValue(counter, 0);
  if (variant_.HasKindAndSystem) {
    entry.SetFieldValue("System", system_->currentText());
    entry.SetFieldValue("Art", kind_->currentText());
  }
  if (variant_.WritesOwn) entry.SetFieldValue("own", 1);
  entry.Post();
  // The ID is read after Post, once the row is written, and before Refresh, which may move the
  // cursor off the new row.
  added_id_ = entry.FieldValue("ID").toInt();
  entry.Refresh();
  // After the refresh, walkthrough lists are moved back to their first row.
  if (variant_.View == ViewCode::PcWalkthrough) entry.MoveToRow(0);
}

// OK does nothing until CheckInput passes; then the row is inserted, and the dialog is accepted
// only if that succeeds.
void TAddTitleDialog::OkClick() {
  if (!CheckInput()) return;
  try {
    InsertEntry();
  } catch (const std::exception& e) {
    // Nothing half-written stays behind: the new row is dropped, the input kept.
    try {
      // Cancels only while the row is still being edited, that is, when Post did not complete. A
      // failure to cancel is swallowed so that the original error is the one shown.
      if (entry_->Editing()) entry_->Cancel();
    } catch (const std::exception&) {
    }
    // 0 marks that nothing was added.
    added_id_ = 0;
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // The search is stopped before accept so that no further results arrive for a dialog that is
  // closing.
  search_->Stop();
  accept();
}

void TAddTitleDialog::CancelClick() {
  search_->Stop();
  reject();
}

void TAddTitleDialog::InfoClick() {
  TTextWindow window(QStringLiteral("Info"), QLatin1String(kInfoText), this);
  window.setObjectName(QStringLiteral("AddInfo"));
  services_.ExecModal(window);
}

// ---- The three dialogs ----

Taddnewtitl::Taddnewtitl(bool walkthrough, std::shared_ptr<TableRows> entry,
                         PlatformServices& services, const QString& start_directory,
                         QWidget* parent)
    : TAddTitleDialog(*AddVariantOfView(walkthrough ? ViewCode::PcWalkthrough : ViewCode::PcCheats),
                      std::move(entry), services, start_directory, {}, parent) {}

// Only the console dialog takes platform_filter. AddVariantOfView has a row for every view these
// constructors use, so the dereference finds a variant.
Taddkonsole::Taddkonsole(std::shared_ptr<TableRows> entry, PlatformServices& services,
                         const QString& start_directory, const QString& platform_filter,
                         QWidget* parent)
    : TAddTitleDialog(*AddVariantOfView(ViewCode::Console), std::move(entry), services,
                      start_directory, platform_filter, parent) {}

Taddown::Taddown(std::shared_ptr<TableRows> entry, PlatformServices& services,
                 const QString& start_directory, QWidget* parent)
    : TAddTitleDialog(*AddVariantOfView(ViewCode::OwnBase), std::move(entry), services,
                      start_directory, {}, parent) {}

// Returns nullptr for SearchEngine and Links, which have no add dialog; each other view gets its
// own dialog class.
std::unique_ptr<TAddTitleDialog> MakeAddDialog(ViewCode view, std::shared_ptr<TableRows> entry,
                                               PlatformServices& services,
                                               const QString& start_directory,
                                               const QString& platform_filter, QWidget* parent) {
  switch (view) {
    case ViewCode::PcCheats:
    case ViewCode::PcWalkthrough:
      return std::make_unique<Taddnewtitl>(view == ViewCode::PcWalkthrough, std::move(entry),
                                           services, start_directory, parent);
    case ViewCode::Console:
      return std::make_unique<Taddkonsole>(std::move(entry), services, start_directory,
                                           platform_filter, parent);
    case ViewCode::OwnBase:
      return std::make_unique<Taddown>(std::move(entry), services, start_directory, parent);
    case ViewCode::SearchEngine:
    case ViewCode::Links:
      break;
  }
  return nullptr;
}

}  // namespace hv
