/*
 * A modal editor for one catalogue entry and what hangs on it: its note-and-picture row, its file
 * rows, its favourites row and its web links, with layout and behaviour chosen by a
 * TEditorVariant. The constructor builds the controls, then LoadEntry copies the tables' current
 * rows into them and remembers each loaded value, so the Store methods later write only fields
 * whose text changed. OK sets the flag fields and the favourite, then posts the entry. Closing
 * passes through done(), whose close step stores the controls again and counts the opening in
 * `wieoft`. Engine exceptions are caught and shown with ShowError.
 */
#include "app/edit/entry_editor.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "app/catalogue/catalogue_schema.h"
#include "app/edit/editor_info_windows.h"
#include "app/edit/editor_variant.h"
#include "app/edit/game_info_dialog.h"
#include "app/edit/picture_window.h"
#include "app/edit/rate_dialog.h"
#include "app/edit/rating_stars.h"
#include "app/edit/stats_window.h"
#include "app/main/find_dialog.h"
#include "app/main/quick_view.h"
#include "app/main/row_source_model.h"
#include "app/main/shell_open.h"
#include "app/main/text_output.h"
#include "app/main/text_windows.h"
#include "app/platform_services.h"
#include "app/text/body_statistics.h"
#include "app/text/rtf_text.h"

