/*
 * Paints a THexDocument as rows of offset, marker, hexadecimal and character cells, and turns keys
 * and mouse input into caret moves, selections and edits on that document. The document reports
 * each change through its OnChange callback: DocumentChanged repaints at once and posts one queued
 * task that refreshes the scroll bars, scrolls to a moved caret and emits OnStateChanged. All x
 * positions come from one fixed character width through HexCellX, CharCellX and GridWidth, which
 * painting, hit testing and scroll ranges share, so they must stay in step. The vertical scroll
 * bar value is the index of the top line.
 */
#include "tools/hexedit/hex_editor.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <stdexcept>

namespace hv {

THexEditor::THexEditor(QWidget* parent)
    : QAbstractScrollArea(parent), doc_(std::make_unique<THexDocument>()) {
  // A fixed-pitch font is required because every cell position is a multiple of CharWidth.
  QFont f("Courier", 12);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  setFont(f);
  colors_.Background = palette().color(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  // The callback captures this; the destructor clears it before doc_ is released, so the callback
  // cannot reach the widget once the destructor body has run.
  doc_->OnChange = [this] { DocumentChanged(); };
  UpdateScrollBars();
}

THexEditor::~THexEditor() {
  doc_->OnChange = nullptr;
}

void THexEditor::DocumentChanged() {
  viewport()->update();
  // notifyPending_ collapses a burst of changes into one queued task; each change still schedules
  // a repaint.
  if (notifyPending_) return;
  notifyPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        notifyPending_ = false;
        UpdateScrollBars();
        // The view is scrolled only when the caret moved since the last notification, so a
        // data-only change does not pull the view back to the caret.
        if (!(doc_->Caret() == lastCaret_)) {
          lastCaret_ = doc_->Caret();
          EnsureCaretVisible();
        }
        emit OnStateChanged();
      },
      Qt::QueuedConnection);
}

// ---- settings ----

void THexEditor::SetBytesPerLine(int count) {
  doc_->SetBytesPerLine(count);  // keeps caret and selection, ends variable lengths
  UpdateScrollBars();
  EnsureCaretVisible();
  viewport()->update();
}

void THexEditor::SetBytesPerColumn(int count) {
  // Clamped to 1..256; a count of 0 becomes 1, which keeps the divisions in HexCellX and
  // paintEvent from dividing by zero.
  bytesPerColumn_ = std::clamp(count, 1, 256);
  UpdateScrollBars();
  viewport()->update();
}

void THexEditor::SetTranslation(TTranslationType t) {
  doc_->Translation = t;
  viewport()->update();
}

void THexEditor::SetOffsetDisplay(TOffsetDisplay d) {
  offsetDisplay_ = d;
  UpdateScrollBars();
  viewport()->update();
}

void THexEditor::SetOffsetSeparator(const QString& s) {
  offsetSeparator_ = s;
  viewport()->update();
}

void THexEditor::SetCaretStyle(TCaretStyle s) {
  caretStyle_ = s;
  viewport()->update();
}

void THexEditor::SetAutoCaretMode(bool on) {
  autoCaretMode_ = on;
  // Left line in insert mode, full block in overwrite mode.
  if (on) SetCaretStyle(doc_->InsertMode() ? csLeftLine : csFull);
}

void THexEditor::SetShowMarkerColumn(bool on) {
  showMarkerColumn_ = on;
  UpdateScrollBars();
  viewport()->update();
}

void THexEditor::SetFocusFrame(bool on) {
  focusFrame_ = on;
  viewport()->update();
}

void THexEditor::SetSwapNibbles(bool on) {
  doc_->SetSwapNibbles(on);
  viewport()->update();
}

void THexEditor::SetMaskWhiteSpaces(bool on) {
  maskWhiteSpaces_ = on;
  viewport()->update();
}

void THexEditor::SetMaskChar(QChar c) {
  maskChar_ = c;
  viewport()->update();
}

void THexEditor::SetNoSizeChange(bool on) {
  doc_->NoSizeChange = on;
  // Re-applies the auto caret rule, since the style follows doc_->InsertMode(), which is read
  // again after the setting changes.
  SetAutoCaretMode(autoCaretMode_);
  DocumentChanged();
}

