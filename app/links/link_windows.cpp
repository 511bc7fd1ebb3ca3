/*
 * Builds the link manager's four dialogs and the helpers they share. Turladd and Turledi write
 * through the shared CatalogueTable: Turladd inserts, fills and posts a new row, while Turledi
 * copies the current row into its boxes once, at construction, and later puts the row into edit
 * state, writes the boxes back and posts. Every way of closing Turledi goes through its done(),
 * which cancels a row still left in edit state. Turlsortby and Turlfavo never touch the table and
 * report only through their callbacks. Widgets get object names equal to their member names, so
 * callers can look them up by name.
 */
#include "app/links/link_windows.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <exception>

#include "app/edit/picture_window.h"
#include "app/main/row_source.h"
#include "app/platform_services.h"

namespace hv {

namespace {

// Wraps one widget in a captioned group box; adding it to the box's layout reparents the inner
// widget to the box.
QGroupBox* Boxed(const QString& caption, QWidget* inner, QWidget* parent) {
  auto* box = new QGroupBox(caption, parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->addWidget(inner);
  return box;
}

QComboBox* MakeContentList(QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QStringLiteral("PageContent"));
  for (const char* kind : kLinkContents) list->addItem(QLatin1String(kind));
  // Index -1 leaves no kind chosen, so currentText() is empty until the user picks one; Turladd's
  // third check relies on that.
  list->setCurrentIndex(-1);
  return list;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  // Push buttons in a QDialog are auto-default, so Enter in a line edit would press one; turning
  // it off keeps Enter from clicking buttons such as "Add Url".
  button->setAutoDefault(false);
  return button;
}

// A status bar of one framed panel.
QLabel* StatusPanel(QWidget* parent) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QStringLiteral("StatusBar1"));
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  panel->setMinimumHeight(20);
  return panel;
}

}  // namespace

// Doubling quotes keeps the kind inside one quoted literal, for example a kind "Tom's" gives "art
// = 'Tom''s'".
QString LinkFilterCondition(const QString& kind) {
  QString quoted = kind;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral("art = '") + quoted + QLatin1Char('\'');
}

void AddNoteMenu(QPlainTextEdit* text) {
  text->setContextMenuPolicy(Qt::CustomContextMenu);
  // The lambda builds a fresh menu on the stack for each request; exec() blocks until the menu
  // closes, so the menu and its actions are destroyed right after use.
  QObject::connect(text, &QWidget::customContextMenuRequested, text, [text](const QPoint& pos) {
    QMenu menu(text);
    QObject::connect(menu.addAction(QStringLiteral("cut")), &QAction::triggered, text,
                     &QPlainTextEdit::cut);
    QObject::connect(menu.addAction(QStringLiteral("copy")), &QAction::triggered, text,
                     &QPlainTextEdit::copy);
    QObject::connect(menu.addAction(QStringLiteral("paste")), &QAction::triggered, text,
                     &QPlainTextEdit::paste);
    QObject::connect(menu.addAction(QStringLiteral("Select all")), &QAction::triggered, text,
                     &QPlainTextEdit::selectAll);
    // For a scroll area such as QPlainTextEdit the requested position is in viewport coordinates,
    // so it is mapped from the viewport, not from the widget.
    menu.exec(text->viewport()->mapToGlobal(pos));
  });
}

// ---- Turladd ----

