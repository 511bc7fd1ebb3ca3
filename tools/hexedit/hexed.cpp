/*
 * Main window of the hex editor. It wraps a THexEditor and its THexDocument, and builds menus
 * whose actions call document operations. UpdateUi keeps the status bar, caption, check marks and
 * enabled actions in step; it runs on each editor state change, each clipboard change and each
 * menu opening. Message, Input and ChooseFile hand off to a hook when one is set, so commands can
 * run without modal dialogs. lastFind_ and lastHit_ link FindText to FindNext, and lastHit_ is
 * cleared whenever a document is created or loaded.
 */
#include "tools/hexedit/hexed.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>

#include <random>

#include "tools/hexedit/convert_dialog.h"
#include "tools/hexedit/hex_to_canvas.h"

namespace hv {
namespace {

const char kTitle[] = "HintVault-DataBase Hexeditor";
const char kFindPrompt[] =
    "Type hex values (e.g. 48 65 6C), or t followed by text, or T followed by text "
    "to ignore case:";
const char kGotoPrompt[] = "Position (a prefix 0x or $ means hexadecimal):";
const char kPrintTitle[] = "HintVault-DataBase Hexeditor : ";

// Works one UTF-16 unit at a time, so a character Windows-1252 lacks becomes '?', and a character
// outside the BMP becomes two of them.
QByteArray ToAnsi(const QString& text) {
  QByteArray out;
  for (const QChar ch : text) {
    const int a = UnicodeToAnsi(ch.unicode());
    out.append(static_cast<char>(a < 0 ? '?' : a));
  }
  return out;
}

}  // namespace

// The editor must exist before BuildMenus, because several check marks are read from it there. The
// final UpdateUi needs both the actions and the status panels; it writes panels 0 to 5.
Thexed::Thexed(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kTitle);
  resize(780, 560);
  HexEditor1 = new THexEditor(this);
  setCentralWidget(HexEditor1);
  HexEditor1->SetBytesPerColumn(2);
  HexEditor1->SetAllowInsertMode(true);
  HexEditor1->SetFocusFrame(false);
  TColors colors;
  colors.Background = palette().color(QPalette::Base);
  colors.PositionBackground = QColor(128, 0, 0);
  colors.PositionText = Qt::red;
  colors.ChangedBackground = palette().color(QPalette::Base);
  colors.ChangedText = Qt::red;
  colors.CursorFrame = Qt::black;
  colors.Offset = Qt::black;
  colors.OddColumn = Qt::blue;
  colors.EvenColumn = QColor(0, 0, 128);
  HexEditor1->SetColors(colors);
  for (auto& panel : StatusPanels) {
    panel = new QLabel(this);
    panel->setMinimumWidth(60);
    statusBar()->addWidget(panel, 1);
  }
  BuildMenus();
  connect(HexEditor1, &THexEditor::OnStateChanged, this, &Thexed::UpdateUi);
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &Thexed::UpdateUi);
  HexEditor1->setFocus();
  UpdateUi();
  setWindowTitle(kTitle);  // the file name joins the caption with the first state change
}

// Created on first use and owned by the window, so choices made in Print setup carry over to
// Print.
QPrinter* Thexed::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  return printer_.get();
}

Thexed::~Thexed() = default;