void THexEditor::SetAllowInsertMode(bool on) {
  doc_->SetAllowInsertMode(on);
  SetAutoCaretMode(autoCaretMode_);
}

void THexEditor::SetColors(const TColors& colors) {
  colors_ = colors;
  viewport()->update();
}

void THexEditor::SetDrawGrid(bool on) {
  drawGrid_ = on;
  viewport()->update();
}

void THexEditor::SetInsertMode(bool on) {
  doc_->SetInsertMode(on);
  // Sets caretStyle_ directly because the repaint follows below.
  if (autoCaretMode_) caretStyle_ = doc_->InsertMode() ? csLeftLine : csFull;
  UpdateScrollBars();
  viewport()->update();
}

// ---- layout ----

int THexEditor::CharWidth() const {
  // The advance of 'w' is taken as the width of every cell.
  return QFontMetrics(font()).horizontalAdvance(QLatin1Char('w'));
}

int THexEditor::RowHeight() const {
  // Row height is the "yY" bounding box plus 2 pixels of spacing.
  return QFontMetrics(font()).boundingRect("yY").height() + 2;
}

QString THexEditor::OffsetText(int64_t offset) const {
  // Every offset is padded to the digit count of the last line's start so the column has one
  // width. Example: last start 0x1F0 gives 3 digits, so offset 0x20 prints "0x020:".
  const int64_t lastOffset = doc_->LineStart(std::max<int64_t>(0, doc_->LineCount() - 1));
  switch (offsetDisplay_) {
    case odHex: {
      const int digits = static_cast<int>(QString::number(lastOffset, 16).size());
      return "0x" + QString::number(offset, 16).toUpper().rightJustified(digits, '0') +
             offsetSeparator_;
    }
    case odDec: {
      const int digits = static_cast<int>(QString::number(lastOffset).size());
      return QString::number(offset).rightJustified(digits, ' ') + offsetSeparator_;
    }
    case odOctal: {
      // Octal gets a leading "0" plus one extra digit: last start 0o760 gives 4, so offset 8
      // prints "o 0010:".
      const int digits = static_cast<int>(QString::number(lastOffset, 8).size()) + 1;
      return "o " + ("0" + QString::number(offset, 8)).rightJustified(digits, '0') +
             offsetSeparator_;
    }
    case odNone:
      break;
  }
  return QString();
}

int THexEditor::OffsetColumnWidth() const {
  if (offsetDisplay_ == odNone) return 0;
  const int64_t lastOffset = doc_->LineStart(std::max<int64_t>(0, doc_->LineCount() - 1));
  // All offset texts share one padded length, so the last line's text gives the column width.
  return static_cast<int>(OffsetText(lastOffset).size()) * CharWidth();
}

int THexEditor::MarkerColumnWidth() const {
  return showMarkerColumn_ ? CharWidth() : 0;
}

int THexEditor::HexCellX(int byteInLine, int cell) const {
  const int cw = CharWidth();
  // Each byte takes two cells and each completed group of bytesPerColumn_ adds one gap cell.
  // Example: cw 8, groups of 2, no offset or marker: byte 3, cell 1 is 3*16 + 1*8 + 8 = 64.
  return OffsetColumnWidth() + MarkerColumnWidth() + byteInLine * 2 * cw +
         (byteInLine / bytesPerColumn_) * cw + cell * cw;
}

int THexEditor::CharCellX(int byteInLine) const {
  const int bpl = doc_->BytesPerLine();
  // A partial last group gets no gap from HexCellX, so one cell is added: with 15 bytes and groups
  // of 2, HexCellX(15,0) counts 7 gaps and the eighth is added here.
  const int hexEnd = HexCellX(bpl, 0) + ((bpl % bytesPerColumn_) != 0 ? CharWidth() : 0);
  return hexEnd + CharWidth() + byteInLine * CharWidth();  // one empty gap column
}

int THexEditor::GridWidth() const {
  // One cell past the last character cell; this sets the horizontal scroll range.
  return CharCellX(doc_->BytesPerLine()) + CharWidth();
}

int THexEditor::VisibleRows() const {
  // At least one row, so paging and scroll ranges never use zero.
  return std::max(1, viewport()->height() / RowHeight());
}

int64_t THexEditor::TopLine() const {
  return verticalScrollBar()->value();
}