namespace hv {

namespace {

// Starting text of the link box; AddLinkClick stores nothing while the box holds just this prefix,
// and it resets the box to it afterwards.
constexpr char kHttp[] = "http://";

// Stored memo text uses CR LF between lines; the controls use LF.
QString FromStored(const QVariant& value) {
  // Only CR LF pairs are replaced: "a\r\nb" becomes "a\nb", and a lone CR stays.
  return value.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString ToStored(const QString& text) {
  QString stored = text;
  // Normalising first keeps existing CR LF pairs from becoming CR CR LF: "a\r\nb\nc" becomes
  // "a\nb\nc", then "a\r\nb\r\nc".
  stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// What a note or description field shows: rich text is read as plain text.
QString PlainOf(const QVariant& stored) {
  // Goes through std::string for StoredTextToPlain, then turns CR LF into LF as FromStored does.
  const std::string text = stored.toString().toStdString();
  return FromStored(QString::fromStdString(StoredTextToPlain(text)));
}

QVariant NullIfEmpty(const QString& text) {
  // Empty text becomes a null field value instead of an empty string.
  return text.isEmpty() ? QVariant() : QVariant(text);
}

QPixmap FavouriteStarPicture() {
  QPixmap pixmap(28, 28);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xE0, 0x30, 0x30));
  painter.setPen(QPen(QColor(0x80, 0x10, 0x10), 1));
  QPolygonF star;
  // Ten points at 36 degree steps, alternating outer radius 13 and inner radius 5.5 around
  // (14,14). Starting at -90 degrees puts the first tip straight up at (14, 1), which gives a
  // five-pointed star inside the 28 by 28 pixmap.
  for (int i = 0; i < 10; ++i) {
    const double angle = 3.14159265358979 / 5 * i - 3.14159265358979 / 2;
    const double radius = (i % 2 == 0) ? 13 : 5.5;
    star << QPointF(14 + radius * std::cos(angle), 14 + radius * std::sin(angle));
  }
  painter.drawPolygon(star);
  return pixmap;
}

QString DateText(const QVariant& value) {
  // Short date format of the user's locale.
  return QLocale().toString(value.toDate(), QLocale::ShortFormat);
}

}  // namespace

QString SubmitAddress() {
  return QString::fromLatin1(kSubmitAddress);
}

TEntryEditor::TEntryEditor(const TEditorVariant& variant, TEntryTables tables,
                           PlatformServices& services, TEditorHooks hooks, QWidget* parent)
    : QDialog(parent),
      variant_(variant),
      tables_(std::move(tables)),
      services_(services),
      hooks_(std::move(hooks)) {
  // The window's object name is the variant's class name, such as "TEditkon"; the size is passed
  // because a string_view need not end in a null character.
  setObjectName(QString::fromLatin1(variant_.ClassName.data(),
                                    static_cast<qsizetype>(variant_.ClassName.size())));
  // The controls must exist before LoadEntry fills them.
  BuildWindow();
  // Opening: the PC cheats editor puts the entry row and its file table into edit state
  // (the caller has already put the entry there).
  if (variant_.EditOnOpen) {
    EditEntry();
    tables_.files->Edit();
  }
  body_modified_ = false;
  LoadEntry();
  // setPlainText in LoadEntry emits textChanged, which sets the flag. Clearing the flag afterwards
  // means only the user's typing or clicking marks the body changed, and only then does OK stamp
  // EDate.
  body_modified_ = false;
}

TEntryEditor::~TEntryEditor() = default;

QPushButton* TEntryEditor::AddButton(const QString& caption, QWidget* parent,
                                     void (TEntryEditor::*click)()) {
  auto* button = new QPushButton(caption, parent);
  // The member function pointer is called on this editor, so any handler of type void() can back a
  // button.
  connect(button, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
  return button;
}

QPushButton* TEntryEditor::AddInfoButton(const QString& caption, QWidget* parent,
                                         TEditorInfo kind) {
  auto* button = new QPushButton(caption, parent);
  connect(button, &QPushButton::clicked, this, [this, kind] {
    // A new info window is made for each click and destroyed when the modal run returns.
    std::unique_ptr<TTextWindow> window = MakeEditorInfoWindow(kind, this);
    services_.ExecModal(*window);
  });
  return button;
}

QPushButton* TEntryEditor::Button(const QString& caption) const {
  // Returns the first button whose caption matches exactly, in findChildren order; captions
  // repeat, e.g. "Show" is both on the body tab and under the picture.
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

// ---- Layout ----

void TEntryEditor::BuildWindow() {
  resize(kWidth, kHeight);
  setMinimumSize(900, 600);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // In the grid, the title, tabs and info box run down column 0, and the side column and the
  // picture column span all three rows in columns 1 and 2.
  auto* layout = new QGridLayout(this);

  auto* title_box = new QGroupBox(QStringLiteral("Cheat Title"), this);
  auto* title_layout = new QHBoxLayout(title_box);
  title_ = new QLineEdit(title_box);
  title_layout->addWidget(title_);
  layout->addWidget(title_box, 0, 0);

  tabs_ = new QTabWidget(this);
  tabs_->addTab(BuildBodyTab(), QString::fromLatin1(variant_.BodyTab));
  tabs_->addTab(BuildNotesTab(), QStringLiteral("Notes"));
  tabs_->addTab(BuildFilesTab(), QStringLiteral("Files"));
  tabs_->addTab(BuildPictureTab(), QStringLiteral("Screenshot"));
  tabs_->addTab(BuildLinksTab(), QString::fromLatin1(variant_.LinksTab));
  // The links are read only when the links tab becomes current, which is index 4 in the order
  // added above; moving that tab means changing this index.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (index != 4) return;
    try {
      ShowLinks();
    } catch (const std::exception& e) {
      services_.ShowError(this, QString::fromUtf8(e.what()));
    }
  });
  layout->addWidget(tabs_, 1, 0);
  layout->addWidget(BuildInfoBox(), 2, 0);

  layout->addWidget(BuildSideColumn(), 0, 1, 3, 1);
  layout->addWidget(BuildPictureColumn(), 0, 2, 3, 1);
  // Extra space goes to the tabs' column and row; the two side columns have fixed widths.
  layout->setColumnStretch(0, 1);
  layout->setRowStretch(1, 1);
}

QWidget* TEntryEditor::BuildBodyTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  body_ = new QPlainTextEdit(page);
  body_->setObjectName(QStringLiteral("Body"));
  AddEditMenu(body_);
  // Mouse presses land on the viewport, not on the editor widget itself, so the filter watches the
  // viewport.
  body_->viewport()->installEventFilter(this);
  connect(body_, &QPlainTextEdit::textChanged, this, [this] { body_modified_ = true; });
  layout->addWidget(body_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddButton(QStringLiteral("Save"), page, &TEntryEditor::SaveClick));
  buttons->addWidget(AddButton(QStringLiteral("Print"), page, &TEntryEditor::PrintClick));
  buttons->addWidget(AddButton(QStringLiteral("Search"), page, &TEntryEditor::SearchClick));
  buttons->addWidget(AddButton(QStringLiteral("Stats"), page, &TEntryEditor::StatsClick));
  QPushButton* send = new QPushButton(QStringLiteral("Send"), page);
  // Send, and Copy below, stay disabled when the caller gave no hook; OpenHook also returns at
  // once on an empty one.
  send->setEnabled(static_cast<bool>(hooks_.send));
  connect(send, &QPushButton::clicked, this, [this] { OpenHook(hooks_.send); });
  buttons->addWidget(send);
  // Every variant but the own editor has HasCopyToOwn.
  if (variant_.HasCopyToOwn) {
    QPushButton* copy = new QPushButton(QStringLiteral("Copy"), page);
    copy->setEnabled(static_cast<bool>(hooks_.copy_to_own));
    connect(copy, &QPushButton::clicked, this, [this] { OpenHook(hooks_.copy_to_own); });
    buttons->addWidget(copy);
  }
  buttons->addWidget(AddButton(QStringLiteral("Show"), page, &TEntryEditor::ShowClick));
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TEntryEditor::BuildNotesTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  note_ = new QPlainTextEdit(page);
  note_->setObjectName(QStringLiteral("Note"));
  AddEditMenu(note_);
  layout->addWidget(note_);
  auto* buttons = new QHBoxLayout;
  QPushButton* info = AddInfoButton(QStringLiteral("Notes Info"), page, TEditorInfo::Notes);
  buttons->addWidget(info);
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TEntryEditor::BuildFilesTab() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  file_list_ = new QTableView(page);
  // One column showing the files table's "filename" field; the model reads tables_.files directly.
  file_model_ = new TRowSourceModel({{QStringLiteral("Filename"), "filename"}}, file_list_);
  file_model_->SetSource(tables_.files);
  file_list_->setModel(file_model_);
  file_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  file_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  file_list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  file_list_->horizontalHeader()->setStretchLastSection(true);
  file_list_->verticalHeader()->hide();
  connect(file_list_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { SelectFile(index.row()); });
  layout->addWidget(file_list_, 0, 0);
  description_ = new QPlainTextEdit(page);
  description_->setObjectName(QStringLiteral("Description"));
  AddEditMenu(description_);
  layout->addWidget(description_, 0, 1);
  layout->setColumnStretch(0, 2);
  layout->setColumnStretch(1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(
      AddButton(QStringLiteral("File to Base"), page, &TEntryEditor::FileToBaseClick));
  // Kept as members so ShowCurrentFile can enable them only for a stored file row.
  file_to_disk_ = AddButton(QStringLiteral("File to Disk"), page, &TEntryEditor::FileToDiskClick);
  buttons->addWidget(file_to_disk_);
  delete_files_ = AddButton(QStringLiteral("Delete Files"), page, &TEntryEditor::DeleteFilesClick);
  buttons->addWidget(delete_files_);
  QPushButton* info = AddInfoButton(QStringLiteral("File Info"), page, TEditorInfo::Files);
  buttons->addWidget(info);
  buttons->addStretch();
  layout->addLayout(buttons, 1, 0, 1, 2);
  return page;
}

QWidget* TEntryEditor::BuildPictureTab() {
  auto* scroll = new QScrollArea;
  picture_tab_view_ = new QLabel;
  picture_tab_view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll->setWidget(picture_tab_view_);
  // The label takes the picture's full size, and the scroll area scrolls it.
  scroll->setWidgetResizable(true);
  return scroll;
}

QWidget* TEntryEditor::BuildLinksTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // Starts with one empty row, which ShowLinks keeps when the entry has no links.
  links_grid_ = new QTableWidget(1, 1, page);
  links_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  links_grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  links_grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  links_grid_->horizontalHeader()->setStretchLastSection(true);
  links_grid_->verticalHeader()->hide();
  connect(links_grid_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { OpenLink(row); });
  layout->addWidget(links_grid_);
  layout->addWidget(new QLabel(QStringLiteral("Type your gamelink here:"), page));
  link_input_ = new QLineEdit(QString::fromLatin1(kHttp), page);
  layout->addWidget(link_input_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddButton(QStringLiteral("Add a Link"), page, &TEntryEditor::AddLinkClick));
  delete_link_ = AddButton(QStringLiteral("Delete"), page, &TEntryEditor::DeleteLinkClick);
  buttons->addWidget(delete_link_);
  delete_link_->setEnabled(false);  // until the links are read
  QPushButton* info = AddInfoButton(QStringLiteral("Info"), page, TEditorInfo::Links);
  buttons->addWidget(info);
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TEntryEditor::BuildSideColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(270);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* game = new QGroupBox(QStringLiteral("Game Infos"), column);
  auto* game_layout = new QGridLayout(game);
  game_layout->addWidget(new QLabel(QStringLiteral("Developer:"), game), 0, 0);
  developer_ = new QLabel(game);
  developer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  game_layout->addWidget(developer_, 0, 1, 1, 2);
  game_layout->addWidget(new QLabel(QStringLiteral("Homepage:"), game), 1, 0);
  homepage_ = new QLabel(game);
  homepage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  homepage_->setMinimumWidth(1);
  game_layout->addWidget(homepage_, 1, 1, 1, 2);
  homepage_button_ = AddButton(QStringLiteral("Go"), game, &TEntryEditor::HomepageClick);
  homepage_button_->setObjectName(QStringLiteral("HomepageButton"));
  homepage_button_->setToolTip(QStringLiteral("Open the developer's homepage"));
  game_layout->addWidget(homepage_button_, 2, 1);
  game_layout->addWidget(
      AddButton(QStringLiteral("Change"), game, &TEntryEditor::ChangeGameInfoClick), 2, 2);
  game_layout->addWidget(new QLabel(QStringLiteral("Year:"), game), 3, 0);
  year_ = new QComboBox(game);
  // Editable, so a year outside YearChoices can be typed; StoreEntryControls saves whatever text
  // the box holds.
  year_->setEditable(true);
  for (const QString& y : YearChoices()) year_->addItem(y);
  game_layout->addWidget(year_, 3, 1, 1, 2);
  // The art and system boxes exist only for the console and own variants. Elsewhere art_ and
  // system_ stay null, and LoadEntry, CurrentSystem and StoreEntryControls check for that.
  if (variant_.HasArtAndSystem) {
    game_layout->addWidget(new QLabel(QStringLiteral("Game Art"), game), 4, 0);
    art_ = new QComboBox(game);
    art_->setEditable(true);
    for (std::string_view kind : EntryKinds())
      art_->addItem(QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())));
    game_layout->addWidget(art_, 4, 1, 1, 2);
    game_layout->addWidget(new QLabel(QStringLiteral("Game System"), game), 5, 0);
    system_ = new QComboBox(game);
    system_->setEditable(true);
    // The own editor lists OwnSystems, and the console editor lists ConsoleSystems.
    const auto systems = variant_.Tabelle == kTabelleOwn ? OwnSystems() : ConsoleSystems();
    for (std::string_view s : systems)
      system_->addItem(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    game_layout->addWidget(system_, 5, 1, 1, 2);
  }
  // The label column is at least as wide as its longest caption plus 6 pixels.
  game_layout->setColumnMinimumWidth(
      0, game->fontMetrics().horizontalAdvance(QStringLiteral("Game System")) + 6);
  game_layout->setColumnStretch(1, 1);
  game_layout->setColumnStretch(2, 1);
  layout->addWidget(game);

  auto* favourites = new QGroupBox(QStringLiteral("Options"), column);
  auto* fav_layout = new QGridLayout(favourites);
  favourite_star_ = new QLabel(favourites);
  favourite_star_->setPixmap(FavouriteStarPicture());
  favourite_star_->setFixedSize(30, 30);
  fav_layout->addWidget(favourite_star_, 0, 0, 2, 1);
  fav_layout->addWidget(
      AddButton(QStringLiteral("Add to Favorites"), favourites, &TEntryEditor::AddFavouriteClick),
      0, 1);
  fav_layout->addWidget(
      AddButton(QStringLiteral("Remove"), favourites, &TEntryEditor::RemoveFavouriteClick), 0, 2);
  QPushButton* fav_info =
      AddInfoButton(QStringLiteral("Favorites Info"), favourites, TEditorInfo::Favorites);
  fav_layout->addWidget(fav_info, 1, 1, 1, 2);
  layout->addWidget(favourites);

  auto* rating = new QGroupBox(QStringLiteral("Rateing"), column);
  auto* rating_layout = new QGridLayout(rating);
  stars_ = new TRatingStars(QStringLiteral("No rateing"), rating);
  rating_layout->addWidget(stars_, 0, 0, 1, 2);
  rating_layout->addWidget(AddButton(QStringLiteral("Rate"), rating, &TEntryEditor::RateClick), 1,
                           0);
  QPushButton* rate_info = AddInfoButton(QStringLiteral("Rate Info"), rating, TEditorInfo::Rate);
  rating_layout->addWidget(rate_info, 1, 1);
  layout->addWidget(rating);

  auto* buttons = new QGroupBox(QStringLiteral("Options"), column);
  auto* buttons_layout = new QHBoxLayout(buttons);
  QPushButton* ok = AddButton(QStringLiteral("OK"), buttons, &TEntryEditor::OkClick);
  // Neither OK nor Cancel is a default or auto-default button, so pressing Enter in the dialog
  // does not trigger them.
  ok->setDefault(false);
  ok->setAutoDefault(false);
  buttons_layout->addWidget(ok);
  QPushButton* cancel = AddButton(QStringLiteral("Cancel"), buttons, &TEntryEditor::CancelClick);
  cancel->setAutoDefault(false);
  buttons_layout->addWidget(cancel);
  layout->addStretch();
  layout->addWidget(buttons);
  return column;
}