// Every action pointer is assigned here. UpdateUi dereferences them, so this must run before the
// first UpdateUi.
void Thexed::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  New1 = file->addAction("&New", this, &Thexed::NewFile);
  Open1 = file->addAction("&Open...", this, &Thexed::OpenFile);
  Save1 = file->addAction("&Save", this, [this] { SaveFile(); });
  SaveAsMenu = file->addMenu("Save &as");
  SaveAsAnyFile1 = SaveAsMenu->addAction("Any file...", this, [this] { SaveAs(); });
  SaveAsHexText1 = SaveAsMenu->addAction("Hex text...", this, &Thexed::SaveAsHexText);
  ImportFromHexText1 = file->addAction("Import from Hex Text...", this, &Thexed::ImportFromHexText);
  file->addSeparator();
  QMenu* layout = file->addMenu("Print layout");
  auto* layoutGroup = new QActionGroup(this);
  // Only stores the choice; PrintData reads it when printing.
  PrintLayoutHex1 = layout->addAction("Hex", this, [this] { printLayout_ = odHex; });
  PrintLayoutDecimal1 = layout->addAction("Decimal", this, [this] { printLayout_ = odDec; });
  PrintLayoutOctal1 = layout->addAction("Octal", this, [this] { printLayout_ = odOctal; });
  for (QAction* a : {PrintLayoutHex1, PrintLayoutDecimal1, PrintLayoutOctal1}) {
    a->setCheckable(true);
    layoutGroup->addAction(a);
  }
  PrintLayoutHex1->setChecked(true);
  PrintSetup1 =
      file->addAction("Print setup", this, [this] { QPageSetupDialog(Printer(), this).exec(); });
  Print1 = file->addAction("Print", this, [this] {
    QPrintDialog dialog(Printer(), this);
    if (dialog.exec() == QDialog::Accepted) PrintData(*Printer());
  });
  file->addSeparator();
  Close1 = file->addAction("&Close", this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu("&Edit");
  Undo1 = edit->addAction("Undo", QKeySequence("Ctrl+Z"), this,
                          [this] { HexEditor1->Document().Undo(); });
  edit->addSeparator();
  Cut1 = edit->addAction("Cut", QKeySequence("Ctrl+X"), this, &Thexed::CutSelection);
  Copy1 = edit->addAction("Copy", QKeySequence("Ctrl+C"), this, &Thexed::CopySelection);
  Paste1 = edit->addAction("Paste", QKeySequence("Ctrl+V"), this, &Thexed::PasteHex);
  PasteText1 = edit->addAction("Paste Text", this, &Thexed::PasteText);
  edit->addSeparator();
  InsertNibble1 =
      edit->addAction("Insert Nibble", this, [this] { HexEditor1->Document().InsertNibble(); });
  DeleteNibble1 =
      edit->addAction("Delete Nibble", this, [this] { HexEditor1->Document().DeleteNibble(); });
  edit->addSeparator();
  Goto1 = edit->addAction("Goto...", QKeySequence("Ctrl+G"), this, &Thexed::GotoPosition);
  QMenu* jump = edit->addMenu("Jump");
  JumpAmount1 = jump->addAction("Amount : 4000", this, &Thexed::AskJumpAmount);
  JumpForward1 =
      jump->addAction("Jump forward", QKeySequence("Ctrl+J"), this, [this] { Jump(true); });
  JumpBackward1 =
      jump->addAction("Jump backward", QKeySequence("Ctrl+Shift+J"), this, [this] { Jump(false); });
  Find1 = edit->addAction("Find ", QKeySequence("Ctrl+F"), this, &Thexed::FindData);
  FindNext1 = edit->addAction("Find Next", QKeySequence("F3"), this, &Thexed::FindNext);
  edit->addSeparator();
  ConvertFile1 = edit->addAction("Convert file", this, &Thexed::ConvertData);

  QMenu* view = menuBar()->addMenu("&View");
  // Builds one exclusive, checkable group and passes the chosen list index to apply. The group is
  // owned by the window.
  auto radio = [this](QMenu* menu, const QStringList& names, int checked,
                      const std::function<void(int)>& apply) {
    auto* group = new QActionGroup(this);
    for (int i = 0; i < names.size(); ++i) {
      QAction* a = menu->addAction(names[i], this, [apply, i] { apply(i); });
      a->setCheckable(true);
      a->setChecked(i == checked);
      group->addAction(a);
    }
  };
  radio(view->addMenu("Line size"), {"16", "32", "64"}, 0, [this](int i) {
    // Index 0, 1, 2 gives 16, 32, 64 bytes per line. Only the variable-length check mark is
    // cleared here; UpdateUi sets it again from the document when a menu opens.
    HexEditor1->SetBytesPerLine(16 << i);
    VariableLineLength1->setChecked(false);
  });
  // 1 << i gives 1, 2 or 4 bytes; preset index 1 matches the SetBytesPerColumn(2) in the
  // constructor.
  radio(view->addMenu("Column width"), {"1", "2", "4"}, 1,
        [this](int i) { HexEditor1->SetBytesPerColumn(1 << i); });
  QMenu* caret = view->addMenu("Caret style");
  // The list index is cast straight to TCaretStyle, so the list order must follow that
  // enumeration. Picking a fixed style also turns auto mode off.
  radio(caret, {"Full block", "Left line", "Bottom line"}, 0, [this](int i) {
    HexEditor1->SetAutoCaretMode(false);
    CaretAuto1->setChecked(false);
    HexEditor1->SetCaretStyle(static_cast<TCaretStyle>(i));
  });
  caret->addSeparator();
  CaretAuto1 =
      caret->addAction("Auto", this, [this](bool on) { HexEditor1->SetAutoCaretMode(on); });
  CaretAuto1->setCheckable(true);
  CaretAuto1->setChecked(HexEditor1->AutoCaretMode());
  // As with the caret styles, index 3 ("None") is cast directly, so the list must follow
  // TOffsetDisplay's order.
  radio(view->addMenu("Offset display"), {"Hex", "Dec", "Octal", "None"}, 0,
        [this](int i) { HexEditor1->SetOffsetDisplay(static_cast<TOffsetDisplay>(i)); });
  // Menu order differs from the enumeration: Ansi, ASCII, DOS, Mac, EBCDIC.
  radio(view->addMenu("Translation"),
        {"Ansi", "ASCII 7 Bit", "DOS 8 Bit", "Mac", "IBM EBCDIC CP 38"}, 0, [this](int i) {
          static const TTranslationType kOrder[] = {ttAnsi, ttASCII, ttDos8, ttMac, ttEBCDIC};
          HexEditor1->SetTranslation(kOrder[i]);
        });
  view->addSeparator();
  // Each toggle starts checked from the editor's current value, and apply receives the new checked
  // state.
  auto toggle = [this, view](const char* name, bool on, const std::function<void(bool)>& apply) {
    QAction* a = view->addAction(name, this, apply);
    a->setCheckable(true);
    a->setChecked(on);
    return a;
  };
  Grid1 = toggle("Grid", HexEditor1->DrawGrid(), [this](bool on) { HexEditor1->SetDrawGrid(on); });
  ShowMarkers1 = toggle("Show markers", HexEditor1->ShowMarkerColumn(),
                        [this](bool on) { HexEditor1->SetShowMarkerColumn(on); });
  SwapNibbles1 = toggle("Swap Nibbles", HexEditor1->SwapNibbles(),
                        [this](bool on) { HexEditor1->SetSwapNibbles(on); });
  MaskWhitespaces1 = toggle("Mask Whitespaces", HexEditor1->MaskWhiteSpaces(),
                            [this](bool on) { HexEditor1->SetMaskWhiteSpaces(on); });
  FixedFileSize1 = toggle("Fixed File size", HexEditor1->NoSizeChange(),
                          [this](bool on) { HexEditor1->SetNoSizeChange(on); });

  QMenu* experimental = menuBar()->addMenu("E&xperimental");
  VariableLineLength1 = experimental->addAction("variable line length", this,
                                                [this](bool on) { SetVariableLineLength(on); });
  VariableLineLength1->setCheckable(true);
  ChangeLineLengths1 =
      experimental->addAction("change line lengths", this, [this] { SetVariableLineLength(true); });
  SetAsHex1 = experimental->addAction("SetAsHex", this, [this] {
    if (auto text = Input("SetAsHex", "Please type some hex values :", "001020ff")) {
      HexEditor1->Document().SetAsHex(text->toStdString());
    }
  });
  SetAsText1 = experimental->addAction("SetAsText", this, [this] {
    if (auto text = Input("SetAsText", "Please type some text :", "Test")) {
      // The typed text is stored as Windows-1252 bytes, with '?' for characters that set lacks.
      HexEditor1->Document().SetAsText(ToAnsi(*text).toStdString());
    }
  });

  // This action is in no menu. Adding it to the window keeps its Ctrl+A shortcut active while the
  // window has focus.
  AppendFF1 = new QAction(this);
  AppendFF1->setShortcut(QKeySequence("Ctrl+A"));
  connect(AppendFF1, &QAction::triggered, this, &Thexed::AppendFF);
  addAction(AppendFF1);

  // Refreshes enablement just before a menu opens, for example Paste against the current
  // clipboard.
  for (QMenu* m : {file, edit, view, experimental})
    connect(m, &QMenu::aboutToShow, this, &Thexed::UpdateUi);
}

