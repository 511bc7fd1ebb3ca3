// Thexed: the hex editor window ("HintVault-DataBase Hexeditor"): a THexEditor above a status
// bar with six panels, and the File, Edit, View and Experimental menus.
//
// Dialog boxes go through hooks that tests may replace (message boxes, input boxes, file
// dialogs); without a hook the ordinary Qt dialogs are shown.
#ifndef HV_TOOLS_HEXEDIT_HEXED_H_
#define HV_TOOLS_HEXEDIT_HEXED_H_

#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "tools/hexedit/hex_document.h"
#include "tools/hexedit/hex_editor.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPrinter;

namespace hv {

class Thexed : public QMainWindow {
  Q_OBJECT

 public:
  explicit Thexed(QWidget* parent = nullptr);
  ~Thexed() override;

  THexEditor* HexEditor1 = nullptr;
  std::array<QLabel*, 6> StatusPanels{};

  // Menu items.
  QAction *New1, *Open1, *Save1, *SaveAsAnyFile1, *SaveAsHexText1, *ImportFromHexText1;
  QAction *PrintLayoutHex1, *PrintLayoutDecimal1, *PrintLayoutOctal1, *PrintSetup1, *Print1,
      *Close1;
  QAction *Undo1, *Cut1, *Copy1, *Paste1, *PasteText1, *InsertNibble1, *DeleteNibble1, *Goto1;
  QAction *JumpAmount1, *JumpForward1, *JumpBackward1, *Find1, *FindNext1, *ConvertFile1;
  QAction *Grid1, *ShowMarkers1, *SwapNibbles1, *MaskWhitespaces1, *FixedFileSize1, *CaretAuto1;
  QAction *VariableLineLength1, *ChangeLineLengths1, *SetAsHex1, *SetAsText1, *AppendFF1;
  QMenu* SaveAsMenu = nullptr;

  // Dialog hooks (tests): message box, input box ("" for cancel: nullopt), file name.
  std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                            QMessageBox::StandardButtons)>
      MessageHook;
  std::function<std::optional<QString>(const QString& title, const QString& prompt,
                                       const QString& preset)>
      InputHook;
  // `save` true for a save dialog; returns the chosen name or "" for cancel. `readOnly` receives
  // the state of the open dialog's read-only box.
  std::function<QString(bool save, bool* readOnly)> FileHook;

  // ---- commands (the menu items call these) ----
  void NewFile();
  void OpenFile();
  bool LoadFile(const QString& fileName, bool readOnly = false);
  bool SaveFile();                           // "&Save"
  bool SaveAs();                             // "Any file..."
  bool SaveToName(const QString& fileName);  // with "Cannot save file" on failure
  void SaveAsHexText();
  void ImportFromHexText();
  void PrintData(QPrinter& printer);
  void CutSelection();
  void CopySelection();
  void PasteHex();
  void PasteText();
  void GotoPosition();
  void GotoText(const QString& text);  // the input of the Goto box
  void FindData();
  void FindText(const QString& input);  // the input of the Find box
  void FindNext();
  void AskJumpAmount();
  void Jump(bool forward);
  void ConvertData();
  void AppendFF();
  void SetVariableLineLength(bool on);
  // The save question before closing or replacing the document; true to go on.
  bool AskSaveChanges();
  // Loads the first command-line argument when it names an existing file.
  void LoadCommandLineFile();

  int64_t JumpAmount() const { return jumpAmount_; }
  TOffsetDisplay PrintLayout() const { return printLayout_; }

  // Refreshes status bar, caption and the enabled state of the items.
  void UpdateUi();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void BuildMenus();
  QMessageBox::StandardButton Message(QMessageBox::Icon icon, const QString& text,
                                      QMessageBox::StandardButtons buttons = QMessageBox::Ok);
  std::optional<QString> Input(const QString& title, const QString& prompt, const QString& preset);
  QString ChooseFile(bool save, bool* readOnly);
  QPrinter* Printer();  // kept between "Print setup" and "Print"
  bool ClipboardHasText() const;

  int64_t jumpAmount_ = 4000;
  TOffsetDisplay printLayout_ = odHex;
  std::optional<THexFindPattern> lastFind_;
  int64_t lastHit_ = -1;
  bool activated_ = false;
  std::unique_ptr<QPrinter> printer_;
};

// Shows the hex editor window modally over `parent` (the main window's "Tools -> Hex-Editor").
void ShowHexEditor(QWidget* parent);

}  // namespace hv

#endif  // HV_TOOLS_HEXEDIT_HEXED_H_