QWidget* TEntryEditor::BuildPictureColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(230);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* picture = new QGroupBox(QStringLiteral("Game Screenshot/ Picture"), column);
  auto* picture_layout = new QGridLayout(picture);
  picture_box_ = new QLabel(picture);
  picture_box_->setFixedSize(200, 150);
  picture_box_->setAlignment(Qt::AlignCenter);
  picture_box_->setScaledContents(true);
  picture_placeholder_ = new QLabel(QStringLiteral("No picture"), picture);
  picture_placeholder_->setFixedSize(200, 150);
  picture_placeholder_->setAlignment(Qt::AlignCenter);
  picture_placeholder_->setFrameShape(QFrame::StyledPanel);
  picture_placeholder_->setStyleSheet(QStringLiteral("color: gray;"));
  // The picture and the "No picture" panel share one cell; ShowPicture makes exactly one of them
  // visible.
  picture_layout->addWidget(picture_box_, 0, 0, 1, 2);
  picture_layout->addWidget(picture_placeholder_, 0, 0, 1, 2);
  show_picture_ = AddButton(QStringLiteral("Show"), picture, &TEntryEditor::ShowPictureClick);
  show_picture_->setObjectName(QStringLiteral("ShowPictureButton"));
  picture_layout->addWidget(show_picture_, 1, 0);
  picture_layout->addWidget(
      AddButton(QStringLiteral("Load"), picture, &TEntryEditor::LoadPictureClick), 1, 1);
  layout->addWidget(picture);

  // Only with HasOnlineLookup, which every variant but the own editor has; otherwise crawler_
  // stays null.
  if (variant_.HasOnlineLookup) {
    crawler_ = new QGroupBox(QStringLiteral("Cheat Crawler"), column);
    auto* crawler_layout = new QVBoxLayout(crawler_);
    crawler_layout->addWidget(
        new QLabel(QStringLiteral("Look online for a newer\nversion of this Cheat"), crawler_));
    auto* lookup = new QPushButton(QStringLiteral("Look online"), crawler_);
    // LoadEntry finds this button again by its object name to enable or disable it.
    lookup->setObjectName(QStringLiteral("OnlineLookupButton"));
    connect(lookup, &QPushButton::clicked, this, [this] { OpenHook(hooks_.online_lookup); });
    crawler_layout->addWidget(lookup);
    layout->addWidget(crawler_);
  }

  auto* submit = new QGroupBox(QStringLiteral("Submit"), column);
  auto* submit_layout = new QVBoxLayout(submit);
  submit_layout->addWidget(new QLabel(QStringLiteral("Cheats / Hints / Tips"), submit));
  QPushButton* mail = AddButton(QStringLiteral("Submit"), submit, &TEntryEditor::SubmitClick);
  mail->setObjectName(QStringLiteral("SubmitButton"));
  submit_layout->addWidget(mail);
  layout->addWidget(submit);
  layout->addStretch();
  return column;
}

