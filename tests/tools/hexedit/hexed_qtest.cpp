// The editor control, the window, printing and the convert dialog, driven offscreen.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "tools/hexedit/convert_dialog.h"
#include "tools/hexedit/hex_to_canvas.h"
#include "tools/hexedit/hexed.h"

using namespace hv;

namespace {

// Reads the whole document through BufferFromFile; an empty document returns an empty array
// without asking for a zero-length buffer.
QByteArray AllBytes(THexDocument& doc) {
  if (doc.DataSize() == 0) return {};
  const auto b = doc.BufferFromFile(0, doc.DataSize());
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

void WriteFile(const QString& name, const QByteArray& data) {
  QFile f(name);
  // On failure QVERIFY records the error and returns from this helper only, so the calling test
  // goes on.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Records the message boxes a window shows and answers them with `answer`.
struct Messages {
  QStringList texts;
  QList<QMessageBox::Icon> icons;
  // Tests change this between steps so that each later question gets a different answer.
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  // Replaces the window's message boxes, so no modal dialog blocks the offscreen run; each call
  // logs the text and icon in step.
  void Attach(Thexed& w) {
    w.MessageHook = [this](QMessageBox::Icon icon, const QString& text,
                           QMessageBox::StandardButtons) {
      texts << text;
      icons << icon;
      return answer;
    };
  }
};

}  // namespace

// Each private slot runs as one QtTest case; the files they write go into dir_.
class HexedTest : public QObject {
  Q_OBJECT

 private slots:
  void StateChangeIsPostedOncePerBurst();
  void KeysMoveTypeAndSelect();
  void InsertKeyAndCaretStyle();
  void MarkersByKeys();
  void LayoutAndOffsetTexts();
  void PaintsOnlyTheVisibleWindow();
  void WindowStatusCaptionAndEnabling();
  void WindowAppendsFFWithCtrlA();
  void WindowGotoForms();
  void WindowFindAndFindNext();
  void WindowClipboard();
  void WindowCloseQuestionAndSaveFailure();
  void MouseSelectsFromThePressedCell();
  void VariableLinesKeepTheCaretInside();
  void WindowHexTextOutAndIn();
  void PrintsPagesToPdf();
  void PrintLineFormats();
  void ConvertDialogOkRule();
  void WindowConvertsTheSelection();

 private:
  // A scratch directory shared by all cases; QTemporaryDir removes it when the test object is
  // destroyed.
  QTemporaryDir dir_;
};

// Three document changes in a row give no signal until the event loop runs, and then exactly one.
void HexedTest::StateChangeIsPostedOncePerBurst() {
  THexEditor editor;
  QSignalSpy spy(&editor, &THexEditor::OnStateChanged);
  editor.Document().SetAsHex("00112233");
  editor.Document().SetCaret(2, false, 0);
  editor.Document().Select(1, 2);
  QCOMPARE(spy.count(), 0);  // asynchronous
  QCoreApplication::processEvents();
  QCOMPARE(spy.count(), 1);
}

void HexedTest::KeysMoveTypeAndSelect() {
  THexEditor editor;
  editor.resize(600, 300);
  THexDocument& doc = editor.Document();
  doc.SetAsHex("00112233445566778899AABBCCDDEEFF0102");
  doc.SetCaret(0, false, 0);
  // The caret is {byte, CharArea, nibble}. Right steps through the high and low nibble of a byte
  // before moving on to the next byte.
  QTest::keyClick(&editor, Qt::Key_Right);
  QCOMPARE(doc.Caret(), (THexCaret{0, false, 1}));
  QTest::keyClick(&editor, Qt::Key_Right);
  QCOMPARE(doc.Caret(), (THexCaret{1, false, 0}));
  QTest::keyClick(&editor, Qt::Key_Left);
  QCOMPARE(doc.Caret(), (THexCaret{0, false, 1}));
  QTest::keyClick(&editor, Qt::Key_Down);
  QCOMPARE(doc.GetCursorPos(), 16);
  doc.SetCaret(15, false, 0);
  QTest::keyClick(&editor, Qt::Key_Down);  // the last line is shorter: stays inside it
  // From column 15 the caret is clamped to byte 17, the last byte of the two-byte line.
  QCOMPARE(doc.GetCursorPos(), 17);
  QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(doc.GetCursorPos(), 0);
  QTest::keyClick(&editor, Qt::Key_End);
  QCOMPARE(doc.GetCursorPos(), 15);
  QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
  QCOMPARE(doc.GetCursorPos(), 17);
  QTest::keyClick(&editor, Qt::Key_Home);
  QCOMPARE(doc.GetCursorPos(), 16);

  // Typing in the hexadecimal area (overwrite mode), then Tab to the character area.
  doc.SetCaret(0, false, 0);
  // In overwrite mode the two digits replace byte 0 (0x00 becomes 0xAB) and move the caret on to
  // byte 1.
  QTest::keyClicks(&editor, "ab");
  QCOMPARE(AllBytes(doc).left(2), QByteArray::fromHex("ab11"));
  QTest::keyClick(&editor, Qt::Key_Tab);
  QVERIFY(doc.Caret().CharArea);
  QTest::keyClicks(&editor, "Z");
  // Tab keeps the byte position, so the typed 'Z' lands on byte 1.
  QCOMPARE(AllBytes(doc).at(1), 'Z');
  QTest::keyClick(&editor, Qt::Key_T, Qt::ControlModifier);
  QVERIFY(!doc.Caret().CharArea);

  // Shift extends from the anchor; a plain move clears the selection in overwrite mode.
  doc.SetCaret(4, false, 0);
  // Three shifted steps from {4, nibble 0} end on {5, nibble 1}, which selects bytes 4 and 5;
  // SelEnd is inclusive.
  QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
  QVERIFY(doc.HasSelection());
  QCOMPARE(doc.SelStart(), 4);
  QCOMPARE(doc.SelEnd(), 5);
  QTest::keyClick(&editor, Qt::Key_Left);
  QVERIFY(!doc.HasSelection());
  // Backspace in overwrite mode moves left only.
  const QByteArray before = AllBytes(doc);
  // The caret sits in the character area here; Backspace moves it from 3 to 2 and leaves the data
  // as it was.
  doc.SetCaret(3, true, 0);
  QTest::keyClick(&editor, Qt::Key_Backspace);
  QCOMPARE(doc.GetCursorPos(), 2);
  QCOMPARE(AllBytes(doc), before);
}

void HexedTest::InsertKeyAndCaretStyle() {
  THexEditor editor;
  THexDocument& doc = editor.Document();
  doc.SetAsHex("AABB");
  // The Insert key is ignored while insert mode is not allowed, yet the toggled flag is kept.
  QTest::keyClick(&editor, Qt::Key_Insert);
  QVERIFY(!doc.InsertMode());  // not allowed yet
  editor.SetAllowInsertMode(true);
  QVERIFY(doc.InsertMode());  // the flag toggled above now takes effect
  QCOMPARE(editor.CaretStyle(), csLeftLine);
  QTest::keyClick(&editor, Qt::Key_Insert);
  QVERIFY(!doc.InsertMode());
  QCOMPARE(editor.CaretStyle(), csFull);
  QTest::keyClick(&editor, Qt::Key_Insert);
  doc.SetCaret(1, false, 0);
  // In insert mode the two digits make a new byte 0x41 before 0xBB, and the caret moves on to
  // 0xBB, which the following Delete removes.
  QTest::keyClicks(&editor, "41");
  QCOMPARE(AllBytes(doc), QByteArray::fromHex("AA41BB"));
  QTest::keyClick(&editor, Qt::Key_Delete);
  QCOMPARE(AllBytes(doc), QByteArray::fromHex("AA41"));
  // Forbidding size changes forces overwrite mode and the full caret.
  editor.SetNoSizeChange(true);
  QVERIFY(!doc.InsertMode());
  QCOMPARE(editor.CaretStyle(), csFull);
}

void HexedTest::MarkersByKeys() {
  THexEditor editor;
  THexDocument& doc = editor.Document();
  doc.SetAsHex(QByteArray(100, 'a').toStdString());  // 50 bytes
  doc.SetCaret(37, false, 0);
  QTest::keyClick(&editor, Qt::Key_Exclam,
                  Qt::ControlModifier | Qt::ShiftModifier);  // Ctrl+Shift+1
  QCOMPARE(doc.Marker(1), 2);
  doc.SetCaret(0, false, 0);
  QTest::keyClick(&editor, Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(doc.GetCursorPos(), 32);
  doc.SetCaret(21, false, 1);
  QTest::keyClick(&editor, Qt::Key_2, Qt::ControlModifier);  // unset: start of the caret line
  QCOMPARE(doc.GetCursorPos(), 16);
  doc.SetMarker(5, 40);  // beyond the last line: cleared when used
  QTest::keyClick(&editor, Qt::Key_5, Qt::ControlModifier);
  QCOMPARE(doc.Marker(5), -1);
}

void HexedTest::LayoutAndOffsetTexts() {
  THexEditor editor;
  editor.Document().SetAsHex(QByteArray(2 * 300, '1').toStdString());  // 300 bytes, last line 0x120
  const int cw = editor.CharWidth();
  // Hexadecimal offsets use three digits here because the last line offset, 0x120, needs three.
  QCOMPARE(editor.OffsetText(16), QString("0x010:"));
  editor.SetOffsetDisplay(odDec);
  QCOMPARE(editor.OffsetText(16), QString(" 16:"));
  editor.SetOffsetDisplay(odOctal);
  QCOMPARE(editor.OffsetText(16), QString("o 0020:"));
  editor.SetOffsetDisplay(odNone);
  QCOMPARE(editor.OffsetColumnWidth(), 0);
  // Two nibble cells per byte; the last cell of each column group is twice as wide.
  QCOMPARE(editor.HexCellX(0, 1) - editor.HexCellX(0, 0), cw);
  QCOMPARE(editor.HexCellX(1, 0) - editor.HexCellX(0, 0), 2 * cw);
  QCOMPARE(editor.HexCellX(2, 0) - editor.HexCellX(0, 0), 5 * cw);
  QCOMPARE(editor.MarkerColumnWidth(), cw);
  editor.SetShowMarkerColumn(false);
  QCOMPARE(editor.MarkerColumnWidth(), 0);
  // With both the offset and the marker columns hidden, the hex area starts at x = 0.
  QCOMPARE(editor.HexCellX(0, 0), 0);
  QCOMPARE(editor.RowHeight(), QFontMetrics(editor.font()).boundingRect("yY").height() + 2);
  QVERIFY(editor.CharCellX(0) > editor.HexCellX(15, 1) + cw);  // the gap column
  // Zero bytes per line is rejected with an exception rather than clamped.
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument, editor.SetBytesPerLine(0));
}

void HexedTest::PaintsOnlyTheVisibleWindow() {
  const QString name = dir_.filePath("big.bin");
  QByteArray data(3 * 1024 * 1024, '\0');
  // Multiplying by 13 fills the 3 MiB with varied bytes, so the painted text changes from line to
  // line.
  for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13);
  WriteFile(name, data);
  THexEditor editor;
  editor.resize(700, 400);
  editor.show();
  THexDocument& doc = editor.Document();
  QVERIFY(doc.LoadFromFile(name.toStdString()));
  QCoreApplication::processEvents();
  editor.SetTopLine(editor.Document().LineCount());  // scroll to the end
  const QImage shot = editor.viewport()->grab().toImage();
  QVERIFY(!shot.isNull());
  // After painting the last lines, the cache window starts within the final kCacheSize bytes, so
  // the document fetched data near the end rather than from the start.
  QVERIFY(doc.CacheStart() > data.size() - THexDocument::kCacheSize);
  // The picture holds text in more than one colour (offsets black, columns blue/navy).
  QSet<QRgb> colours;
  // Sampling every second pixel is enough to count distinct colours.
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  QVERIFY(colours.size() > 3);
}

void HexedTest::WindowStatusCaptionAndEnabling() {
  Thexed w;
  Messages msgs;
  msgs.Attach(w);
  QCOMPARE(w.windowTitle(), QString("HintVault-DataBase Hexeditor"));
  // With no file loaded, Goto, Find, Print and Save start disabled.
  QVERIFY(!w.Goto1->isEnabled());
  QVERIFY(!w.Find1->isEnabled());
  QVERIFY(!w.Print1->isEnabled());
  QVERIFY(!w.Save1->isEnabled());
  const QString name = dir_.filePath("status.bin");
  WriteFile(name, QByteArray::fromHex("00112233"));
  QVERIFY(w.LoadFile(name));
  QCoreApplication::processEvents();
  QCOMPARE(w.windowTitle(), "HintVault-DataBase HexEditor[" + name + "]");
  // Panels: 0 caret position, 1 selection, 2 modified mark, 3 read-only mark, 4 insert or
  // overwrite, 5 size.
  QCOMPARE(w.StatusPanels[0]->text(), QString("Pos : 0"));
  QCOMPARE(w.StatusPanels[1]->text(), QString());
  QCOMPARE(w.StatusPanels[2]->text(), QString());
  QCOMPARE(w.StatusPanels[4]->text(), QString("OVW"));
  QCOMPARE(w.StatusPanels[5]->text(), QString("Size : 4"));
  QVERIFY(w.Goto1->isEnabled());
  QVERIFY(!w.Cut1->isEnabled());
  QVERIFY(!w.Undo1->isEnabled());
  QCOMPARE(w.Undo1->text(), QString("Undo : No Undo"));
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetCaret(2, false, 0);
  doc.Select(1, 2);
  // Writing a byte sets the modified mark, enables Save and names the undo step "Byte changed".
  doc.WriteByte(3, 0x99);
  QCoreApplication::processEvents();
  QCOMPARE(w.StatusPanels[0]->text(), QString("Pos : 2"));
  QCOMPARE(w.StatusPanels[1]->text(), QString("Sel : 1 - 2"));
  QCOMPARE(w.StatusPanels[2]->text(), QString("*"));
  QVERIFY(w.Cut1->isEnabled());
  QVERIFY(w.Save1->isEnabled());
  QCOMPARE(w.Undo1->text(), QString("Undo : Byte changed"));
  QTest::keyClick(w.HexEditor1, Qt::Key_Insert);
  QCoreApplication::processEvents();
  QCOMPARE(w.StatusPanels[4]->text(), QString("INS"));
  // The same file is loaded again read-only, which sets the R panel.
  QVERIFY(w.LoadFile(name, /*readOnly=*/true));
  QCoreApplication::processEvents();
  QCOMPARE(w.StatusPanels[3]->text(), QString("R"));
  doc.WriteByte(0, 1);
  QCoreApplication::processEvents();
  QVERIFY(!w.Save1->isEnabled());  // read-only view: "Save as" instead
  QGuiApplication::clipboard()->setText("1234");
  QCoreApplication::processEvents();
  // Paste is enabled according to the clipboard text, so the test sets and clears the clipboard
  // and runs the event loop each time.
  QVERIFY(w.Paste1->isEnabled());
  QGuiApplication::clipboard()->clear();
  QCoreApplication::processEvents();
  QVERIFY(!w.PasteText1->isEnabled());
  // The data is still modified, so any later close question is answered No and nothing is saved.
  msgs.answer = QMessageBox::No;  // the close question
}

void HexedTest::WindowAppendsFFWithCtrlA() {
  Thexed w;
  QCOMPARE(w.AppendFF1->shortcut(), QKeySequence("Ctrl+A"));
  w.show();
  w.activateWindow();
  // The shortcut is dispatched only to an active window, so the test waits for activation before
  // pressing Ctrl+A.
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.HexEditor1->setFocus();
  QTest::keyClick(w.HexEditor1, Qt::Key_A, Qt::ControlModifier);
  // Each Ctrl+A appends one 0xFF byte, first to the empty document and then after it.
  QCOMPARE(AllBytes(w.HexEditor1->Document()), QByteArray::fromHex("ff"));
  QTest::keyClick(w.HexEditor1, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(AllBytes(w.HexEditor1->Document()), QByteArray::fromHex("ffff"));
  w.HexEditor1->SetNoSizeChange(true);
  // With size changes forbidden, appending does nothing and the size stays 2.
  w.AppendFF();
  QCOMPARE(w.HexEditor1->Document().DataSize(), 2);
  w.HexEditor1->Document().CreateEmptyFile("Untitled");  // nothing to ask on close
}

void HexedTest::WindowGotoForms() {
  Thexed w;
  Messages msgs;
  msgs.Attach(w);
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetAsHex(QByteArray(64, '0').toStdString());  // 32 bytes
  // A "0x" or "$" prefix means hexadecimal and bare digits are decimal; 0x1F = 31 is the last
  // valid byte of 32.
  const std::pair<QString, int64_t> cases[] = {{"0x10", 16}, {"$10", 16}, {"7", 7}, {"0x1F", 31}};
  for (const auto& [text, pos] : cases) {
    doc.SetCaret(0, false, 0);
    w.GotoText(text);
    QCOMPARE(doc.GetCursorPos(), pos);
  }
  QVERIFY(msgs.texts.isEmpty());
  for (const QString bad : {"-1", "32", "xyz", "$"}) {
    // Each rejected input shows one critical "Invalid position" box. The rejects are a negative
    // number, 32 (equal to the size, one past the end), letters and a bare "$".
    w.GotoText(bad);
    QCOMPARE(msgs.texts.last(), QString("Invalid position"));
    QCOMPARE(msgs.icons.last(), QMessageBox::Critical);
  }
  QCOMPARE(msgs.texts.size(), 4);
  // The input box: title, preset with the caret position.
  QString title, preset;
  // The input box gets the title and the caret position as preset text. The preset is 31, left by
  // the last good goto, and the answer "$4" moves the caret to 4.
  w.InputHook = [&](const QString& t, const QString&, const QString& p) -> std::optional<QString> {
    title = t;
    preset = p;
    return QString("$4");
  };
  w.GotoPosition();
  QCOMPARE(title, QString("Goto file position..."));
  QCOMPARE(preset, QString("31"));
  QCOMPARE(doc.GetCursorPos(), 4);
  doc.CreateEmptyFile("Untitled");
}

void HexedTest::WindowFindAndFindNext() {
  Thexed w;
  Messages msgs;
  msgs.Attach(w);
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetAsText("xx Hello hello HELLO");
  doc.SetCaret(0, false, 0);
  // A leading T makes the rest a text pattern matched regardless of case. "hello" matches "Hello"
  // at bytes 3 to 7, then 9 and 15.
  w.FindText("Thello");
  QVERIFY(doc.HasSelection());
  QCOMPARE(doc.SelStart(), 3);
  QCOMPARE(doc.SelEnd(), 7);
  w.FindNext();
  QCOMPARE(doc.SelStart(), 9);
  w.FindNext();
  QCOMPARE(doc.SelStart(), 15);
  w.FindNext();
  // After the third match there is no further one, so FindNext shows a message.
  QCOMPARE(msgs.texts.last(), QString("Data not found."));
  doc.SetCaret(0, false, 0);
  // Without the T the pattern is read as hex bytes; 48 65 is "He", found at 3 with two bytes
  // selected.
  w.FindText("48 65");
  QCOMPARE(doc.SelStart(), 3);
  QCOMPARE(doc.SelCount(), 2);
  // Find Next without a previous pattern opens "Find ".
  Thexed fresh;
  QString title;
  fresh.InputHook = [&](const QString& t, const QString&,
                        const QString&) -> std::optional<QString> {
    title = t;
    // Returning nullopt cancels the dialog, so the fresh window does nothing more.
    return std::nullopt;
  };
  fresh.FindNext();
  QCOMPARE(title, QString("Find Data"));
  doc.CreateEmptyFile("Untitled");
}

void HexedTest::WindowClipboard() {
  Thexed w;
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetAsHex("0A1B2C3D");
  doc.Select(1, 2);
  w.CopySelection();
  // Copy puts the selected bytes 1 and 2 on the clipboard as hex digits with no spaces.
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("1B2C"));
  w.CutSelection();
  QCOMPARE(AllBytes(doc), QByteArray::fromHex("0A3D"));
  QGuiApplication::clipboard()->setText("ff ee d");  // unpaired last digit dropped
  doc.SetCaret(1, false, 0);
  // Spaces are skipped and the unpaired "d" is dropped. The two bytes FF EE are inserted at byte 1
  // (the size grows from 2 to 4) rather than written over it.
  w.PasteHex();
  QCOMPARE(AllBytes(doc), QByteArray::fromHex("0AFFEE3D"));
  QGuiApplication::clipboard()->setText("Hi");
  doc.Select(0, 0);
  // A one-byte selection (0 to 0) is replaced by the text: 0x0A becomes "Hi", so the size grows to
  // 5.
  w.PasteText();
  QCOMPARE(AllBytes(doc), QByteArray("HiFFEE3D").left(2) + QByteArray::fromHex("FFEE3D"));
  doc.CreateEmptyFile("Untitled");
}

void HexedTest::WindowCloseQuestionAndSaveFailure() {
  Thexed w;
  Messages msgs;
  msgs.Attach(w);
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetAsHex("0102");
  msgs.answer = QMessageBox::Cancel;
  // With unsaved changes, close() asks first; Cancel keeps the window open.
  QVERIFY(!w.close());
  QCOMPARE(msgs.texts.last(), QString("Save changes to\nUnnamed File ?"));

  // Yes saves first; a failing save keeps the window open and the data modified.
  const QString bad = dir_.filePath("missing/out.bin");
  // The save dialog is replaced by a path inside a directory that does not exist, so saving fails.
  w.FileHook = [&](bool save, bool*) { return save ? bad : QString(); };
  msgs.answer = QMessageBox::Yes;
  QVERIFY(!w.close());
  QCOMPARE(msgs.texts.last(), "Cannot save file\n" + bad);
  QCOMPARE(msgs.icons.last(), QMessageBox::Critical);
  QVERIFY(doc.Modified());

  const QString good = dir_.filePath("saved.bin");
  w.FileHook = [&](bool, bool*) { return good; };
  // Yes saves under the name from the hook, clears the modified flag and lets the close go ahead.
  QVERIFY(w.close());  // Yes -> save under the chosen name, then close
  QVERIFY(!doc.Modified());
  QFile f(good);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray::fromHex("0102"));
  // The name now exists: the question names it.
  doc.WriteByte(0, 9);
  msgs.answer = QMessageBox::No;
  // No closes without saving.
  QVERIFY(w.close());
  QCOMPARE(msgs.texts.last(), "Save changes to\n" + good + " ?");
}