Turladd::Turladd(std::shared_ptr<CatalogueTable> urlman, std::function<void()> added,
                 QWidget* parent)
    : QDialog(parent), urlman_(std::move(urlman)), added_(std::move(added)) {
  setObjectName(QStringLiteral("Turladd"));
  setWindowTitle(QStringLiteral("Add a new Url"));
  resize(430, 420);

  PageTitle = new QLineEdit(this);
  PageTitle->setObjectName(QStringLiteral("PageTitle"));
  PageUrl = new QLineEdit(this);
  PageUrl->setObjectName(QStringLiteral("PageUrl"));
  PageContent = MakeContentList(this);
  Email = new QLineEdit(this);
  Email->setObjectName(QStringLiteral("Email"));
  Notes = new QPlainTextEdit(this);
  Notes->setObjectName(QStringLiteral("Notes"));
  AddNoteMenu(Notes);
  AddUrlButton = Button(QStringLiteral("Add Url"), "AddUrlButton", this);
  CloseButton = Button(QStringLiteral("Close   "), "CloseButton", this);
  StatusBar1 = StatusPanel(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Boxed(QStringLiteral(" Page Title "), PageTitle, this));
  layout->addWidget(Boxed(QStringLiteral(" Page Url "), PageUrl, this));
  auto* row = new QHBoxLayout;
  // Stretch 1 against 2 gives the e-mail box twice the width of the content list.
  row->addWidget(Boxed(QStringLiteral(" Page Content "), PageContent, this), 1);
  row->addWidget(Boxed(QStringLiteral(" Email "), Email, this), 2);
  layout->addLayout(row);
  // Stretch 1 lets the notes box take all spare height.
  layout->addWidget(Boxed(QStringLiteral(" Notes "), Notes, this), 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(AddUrlButton);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);

  connect(AddUrlButton, &QPushButton::clicked, this, &Turladd::AddUrlClick);
  connect(CloseButton, &QPushButton::clicked, this, &Turladd::CloseClick);
  ResetBoxes();
}

void Turladd::ResetBoxes() {
  PageTitle->clear();
  Email->clear();
  Notes->clear();
  PageContent->setCurrentIndex(-1);
  PageUrl->setText(QStringLiteral("http://"));
}

void Turladd::AddUrlClick() {
  struct Check {
    bool failed;
    const char* message;
  };
  const Check checks[] = {
      {PageTitle->text().isEmpty(), " No Page Title!"},
      {PageUrl->text() == QLatin1String("http://"), " No url!"},
      {PageContent->currentText().isEmpty(), " Choose Page Content!"},
  };
  for (const Check& check : checks) {
    if (check.failed) {
      StatusBar1->setText(QLatin1String(check.message));
      return;
    }
    // Clears any message from an earlier attempt once a check passes.
    StatusBar1->setText(QStringLiteral(" "));
  }
  try {
    // Insert opens a new row, the fields are set on it, and Post stores it; any throw on the way
    // lands in the catch.
    urlman_->Insert();
    urlman_->SetFieldValue("Titel", PageTitle->text());
    urlman_->SetFieldValue("Text", Notes->toPlainText());
    urlman_->SetFieldValue("url", PageUrl->text());
    urlman_->SetFieldValue("Art", PageContent->currentText());
    urlman_->SetFieldValue("email", Email->text());
    urlman_->SetFieldValue("date", QDate::currentDate());
    // Flag 0 means no logo; Turledi::ShowLogo shows a picture only when this flag is 1.
    urlman_->SetFieldValue("Graphicflag", 0);
    urlman_->Post();
  } catch (const std::exception& e) {
    // The row is not stored: the boxes keep what the user typed.
    if (urlman_->Editing()) urlman_->Cancel();
    StatusBar1->setText(QLatin1Char(' ') + QString::fromUtf8(e.what()));
    return;
  }
  // The callback runs before the boxes reset and before the dialog closes.
  if (added_) added_();
  ResetBoxes();
  StatusBar1->setText(QStringLiteral(" "));
  // Closes the dialog with the Accepted result after a successful store.
  accept();
}

void Turladd::CloseClick() {
  // Clears the boxes so they start blank if the same dialog is shown again.
  ResetBoxes();
  reject();
}

// ---- Turledi ----

