/*
 * Copies own entries from an earlier edition's database, or from any picked file, into the current
 * own table. The constructor configures one read-only earlier database with its own table, builds
 * a row per edition and reads each edition's registry status. GetOldData resolves an edition's
 * file through the registry, while TakeFile uses a given path; both reject paths that are not
 * regular files, skip files already taken by canonical path, run Import and then Finish. Import
 * reopens the same earlier database objects on each file and appends its rows one posted row at a
 * time.
 */
#include "app/exchange/take_own_base.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/catalogue/catalogue_schema.h"
#include "app/catalogue_datasets.h"
#include "app/exchange/busy_cursor.h"
#include "app/main/dataset_row_source.h"
#include "app/platform_services.h"
#include "engine/table/easy_database.h"
#include "engine/table/easy_table.h"

namespace hv {

namespace {

// The path to compare files by; the path itself when it cannot be resolved.
std::string CanonicalPath(const std::string& file) {
  std::error_code ec;
  // With an error code canonical never throws; on failure the raw string is kept, so two spellings
  // of an unresolvable path count as different files.
  const std::filesystem::path p = std::filesystem::canonical(file, ec);
  return ec ? file : p.string();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Empty paths stop before equivalent is called, and any error from it makes the result false.
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

bool IsFile(const std::string& file) {
  std::error_code ec;
  // A directory or a missing path gives false; the error code keeps the call from throwing.
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

}  // namespace

Ttakeownbase::Ttakeownbase(TEditionRegistry& registry, TOwnBaseTarget target,
                           PlatformServices& services, QWidget* parent)
    : QDialog(parent),
      registry_(registry),
      target_(std::move(target)),
      services_(services),
      earlier_(std::make_unique<TEasyDatabase>()),
      earlier_own_(std::make_unique<TEasyTable>("own1")) {
  setObjectName(QStringLiteral("Ttakeownbase"));
  setWindowTitle(QStringLiteral("Get Ownbase "));
  setModal(true);

  earlier_->SetSessionName(CatalogueDatasets::kSessionName);
  earlier_->SetDatabaseName(kEarlierDatabaseName);
  earlier_->SetReadOnly(true);  // nothing is ever written to an earlier database
  // Same session and database names as earlier_; the table object is named own1 but reads table
  // own.
  earlier_own_->SetSessionName(CatalogueDatasets::kSessionName);
  earlier_own_->SetDatabaseName(kEarlierDatabaseName);
  earlier_own_->SetTableName("own");
  earlier_own_->SetAutoIndexes(true);
  // The index comes from the catalogue's entry for own; with no such entry the table keeps
  // whatever index it has by default.
  if (const TCatalogueTable* own = FindCatalogueTable("own"))
    earlier_own_->SetIndexName(std::string(own->OpenIndex));

  auto* layout = new QVBoxLayout(this);
  auto* installed = new QGroupBox(QStringLiteral(" Database installed "), this);
  auto* grid = new QGridLayout(installed);
  // One pixmap, made once, is shared by the check mark of every row.
  const QPixmap check = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
  for (int i = 0; i < kEditionCount; ++i) {
    const int year = kFirstEdition + i;
    // Row i holds edition kFirstEdition + i, the mapping Row(year) relies on.
    EditionRow& row = rows_[static_cast<size_t>(i)];
    grid->addWidget(new QLabel(QStringLiteral(" HintVault-Database %1").arg(year), installed), i,
                    0);
    row.status = new QLabel(installed);
    row.status->setObjectName(QStringLiteral("Status%1").arg(year));
    grid->addWidget(row.status, i, 1);
    row.mark = new QLabel(installed);
    row.mark->setPixmap(check);
    row.mark->setFixedWidth(20);
    row.mark->hide();
    grid->addWidget(row.mark, i, 2);
    row.button = new QPushButton(QStringLiteral("Get old Data"), installed);
    row.button->setObjectName(QStringLiteral("GetOldData%1").arg(year));
    // The year is captured by value, so each button imports its own edition.
    connect(row.button, &QPushButton::clicked, this, [this, year] { GetOldData(year); });
    grid->addWidget(row.button, i, 3);
  }
  grid->setColumnStretch(0, 1);
  layout->addWidget(installed);

  auto* work = new QGroupBox(QStringLiteral(" Work Process "), this);
  auto* work_layout = new QVBoxLayout(work);
  progress_ = new QLabel(work);
  progress_->setObjectName(QStringLiteral("ProgressText"));
  progress_->setMinimumWidth(300);
  work_layout->addWidget(progress_);
  layout->addWidget(work);

  auto* buttons = new QHBoxLayout;
  from_file_ = new QPushButton(QStringLiteral("From file..."), this);
  from_file_->setToolTip(QStringLiteral("Take the own entries over from any database file"));
  connect(from_file_, &QPushButton::clicked, this, &Ttakeownbase::FromFileClick);
  buttons->addWidget(from_file_);
  buttons->addStretch();
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  // Runs after progress_ exists, since a registry error is written into it.
  ReadEditions();
}

Ttakeownbase::~Ttakeownbase() {
  try {
    // The table is closed before the database it was opened in.
    earlier_own_->Close();
    earlier_->Close();
  } catch (const std::exception&) {
    // Nothing was written to the earlier database; closing it has nothing to lose.
  }
}

const Ttakeownbase::EditionRow& Ttakeownbase::Row(int year) const {
  // Years outside the range get this static empty row, so StatusLabel(2003) returns nullptr.
  static const EditionRow none;
  if (year < kFirstEdition || year > kLastEdition) return none;
  return rows_[static_cast<size_t>(year - kFirstEdition)];
}

void Ttakeownbase::ReadEditions() {
  // The order only affects the sequence of registry reads; each result goes to the row of its own
  // year.
  for (const int year : EditionReadOrder()) {
    bool installed = false;
    try {
      const std::optional<TEditionValues> values = registry_.ReadEdition(year);
      // Installed means both that the key exists and that Zahl read as a number.
      installed = values && values->Zahl.has_value();
    } catch (const std::exception& e) {
      // The registry cannot be read: every edition reads "No"; the reason is shown below.
      progress_->setText(QString::fromStdString(e.what()));
    }
    Row(year).status->setText(installed ? QStringLiteral("Yes") : QStringLiteral("No"));
  }
  // After a fresh read no edition counts as taken over.
  done_years_.clear();
}

void Ttakeownbase::ShowProgress(const QString& text) {
  progress_->setText(text);
  // repaint paints at once, so each step's text appears while the import keeps the event loop
  // busy.
  progress_->repaint();
}

void Ttakeownbase::GetOldData(int year) {
  if (year < kFirstEdition || year > kLastEdition) return;
  TBusyCursor busy;
  ShowProgress(QStringLiteral("Searching for Base..."));
  // An edition already taken over skips the registry and the copy but still re-runs the list and
  // shows the success text and mark.
  if (!done_years_.contains(year)) {
    std::string file;
    try {
      if (const std::optional<TEditionValues> values = registry_.ReadEdition(year);
          values && values->Zahl) {
        const std::string windows_path = EditionDatabasePath(year, *values);
        // An empty path leaves file empty, which IsFile rejects below.
        if (!windows_path.empty()) file = registry_.LocalPath(windows_path);
      }
    } catch (const std::exception& e) {
      // After the error is shown, file stays empty and the "not found" text follows.
      services_.ShowError(this, QString::fromStdString(e.what()));
    }
    // A file that is not there is not opened: opening would leave an empty database file in
    // its place.
    if (!IsFile(file)) {
      ShowProgress(QStringLiteral("No Base %1 found...").arg(year));
      return;
    }
    const std::string canonical = CanonicalPath(file);
    // A file already taken, through "From file..." or another edition naming the same file, is not
    // copied again, yet the year still counts as done.
    if (!taken_files_.contains(canonical)) {
      // A failed import records neither the file nor the year, so pressing the button again
      // retries it.
      if (!Import(file)) return;
      taken_files_.insert(canonical);
    }
    done_years_.insert(year);
  }
  Finish();
  Row(year).mark->show();
}

void Ttakeownbase::FromFileClick() {
  const QString file = services_.OpenFileName(
      this, {.caption = QStringLiteral("Get Ownbase from a database file"),
             .filter = QStringLiteral("HintVault-DataBase (*.edb);;All files (*)")});
  // An empty name, as from a cancelled file dialog, does nothing.
  if (!file.isEmpty()) TakeFile(file);
}

void Ttakeownbase::TakeFile(const QString& path) {
  TBusyCursor busy;
  ShowProgress(QStringLiteral("Searching for Base..."));
  const std::string file = path.toStdString();
  if (!IsFile(file)) {
    ShowProgress(QStringLiteral("No Base found..."));
    return;
  }
  const std::string canonical = CanonicalPath(file);
  if (!taken_files_.contains(canonical)) {
    if (!Import(file)) return;
    taken_files_.insert(canonical);
  }
  Finish();
}

bool Ttakeownbase::Import(const std::string& file) {
  // Compared by file identity, so another spelling of, or link to, the current file is refused
  // too.
  if (SameFile(file, target_.database_file)) {
    services_.ShowError(this, QStringLiteral("This is the program's own database file; its own "
                                             "entries are already in the Own Base."));
    return false;
  }
  TableRows& own = *target_.own;
  int copied = 0;
  try {
    ShowProgress(QStringLiteral("Load Base..."));
    // Closing both first lets the same objects be pointed at the new file; the table is opened
    // only after its database.
    earlier_own_->Close();
    earlier_->Close();
    earlier_->SetDatabaseFileName(file);
    earlier_->Open();
    ShowProgress(QStringLiteral("Load Own Base..."));
    earlier_own_->Open();
    earlier_own_->First();
    // Rows are read through this view; r counts from 0 to RowCount() - 1.
    const DatasetRowSource rows(*earlier_own_);
    // Taken once, so every row of one import gets the same ADate.
    const QDate today = QDate::currentDate();
    const QString no = QStringLiteral("No");
    for (int r = 0; r < rows.RowCount(); ++r) {
      ShowProgress(QStringLiteral("Copy Own Base..."));
      // Each row is inserted, filled and posted on its own; a failure stops the loop, and rows
      // already posted stay.
      own.Insert();
      own.SetFieldValue("Titel", rows.Value(r, "Titel"));
      own.SetFieldValue("Text", rows.Value(r, "Text"));
      own.SetFieldValue("ADate", today);
      for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
        own.SetFieldValue(flag, no);
      own.SetFieldValue("wieoft", 0);
      own.SetFieldValue("rate", 0);
      own.SetFieldValue("favorit", 0);
      own.SetFieldValue("System", rows.Value(r, "System"));
      own.SetFieldValue("Art", rows.Value(r, "Art"));
      own.SetFieldValue("own", 1);
      own.Post();
      ++copied;
    }
  } catch (const std::exception& e) {
    try {
      // A half-filled row is cancelled; any error from Cancel is swallowed so that the original
      // message is the one shown.
      if (own.Editing()) own.Cancel();
    } catch (const std::exception&) {
    }
    services_.ShowError(this, QString::fromStdString(e.what()));
    // Rows posted before the error stay; the own list shows them.
    if (copied > 0 && target_.own_list_changed) target_.own_list_changed();
    return false;
  }
  return true;
}

void Ttakeownbase::Finish() {
  // An empty callback is skipped; the success text shows either way.
  if (target_.own_list_changed) target_.own_list_changed();
  ShowProgress(QStringLiteral("Copy Own Base successfully..."));
}

}  // namespace hv
