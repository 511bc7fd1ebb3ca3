/*
 * Copies one catalogue entry into the own table, either inserting a row or overwriting the own row
 * found at opening. CopySourceOf takes the source values beforehand, so the dialog never reads the
 * source table. The constructor decides between insert and overwrite, and CopyClick writes through
 * WriteFields and posts. RebuildGrid, RefreshOwn and done read the own table again afterwards.
 * overwrite_, found_id_ and copied_ carry that decision and the one-time copy from click to click.
 */
#include "app/exchange/copy_own_base.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "app/catalogue/catalogue_schema.h"
#include "app/exchange/busy_cursor.h"
#include "app/main/text_windows.h"
#include "app/platform_services.h"

namespace hv {

TCopySource CopySourceOf(const CatalogueTable& entry, int tabelle) {
  TCopySource s;
  s.tabelle = tabelle;
  s.title = entry.FieldValue("Titel").toString();
  s.text = entry.FieldValue("Text").toString();
  s.devel = entry.FieldValue("Devel").toString();
  s.devurl = entry.FieldValue("Devurl").toString();
  s.year = entry.FieldValue("year").toString();
  s.rate = entry.FieldValue("rate").toInt();
  // PC cheats and walkthroughs get fixed system and kind values; only other catalogues take both
  // from the entry's own fields.
  switch (tabelle) {
    case kTabelleCheat:
      s.system = QStringLiteral("PC");
      s.art = QStringLiteral("Cheat");
      break;
    case kTabelleWalk:
      s.system = QStringLiteral("Walk");
      s.art = QStringLiteral("Walkthrough");
      break;
    default:
      s.system = entry.FieldValue("System").toString();
      s.art = entry.FieldValue("art").toString();
      break;
  }
  return s;
}

const QString& Tcopyownb::InfoText() {
  static const QString text = QStringLiteral(
      "Copy puts this cheat into your Own Base, where you can change it as you like.\n\n"
      "When the Own Base already holds a cheat with the same title for the same system, the "
      "window says so, and Copy overwrites that cheat with this one: its title, text, date "
      "and game infos are replaced, its notes, pictures and files stay.\n\n"
      "Notes, pictures and files of this cheat are not copied.");
  return text;
}

Tcopyownb::Tcopyownb(TCopySource source, std::shared_ptr<TableRows> own, PlatformServices& services,
                     std::function<void()> own_list_changed, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source)),
      own_(std::move(own)),
      services_(services),
      own_list_changed_(std::move(own_list_changed)) {
  setObjectName(QStringLiteral("Tcopyownb"));
  setWindowTitle(QStringLiteral("Copy File to Own Base"));
  setModal(true);
  resize(460, 380);

  auto* layout = new QVBoxLayout(this);
  auto* title_group = new QGroupBox(QStringLiteral(" Cheat Title "), this);
  auto* title_layout = new QVBoxLayout(title_group);
  title_ = new QLineEdit(title_group);
  title_->setReadOnly(true);
  title_layout->addWidget(title_);
  layout->addWidget(title_group);

  auto* work = new QGroupBox(QStringLiteral(" Work Process "), this);
  auto* work_layout = new QVBoxLayout(work);
  progress_ = new QProgressBar(work);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  work_layout->addWidget(progress_);
  grid_ = new QTableWidget(0, 2, work);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(0, 260);
  work_layout->addWidget(grid_);
  already_ = new QLabel(
      QStringLiteral("Title is already available in the DataBase!! Overwrite it??? "), work);
  already_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
  work_layout->addWidget(already_);
  success_ = new QLabel(QStringLiteral("Title sucessfully copyied to your Own Base"), work);
  success_->setStyleSheet(QStringLiteral("color: #006000; font-weight: bold"));
  work_layout->addWidget(success_);
  layout->addWidget(work);

  auto* buttons = new QHBoxLayout;
  copy_ = new QPushButton(QStringLiteral("Copy"), this);
  connect(copy_, &QPushButton::clicked, this, &Tcopyownb::CopyClick);
  auto* info = new QPushButton(QStringLiteral("Info"), this);
  connect(info, &QPushButton::clicked, this, &Tcopyownb::InfoClick);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(copy_);
  buttons->addWidget(info);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // Opening: markers cleared, "Copy" enabled, both texts hidden.
  copy_->setEnabled(true);
  already_->hide();
  success_->hide();
  title_->setText(source_.title);
  grid_->setRowCount(0);
  grid_->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("System")});
  for (int r = 0; r < own_->RowCount(); ++r) {
    // Compared exactly, case included, so titles differing only in letter case count as different.
    if (own_->Value(r, "Titel").toString() != source_.title) continue;
    // Only the first row of the title counts.
    if (own_->Value(r, "System").toString() == source_.system) {
      ListRow(r);
      already_->show();
      overwrite_ = true;
      found_id_ = own_->Value(r, "ID").toInt();
    }
    // The search stops at the first row of the title even when its system differs, so a later row
    // of the same title and system is not found and Copy inserts a new row.
    break;
  }
}

