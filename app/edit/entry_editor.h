// TEntryEditor: the window in which one catalogue entry is read in full and changed, with its
// note, picture, files and web links. The four editors ("Teditpc", "TEditwalk", "TEditkon",
// "TEditown") are this one class; how they differ is data (editor_variant.h).
//
// The caller locates the entry in the catalogue table, puts the row into edit state and shows
// the editor modally:
//
//   tables.entry->Locate(id);
//   tables.entry->Edit();
//   TEntryEditor editor(EditorVariant(kTabelleCheat), tables, DesktopServices(), {}, parent);
//   editor.exec();
//
// The editor works on the rows themselves and keeps no copy: the title, body, year (and on
// the console and own editors kind and system) go into the entry row, the note and picture
// into the note-and-picture row, descriptions into the file rows. What the controls hold is
// written into the rows whenever the rows are stored (StoreControls), as a data-aware control
// does before its dataset posts.
//
//   OK      stores the controls, sets the flags (`Noteflag` from the note, `Graphicflag` from
//           `Graphicname`, `Fileflag` from the descriptions of all the entry's files), `EDate`
//           when the body was typed or clicked into, adds or removes the favourites row,
//           writes `favorit` and posts the entry (the attachment rows are posted first).
//   Cancel  PC cheats and own editors: drops the entry row's pending changes (attachment
//           changes are still stored, as the details post before their master cancels);
//           walkthrough and console editors only close, so the close step stores them.
//   close   every way of closing (OK, Cancel, the close box) ends with the close step: the
//           row into edit state, `wieoft` + 1, post.
// A failed post shows the engine's message and leaves the window open with its edits.
//
// Windows that belong elsewhere (send, copy to the own base, online look-up) are opened
// through TEditorHooks; a button whose hook is empty is disabled.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "app/edit/editor_info_windows.h"
#include "app/edit/entry_tables.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace hv {

class PlatformServices;
class TRatingStars;
class TRowSourceModel;
struct TEditorVariant;

// The windows of other commands, opened with the editor's catalogue code (1 to 4) and the
// entry's `ID`.
struct TEditorHooks {
  std::function<void(QWidget* parent, int tabelle, int id)> send;           // "Send"
  std::function<void(QWidget* parent, int tabelle, int id)> copy_to_own;    // "Copy"
  std::function<void(QWidget* parent, int tabelle, int id)> online_lookup;  // Cheat Crawler
};

// The maker's address for submitted cheats.
QString SubmitAddress();