QWidget* TEntryEditor::BuildInfoBox() {
  auto* box = new QGroupBox(QStringLiteral("Infobox"), this);
  auto* layout = new QVBoxLayout(box);
  // Row 0 holds the headings and row 1 the values, so both header bars are hidden.
  info_grid_ = new QTableWidget(2, 7, box);
  info_grid_->horizontalHeader()->hide();
  info_grid_->verticalHeader()->hide();
  info_grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Dates in full on one line; the flags and the counter share the rest.
  for (int c = 0; c < 3; ++c)
    info_grid_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  info_grid_->setWordWrap(false);
  info_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  info_grid_->setSelectionMode(QAbstractItemView::NoSelection);
  info_grid_->setFocusPolicy(Qt::NoFocus);
  const int row_height = info_grid_->verticalHeader()->defaultSectionSize();
  // The grid is exactly two default-height rows plus the frame, so it never scrolls or grows.
  info_grid_->setFixedHeight(2 * row_height + 2 * info_grid_->frameWidth());
  layout->addWidget(info_grid_);
  return box;
}

// ---- Reading the entry ----

void TEntryEditor::LoadEntry() {
  // Reads the entry table's current row and the note and files tables as they stand. Each loaded_
  // value is kept so the Store methods write back only what changed.
  CatalogueTable& entry = *tables_.entry;
  entry_id_ = entry.FieldValue("ID").toInt();
  const QString title = entry.FieldValue("Titel").toString();
  loaded_title_ = title;
  title_->setText(title);
  loaded_body_ = FromStored(entry.FieldValue("Text"));
  body_->setPlainText(loaded_body_);
  loaded_year_ = entry.FieldValue("year").toString();
  year_->setCurrentText(loaded_year_);
  if (art_) {
    loaded_art_ = entry.FieldValue("art").toString();
    art_->setCurrentText(loaded_art_);
    loaded_system_ = entry.FieldValue("System").toString();
    system_->setCurrentText(loaded_system_);
  }
  loaded_note_ = PlainOf(tables_.note->FieldValue("Note"));
  note_->setPlainText(loaded_note_);
  // The file list is re-read, and the description shows the files table's current row.
  file_model_->Reset();
  ShowCurrentFile();
  ShowGameInfo();

  // Any nonzero favorit, e.g. 2, becomes "1"; the flag changes only in memory until OK.
  favourite_flag_ =
      entry.FieldValue("favorit").toInt() != 0 ? QStringLiteral("1") : QStringLiteral("0");
  FillInfoGrid();
  stars_->SetRating(entry.FieldValue("rate").toInt());
  ShowFavouriteStar();
  ShowPicture();
  if (crawler_) {
    // Online lookup is possible only for entries whose flag is nonzero, and only when the hook
    // exists.
    auto* lookup = crawler_->findChild<QPushButton*>(QStringLiteral("OnlineLookupButton"));
    lookup->setEnabled(entry.FieldValue("flag").toInt() != 0 &&
                       static_cast<bool>(hooks_.online_lookup));
  }
  // The caption is the variant prefix plus the title as loaded; it does not follow later edits of
  // the title.
  setWindowTitle(QString::fromLatin1(variant_.CaptionPrefix) + title);
}

