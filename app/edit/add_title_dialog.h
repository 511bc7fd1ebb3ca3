// The dialogs that add a new entry to a catalogue: Taddnewtitl (PC cheats and walkthroughs),
// Taddkonsole (console cheats) and Taddown (own cheats). They share one layout and one
// behaviour, TAddTitleDialog; what differs is the table TAddVariant.
//
//   auto dialog = MakeAddDialog(ViewCode::Console, entry_table, services, {}, this);
//   services.ExecModal(*dialog);
//   if (dialog->AddedId() > 0) RefreshListOn(ViewCode::Console, dialog->AddedId());
//
// Layout: the title box; on the console and own dialogs the lists "Game Type:" and "Which
// System?"; the page " Text " (the body, with the pop-up "cut", "copy", "paste", "Select
// all"); the page " Options ", where a file is picked from a drive list, a directory tree and
// a file list of the "*.txt;*.doc;*.rtf" files, or found with "Search for:" and "Start"
// (file_search.h); "OK", "Cancel", on Taddnewtitl "Info", and a one-panel status bar.
//
// OK checks the title (and on the console and own dialogs the game type and system), each
// missing one leaving a message in the status bar and the dialog open with its input.
// Otherwise it inserts the row with the new-entry values (title, text, today's dates, the
// flags "No", the counters 0), posts it and closes. A failed post shows the engine's message,
// drops the new row and leaves the dialog open. Cancel closes without writing.
//
// Clicking a file in the file list loads it into the text page as plain text: RTF documents
// through the RTF reader, UTF-8 or else Windows-1252 text as it is. A file that cannot be
// read, is larger than kMaxTextFileBytes or holds binary data (a NUL byte) shows an error
// and leaves the text as it was.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <span>
#include <string_view>

#include "app/view_code.h"

class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace hv {

class PlatformServices;
class TFileSearch;
class TableRows;

struct TAddVariant {
  const char* ClassName;  // "Taddnewtitl", "Taddkonsole", "Taddown"
  ViewCode View;
  std::string_view EntryTable;
  const char* Caption;
  const char* TitleGroup;      // caption of the title box's group
  const char* NoTitleMessage;  // status-bar text of OK with an empty title
  bool HasKindAndSystem;       // "Game Type:" and "Which System?"
  bool HasInfo;                // the "Info" button
  const char* StartKind;       // the game type shown at first ("" none)
  std::span<const char* const> Systems;
  // Fields the new row gets besides title, text, `ADate`, the flags and the counters.
  bool WritesDayNumberAndFlag;  // `AponDate` and `Flag`
  bool WritesDatum;
  bool WritesOwn;
};

// The variant of a main-window page; nullptr for the search engine and links pages.
const TAddVariant* AddVariantOfView(ViewCode view);

// The game types of the console and own dialogs.
std::span<const char* const> AddGameTypes();
// The systems the console dialog pre-selects when the main window's platform filter holds
// one of them.
std::span<const char* const> PreselectableSystems();

// Where the directory tree starts: the current directory, or the home folder when the
// current directory is the root of the file system (where a program started from the
// desktop usually stands) and the home folder exists.
QString AddDialogStartDirectory(const QString& current, const QString& home);

inline constexpr qint64 kMaxTextFileBytes = 16 * 1024 * 1024;

class TAddTitleDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 620;
  static constexpr int kHeight = 560;

  // `entry` is the catalogue table the row goes into. `start_directory` is where the tree
  // starts; `platform_filter` the main window's selected platform (console dialog only).
  TAddTitleDialog(const TAddVariant& variant, std::shared_ptr<TableRows> entry,
                  PlatformServices& services, const QString& start_directory,
                  const QString& platform_filter, QWidget* parent = nullptr);
  ~TAddTitleDialog() override;

  const TAddVariant& Variant() const { return variant_; }
  // The `ID` of the entry OK added; 0 while none was added.
  int AddedId() const { return added_id_; }

  // Commands (the buttons call these).
  void OkClick();
  void CancelClick();
  void InfoClick();
  void StartSearch();
  // Loads the file at `path` into the text page (what a click in the file list does).
  void LoadFile(const QString& path);
  // Shows the files of `directory` matching the file list's mask.
  void ShowDirectory(const QString& directory);
  // The directory chosen in the tree (the start directory until one is chosen).
  QString ChosenDirectory() const;

  // Controls.
  QLineEdit* TitleBox() const { return title_; }
  QComboBox* KindBox() const { return kind_; }      // null on Taddnewtitl
  QComboBox* SystemBox() const { return system_; }  // null on Taddnewtitl
  QPlainTextEdit* TextBox() const { return text_; }
  QTabWidget* Pages() const { return pages_; }
  QComboBox* DriveList() const { return drives_; }
  QTreeView* DirectoryTree() const { return tree_; }
  QListWidget* FileList() const { return files_; }
  QLineEdit* SearchMask() const { return search_mask_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* InfoButton() const { return info_; }  // null but on Taddnewtitl
  QString StatusText() const;
  TFileSearch& Search() const { return *search_; }

 protected:
  // Escape stops a search under way instead of closing the dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildWindow();
  QWidget* BuildTextPage();
  QWidget* BuildOptionsPage();
  void SetStatus(const QString& text);
  void ChooseDrive(int index);
  void SelectDirectory(const QString& directory);
  void FileClicked(QListWidgetItem* item);
  void SearchFinished(int count, bool stopped);
  bool CheckInput();
  void InsertEntry();

  const TAddVariant& variant_;
  std::shared_ptr<TableRows> entry_;
  PlatformServices& services_;
  QString start_directory_;
  int added_id_ = 0;

  QLineEdit* title_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* system_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QComboBox* drives_ = nullptr;
  QFileSystemModel* tree_model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QListWidget* files_ = nullptr;
  QLineEdit* search_mask_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* info_ = nullptr;
  QLabel* status_ = nullptr;
  TFileSearch* search_ = nullptr;
};

// Taddnewtitl: "Add a new PC-Cheat" or, for the walkthroughs, "Add a new PC-Walkthrough".
class Taddnewtitl final : public TAddTitleDialog {
  Q_OBJECT

 public:
  Taddnewtitl(bool walkthrough, std::shared_ptr<TableRows> entry, PlatformServices& services,
              const QString& start_directory, QWidget* parent = nullptr);
};

// Taddkonsole: "Add a new Console Cheat"; pre-selects the platform filter's system.
class Taddkonsole final : public TAddTitleDialog {
  Q_OBJECT

 public:
  Taddkonsole(std::shared_ptr<TableRows> entry, PlatformServices& services,
              const QString& start_directory, const QString& platform_filter,
              QWidget* parent = nullptr);
};

// Taddown: "Add a new OWN Cheat".
class Taddown final : public TAddTitleDialog {
  Q_OBJECT

 public:
  Taddown(std::shared_ptr<TableRows> entry, PlatformServices& services,
          const QString& start_directory, QWidget* parent = nullptr);
};

// The add dialog of a page (nullptr for the search engine and links pages).
std::unique_ptr<TAddTitleDialog> MakeAddDialog(ViewCode view, std::shared_ptr<TableRows> entry,
                                               PlatformServices& services,
                                               const QString& start_directory,
                                               const QString& platform_filter,
                                               QWidget* parent = nullptr);

}  // namespace hv