void Tcopyownb::ListRow(int row) {
  const int at = grid_->rowCount();
  grid_->insertRow(at);
  grid_->setItem(at, 0, new QTableWidgetItem(own_->Value(row, "Titel").toString()));
  grid_->setItem(at, 1, new QTableWidgetItem(own_->Value(row, "System").toString()));
}

void Tcopyownb::WriteFields() {
  TableRows& own = *own_;
  // Every table other than 2 (walkthroughs) also gets developer, URL, year and rate.
  const bool console_or_pc = source_.tabelle != 2;
  // The bar rises in equal steps with the fields written and reaches 100 at the post.
  const int steps = console_or_pc ? 7 : 5;
  int step = 0;
  // With 7 steps the bar goes 12, 25, 37, 50, 62, 75, 87 and then 100 at the post; with 5 it goes
  // 16, 33, 50, 66, 83, then 100; dividing by steps + 1 leaves the last share for the post.
  auto advance = [&] { progress_->setValue(++step * 100 / (steps + 1)); };
  own.SetFieldValue("Titel", source_.title);
  own.SetFieldValue("Text", source_.text);
  own.SetFieldValue("ADate", QDate::currentDate());
  advance();
  if (console_or_pc) {
    own.SetFieldValue("Devel", source_.devel);
    own.SetFieldValue("Devurl", source_.devurl);
    advance();
    own.SetFieldValue("year", source_.year);
    own.SetFieldValue("rate", source_.rate);
    advance();
  }
  // The four attachment flags are always written as "No", whatever the source entry holds.
  for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
    own.SetFieldValue(flag, QStringLiteral("No"));
  advance();
  own.SetFieldValue("wieoft", 0);
  advance();
  own.SetFieldValue("System", source_.system);
  own.SetFieldValue("Art", source_.art);
  advance();
  own.SetFieldValue("own", 1);
  own.SetFieldValue("favorit", 0);
  advance();
  // Post stores the row; a throw here reaches CopyClick's handler before the bar is set to 100.
  own.Post();
  progress_->setValue(100);
}

void Tcopyownb::CopyClick() {
  // Restores the normal cursor on every way out, the early error return included.
  TBusyCursor busy;
  // A second press after a successful copy writes nothing and only lists the rows and reads the
  // tables again.
  if (!copied_) {
    try {
      if (overwrite_) {
        // Edit works on the current row, which may have moved since opening, so the row is located
        // again by its ID first.
        if (!own_->Locate(found_id_))
          throw std::runtime_error("The own entry to overwrite is no longer there.");
        own_->Edit();
      } else {
        own_->Insert();
      }
      WriteFields();
      // The ID is compared again after LocateBy, so a locate that lands on another row deletes
      // nothing.
      if (overwrite_ && favourites_ && favourites_->LocateBy("ID", found_id_) &&
          favourites_->FieldValue("ID").toInt() == found_id_)
        favourites_->Delete();
    } catch (const std::exception& e) {
      // Cancelling drops the half-written insert or edit; a failure of the cancel itself is
      // swallowed, so the first message is the one shown.
      try {
        if (own_->Editing()) own_->Cancel();
      } catch (const std::exception&) {
      }
      progress_->setValue(0);
      services_.ShowError(this, QString::fromStdString(e.what()));
      return;
    }
    copy_->setEnabled(false);
    success_->show();
    copied_ = true;
  }
  // Runs after the copy and on later presses alike, listing every own row with the title.
  RebuildGrid();
  already_->hide();
  RefreshOwn();
  if (own_list_changed_) own_list_changed_();
}

void Tcopyownb::RebuildGrid() {
  grid_->setRowCount(0);
  const QString title = title_->text();
  for (int r = 0; r < own_->RowCount(); ++r)
    if (own_->Value(r, "Titel").toString() == title) ListRow(r);
}

void Tcopyownb::InfoClick() {
  TTextWindow window(QStringLiteral("Info"), InfoText(), this);
  services_.ExecModal(window);
}

void Tcopyownb::RefreshOwn() {
  // Refresh errors are shown here instead of leaving the method as an exception.
  try {
    own_->Refresh();
  } catch (const std::exception& e) {
    services_.ShowError(this, QString::fromStdString(e.what()));
  }
}

void Tcopyownb::done(int result) {
  // Every way of closing (Close, Escape, the window's close button) passes through done, so the
  // own table is always read again.
  already_->hide();
  RefreshOwn();
  QDialog::done(result);
}

}  // namespace hv