void TEntryEditor::FillInfoGrid() {
  const CatalogueTable& entry = *tables_.entry;
  const QVariant udate = entry.FieldValue("UDate");
  const QVariant edate = entry.FieldValue("EDate");
  QStringList headings = {QString::fromLatin1(variant_.DateHeading), QStringLiteral("Last Update"),
                          QStringLiteral("Last Edit"), QStringLiteral("Note")};
  // Null dates read as "NoUpdate" and "Noedit". With NeverUpdated (the own editor), "Last Update"
  // reads "NoUpdate" even when UDate holds a date.
  QStringList values = {
      DateText(entry.FieldValue("ADate")),
      variant_.NeverUpdated || udate.isNull() ? QStringLiteral("NoUpdate") : DateText(udate),
      edate.isNull() ? QStringLiteral("Noedit") : DateText(edate),
      entry.FieldValue("Noteflag").toString()};
  const QString files = entry.FieldValue("Fileflag").toString();
  const QString picture = entry.FieldValue("Graphicflag").toString();
  // Columns 4 and 5 swap by variant: "Pic", "Files" for the console and own editors, and "Files",
  // "Pic" for the others.
  if (variant_.PictureBeforeFiles) {
    headings << QStringLiteral("Pic") << QStringLiteral("Files");
    values << picture << files;
  } else {
    headings << QStringLiteral("Files") << QStringLiteral("Pic");
    values << files << picture;
  }
  headings << QStringLiteral("Counter");
  // A null counter shows as 0.
  values << QString::number(entry.FieldValue("wieoft").toInt());
  for (int c = 0; c < 7; ++c) {
    // QTableWidget takes the new items and deletes the ones they replace, so refilling does not
    // pile up items.
    info_grid_->setItem(0, c, new QTableWidgetItem(headings[c]));
    info_grid_->setItem(1, c, new QTableWidgetItem(values[c]));
  }
}

void TEntryEditor::ShowGameInfo() {
  developer_->setText(tables_.entry->FieldValue("Devel").toString());
  const QString homepage = tables_.entry->FieldValue("Devurl").toString();
  homepage_->setText(homepage);
  homepage_->setToolTip(homepage);
  // Go works only with a homepage; this method runs again after the game info dialog.
  homepage_button_->setEnabled(!homepage.isEmpty());
}

void TEntryEditor::ShowPicture() {
  // Whether a picture exists is decided by Graphicname, not by the Graphic bytes.
  const bool has_picture = !tables_.note->FieldValue("Graphicname").toString().isEmpty();
  QPixmap picture;
  if (has_picture) picture = DecodePicture(tables_.note->FieldValue("Graphic").toByteArray());
  picture_box_->setPixmap(picture);
  picture_tab_view_->setPixmap(picture);
  picture_box_->setVisible(has_picture);
  picture_placeholder_->setVisible(!has_picture);
  show_picture_->setEnabled(has_picture);
}

void TEntryEditor::ShowFavouriteStar() {
  favourite_star_->setVisible(favourite_flag_ == QLatin1String("1"));
}

void TEntryEditor::ShowCurrentFile() {
  TableRows& files = *tables_.files;
  // A row being inserted is not stored yet, so it counts as no current file.
  const int row = files.Inserting() ? -1 : files.CurrentRow();
  // ido is the file row's key, and StoreDescription, File to Disk and Delete Files find the row
  // again by it. A value of 0 disables the description and both buttons.
  description_ido_ = row >= 0 ? files.FieldValue("ido").toInt() : 0;
  loaded_description_ = row >= 0 ? PlainOf(files.FieldValue("filetext")) : QString();
  description_->setPlainText(loaded_description_);
  description_->setEnabled(row >= 0);
  file_to_disk_->setEnabled(description_ido_ > 0);
  delete_files_->setEnabled(description_ido_ > 0);
  if (row >= 0) {
    file_list_->selectRow(row);
  } else {
    file_list_->clearSelection();
  }
}

QString TEntryEditor::CurrentTitle() const {
  return title_->text();
}

QString TEntryEditor::CurrentSystem() const {
  // Without a system box (PC cheats, walkthrough), the stored System field is used.
  return system_ ? system_->currentText() : tables_.entry->FieldValue("System").toString();
}

// ---- Writing the controls into the rows ----

void TEntryEditor::EditEntry() {
  // Edit is called only when the row is not already editing, so repeated calls keep one pending
  // edit.
  if (!tables_.entry->Editing()) tables_.entry->Edit();
}

QString TEntryEditor::StoredText(const QString& plain, bool rtf) const {
  // Plain storage uses CR LF line ends, and rich storage goes through TextToRtf.
  if (!rtf) return ToStored(plain);
  return QString::fromStdString(TextToRtf(plain.toStdString()));
}

void TEntryEditor::StoreEntryControls() {
  // After Cancel discarded the entry row, the close step must not write the typed values back.
  if (entry_discarded_) return;
  CatalogueTable& entry = *tables_.entry;
  struct Box {
    const char* field;
    QString now;
    // loaded refers to the member, so a stored value becomes the new baseline and a second call
    // writes nothing.
    QString& loaded;
    bool memo;
  };
  // art and system fall back to their loaded values when the boxes do not exist, so they never
  // count as changed.
  Box boxes[] = {
      {"Titel", title_->text(), loaded_title_, false},
      {"Text", body_->toPlainText(), loaded_body_, true},
      {"year", year_->currentText(), loaded_year_, false},
      {"art", art_ ? art_->currentText() : loaded_art_, loaded_art_, false},
      {"System", system_ ? system_->currentText() : loaded_system_, loaded_system_, false}};
  for (Box& box : boxes) {
    if (box.now == box.loaded) continue;
    EditEntry();
    // Only changed fields open the edit. For example, a year cleared from "2005" to "" is stored
    // as null, and the body is converted to CR LF.
    entry.SetFieldValue(box.field, NullIfEmpty(box.memo ? ToStored(box.now) : box.now));
    box.loaded = box.now;
  }
}

void TEntryEditor::StoreNote() {
  const QString now = note_->toPlainText();
  if (now == loaded_note_) return;
  EditEntry();
  tables_.note->Edit();  // starts the entry's note row when it has none
  // An emptied note becomes null; otherwise it is stored as rich text or CR LF text, as NoteIsRtf
  // says.
  tables_.note->SetFieldValue(
      "Note", now.isEmpty() ? QVariant() : QVariant(StoredText(now, variant_.NoteIsRtf)));
  loaded_note_ = now;
}