class TEntryEditor : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 1120;
  static constexpr int kHeight = 700;

  // `tables` must be complete; the entry row is the current row of tables.entry.
  TEntryEditor(const TEditorVariant& variant, TEntryTables tables, PlatformServices& services,
               TEditorHooks hooks = {}, QWidget* parent = nullptr);
  ~TEntryEditor() override;

  const TEditorVariant& Variant() const { return variant_; }
  // "1" while the entry is to be a favourite, "0" otherwise (written by OK).
  const QString& FavouriteFlag() const { return favourite_flag_; }
  bool BodyModified() const { return body_modified_; }
  int EntryId() const { return entry_id_; }

  // Commands (the buttons call these).
  void OkClick();
  void CancelClick();
  void SaveClick();
  void PrintClick();
  void SearchClick();
  bool FindNext(const QString& what);  // one "find next" of the find dialog
  void StatsClick();
  void ShowClick();
  void SubmitClick();
  void RateClick();
  void ChangeGameInfoClick();
  void HomepageClick();
  void AddFavouriteClick();
  void RemoveFavouriteClick();
  void LoadPictureClick();
  void ShowPictureClick();
  void FileToBaseClick();
  void FileToDiskClick();
  void DeleteFilesClick();
  void SelectFile(int row);
  void AddLinkClick();
  void DeleteLinkClick();
  void OpenLink(int row);
  // Fills the links grid from `gamelink` (showing the links tab does it too).
  void ShowLinks();
  // Writes what the controls hold into the rows (see above).
  void StoreControls();

  // Controls.
  QLineEdit* TitleBox() const { return title_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPlainTextEdit* BodyView() const { return body_; }
  QPlainTextEdit* NoteView() const { return note_; }
  QPlainTextEdit* DescriptionView() const { return description_; }
  QTableView* FileList() const { return file_list_; }
  QLabel* PictureBox() const { return picture_box_; }
  QLabel* PicturePlaceholder() const { return picture_placeholder_; }
  QLabel* PictureTabView() const { return picture_tab_view_; }
  QTableWidget* LinksGrid() const { return links_grid_; }
  QLineEdit* LinkInput() const { return link_input_; }
  QTableWidget* InfoGrid() const { return info_grid_; }
  TRatingStars* Stars() const { return stars_; }
  QLabel* FavouriteStar() const { return favourite_star_; }
  QLabel* DeveloperLabel() const { return developer_; }
  QLabel* HomepageLabel() const { return homepage_; }
  QComboBox* YearBox() const { return year_; }
  QComboBox* ArtBox() const { return art_; }               // null on the PC and walkthrough editors
  QComboBox* SystemBox() const { return system_; }         // null on the PC and walkthrough editors
  QPushButton* Button(const QString& caption) const;       // the button with that caption
  QGroupBox* OnlineLookupBox() const { return crawler_; }  // null on the own editor

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  QWidget* BuildBodyTab();
  QWidget* BuildNotesTab();
  QWidget* BuildFilesTab();
  QWidget* BuildPictureTab();
  QWidget* BuildLinksTab();
  QWidget* BuildSideColumn();
  QWidget* BuildPictureColumn();
  QWidget* BuildInfoBox();
  QPushButton* AddButton(const QString& caption, QWidget* parent, void (TEntryEditor::*click)());
  // A button that shows the fixed text of `kind`.
  QPushButton* AddInfoButton(const QString& caption, QWidget* parent, TEditorInfo kind);

  void LoadEntry();
  void FillInfoGrid();
  void ShowGameInfo();
  void ShowPicture();
  void ShowFavouriteStar();
  void ShowCurrentFile();
  void StoreEntryControls();
  void StoreNote();
  void StoreDescription();
  void EditEntry();
  bool AnyFileDescribed() const;
  QString CurrentTitle() const;
  QString CurrentSystem() const;
  QString StoredText(const QString& plain, bool rtf) const;
  void RunCloseStep();
  void OpenHook(const std::function<void(QWidget*, int, int)>& hook);

  const TEditorVariant& variant_;
  TEntryTables tables_;
  PlatformServices& services_;
  TEditorHooks hooks_;

  int entry_id_ = 0;
  QString favourite_flag_ = QStringLiteral("0");
  bool body_modified_ = false;
  bool entry_discarded_ = false;  // Cancel dropped the entry row's changes
  bool closed_ = false;           // the close step ran
  // What the controls showed when they were filled: only changed values are written back.
  QString loaded_title_, loaded_body_, loaded_note_, loaded_description_;
  QString loaded_year_, loaded_art_, loaded_system_;
  int description_ido_ = 0;  // the file row whose description the box shows (0: none)

  QLineEdit* title_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* body_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QTableView* file_list_ = nullptr;
  TRowSourceModel* file_model_ = nullptr;
  QLabel* picture_box_ = nullptr;
  QLabel* picture_placeholder_ = nullptr;
  QLabel* picture_tab_view_ = nullptr;
  QTableWidget* links_grid_ = nullptr;
  QLineEdit* link_input_ = nullptr;
  QTableWidget* info_grid_ = nullptr;
  TRatingStars* stars_ = nullptr;
  QLabel* favourite_star_ = nullptr;
  QLabel* developer_ = nullptr;
  QLabel* homepage_ = nullptr;
  QComboBox* year_ = nullptr;
  QComboBox* art_ = nullptr;
  QComboBox* system_ = nullptr;
  QGroupBox* crawler_ = nullptr;
  // Buttons that have something to act on only in some states.
  QPushButton* homepage_button_ = nullptr;
  QPushButton* show_picture_ = nullptr;
  QPushButton* file_to_disk_ = nullptr;
  QPushButton* delete_files_ = nullptr;
  QPushButton* delete_link_ = nullptr;
  QDialog* find_dialog_ = nullptr;
  std::vector<int> link_counters_;  // `satzzähler` of each links grid row
};

}  // namespace hv