void THexEditor::SetTopLine(int64_t line) {
  // The scroll bar holds an int, so the line is clamped to 0..INT32_MAX.
  verticalScrollBar()->setValue(static_cast<int>(std::clamp<int64_t>(line, 0, INT32_MAX)));
}

QChar THexEditor::CharOf(uint8_t b) const {
  return QChar(DisplayChar(b, doc_->Translation, maskWhiteSpaces_, maskChar_.unicode()));
}

void THexEditor::UpdateScrollBars() {
  const int64_t lines = doc_->LineCount();
  const int rows = VisibleRows();
  verticalScrollBar()->setRange(0,
                                static_cast<int>(std::clamp<int64_t>(lines - rows, 0, INT32_MAX)));
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setRange(0, std::max(0, GridWidth() - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(CharWidth());
}

void THexEditor::EnsureCaretVisible() {
  const int64_t line = doc_->LineOf(doc_->GetCursorPos());
  const int rows = VisibleRows();
  if (line < TopLine()) {
    SetTopLine(line);
  } else if (line >= TopLine() + rows) {
    SetTopLine(line - rows + 1);
  }
  viewport()->update();
}

void THexEditor::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// ---- painting ----

void THexEditor::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());
  const int cw = CharWidth();
  const int rh = RowHeight();
  const int ascent = QFontMetrics(font()).ascent() + 1;
  const int dx = -horizontalScrollBar()->value();
  p.fillRect(viewport()->rect(), colors_.Background);

  THexDocument& doc = *doc_;
  const int64_t size = doc.DataSize();
  const int64_t lines = doc.LineCount();
  const int bpl = doc.BytesPerLine();
  const THexCaret caret = doc.Caret();
  const THexSelection sel = doc.Selection();
  const QColor fontColor = palette().color(QPalette::Text);
  const int offsetW = OffsetColumnWidth();
  const int markerW = MarkerColumnWidth();
  QFont markerFont("Arial");
  markerFont.setPointSizeF(font().pointSizeF() * 0.75);

  // One extra row so a partly visible bottom row is drawn too.
  const int rows = VisibleRows() + 1;
  for (int r = 0; r < rows; ++r) {
    const int64_t line = TopLine() + r;
    if (line >= lines) break;
    const int y = r * rh;
    const int64_t start = doc.LineStart(line);
    const int len = doc.LineLength(line);
    // Bytes actually present on the line; the last line may be short. Example: size 20, start 16,
    // length 16 gives 4.
    const int avail = static_cast<int>(std::clamp<int64_t>(size - start, 0, len));
    const uint8_t* data = avail > 0 ? doc.CacheRange(start, avail) : nullptr;

    if (offsetW > 0) {
      p.setPen(colors_.Offset);
      p.drawText(dx, y + ascent, OffsetText(start));
    }
    if (markerW > 0) {
      // Ten markers, digits 0 to 9; only the first marker found on a line is drawn.
      for (int m = 0; m < 10; ++m) {
        if (doc.Marker(m) == line) {
          const QRect cell(dx + offsetW, y, markerW, rh);
          p.fillRect(cell, colors_.PositionBackground);
          p.setPen(colors_.PositionText);
          p.setFont(markerFont);
          p.drawText(cell, Qt::AlignCenter, QString::number(m));
          p.setFont(font());
          break;
        }
      }
    }
    for (int i = 0; i < avail; ++i) {
      const int64_t pos = start + i;
      const uint8_t b = data[i];
      const bool changed = doc.IsChanged(pos);
      const bool selected = sel.Active && pos >= sel.Start && pos <= sel.End;
      const QColor column =
          ((i / bytesPerColumn_) % 2 == 0) ? colors_.OddColumn : colors_.EvenColumn;
      // Hexadecimal cells.
      QColor text = changed ? colors_.ChangedText : column;
      QColor back = changed ? colors_.ChangedBackground : colors_.Background;
      // A selected changed byte swaps its colours; a selected unchanged byte uses the column
      // colour as background and its inverse as text.
      if (selected) {
        if (changed) {
          std::swap(text, back);
        } else {
          back = column;
          text = TColors::Inverse(column);
        }
      }
      // The gap after a group is filled only when the next byte is also selected and the byte is
      // not last on the line, so a selection looks continuous across groups.
      const int groupEnd = ((i + 1) % bytesPerColumn_ == 0 && i + 1 < bpl) ? cw : 0;
      const int hx = dx + HexCellX(i, 0);
      p.fillRect(QRect(hx, y, 2 * cw + (selected && pos < sel.End ? groupEnd : 0), rh), back);
      p.setPen(text);
      const int hi = b >> 4, lo = b & 15;
      // With SwapNibbles the low nibble is drawn first.
      const int first = doc.SwapNibbles() ? lo : hi, second = doc.SwapNibbles() ? hi : lo;
      p.drawText(hx, y + ascent, QString::number(first, 16).toUpper());
      p.drawText(hx + cw, y + ascent, QString::number(second, 16).toUpper());
      // Character cell.
      QColor ctext = changed ? colors_.ChangedText : fontColor;
      QColor cback = changed ? colors_.ChangedBackground : colors_.Background;
      if (selected) std::swap(ctext, cback);
      const int cx = dx + CharCellX(i);
      p.fillRect(QRect(cx, y, cw, rh), cback);
      p.setPen(ctext);
      p.drawText(cx, y + ascent, QString(CharOf(b)));
    }
    if (drawGrid_) {
      p.setPen(QPen(palette().color(QPalette::Mid), 1));
      p.drawLine(dx, y + rh - 1, dx + GridWidth(), y + rh - 1);
    }
  }
  if (drawGrid_) {
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    // Vertical grid lines stop at the bottom of the last drawn line.
    const int bottom = static_cast<int>(std::min<int64_t>(lines - TopLine(), rows)) * rh;
    for (int i = 0; i <= bpl; ++i) {
      // One line before each hex byte and one at the gap column in front of the character area.
      const int x = dx + (i < bpl ? HexCellX(i, 0) : CharCellX(0) - cw);
      p.drawLine(x, 0, x, bottom);
    }
  }

  // Caret and the frame of the same byte in the other area.
  const int64_t caretLine = doc.LineOf(caret.Pos);
  // The caret is drawn only while the widget has focus and the caret line is among the drawn rows.
  if (caretLine >= TopLine() && caretLine < TopLine() + rows && hasFocus()) {
    const int col = static_cast<int>(caret.Pos - doc.LineStart(caretLine));
    const int y = static_cast<int>(caretLine - TopLine()) * rh;
    // In the hex area the caret covers one nibble cell; twin frames the same byte in the other
    // area.
    const QRect caretCell = caret.CharArea ? QRect(dx + CharCellX(col), y, cw, rh)
                                           : QRect(dx + HexCellX(col, caret.Nibble), y, cw, rh);
    const QRect twin = caret.CharArea ? QRect(dx + HexCellX(col, 0), y, 2 * cw, rh)
                                      : QRect(dx + CharCellX(col), y, cw, rh);
    QRect mark = caretCell;
    if (caretStyle_ == csLeftLine) mark.setWidth(2);
    if (caretStyle_ == csBottomLine) mark.setTop(caretCell.bottom() - 1);
    // XOR keeps the caret visible over any background colour.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(mark, Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (focusFrame_) {
      QStyleOptionFocusRect opt;
      opt.initFrom(this);
      opt.rect = twin;
      opt.backgroundColor = colors_.Background;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    } else {
      p.setPen(QPen(colors_.CursorFrame, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(twin.adjusted(0, 0, -1, -1));
    }
  }
}

// ---- keyboard and mouse ----

int64_t THexEditor::LastCaretPos() const {
  const int64_t size = doc_->DataSize();
  // Insert mode lets the caret sit one past the last byte to append; overwrite mode stops on the
  // last byte. Empty data gives 0 either way.
  return std::max<int64_t>(0, doc_->InsertMode() ? size : size - 1);
}

int64_t THexEditor::ClampToLine(int64_t line, int column) const {
  const int64_t start = doc_->LineStart(line);
  // Keeps the column inside the line and not past LastCaretPos: column 10 on a 4-byte last line
  // gives start + 3.
  return std::min(start + std::min(column, doc_->LineLength(line) - 1), LastCaretPos());
}

void THexEditor::MoveCaretTo(int64_t pos, bool charArea, int nibble, bool extend) {
  pos = std::clamp<int64_t>(pos, 0, LastCaretPos());
  if (extend) {
    doc_->ExtendSelectionTo(pos);
  } else if (!doc_->InsertMode()) {
    doc_->ClearSelection();
  }
  doc_->SetCaret(pos, charArea, nibble);
  EnsureCaretVisible();
}

// Returning false keeps Tab from moving focus, so keyPressEvent receives it.
bool THexEditor::focusNextPrevChild(bool) {
  return false;
}  // Tab switches the area

void THexEditor::keyPressEvent(QKeyEvent* event) {
  THexDocument& doc = *doc_;
  const THexCaret c = doc.Caret();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const int64_t line = doc.LineOf(c.Pos);
  const int column = static_cast<int>(c.Pos - doc.LineStart(line));
  const int64_t lastLine = doc.LineOf(LastCaretPos());
  const int key = event->key();

  // Markers: Ctrl+Shift+digit sets, Ctrl+digit goes there. Shifted digits arrive as symbols.
  static const QString kShifted = ")!@#$%^&*(";
  int digit = -1;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) digit = key - Qt::Key_0;
  // The symbol's index in kShifted is the digit: '!' gives 1 and ')' gives 0. Keys at 0x80 or
  // above are not treated as digits.
  if (digit < 0 && key < 0x80 && kShifted.contains(QChar(key)))
    digit = kShifted.indexOf(QChar(key));
  if (ctrl && digit >= 0) {
    if (shift) {
      doc.SetMarker(digit, line);
    } else {
      const int64_t marked = doc.Marker(digit);
      // A marker past the last line is cleared rather than followed; an unset (negative) marker
      // goes to the start of the current line.
      if (marked > lastLine) {
        doc.SetMarker(digit, -1);
      } else {
        MoveCaretTo(doc.LineStart(marked >= 0 ? marked : line), c.CharArea, 0, false);
      }
    }
    return;
  }

  switch (key) {
    case Qt::Key_Left:
      // From the second nibble the caret moves to the first nibble of the same byte; otherwise it
      // goes to the previous byte's second nibble, or the previous character.
      if (!c.CharArea && c.Nibble == 1) {
        MoveCaretTo(c.Pos, false, 0, shift);
      } else if (c.Pos > 0) {
        MoveCaretTo(c.Pos - 1, c.CharArea, c.CharArea ? 0 : 1, shift);
      }
      return;
    case Qt::Key_Right:
      if (ctrl) {
        // Ctrl+Right goes to the last byte of the line.
        MoveCaretTo(ClampToLine(line, doc.LineLength(line) - 1), c.CharArea, c.CharArea ? 0 : 1,
                    shift);
      } else if (!c.CharArea && c.Nibble == 0 && c.Pos < doc.DataSize()) {
        MoveCaretTo(c.Pos, false, 1, shift);
      } else if (c.Pos + 1 <= LastCaretPos()) {
        MoveCaretTo(c.Pos + 1, c.CharArea, 0, shift);
      }
      return;
    case Qt::Key_Up:
      if (line > 0) MoveCaretTo(ClampToLine(line - 1, column), c.CharArea, c.Nibble, shift);
      return;
    case Qt::Key_Down:
      if (line < lastLine) MoveCaretTo(ClampToLine(line + 1, column), c.CharArea, c.Nibble, shift);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int rows = VisibleRows();
      int64_t target;
      if (ctrl) {
        // Ctrl moves to the top or bottom visible row without scrolling.
        target = key == Qt::Key_PageUp ? TopLine() : std::min(TopLine() + rows - 1, lastLine);
      } else {
        target = std::clamp<int64_t>(line + (key == Qt::Key_PageUp ? -rows : rows), 0, lastLine);
        SetTopLine(TopLine() + (target - line));
      }
      MoveCaretTo(ClampToLine(target, column), c.CharArea, c.Nibble, shift);
      return;
    }
    case Qt::Key_Home:
      MoveCaretTo(ctrl ? 0 : doc.LineStart(line), c.CharArea, 0, shift);
      return;
    case Qt::Key_End:
      MoveCaretTo(ctrl ? LastCaretPos() : ClampToLine(line, doc.LineLength(line) - 1), c.CharArea,
                  0, shift);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Switches areas on the same byte, starting again at the first nibble.
      doc.SetCaret(c.Pos, !c.CharArea, 0);
      return;
    case Qt::Key_T:
      if (ctrl) {
        doc.SetCaret(c.Pos, !c.CharArea, 0);
        return;
      }
      break;
    case Qt::Key_Insert:
      SetInsertMode(!doc.InsertModeFlag());
      return;
    case Qt::Key_Backspace:
      // When doc.BackspaceKey() returns false in overwrite mode, the caret steps back as with
      // Left.
      if (!doc.BackspaceKey() && !doc.InsertMode() && c.Pos > 0) {
        if (!c.CharArea && c.Nibble == 1) {
          MoveCaretTo(c.Pos, false, 0, false);
        } else {
          MoveCaretTo(c.Pos - 1, c.CharArea, c.CharArea ? 0 : 1, false);
        }
      }
      return;
    case Qt::Key_Delete:
      doc.DeleteKey(ctrl);
      return;
    default:
      break;
  }
  // Control and Alt combinations not handled above go to the base class.
  if (ctrl || (event->modifiers() & Qt::AltModifier)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const QString text = event->text();
  // Keys producing no text or more than one character go to the base class.
  if (text.size() != 1) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  if (c.CharArea) {
    const int ansi = UnicodeToAnsi(text[0].unicode());
    // A negative result means the character has no single-byte form and is ignored.
    if (ansi >= 0) doc.TypeChar(static_cast<uint8_t>(ansi));
  } else if (text[0].unicode() < 0x80) {
    doc.TypeHexDigit(static_cast<char>(text[0].unicode()));
  }
  EnsureCaretVisible();
}