Turledi::Turledi(std::shared_ptr<CatalogueTable> urlman, PlatformServices& services,
                 QWidget* parent)
    : QDialog(parent), urlman_(std::move(urlman)), services_(services) {
  setObjectName(QStringLiteral("Turledi"));
  setWindowTitle(QStringLiteral(" Edit Url "));
  resize(560, 470);

  // The boxes are filled once from the row current at construction; later changes to the row do
  // not update them.
  PageTitle = new QLineEdit(urlman_->FieldValue("Titel").toString(), this);
  PageTitle->setObjectName(QStringLiteral("PageTitle"));
  PageUrl = new QLineEdit(urlman_->FieldValue("url").toString(), this);
  PageUrl->setObjectName(QStringLiteral("PageUrl"));
  GoButton = Button(QStringLiteral("Go"), "GoButton", this);
  Email = new QLineEdit(urlman_->FieldValue("email").toString(), this);
  Email->setObjectName(QStringLiteral("Email"));
  Comments = new QPlainTextEdit(urlman_->FieldValue("Text").toString(), this);
  Comments->setObjectName(QStringLiteral("Comments"));
  AddNoteMenu(Comments);
  const QDate date = urlman_->FieldValue("date").toDate();
  // A null or invalid date shows an empty box instead of a formatted date.
  RegistryDate =
      new QLineEdit(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : "", this);
  RegistryDate->setObjectName(QStringLiteral("RegistryDate"));
  RegistryDate->setReadOnly(true);
  PageContent = MakeContentList(this);
  // findText gives -1 for a stored kind that is not in kLinkContents, which leaves no selection
  // and an empty currentText.
  PageContent->setCurrentIndex(PageContent->findText(urlman_->FieldValue("art").toString()));
  Logo = new QLabel(this);
  Logo->setObjectName(QStringLiteral("Logo"));
  Logo->setScaledContents(true);
  // Logo and placeholder have the same fixed size, so switching which one is visible in ShowLogo
  // keeps the layout still.
  Logo->setFixedSize(176, 62);
  LogoPlaceholder = new QLabel(this);
  LogoPlaceholder->setObjectName(QStringLiteral("LogoPlaceholder"));
  LogoPlaceholder->setFrameShape(QFrame::StyledPanel);
  LogoPlaceholder->setFrameShadow(QFrame::Sunken);
  LogoPlaceholder->setFixedSize(176, 62);
  LoadButton = Button(QStringLiteral("Load"), "LoadButton", this);
  OkButton = Button(QStringLiteral("OK      "), "OkButton", this);
  CloseButton = Button(QStringLiteral("Close   "), "CloseButton", this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Boxed(QStringLiteral("Page Title"), PageTitle, this));
  auto* url = new QWidget(this);
  auto* url_row = new QHBoxLayout(url);
  url_row->setContentsMargins(0, 0, 0, 0);
  url_row->addWidget(PageUrl, 1);
  url_row->addWidget(GoButton);
  layout->addWidget(Boxed(QStringLiteral("Page Url"), url, this));
  layout->addWidget(Boxed(QStringLiteral("email"), Email, this));
  layout->addWidget(Boxed(QStringLiteral(" Comments/ Note  "), Comments, this), 1);
  auto* bottom = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(Boxed(QStringLiteral(" Date of registry "), RegistryDate, this));
  left->addWidget(Boxed(QStringLiteral(" Page Content "), PageContent, this));
  bottom->addLayout(left, 1);
  auto* logo = new QWidget(this);
  auto* logo_layout = new QHBoxLayout(logo);
  logo_layout->setContentsMargins(0, 0, 0, 0);
  logo_layout->addWidget(Logo);
  logo_layout->addWidget(LogoPlaceholder);
  logo_layout->addWidget(LoadButton, 0, Qt::AlignBottom);
  bottom->addWidget(Boxed(QStringLiteral(" Page Logo "), logo, this));
  layout->addLayout(bottom);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);

  connect(GoButton, &QPushButton::clicked, this, [this] {
    // Blank or whitespace-only addresses are ignored; any other address is passed on untrimmed.
    if (!PageUrl->text().trimmed().isEmpty()) services_.OpenAddress(PageUrl->text());
  });
  connect(LoadButton, &QPushButton::clicked, this, &Turledi::LoadClick);
  connect(OkButton, &QPushButton::clicked, this, &Turledi::OkClick);
  // Reject goes through done(), which drops pending changes such as a logo loaded but not yet
  // posted.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
  ShowLogo();
}