void HexedTest::MouseSelectsFromThePressedCell() {
  THexEditor editor;
  editor.resize(700, 300);
  THexDocument& doc = editor.Document();
  doc.SetAsHex("000102030405060708090A0B0C0D0E0F101112131415");
  const int rh = editor.RowHeight();
  const QPoint second(editor.HexCellX(2, 1) + 2, rh + rh / 2);  // byte 18, second cell
  QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, second);
  QCOMPARE(doc.Caret(), (THexCaret{18, false, 1}));
  QVERIFY(!doc.HasSelection());
  // A move with the left button held drags the selection to byte 0 in the character area. The
  // anchor stays at the pressed byte 18, so the selection covers 0 to 18.
  QMouseEvent move(QEvent::MouseMove, QPointF(editor.CharCellX(0) + 2, rh / 2),
                   editor.viewport()->mapToGlobal(QPointF(editor.CharCellX(0) + 2, rh / 2)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor.viewport(), &move);
  QCOMPARE(doc.SelStart(), 0);
  QCOMPARE(doc.SelEnd(), 18);
  QCOMPARE(doc.Selection().Anchor, 18);
  QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  QCOMPARE(doc.Caret(), (THexCaret{0, true, 0}));  // the caret follows the mouse
  // A click clears the selection; past the data nothing takes the caret.
  QTest::mousePress(editor.viewport(), Qt::LeftButton, {},
                    QPoint(editor.CharCellX(15) + 2, rh + 2));
  QVERIFY(!doc.HasSelection());
  QCOMPARE(doc.Caret(), (THexCaret{0, true, 0}));
}

