// Ttakeownbase ("Get Ownbase "): takes the user's own entries over from the database of an
// earlier yearly edition (2004 to 2015) into the current `own` table.
//
//   Ttakeownbase window(registry, {own, current_file, refresh_own_list}, services, parent);
//   services.ExecModal(window);
//
// Opening reads each edition's registry key (edition_registry.h) in the order 2011 to 2015,
// 2004 to 2010: "Yes" when its "Zahl" reads as a number, else "No". The rows list the editions
// 2004 to 2015, each with its status, a check mark (hidden until the edition was taken over in
// this window) and "Get old Data":
//   1. "Searching for Base..." (busy cursor until the end);
//   2. an edition already taken over in this window goes straight to 6;
//   3. the database file the edition's key names: when the key, "Zahl" or the path value is
//      missing, or no file is there, "No Base YYYY found..." and nothing else happens (no file
//      is created in place of a missing one);
//   4. "Load Base...", the file opened as the database "hintvault1" without password, read
//      only; "Load Own Base...", its `own` table opened in title order;
//   5. each row: "Copy Own Base...", a new row of the current `own` with `Titel`, `Text`,
//      `System`, `Art` of the earlier row, `ADate` today, the four flags "No", `wieoft`,
//      `rate`, `favorit` 0, `own` 1, posted on its own (no duplicate test);
//   6. the own list re-run, the check mark shown, "Copy Own Base successfully...".
// An engine error (a password-protected or damaged file, no `own` table) is shown with the
// engine's message and ends the import; rows already posted stay (the own list shows them).
// "From file..." takes the own entries over in the same way from a database file the user
// picks (a copy from another computer). A file is taken over at most once per window, by
// whichever button; the program's own database file is refused.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/exchange/registry/edition_registry.h"
#include "app/main/row_source.h"

class QLabel;
class QPushButton;

namespace hv {

class PlatformServices;
class TEasyDatabase;
class TEasyTable;

// Where own entries are taken to.
struct TOwnBaseTarget {
  std::shared_ptr<TableRows> own;          // the current `own` table
  std::string database_file;               // the current database file (never read from)
  std::function<void()> own_list_changed;  // re-runs and repaints the own list
};

class Ttakeownbase : public QDialog {
  Q_OBJECT

 public:
  // Database name of the earlier database.
  static constexpr char kEarlierDatabaseName[] = "hintvault1";

  Ttakeownbase(TEditionRegistry& registry, TOwnBaseTarget target, PlatformServices& services,
               QWidget* parent = nullptr);
  ~Ttakeownbase() override;

  // "Get old Data" of edition `year`.
  void GetOldData(int year);
  // "From file...": asks for a file, then TakeFile.
  void FromFileClick();
  // Takes the own entries of database `file` over (the steps above without the registry).
  void TakeFile(const QString& file);

  QLabel* StatusLabel(int year) const { return Row(year).status; }
  QLabel* DoneMark(int year) const { return Row(year).mark; }
  QPushButton* GetButton(int year) const { return Row(year).button; }
  QLabel* ProgressText() const { return progress_; }
  QPushButton* FromFileButton() const { return from_file_; }

 private:
  struct EditionRow {
    QLabel* status = nullptr;
    QLabel* mark = nullptr;
    QPushButton* button = nullptr;
  };
  const EditionRow& Row(int year) const;
  void ReadEditions();
  void ShowProgress(const QString& text);
  // Steps 4 and 5 on `file`; false when an error ended them.
  bool Import(const std::string& file);
  // The own entries of `file` were taken over: the own list re-run, the success text.
  void Finish();

  TEditionRegistry& registry_;
  TOwnBaseTarget target_;
  PlatformServices& services_;
  std::array<EditionRow, kEditionCount> rows_{};
  QLabel* progress_ = nullptr;
  QPushButton* from_file_ = nullptr;
  std::set<int> done_years_;
  std::set<std::string> taken_files_;  // canonical paths
  std::unique_ptr<TEasyDatabase> earlier_;
  std::unique_ptr<TEasyTable> earlier_own_;
};

}  // namespace hv