void Turledi::ShowLogo() {
  // Only a flag of exactly 1 decodes the stored bytes; any other flag value gives a null pixmap
  // and so the placeholder.
  const QPixmap picture = urlman_->FieldValue("Graphicflag").toInt() == 1
                              ? DecodePicture(urlman_->FieldValue("Graphic").toByteArray())
                              : QPixmap();
  Logo->setPixmap(picture);
  // A null pixmap, whether from the flag or from decoding, hides the logo and shows the
  // placeholder in its place.
  Logo->setVisible(!picture.isNull());
  LogoPlaceholder->setVisible(picture.isNull());
}

void Turledi::LoadClick() {
  try {
    // The row must be in edit state before fields can be set; if Edit throws, the error is shown
    // and no file dialog opens.
    if (!urlman_->Editing()) urlman_->Edit();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  const QString path = services_.OpenFileName(
      this, {QStringLiteral("Load"), QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("bmp"), {}});
  // A cancelled file dialog gives an empty path, and nothing more changes, although the row stays
  // in edit state until OK or close.
  if (path.isEmpty()) return;
  QFile file(path);
  QByteArray bytes;
  bool read = file.open(QIODevice::ReadOnly);
  if (read) {
    bytes = file.readAll();
    // readAll alone does not report failure, so the device's error state decides whether the bytes
    // are usable.
    read = file.error() == QFileDevice::NoError;
  }
  if (!read) {
    services_.ShowError(this, QStringLiteral("Cannot open file '%1'").arg(path));
  } else {
    try {
      // The file's bytes are stored unchanged and only become permanent when OK posts the row;
      // closing cancels them.
      urlman_->SetFieldValue("Graphic", bytes);
      urlman_->SetFieldValue("Graphicflag", 1);
    } catch (const std::exception& e) {
      services_.ShowError(this, QString::fromUtf8(e.what()));
    }
  }
  // Redraws from the row, so after a failed read the old logo stays.
  ShowLogo();
}

void Turledi::OkClick() {
  try {
    // LoadClick may already have put the row into edit state, so Edit is called only when needed.
    if (!urlman_->Editing()) urlman_->Edit();
    urlman_->SetFieldValue("Titel", PageTitle->text());
    urlman_->SetFieldValue("url", PageUrl->text());
    urlman_->SetFieldValue("email", Email->text());
    urlman_->SetFieldValue("Text", Comments->toPlainText());
    // Writes the list's current text, which is empty when no kind is selected.
    urlman_->SetFieldValue("art", PageContent->currentText());
    urlman_->Post();
  } catch (const std::exception& e) {
    // The window stays open with the row in edit state: the user may correct and retry.
    services_.ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  accept();
}

// accept(), reject(), Escape and closing the window all end in done(), so this is the one place
// pending changes are cancelled; an error from Cancel is shown but the dialog still closes.
void Turledi::done(int result) {
  try {
    if (urlman_->Editing()) urlman_->Cancel();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromUtf8(e.what()));
  }
  QDialog::done(result);
}

// ---- Turlsortby ----

Turlsortby::Turlsortby(FilterSetter set_filter, QWidget* parent)
    : QDialog(parent), set_filter_(std::move(set_filter)) {
  setObjectName(QStringLiteral("Turlsortby"));
  setWindowTitle(QStringLiteral("Sort Url"));

  auto* sort = new QGroupBox(QStringLiteral(" Sort by "), this);
  auto* grid = new QGridLayout(sort);
  // Buttons fill a two-column grid: index i goes to row i / 2, column i % 2, so "Music" at index 3
  // sits in row 1, column 1, and ten kinds make five rows.
  for (size_t i = 0; i < kLinkContents.size(); ++i) {
    const QString kind = QLatin1String(kLinkContents[i]);
    auto* button = new QPushButton(kind, sort);
    button->setObjectName(QStringLiteral("Sort") + kind);
    button->setAutoDefault(false);
    ContentButtons[i] = button;
    grid->addWidget(button, static_cast<int>(i / 2), static_cast<int>(i % 2));
    connect(button, &QPushButton::clicked, this,
            [this, kind] { set_filter_(LinkFilterCondition(kind), true); });
  }
  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  auto* options_layout = new QHBoxLayout(options);
  DefaultButton = Button(QStringLiteral("Default   "), "DefaultButton", options);
  CloseButton = Button(QStringLiteral("Close      "), "CloseButton", options);
  options_layout->addWidget(DefaultButton);
  options_layout->addWidget(CloseButton);
  // An empty condition with the filter switched off.
  connect(DefaultButton, &QPushButton::clicked, this, [this] { set_filter_(QString(), false); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sort);
  layout->addWidget(options);
}

// ---- Turlfavo ----

QColor TStripedList::StripeColour(int row) {
  // Parity of the row index picks the colour, so row 0 is blue-grey and row 1 pale green.
  return row % 2 == 0 ? QColor(220, 228, 245) : QColor(238, 247, 219);
}

void TStripedList::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // The first visible row is the item at the viewport's top-left; row() of a null item is -1,
    // which max turns into 0.
    const int first = count() > 0 ? std::max(0, row(itemAt(QPoint(0, 0)))) : 0;
    int row_height = count() > 0 ? visualItemRect(item(first)).height() : 0;
    // An empty list, or an item with no height, falls back to the font height plus 2, never below
    // 1.
    if (row_height <= 0) row_height = std::max(1, fontMetrics().height() + 2);
    int index = first;
    // The first row's top may be negative when it is scrolled partly out of view, so the first
    // stripe starts above the viewport.
    int y = count() > 0 ? visualItemRect(item(first)).top() : 0;
    // The rows there are, then the stripes go on below the last one.
    while (y < area.bottom()) {
      int height = row_height;
      // Rows past the last item keep the default height, and their index keeps counting, so the
      // colours go on alternating below the list; max(1, …) keeps y growing on a zero-height item.
      if (index < count()) height = std::max(1, visualItemRect(item(index)).height());
      painter.fillRect(QRect(area.left(), y, area.width(), height), StripeColour(index));
      y += height;
      ++index;
    }
  }
  QListWidget::paintEvent(event);
}