bool THexEditor::HitTest(const QPoint& pt, THexCaret* caret) const {
  const int x = pt.x() + horizontalScrollBar()->value();
  const int64_t line = TopLine() + pt.y() / RowHeight();
  const int cw = CharWidth();
  const int bpl = doc_->BytesPerLine();
  const int lineLen = doc_->LineLength(line);
  THexCaret hit;
  // Everything from the gap column rightward counts as the character area, clamped to the last
  // byte of a full line.
  if (x >= CharCellX(0) - cw) {
    hit.CharArea = true;
    hit.Pos = std::clamp((x - CharCellX(0)) / cw, 0, bpl - 1);
  } else if (x >= HexCellX(0, 0)) {
    int i = 0;
    while (i + 1 < bpl && x >= HexCellX(i + 1, 0)) ++i;
    hit.Pos = i;
    hit.Nibble = x >= HexCellX(i, 1) ? 1 : 0;
  } else {
    // A click in the offset or marker column selects the line's first byte.
    hit.Pos = 0;
  }
  // A click past the end of a short line lands on its last byte, second nibble in the hex area.
  if (hit.Pos >= lineLen) {
    hit.Pos = lineLen - 1;
    hit.Nibble = hit.CharArea ? 0 : 1;
  }
  hit.Pos += doc_->LineStart(line);
  // False when the position lies beyond LastCaretPos, such as below the last line.
  if (hit.Pos > LastCaretPos()) return false;
  *caret = hit;
  return true;
}

void THexEditor::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus();
  // The selection is cleared before the hit test, so a click outside the data still clears it.
  doc_->ClearSelection();
  THexCaret hit;
  if (!HitTest(event->position().toPoint(), &hit)) return;
  doc_->SetCaret(hit.Pos, hit.CharArea, hit.Nibble);
  dragging_ = true;
  dragAnchor_ = hit.Pos;
}

void THexEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
  // A double click acts as a press but ends dragging, so later moves do not select.
  dragging_ = false;
}

void THexEditor::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  THexCaret hit;
  // Dragging ignores the append position past the data.
  if (!HitTest(event->position().toPoint(), &hit) || hit.Pos >= doc_->DataSize()) return;
  // No selection begins until the pointer leaves the anchor byte.
  if (hit.Pos == dragAnchor_ && !doc_->HasSelection()) return;
  doc_->Select(dragAnchor_, hit.Pos);
  doc_->SetCaret(hit.Pos, hit.CharArea, hit.Nibble);
}

void THexEditor::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repaints because the caret is drawn only while focused.
  viewport()->update();
}

void THexEditor::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Repaints so the caret disappears when focus is lost.
  viewport()->update();
}

}  // namespace hv