// ---- dialogs ----

QMessageBox::StandardButton Thexed::Message(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
  // When a hook is set, it replaces the whole dialog, and its answer is returned as is.
  if (MessageHook) return MessageHook(icon, text, buttons);
  QMessageBox box(icon, windowTitle(), text, buttons, this);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// std::nullopt means the dialog was cancelled; an empty string accepted with OK is returned as an
// empty string.
std::optional<QString> Thexed::Input(const QString& title, const QString& prompt,
                                     const QString& preset) {
  if (InputHook) return InputHook(title, prompt, preset);
  bool ok = false;
  const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, preset, &ok);
  if (!ok) return std::nullopt;
  return text;
}

// Returns an empty string when cancelled, and writes readOnly only on acceptance.
QString Thexed::ChooseFile(bool save, bool* readOnly) {
  if (FileHook) return FileHook(save, readOnly);
  QFileDialog dialog(this, save ? "Save as" : "Open file");
  // Shown as "All Files (*.*)"; the hidden pattern "*" also matches names without a dot.
  dialog.setNameFilter("All Files (*.*) (*)");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  QCheckBox* readOnlyBox = nullptr;
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The checkbox goes into the Qt dialog's own grid layout, which is there because the native
    // dialog is turned off. If the layout is not a grid, the box is left out and readOnly comes
    // back false.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      readOnlyBox = new QCheckBox("Open as &read-only", &dialog);
      grid->addWidget(readOnlyBox, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  if (readOnly != nullptr) *readOnly = readOnlyBox != nullptr && readOnlyBox->isChecked();
  return dialog.selectedFiles().first();
}

bool Thexed::ClipboardHasText() const {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText() && !data->text().isEmpty();
}

// ---- state ----

void Thexed::UpdateUi() {
  THexDocument& doc = HexEditor1->Document();
  const bool hasData = doc.DataSize() > 0;
  StatusPanels[0]->setText(QString("Pos : %1").arg(doc.GetCursorPos()));
  StatusPanels[1]->setText(doc.HasSelection()
                               ? QString("Sel : %1 - %2").arg(doc.SelStart()).arg(doc.SelEnd())
                               : QString());
  StatusPanels[2]->setText(doc.Modified() ? "*" : "");
  StatusPanels[3]->setText(doc.ReadOnlyView() ? "R" : "");
  StatusPanels[4]->setText(doc.InsertMode() ? "INS" : "OVW");
  StatusPanels[5]->setText(QString("Size : %1").arg(doc.DataSize()));
  setWindowTitle(
      QString("HintVault-DataBase HexEditor[%1]").arg(QString::fromStdString(doc.FileName())));

  // Save needs unsaved changes and a writable view. Commands that work on bytes are disabled while
  // the document is empty.
  Save1->setEnabled(doc.Modified() && !doc.ReadOnlyView());
  for (QAction* a : {Goto1, Find1, FindNext1, InsertNibble1, DeleteNibble1, ConvertFile1,
                     SaveAsAnyFile1, SaveAsHexText1, Print1, JumpForward1, JumpBackward1}) {
    a->setEnabled(hasData);
  }
  SaveAsMenu->setEnabled(hasData);
  Undo1->setEnabled(doc.CanUndo());
  Undo1->setText("Undo : " + QString::fromStdString(doc.UndoDescription()));
  Cut1->setEnabled(doc.HasSelection());
  Copy1->setEnabled(doc.HasSelection());
  Paste1->setEnabled(ClipboardHasText());
  PasteText1->setEnabled(ClipboardHasText());
  ChangeLineLengths1->setEnabled(doc.VariableLines());
  VariableLineLength1->setChecked(doc.VariableLines());
  JumpAmount1->setText(QString("Amount : %1").arg(jumpAmount_));
}

// Loads the command-line file once, on the first activation or show. The zero timer defers loading
// until the current event has been handled.
bool Thexed::event(QEvent* event) {
  if (!activated_ && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)) {
    activated_ = true;
    QTimer::singleShot(0, this, &Thexed::LoadCommandLineFile);
  }
  return QMainWindow::event(event);
}