Turlfavo::Turlfavo(Loader load, std::function<void(const QString&)> add_url, QWidget* parent)
    : QDialog(parent), load_(std::move(load)), add_url_(std::move(add_url)) {
  setObjectName(QStringLiteral("Turlfavo"));
  setWindowTitle(QStringLiteral("Search for Favourites "));
  resize(560, 430);

  Favourites = new TStripedList(this);
  Favourites->setObjectName(QStringLiteral("Favourites"));
  // The stripes show through: rows draw no background of their own.
  QPalette palette = Favourites->palette();
  palette.setColor(QPalette::Base, Qt::transparent);
  Favourites->setPalette(palette);
  PageUrl = new QLineEdit(this);
  PageUrl->setObjectName(QStringLiteral("PageUrl"));
  LoadButton = Button(QStringLiteral("Load your favourites"), "LoadButton", this);
  AddUrlButton = Button(QStringLiteral("Add Url"), "AddUrlButton", this);
  CloseButton = Button(QStringLiteral("Close   "), "CloseButton", this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Boxed(QStringLiteral(" Favourites "), Favourites, this), 1);
  layout->addWidget(Boxed(QStringLiteral(" Page Url "), PageUrl, this));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(LoadButton);
  buttons->addStretch();
  buttons->addWidget(AddUrlButton);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);

  connect(Favourites, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { PageUrl->setText(item->text()); });
  connect(LoadButton, &QPushButton::clicked, this, &Turlfavo::LoadClick);
  connect(AddUrlButton, &QPushButton::clicked, this, &Turlfavo::AddUrlClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  PageUrl->clear();
}

void Turlfavo::LoadClick() {
  // The list is cleared first, so without a loader it ends empty; otherwise each returned string
  // becomes one row.
  Favourites->clear();
  if (!load_) return;
  for (const std::string& url : load_()) Favourites->addItem(QString::fromStdString(url));
}

void Turlfavo::AddUrlClick() {
  // An empty box or a missing callback does nothing, and the dialog stays open either way.
  if (!PageUrl->text().isEmpty() && add_url_) add_url_(PageUrl->text());
}

}  // namespace hv