void TEntryEditor::StoreDescription() {
  const QString now = description_->toPlainText();
  // There is nothing to do without a stored file row or when the description is unchanged.
  if (description_ido_ == 0 || now == loaded_description_) return;
  TableRows& files = *tables_.files;
  // The files cursor may have left the described row, e.g. for a new row from File to Base. The
  // pending insert is dropped and the row is found again by ido; if the row is gone, the typed
  // text is lost.
  if (files.Inserting() || files.FieldValue("ido").toInt() != description_ido_) {
    if (files.Inserting()) files.Cancel();
    if (!files.LocateBy("ido", description_ido_)) return;
  }
  files.Edit();
  // Descriptions are always stored as rich text, whatever NoteIsRtf says.
  files.SetFieldValue("filetext", now.isEmpty() ? QVariant() : QVariant(StoredText(now, true)));
  loaded_description_ = now;
}

void TEntryEditor::StoreControls() {
  // Writes the entry fields, then the note, then the file description; each step writes only
  // changed text.
  StoreEntryControls();
  StoreNote();
  StoreDescription();
}

bool TEntryEditor::AnyFileDescribed() const {
  const TableRows& files = *tables_.files;
  const int current = files.Inserting() ? -1 : files.CurrentRow();
  // Fileflag means at least one file with a nonempty description, not merely at least one file
  // row.
  for (int row = 0; row < files.RowCount(); ++row) {
    // The current row may hold a description not yet posted.
    const QVariant text = row == current && files.Editing() ? files.FieldValue("filetext")
                                                            : files.Value(row, "filetext");
    if (!PlainOf(text).isEmpty()) return true;
  }
  return false;
}

// ---- OK, Cancel and the close step ----

