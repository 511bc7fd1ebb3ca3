/*
 * Renders a byte range of the editor's document as plain text lines on a QPainter, page by page.
 * CopyFromEditor takes the layout settings from HexEditor; LineText builds one line of offset,
 * byte values and characters; PrintToCanvas shrinks the font until a sample line fits, draws an
 * optional title, as many lines as fit and an optional page text, and returns the position where
 * the next page starts.
 */
#include "tools/hexedit/hex_to_canvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace hv {

void THexToCanvas::CopyFromEditor() {
  if (HexEditor == nullptr) return;
  Font = HexEditor->font();
  BytesPerColumn = HexEditor->BytesPerColumn();
  OffsetDisplay = HexEditor->OffsetDisplay();
  OffsetSeparator = HexEditor->OffsetSeparator();
  BytesPerLine = HexEditor->BytesPerLine();
  SwapNibbles = HexEditor->SwapNibbles();
  // The memory field is reset to hex with single-space separators and the character field turned
  // on.
  MemFieldDisplay = odHex;
  MemFieldSeparator = " ";
  DisplayCharField = true;
  CharFieldSeparator.clear();
}

QString THexToCanvas::LineText(int64_t lineStart, int64_t last, int64_t lastOffset) const {
  QString s;
  switch (OffsetDisplay) {
    case odHex:
      s = "0x" + QString::number(lineStart, 16)
                     .toUpper()
                     .rightJustified(static_cast<int>(QString::number(lastOffset, 16).size()), '0');
      break;
    case odDec:
      s = QString::number(lineStart).rightJustified(
          static_cast<int>(QString::number(lastOffset).size()), ' ');
      break;
    case odOctal:
      s = "o " +
          ("0" + QString::number(lineStart, 8))
              .rightJustified(static_cast<int>(QString::number(lastOffset, 8).size()) + 1, '0');
      break;
    case odNone:
      break;
  }
  if (OffsetDisplay != odNone) s += OffsetSeparator;
  THexDocument* doc = HexEditor != nullptr ? &HexEditor->Document() : nullptr;
  // Width of one byte value, also used for blank cells so columns line up: 3 in decimal, 4 in
  // octal, 2 in hex.
  const int width = MemFieldDisplay == odDec ? 3 : MemFieldDisplay == odOctal ? 4 : 2;
  QString chars;
  for (int i = 0; i < BytesPerLine; ++i) {
    const int64_t pos = lineStart + i;
    // Positions past last, or with no editor, are blanks; a sample built with last = -1 is all
    // blanks.
    if (doc != nullptr && pos <= last) {
      const uint8_t b = doc->ByteAt(pos);
      switch (MemFieldDisplay) {
        case odDec:
          s += QString::number(b).rightJustified(3, ' ');
          break;
        case odOctal:
          s += QString::number(b, 8).rightJustified(4, '0');
          break;
        default: {
          const QString hex = QString::number(b, 16).toUpper().rightJustified(2, '0');
          s += SwapNibbles ? QString(hex[1]) + hex[0] : hex;
          break;
        }
      }
      chars += HexEditor->CharOf(b);
    } else {
      s += QString(width, ' ');
      chars += ' ';
    }
    // A separator follows each full group and the line's final byte.
    if ((i + 1) % BytesPerColumn == 0 || i + 1 == BytesPerLine) s += MemFieldSeparator;
  }
  if (DisplayCharField) s += " " + chars + CharFieldSeparator;
  return s;
}

int64_t THexToCanvas::PrintToCanvas(QPainter& painter, const QRect& area, int64_t start,
                                    int64_t end, const QString& title, const QString& pageText) {
  // Start of the line holding end, used for offset padding: end 1000 with 16 bytes per line gives
  // 992.
  const int64_t lastOffset = std::max<int64_t>(0, end - (end % std::max(1, BytesPerLine)));
  const QString sample = LineText(0, -1, lastOffset);
  QFont f = Font;
  if (f.pointSizeF() <= 0) f.setPointSizeF(12);
  // Smaller until a line fits the width.
  while (ShrinkToFit && f.pointSizeF() > 2 &&
         QFontMetricsF(f, painter.device()).horizontalAdvance(sample) > area.width()) {
    f.setPointSizeF(f.pointSizeF() - 0.5);
  }
  usedFont_ = f;
  painter.setFont(f);
  const QFontMetricsF fm(f, painter.device());
  const double onePoint = painter.device()->logicalDpiY() / 72.0;
  // Line spacing is 1.2 times the font height but at least one point more than it.
  const double lineHeight = std::max(fm.height() * 1.2, fm.height() + onePoint);
  double y = area.top();
  if (!title.isEmpty()) {
    painter.drawText(QPointF(area.left(), y + fm.ascent()), title);
    y += lineHeight * 2;
  }
  // 1.5 lines are reserved at the bottom for the page text.
  const double bottom = area.bottom() - (pageText.isEmpty() ? 0 : lineHeight * 1.5);
  int64_t pos = start;
  while (pos <= end && y + lineHeight <= bottom) {
    painter.drawText(QPointF(area.left(), y + fm.ascent()), LineText(pos, end, lastOffset));
    pos += BytesPerLine;
    y += lineHeight;
  }
  if (!pageText.isEmpty()) {
    painter.drawText(QPointF(area.left(), area.bottom() - fm.descent()), pageText);
  }
  // Capped at end + 1, which signals that the range is finished.
  return std::min(pos, end + 1);
}

}  // namespace hv