void HexedTest::VariableLinesKeepTheCaretInside() {
  Thexed w;
  THexDocument& doc = w.HexEditor1->Document();
  // 400 digits give 200 bytes.
  doc.SetAsHex(QByteArray(2 * 200, '7').toStdString());
  w.SetVariableLineLength(true);
  QVERIFY(doc.VariableLines());
  QCoreApplication::processEvents();
  QVERIFY(w.ChangeLineLengths1->isEnabled());
  QVERIFY(w.VariableLineLength1->isChecked());
  for (int64_t line = 0; line < 1001; ++line) {
    // Lines far past the data (up to 1000) still report a length between 1 and 16.
    QVERIFY(doc.LineLength(line) >= 1 && doc.LineLength(line) <= 16);
  }
  doc.SetLineLengths({3, 16, 1, 16});
  doc.SetCaret(3 + 10, false, 0);  // line 1, column 10
  QTest::keyClick(w.HexEditor1, Qt::Key_Up);
  QCOMPARE(doc.GetCursorPos(), 2);  // line 0 has three bytes
  doc.SetCaret(3 + 10, false, 0);
  QTest::keyClick(w.HexEditor1, Qt::Key_Down);
  QCOMPARE(doc.GetCursorPos(), 19);  // line 2 has one byte
  QTest::keyClick(w.HexEditor1, Qt::Key_Down);
  QCOMPARE(doc.GetCursorPos(), 20);   // column 0 of line 3
  w.HexEditor1->SetBytesPerLine(32);  // "Line size" ends variable lengths
  QVERIFY(!doc.VariableLines());
  doc.CreateEmptyFile("Untitled");
}