void TEntryEditor::OkClick() {
  CatalogueTable& entry = *tables_.entry;
  try {
    // The controls are written first so the flags below see the values about to be posted.
    StoreControls();
    EditEntry();
    // Noteflag follows the note box's text, and Graphicflag follows whether a picture name is
    // stored.
    entry.SetFieldValue(
        "Noteflag", note_->toPlainText().isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes"));
    entry.SetFieldValue("Graphicflag", tables_.note->FieldValue("Graphicname").toString().isEmpty()
                                           ? QStringLiteral("No")
                                           : QStringLiteral("Yes"));
    entry.SetFieldValue("Fileflag",
                        AnyFileDescribed() ? QStringLiteral("Yes") : QStringLiteral("No"));
    // EDate changes only when the body was typed in or clicked.
    if (body_modified_) entry.SetFieldValue("EDate", QDate::currentDate());
    TableRows& favourites = *tables_.favourites;
    // A favourites row is inserted only when the flag turns on for an entry whose stored favorit
    // was 0, so an entry that is already a favourite gets no second row.
    if (favourite_flag_ == QLatin1String("1") && entry.FieldValue("favorit").toInt() == 0) {
      favourites.Insert();
      favourites.SetFieldValue("Titel", entry.FieldValue("Titel"));
      favourites.SetFieldValue("ID", entry_id_);
      if (variant_.FavouriteCopiesSystem)
        favourites.SetFieldValue("System", entry.FieldValue("System"));
      favourites.Post();
    }
    // Turning the flag off deletes the favourites row found with this entry's ID, if there is one.
    if (favourite_flag_ == QLatin1String("0") && favourites.LocateBy("ID", entry_id_))
      favourites.Delete();
    // favorit is written after both checks, which compare against the stored value.
    entry.SetFieldValue("favorit", favourite_flag_.toInt());
    entry.Post();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    // On any engine error the dialog stays open with the typed text.
    return;
  }
  // accept() goes through done(), which runs the close step and posts once more with the counter
  // increased.
  accept();
}

void TEntryEditor::CancelClick() {
  // Only the PC cheats and own variants discard. For the walkthrough and console editors, Cancel
  // drops nothing, and the close step in done() still stores every changed control.
  if (variant_.CancelDiscards) {
    try {
      // The attachments keep what was typed: details are stored before the entry cancels.
      StoreNote();
      StoreDescription();
      tables_.entry->Cancel();
    } catch (const std::exception& e) {
      services_.ShowError(this, QString::fromUtf8(e.what()));
      return;
    }
    // Set only after the entry cancelled, so StoreEntryControls skips the entry from now on.
    entry_discarded_ = true;
  }
  reject();
}

void TEntryEditor::RunCloseStep() {
  CatalogueTable& entry = *tables_.entry;
  StoreControls();
  EditEntry();
  // Counts each close of the editor: a counter of 7 is posted as 8.
  entry.SetFieldValue("wieoft", entry.FieldValue("wieoft").toInt() + 1);
  entry.Post();
}

void TEntryEditor::done(int result) {
  // closed_ limits the close step to one successful run; after a failure it stays false, and the
  // next close attempt tries again.
  if (!closed_) {
    try {
      RunCloseStep();
    } catch (const std::exception& e) {
      services_.ShowError(this, QString::fromUtf8(e.what()));
      return;  // the window stays open with what the user typed
    }
    closed_ = true;
    if (find_dialog_) find_dialog_->close();
  }
  QDialog::done(result);
}

bool TEntryEditor::eventFilter(QObject* watched, QEvent* event) {
  // A click into the body counts as a change of it.
  if (watched == body_->viewport() && event->type() == QEvent::MouseButtonPress)
    body_modified_ = true;
  // The press is only noted, never consumed.
  return QDialog::eventFilter(watched, event);
}

// ---- Body commands ----

void TEntryEditor::SaveClick() {
  // A variant suffix such as "-pccheat" is used when present. The console and own variants have
  // none and use "-" plus the system, e.g. "-Sys1" for system "Sys1".
  const QString suffix = *variant_.StemSuffix ? QString::fromLatin1(variant_.StemSuffix)
                                              : QStringLiteral("-") + CurrentSystem();
  const QString path =
      services_.SaveFileName(this, {QStringLiteral("Save"), QStringLiteral("Textfiles (*.txt)"),
                                    QStringLiteral("txt"), StemFileName(CurrentTitle(), suffix)});
  if (path.isEmpty()) return;
  QString error;
  // The saved text gets the footer; the error message names the path, not the reason held in
  // error.
  if (!WriteWindowsTextFile(path, TextWithFooter(body_->toPlainText(), kEditorFooterYear), &error))
    services_.ShowError(this, QStringLiteral("Cannot save to file '%1'").arg(path));
}

void TEntryEditor::PrintClick() {
  services_.PrintText(this, TextWithFooter(body_->toPlainText(), kEditorFooterYear));
}

void TEntryEditor::SearchClick() {
  // There is one find dialog per editor, built on first use; each search runs FindNext on the
  // body.
  if (!find_dialog_)
    find_dialog_ = MakeFindDialog(this, [this](const QString& what) { FindNext(what); });
  ShowFindDialog(*find_dialog_);
}

bool TEntryEditor::FindNext(const QString& what) {
  if (FindForward(*body_, what)) return true;
  // On no match the user hears a beep, and the body gets the focus back.
  services_.Beep();
  body_->setFocus();
  return false;
}

void TEntryEditor::StatsClick() {
  const QString text = body_->toPlainText();
  // The UTF-16 view points into text, which lives until the end of this method.
  const TBodyStatistics figures = CountBodyStatistics(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
  // The window also shows the stored opening counter.
  TStatsWindow window(figures, tables_.entry->FieldValue("wieoft").toInt(), this);
  services_.ExecModal(window);
}

void TEntryEditor::ShowClick() {
  // Shows the title and body as typed, not as stored.
  Tcheatgros view(variant_.Tabelle, CurrentTitle(), body_->toPlainText(), this);
  services_.ExecModal(view);
}

void TEntryEditor::SubmitClick() {
  QString subject = QString::fromLatin1(variant_.SubjectPrefix) + CurrentTitle();
  // Only the console and own variants add the system, e.g. "CheatUpdate for - Maze - System:
  // Sys1".
  if (variant_.SubjectWithSystem) subject += QStringLiteral(" - System: ") + CurrentSystem();
  // The subject is percent-encoded so that a title with "&", "#" or "?" reaches the mail
  // program whole.
  services_.OpenAddress(QStringLiteral("mailto:") + SubmitAddress() + QStringLiteral("?subject=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(subject)));
}

void TEntryEditor::OpenHook(const std::function<void(QWidget*, int, int)>& hook) {
  if (!hook) return;
  try {
    // Typed text is stored into the rows first, so the hook works on the current values; a storing
    // error cancels the hook.
    StoreControls();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // The hook gets the editor as parent, the gamelink code and the entry ID.
  hook(this, variant_.Tabelle, entry_id_);
}

// ---- Game information, favourites, rating ----

void TEntryEditor::ChangeGameInfoClick() {
  TGameInfoDialog dialog(*tables_.entry, this);
  services_.ExecModal(dialog);
  // The dialog edits the entry row itself, so only the labels need refreshing.
  ShowGameInfo();
}

void TEntryEditor::HomepageClick() {
  const QString homepage = tables_.entry->FieldValue("Devurl").toString();
  if (!homepage.isEmpty()) services_.OpenAddress(homepage);
}

void TEntryEditor::AddFavouriteClick() {
  // Only the in-memory flag and the star change; OK writes the favourites row.
  favourite_flag_ = QStringLiteral("1");
  ShowFavouriteStar();
}

void TEntryEditor::RemoveFavouriteClick() {
  favourite_flag_ = QStringLiteral("0");
  ShowFavouriteStar();
}

void TEntryEditor::RateClick() {
  // The dialog works on the entry row and reports the chosen stars back for display.
  TRateDialog dialog(
      *tables_.entry, [this](int stars) { stars_->SetRating(stars); }, this);
  services_.ExecModal(dialog);
}

// ---- Picture ----

void TEntryEditor::LoadPictureClick() {
  try {
    // The rows enter edit state before the file dialog opens; a cancelled dialog or unreadable
    // file leaves them in edit state but unchanged.
    EditEntry();
    tables_.note->Edit();  // starts the note-and-picture row when the entry has none
    // The PC cheats editor also keeps its files table in edit state, as it does on opening.
    if (variant_.EditOnOpen) tables_.files->Edit();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // PictureSuffix is "bmp" for the walkthrough and own editors and empty for the others.
  const QString path = services_.OpenFileName(
      this, {QStringLiteral("Load"),
             QStringLiteral("Bitmaps (*.bmp);;Pictures (*.bmp *.png *.jpg *.jpeg *.gif)"),
             QString::fromLatin1(variant_.PictureSuffix),
             {}});
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    services_.ShowError(this, QStringLiteral("Cannot open file '%1'").arg(path));
    return;
  }
  const QByteArray bytes = file.readAll();
  // A read error after a successful open is reported the same way as a failed open.
  if (file.error() != QFileDevice::NoError) {
    services_.ShowError(this, QStringLiteral("Cannot open file '%1'").arg(path));
    return;
  }
  try {
    // An empty file keeps its name but stores a null picture, so the editor still treats it as
    // having a picture.
    tables_.note->SetFieldValue("Graphicname", QFileInfo(path).fileName());
    // The whole file, so nothing of an earlier, longer picture stays behind.
    tables_.note->SetFieldValue("Graphic", bytes.isEmpty() ? QVariant() : QVariant(bytes));
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  // Runs even after a storing error, so the boxes show what the row holds.
  ShowPicture();
}

void TEntryEditor::ShowPictureClick() {
  if (tables_.note->FieldValue("Graphicname").toString().isEmpty()) return;
  TPictureWindow window(variant_.Tabelle, tables_.note->FieldValue("Graphic").toByteArray(), this);
  services_.ExecModal(window);
}

// ---- Files ----

void TEntryEditor::FileToBaseClick() {
  TableRows& files = *tables_.files;
  try {
    // The current description is stored before Insert moves the files cursor to a new row.
    StoreDescription();
    EditEntry();
    files.Insert();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // The new row exists while the dialog is open, and it is posted only after the file was read.
  const QString path = services_.OpenFileName(this, {QStringLiteral("File to Base"),
                                                     QString::fromLatin1(variant_.FileFilter),
                                                     QString::fromLatin1(variant_.FileSuffix),
                                                     {}});
  QByteArray bytes;
  bool read = false;
  if (!path.isEmpty()) {
    QFile file(path);
    read = file.open(QIODevice::ReadOnly);
    if (read) {
      bytes = file.readAll();
      read = file.error() == QFileDevice::NoError;
    }
    // A cancelled dialog (empty path) drops the row without a message.
    if (!read) services_.ShowError(this, QStringLiteral("Cannot open file '%1'").arg(path));
  }
  try {
    if (!read) {
      files.Cancel();  // the new row is dropped unstored
    } else {
      const QString name = QFileInfo(path).fileName();
      files.SetFieldValue("filename", name);
      // Each new file gets a default description naming it, so AnyFileDescribed counts it.
      files.SetFieldValue("filetext",
                          StoredText(QStringLiteral("File description for...") + name, true));
      files.SetFieldValue("File", bytes.isEmpty() ? QVariant() : QVariant(bytes));
      files.Post();
    }
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    // A failed post leaves no half-inserted row behind.
    if (files.Inserting()) files.Cancel();
  }
  // The list is re-read, and the description shows the row the cursor ends on.
  file_model_->Reset();
  ShowCurrentFile();
}

void TEntryEditor::FileToDiskClick() {
  TableRows& files = *tables_.files;
  // Nothing happens without a stored file; the proposed name is the current row's filename.
  if (description_ido_ <= 0) return;
  const QString name = files.FieldValue("filename").toString();
  // The filter is empty for every variant but PC cheats, and no default suffix is given.
  const QString path = services_.SaveFileName(
      this,
      {QStringLiteral("File to Disk"), QString::fromLatin1(variant_.SaveFilesFilter), {}, name});
  if (path.isEmpty()) return;
  QByteArray bytes;
  try {
    StoreDescription();
    // The bytes come from the row with the remembered ido, in case the cursor has moved.
    if (!files.LocateBy("ido", description_ido_)) return;
    bytes = files.FieldValue("File").toByteArray();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // Written beside the target first, so a failed write leaves an existing file as it was.
  QSaveFile file(path);
  // A short write counts as a failure, and commit replaces the target only after all bytes were
  // written.
  const bool written =
      file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!written) services_.ShowError(this, QStringLiteral("Cannot save to file '%1'").arg(path));
}

void TEntryEditor::DeleteFilesClick() {
  TableRows& files = *tables_.files;
  if (description_ido_ <= 0) return;
  const QString name = files.FieldValue("filename").toString();
  // The question names the file row under the cursor.
  if (!services_.AskYesNo(this, QStringLiteral("Delete File?\n'%1'").arg(name))) return;
  try {
    if (files.Inserting()) files.Cancel();
    // The row is located by ido, and the table is refreshed after the delete.
    if (files.LocateBy("ido", description_ido_)) {
      files.Delete();
      files.Refresh();
    }
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  // The description then shows whatever row the cursor ends on.
  file_model_->Reset();
  ShowCurrentFile();
}

void TEntryEditor::SelectFile(int row) {
  try {
    // The old file's description is saved before the cursor moves; ShowCurrentFile runs even after
    // an error, so the controls match the cursor.
    StoreDescription();
    if (tables_.files->Inserting()) tables_.files->Cancel();
    tables_.files->MoveToRow(row);
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  ShowCurrentFile();
}

// ---- Web links ----

void TEntryEditor::ShowLinks() {
  // The heading uses the title as typed.
  links_grid_->setHorizontalHeaderLabels({QStringLiteral("Gameurls for ") + CurrentTitle()});
  const TableRows& links = *tables_.links;
  link_counters_.clear();
  QStringList urls;
  for (int row = 0; row < links.RowCount(); ++row) {
    // The links table holds rows of every entry and catalogue; only rows with this entry's id and
    // this variant's tabelle are shown.
    if (links.Value(row, "id").toInt() != entry_id_ ||
        links.Value(row, "tabelle").toInt() != variant_.Tabelle)
      continue;
    urls << links.Value(row, "url").toString();
    // link_counters_ runs parallel to the grid rows and keeps each link's satzzähler, the key that
    // DeleteLinkClick finds the link by.
    link_counters_.push_back(links.Value(row, "satzzähler").toInt());
  }
  // An empty grid keeps one empty row.
  links_grid_->setRowCount(std::max<int>(1, static_cast<int>(urls.size())));
  links_grid_->clearContents();
  for (int row = 0; row < urls.size(); ++row)
    links_grid_->setItem(row, 0, new QTableWidgetItem(urls[row]));
  // The blank row of an empty grid cannot be deleted.
  delete_link_->setEnabled(!urls.isEmpty());
}

void TEntryEditor::AddLinkClick() {
  const QString url = link_input_->text();
  // Only text other than the bare prefix is stored.
  if (url != QLatin1String(kHttp)) {
    TableRows& links = *tables_.links;
    try {
      links.Insert();
      links.SetFieldValue("url", NullIfEmpty(url));
      links.SetFieldValue("id", entry_id_);
      links.SetFieldValue("tabelle", variant_.Tabelle);
      links.Post();
    } catch (const std::exception& e) {
      services_.ShowError(this, QString::fromUtf8(e.what()));
      // A failed insert is cancelled so no half-made link row stays.
      if (links.Editing()) links.Cancel();
    }
    ShowLinks();
  }
  // The box goes back to the prefix whether or not a link was stored.
  link_input_->setText(QString::fromLatin1(kHttp));
}

void TEntryEditor::DeleteLinkClick() {
  const int row = links_grid_->currentRow();
  // Rows beyond link_counters_, such as the blank row, have no stored link.
  if (row < 0 || row >= static_cast<int>(link_counters_.size())) return;
  const QString url = links_grid_->item(row, 0) ? links_grid_->item(row, 0)->text() : QString();
  if (url.isEmpty()) return;
  if (!services_.AskYesNo(this, QStringLiteral("Delete selected Url?\n'%1'").arg(url))) return;
  TableRows& links = *tables_.links;
  try {
    // The link is found by its counter, not by grid position, so grid rows and table rows need not
    // line up.
    if (links.LocateBy("satzzähler", link_counters_[static_cast<size_t>(row)])) {
      links.Delete();
      links.Refresh();
    }
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  // The grid is read again even after an error.
  ShowLinks();
}

void TEntryEditor::OpenLink(int row) {
  const QTableWidgetItem* item = links_grid_->item(row, 0);
  // Double-clicking the blank row opens nothing.
  if (item && !item->text().isEmpty()) services_.OpenAddress(item->text());
}

}  // namespace hv