// Only the first argument is used; a missing file or a directory is ignored without a message.
void Thexed::LoadCommandLineFile() {
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) return;
  const QFileInfo info(args[1]);
  if (info.exists() && info.isFile()) LoadFile(info.absoluteFilePath());
}

// Returns true when the caller may go on. Yes continues only if the save succeeds, so cancelling
// the Save as dialog also stops the caller. Cancel, or closing the box, returns false. A name that
// does not exist on disk is shown as "Unnamed File".
bool Thexed::AskSaveChanges() {
  THexDocument& doc = HexEditor1->Document();
  if (!doc.Modified()) return true;
  const QString name = QString::fromStdString(doc.FileName());
  const QString shown = QFileInfo::exists(name) ? name : QString("Unnamed File");
  const auto answer = Message(QMessageBox::Question, "Save changes to\n" + shown + " ?",
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return SaveFile();
  return answer == QMessageBox::No;
}

void Thexed::closeEvent(QCloseEvent* event) {
  if (AskSaveChanges()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- file commands ----

void Thexed::NewFile() {
  if (!AskSaveChanges()) return;
  // lastHit_ is cleared so FindNext cannot take a hit from the old document for the current
  // selection.
  HexEditor1->Document().CreateEmptyFile("Untitled");
  lastHit_ = -1;
}

void Thexed::OpenFile() {
  if (!AskSaveChanges()) return;
  bool readOnly = false;
  const QString name = ChooseFile(false, &readOnly);
  if (!name.isEmpty()) LoadFile(name, readOnly);
}

// Returns the document's result and shows no message on failure.
bool Thexed::LoadFile(const QString& fileName, bool readOnly) {
  lastHit_ = -1;
  return HexEditor1->Document().LoadFromFile(fileName.toStdString(), readOnly);
}

bool Thexed::SaveToName(const QString& fileName) {
  if (HexEditor1->Document().SaveToFile(fileName.toStdString())) return true;
  Message(QMessageBox::Critical, "Cannot save file\n" + fileName);
  return false;
}

bool Thexed::SaveFile() {
  THexDocument& doc = HexEditor1->Document();
  const QString name = QString::fromStdString(doc.FileName());
  // A new file, a file deleted since loading, or a read-only view always goes to Save as, so a
  // name is asked for.
  if (!QFileInfo::exists(name) || doc.ReadOnlyView()) return SaveAs();
  return SaveToName(name);
}

bool Thexed::SaveAs() {
  const QString name = ChooseFile(true, nullptr);
  if (name.isEmpty()) return false;
  return SaveToName(name);
}

void Thexed::SaveAsHexText() {
  const QString name = ChooseFile(true, nullptr);
  if (name.isEmpty()) return;
  QFile f(name);
  const std::string hex = HexEditor1->Document().GetAsHex();
  // A failed open and a short write both give the same error message.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(hex.data(), static_cast<qint64>(hex.size())) != static_cast<qint64>(hex.size())) {
    Message(QMessageBox::Critical, "Cannot save file\n" + name);
  }
}

void Thexed::ImportFromHexText() {
  const QString name = ChooseFile(false, nullptr);
  if (name.isEmpty()) return;
  QFile f(name);
  // A file that cannot be opened is ignored without a message; otherwise its text replaces the
  // document through SetAsHex.
  if (!f.open(QIODevice::ReadOnly)) return;
  HexEditor1->Document().SetAsHex(f.readAll().toStdString());
}

void Thexed::PrintData(QPrinter& printer) {
  THexDocument& doc = HexEditor1->Document();
  if (doc.DataSize() == 0) return;
  // The canvas copies the editor's settings first, and only then is the byte format overridden by
  // the chosen print layout.
  THexToCanvas canvas;
  canvas.HexEditor = HexEditor1;
  canvas.CopyFromEditor();
  canvas.MemFieldDisplay = printLayout_;
  QPainter painter(&printer);
  const QRect page = painter.viewport();
  // Leaves a margin of 1/20 of the page on each side. For example, a 4000 x 6000 viewport gives an
  // area starting at (200, 300) that is 3600 x 5400.
  const QRect area =
      page.adjusted(page.width() / 20, page.height() / 20, -page.width() / 20, -page.height() / 20);
  const QString title = kPrintTitle + QFileInfo(QString::fromStdString(doc.FileName())).fileName();
  int64_t pos = 0;
  // Each call prints from pos to the last byte and returns where it stopped, so pos moves forward
  // page by page until every byte is printed.
  for (int pageNo = 1; pos < doc.DataSize(); ++pageNo) {
    if (pageNo > 1) printer.newPage();
    const int64_t next = canvas.PrintToCanvas(painter, area, pos, doc.DataSize() - 1, title,
                                              QString("Page %1").arg(pageNo));
    if (next <= pos) break;  // not even one line fits
    pos = next;
  }
}

// ---- edit commands ----

void Thexed::CopySelection() {
  THexDocument& doc = HexEditor1->Document();
  if (!doc.HasSelection()) return;
  // The clipboard gets the selection as hex text, not as raw bytes.
  const auto bytes = doc.BufferFromFile(doc.SelStart(), doc.SelCount());
  QApplication::clipboard()->setText(
      QString::fromStdString(THexDocument::BytesToHex(bytes, false)));
}

void Thexed::CutSelection() {
  // Copy runs first because DeleteSelection removes the bytes it reads.
  CopySelection();
  HexEditor1->Document().DeleteSelection();
}

void Thexed::PasteHex() {
  const auto bytes =
      THexDocument::HexToBytes(QApplication::clipboard()->text().toStdString(), false);
  // A clipboard that yields no bytes leaves the document unchanged.
  if (!bytes.empty()) HexEditor1->Document().ReplaceSelection(bytes);
}

void Thexed::PasteText() {
  // Pastes the clipboard text itself as Windows-1252 bytes, one per UTF-16 unit, replacing the
  // selection.
  const QByteArray ansi = ToAnsi(QApplication::clipboard()->text());
  if (ansi.isEmpty()) return;
  HexEditor1->Document().ReplaceSelection(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size()));
}

void Thexed::GotoPosition() {
  const auto text = Input("Goto file position...", kGotoPrompt,
                          QString::number(HexEditor1->Document().GetCursorPos()));
  if (text) GotoText(*text);
}

void Thexed::GotoText(const QString& text) {
  QString t = text.trimmed();
  // Rewrites "0x" as "$", so the parser sees only one hexadecimal prefix; for example "0x1F"
  // becomes "$1F".
  if (t.startsWith("0x", Qt::CaseInsensitive)) t = "$" + t.mid(2);
  const int64_t pos = THexDocument::ParseGotoPosition(t.toStdString());
  THexDocument& doc = HexEditor1->Document();
  // Valid positions run from 0 to the last byte, so on an empty document every position is
  // rejected.
  if (pos < 0 || pos >= doc.DataSize()) {
    Message(QMessageBox::Critical, "Invalid position");
    return;
  }
  doc.Seek(pos, soFromBeginning);
  HexEditor1->EnsureCaretVisible();
}

void Thexed::FindData() {
  if (const auto input = Input("Find Data", kFindPrompt, QString())) FindText(*input);
}

void Thexed::FindText(const QString& input) {
  THexDocument& doc = HexEditor1->Document();
  // An input that does not parse returns without a message and keeps the previous search pattern.
  auto pattern = THexDocument::ParseFindInput(input.toStdString(), doc.Translation);
  if (!pattern) return;
  // The pattern is stored before searching, so Find Next can repeat it even after a miss. lastHit_
  // is cleared so a miss makes Find Next start from the cursor.
  lastFind_ = pattern;
  lastHit_ = -1;
  const int64_t hit = doc.Find(*pattern, doc.GetCursorPos());
  if (hit < 0) {
    Message(QMessageBox::Information, "Data not found.");
    return;
  }
  lastHit_ = hit;
  // The caret stays in its current area (hex or characters), and the match is selected as an
  // inclusive range, hit to hit + length - 1.
  doc.SetCaret(hit, doc.Caret().CharArea, 0);
  doc.Select(hit, hit + static_cast<int64_t>(pattern->Bytes.size()) - 1);
  HexEditor1->EnsureCaretVisible();
}

void Thexed::FindNext() {
  if (!lastFind_) {
    FindData();
    return;
  }
  THexDocument& doc = HexEditor1->Document();
  // If the previous hit is still selected, the search starts one byte after it, so it does not
  // find the same place again. For example, a hit at 100 with the selection still at 100 searches
  // from 101. Otherwise the search starts at the cursor, after the user has moved.
  const bool stillSelected = lastHit_ >= 0 && doc.HasSelection() && doc.SelStart() == lastHit_;
  const int64_t from = stillSelected ? lastHit_ + 1 : doc.GetCursorPos();
  const int64_t hit = doc.Find(*lastFind_, from);
  if (hit < 0) {
    Message(QMessageBox::Information, "Data not found.");
    return;
  }
  lastHit_ = hit;
  doc.SetCaret(hit, doc.Caret().CharArea, 0);
  doc.Select(hit, hit + static_cast<int64_t>(lastFind_->Bytes.size()) - 1);
  HexEditor1->EnsureCaretVisible();
}

void Thexed::AskJumpAmount() {
  const auto text = Input("Jump amount", "Enter new value:", QString::number(jumpAmount_));
  if (!text) return;
  bool ok = false;
  const qlonglong value = text->trimmed().toLongLong(&ok);
  // Only positive whole numbers are taken; other input keeps the old amount. UpdateUi then
  // refreshes the menu text.
  if (ok && value > 0) jumpAmount_ = value;
  UpdateUi();
}

void Thexed::Jump(bool forward) {
  // The seek is relative to the cursor and clamped by the document, and a backward jump uses the
  // negated amount.
  HexEditor1->Document().SeekClamped(forward ? jumpAmount_ : -jumpAmount_, soFromCurrent);
  HexEditor1->EnsureCaretVisible();
}

void Thexed::ConvertData() {
  THexDocument& doc = HexEditor1->Document();
  if (doc.DataSize() == 0) return;
  // Whether a selection exists is read before the dialog, and that decides both the title and the
  // range. The range is inclusive: the whole file runs from 0 to size - 1.
  const bool selection = doc.HasSelection();
  TForm2 dialog(selection ? "Convert Selection" : "Convert File", this);
  if (dialog.exec() != QDialog::Accepted) return;
  const int64_t start = selection ? doc.SelStart() : 0;
  const int64_t end = selection ? doc.SelEnd() : doc.DataSize() - 1;
  doc.ConvertRange(start, end, dialog.FromCodePage(), dialog.ToCodePage());
}

void Thexed::AppendFF() {
  const uint8_t ff = 0xFF;
  HexEditor1->Document().AppendBuffer(std::span<const uint8_t>(&ff, 1));
}

// Turning the option on draws 1001 line lengths, each between 1 and BytesPerLine, from a fresh
// seed. This is why "change line lengths" gives a new layout each time. Turning it off passes an
// empty list.
void Thexed::SetVariableLineLength(bool on) {
  THexDocument& doc = HexEditor1->Document();
  if (!on) {
    doc.SetLineLengths({});
    return;
  }
  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<int> length(1, doc.BytesPerLine());
  std::vector<int> lengths(1001);
  for (int& l : lengths) l = length(rng);
  doc.SetLineLengths(lengths);
  HexEditor1->EnsureCaretVisible();
}

// Blocks the caller until the window is destroyed. WA_DeleteOnClose turns an accepted close into
// destruction, and destruction quits the loop. A close refused by AskSaveChanges keeps the loop
// running. The Window flag makes it a separate top-level window even with a parent.
void ShowHexEditor(QWidget* parent) {
  auto* window = new Thexed(parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setWindowFlag(Qt::Window);
  window->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  window->show();
  loop.exec();
}

}  // namespace hv