void HexedTest::WindowHexTextOutAndIn() {
  Thexed w;
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetAsHex("0A1BFF");
  const QString out = dir_.filePath("dump.txt");
  w.FileHook = [&](bool, bool*) { return out; };
  w.SaveAsHexText();
  QFile f(out);
  QVERIFY(f.open(QIODevice::ReadOnly));
  // The dump holds only the hex digits, with no separators or line breaks.
  QCOMPARE(f.readAll(), QByteArray("0A1BFF"));  // the digits alone
  f.close();
  WriteFile(out, "12 34\r\n5");
  w.HexEditor1->SetSwapNibbles(true);
  w.ImportFromHexText();
  // Spaces and CR/LF are skipped and the lone trailing 5 is dropped. With nibble swapping, "12"
  // and "34" become 0x21 and 0x43.
  QCOMPARE(AllBytes(doc), QByteArray::fromHex("2143"));
  doc.CreateEmptyFile("Untitled");
}

void HexedTest::PrintsPagesToPdf() {
  Thexed w;
  THexDocument& doc = w.HexEditor1->Document();
  QByteArray data;
  // 16 × 120 = 1920 bytes give 120 full lines, the last at 119 × 16 = 0x770.
  for (int i = 0; i < 16 * 120; ++i) data.append(static_cast<char>('A' + i % 26));
  const QString name = dir_.filePath("print me.bin");
  WriteFile(name, data);
  QVERIFY(w.LoadFile(name));
  const QString pdf = dir_.filePath("out.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    w.PrintData(printer);
  }
  QVERIFY(QFileInfo(pdf).size() > 1000);
  // Checking the text needs the external pdftotext tool; without it only the file size check above
  // runs.
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  QVERIFY(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  QVERIFY2(text.contains("print me.bin"), qPrintable(text.left(300)));
  QVERIFY(text.contains("Page 1"));
  QVERIFY(text.contains("Page 2"));  // 120 lines do not fit one page
  QVERIFY(text.contains("0x000:"));
  // Bytes are printed in groups of two, so 'A' 'B' 'C' 'D' appear as "4142 4344".
  QVERIFY(text.contains("4142 4344"));
  QVERIFY(text.contains("0x770:"));  // the last line is printed
  QVERIFY(text.contains("ABCDEFGHIJKLMNOP"));
  Q_UNUSED(doc);
}

void HexedTest::PrintLineFormats() {
  THexEditor editor;
  editor.Document().SetAsHex("41090A");
  THexToCanvas canvas;
  canvas.HexEditor = &editor;
  canvas.CopyFromEditor();
  canvas.BytesPerLine = 4;
  // At 4 bytes per line the three bytes fill "4109 0A" and blanks pad the missing fourth byte. The
  // character column shows the tab and newline as '.'.
  QCOMPARE(canvas.LineText(0, 2, 0), QString("0x0:4109 0A    A.. "));
  canvas.MemFieldDisplay = odDec;
  // In decimal each byte takes a right-aligned field of width 3.
  QCOMPARE(canvas.LineText(0, 2, 0), QString("0x0: 65  9  10     A.. "));
  canvas.MemFieldDisplay = odOctal;
  // In octal each byte takes four digits: 65 → 0101, 9 → 0011, 10 → 0012.
  QCOMPARE(canvas.LineText(0, 2, 0), QString("0x0:01010011 0012      A.. "));
  canvas.MemFieldDisplay = odHex;
  canvas.SwapNibbles = true;
  canvas.MemFieldSeparator = ";";
  // Swapping nibbles turns 41 09 0A into 14 90 A0, and the separator goes between two-byte groups.
  QCOMPARE(canvas.LineText(0, 2, 0), QString("0x0:1490;A0  ; A.. "));
  // Shrinks the font until a line fits.
  QImage page(400, 600, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  canvas.Font = QFont("Courier", 40);
  // A 40-point Courier line does not fit 380 pixels, so the canvas shrinks the font. The return
  // value 3 is one past the end value 2 passed in.
  const int64_t next = canvas.PrintToCanvas(painter, QRect(10, 10, 380, 580), 0, 2, "T", "Page 1");
  QCOMPARE(next, 3);
  QVERIFY(canvas.UsedFont().pointSizeF() < 40);
}

void HexedTest::ConvertDialogOkRule() {
  TForm2 dialog("Convert File");
  // The constructor's text becomes the heading, while the window title is always "Convert".
  QCOMPARE(dialog.windowTitle(), QString("Convert"));
  QCOMPARE(dialog.FromList()->count(), 5);
  QCOMPARE(dialog.FromList()->item(4)->text(), QString("EBCDIC CP 038"));
  QVERIFY(!dialog.OkButton()->isEnabled());
  dialog.FromList()->setCurrentRow(0);
  QVERIFY(!dialog.OkButton()->isEnabled());
  dialog.ToList()->setCurrentRow(0);
  // Ok is enabled only when both lists have a current row and the two rows differ.
  QVERIFY(!dialog.OkButton()->isEnabled());  // the same set on both sides
  dialog.ToList()->setCurrentRow(4);
  QVERIFY(dialog.OkButton()->isEnabled());
  QCOMPARE(dialog.FromCodePage(), cpAnsi);
  QCOMPARE(dialog.ToCodePage(), cpEbcdic);
}

void HexedTest::WindowConvertsTheSelection() {
  Thexed w;
  THexDocument& doc = w.HexEditor1->Document();
  doc.SetAsText("xAB0y");
  doc.Select(1, 3);
  QString heading;
  // ConvertData opens the dialog modally and blocks; the zero-delay timer runs inside that modal
  // loop and drives the dialog.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
    QVERIFY(dialog != nullptr);
    heading = dialog->findChild<QLabel*>()->text();
    dialog->FromList()->setCurrentRow(0);  // ANSI
    dialog->ToList()->setCurrentRow(4);    // EBCDIC CP 038
    dialog->OkButton()->click();
  });
  w.ConvertData();
  // The heading says "Selection" because bytes 1 to 3 are selected.
  QCOMPARE(heading, QString("Convert Selection"));
  // Only the selected "AB0" is converted, to EBCDIC C1 C2 F0; "x" and "y" stay as they were.
  QCOMPARE(AllBytes(doc), QByteArray("x") + QByteArray::fromHex("C1C2F0") + "y");
  QCOMPARE(doc.UndoDescription(), std::string("Convert"));
  // The whole conversion is one undo step, so a single Undo restores the text.
  doc.Undo();
  QCOMPARE(AllBytes(doc), QByteArray("xAB0y"));
  doc.CreateEmptyFile("Untitled");
}

QTEST_MAIN(HexedTest)
#include "hexed_qtest.moc"
