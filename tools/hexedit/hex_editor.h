// THexEditor: the custom-painted, scrollable hex editor control over a THexDocument.
//
// One line of the grid shows the offset, a marker column, two cells per byte for the
// hexadecimal digits (the last cell of every column group twice as wide), a gap and one cell per
// byte for the characters. Every state change of the document is announced through the signal
// OnStateChanged, posted to the event loop so that a burst of changes gives one notification.
#ifndef HV_TOOLS_HEXEDIT_HEX_EDITOR_H_
#define HV_TOOLS_HEXEDIT_HEX_EDITOR_H_

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <memory>

#include "tools/hexedit/hex_document.h"

namespace hv {

enum TOffsetDisplay { odHex, odDec, odOctal, odNone };
enum TCaretStyle { csFull, csLeftLine, csBottomLine };

// Colour set of the control. The inverse of a column colour (255 minus each of R, G, B) is the
// text colour of selected, unchanged bytes in that column.
struct TColors {
  QColor Background = Qt::white;
  QColor PositionText = Qt::white;
  QColor PositionBackground = QColor(128, 0, 0);  // maroon
  QColor ChangedText = QColor(128, 0, 0);
  QColor ChangedBackground = QColor(255, 255, 168);
  QColor CursorFrame = QColor(0, 0, 128);  // navy
  QColor Offset = Qt::black;
  QColor OddColumn = Qt::blue;
  QColor EvenColumn = QColor(0, 0, 128);
  QColor OddColumnInverse() const { return Inverse(OddColumn); }
  QColor EvenColumnInverse() const { return Inverse(EvenColumn); }
  static QColor Inverse(const QColor& c) {
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
  }
};

class THexEditor : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit THexEditor(QWidget* parent = nullptr);
  ~THexEditor() override;

  THexDocument& Document() { return *doc_; }
  const THexDocument& Document() const { return *doc_; }

  // ---- settings ----
  int BytesPerLine() const { return doc_->BytesPerLine(); }
  void SetBytesPerLine(int count);  // "Invalid BytesPerLine argument"
  int BytesPerColumn() const { return bytesPerColumn_; }
  void SetBytesPerColumn(int count);
  TTranslationType Translation() const { return doc_->Translation; }
  void SetTranslation(TTranslationType t);
  TOffsetDisplay OffsetDisplay() const { return offsetDisplay_; }
  void SetOffsetDisplay(TOffsetDisplay d);
  QString OffsetSeparator() const { return offsetSeparator_; }
  void SetOffsetSeparator(const QString& s);
  TCaretStyle CaretStyle() const { return caretStyle_; }
  void SetCaretStyle(TCaretStyle s);
  bool AutoCaretMode() const { return autoCaretMode_; }
  void SetAutoCaretMode(bool on);
  bool ShowMarkerColumn() const { return showMarkerColumn_; }
  void SetShowMarkerColumn(bool on);
  bool FocusFrame() const { return focusFrame_; }
  void SetFocusFrame(bool on);
  bool SwapNibbles() const { return doc_->SwapNibbles(); }
  void SetSwapNibbles(bool on);
  bool MaskWhiteSpaces() const { return maskWhiteSpaces_; }
  void SetMaskWhiteSpaces(bool on);
  QChar MaskChar() const { return maskChar_; }
  void SetMaskChar(QChar c);
  bool NoSizeChange() const { return doc_->NoSizeChange; }
  void SetNoSizeChange(bool on);
  bool AllowInsertMode() const { return doc_->AllowInsertMode(); }
  void SetAllowInsertMode(bool on);
  bool CreateBackup() const { return doc_->CreateBackup; }
  void SetCreateBackup(bool on) { doc_->CreateBackup = on; }
  QString BackupExtension() const { return QString::fromStdString(doc_->BackupExtension); }
  void SetBackupExtension(const QString& ext) { doc_->BackupExtension = ext.toStdString(); }
  const TColors& Colors() const { return colors_; }
  void SetColors(const TColors& colors);
  bool DrawGrid() const { return drawGrid_; }
  void SetDrawGrid(bool on);
  void SetInsertMode(bool on);  // as the Insert key, incl. the caret style rule

  // ---- layout (pixels, relative to the unscrolled grid) ----
  int CharWidth() const;
  int RowHeight() const;
  int OffsetColumnWidth() const;
  int MarkerColumnWidth() const;
  int HexCellX(int byteInLine, int cell) const;
  int CharCellX(int byteInLine) const;
  int GridWidth() const;
  int VisibleRows() const;
  int64_t TopLine() const;
  void SetTopLine(int64_t line);
  // The text of the offset column for a line starting at `offset`.
  QString OffsetText(int64_t offset) const;
  // The character shown for a byte in the character area.
  QChar CharOf(uint8_t b) const;

  // Scrolls so that the caret line is visible.
  void EnsureCaretVisible();

 signals:
  void OnStateChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void DocumentChanged();
  void UpdateScrollBars();
  // Grid cell under a viewport point: byte position, area and nibble; false outside the data.
  bool HitTest(const QPoint& pt, THexCaret* caret) const;
  int64_t LastCaretPos() const;
  int64_t ClampToLine(int64_t line, int column) const;
  void MoveCaretTo(int64_t pos, bool charArea, int nibble, bool extend);

  std::unique_ptr<THexDocument> doc_;
  int bytesPerColumn_ = 2;
  TOffsetDisplay offsetDisplay_ = odHex;
  QString offsetSeparator_ = ":";
  TCaretStyle caretStyle_ = csFull;
  bool autoCaretMode_ = true;
  bool showMarkerColumn_ = true;
  bool focusFrame_ = true;
  bool maskWhiteSpaces_ = true;
  QChar maskChar_ = '.';
  bool drawGrid_ = false;
  TColors colors_;
  bool notifyPending_ = false;
  THexCaret lastCaret_;
  bool dragging_ = false;
  int64_t dragAnchor_ = -1;
};

}  // namespace hv

#endif  // HV_TOOLS_HEXEDIT_HEX_EDITOR_H_
