// THexToCanvas: lays the bytes of a hex editor out as text lines on a printer page (any
// QPainter device): offset, separator, the bytes as hexadecimal, decimal or octal numbers with a
// space after each column group, a space, and the characters.
#ifndef HV_TOOLS_HEXEDIT_HEX_TO_CANVAS_H_
#define HV_TOOLS_HEXEDIT_HEX_TO_CANVAS_H_

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>

#include "tools/hexedit/hex_editor.h"

class QPainter;

namespace hv {

class THexToCanvas {
 public:
  THexEditor* HexEditor = nullptr;
  QFont Font = QFont("Courier", 12);
  int BytesPerLine = 16;
  int BytesPerColumn = 2;
  TOffsetDisplay OffsetDisplay = odHex;
  QString OffsetSeparator = ":";
  TOffsetDisplay MemFieldDisplay = odHex;  // odHex, odDec or odOctal bytes
  QString MemFieldSeparator = ";";
  bool DisplayCharField = true;
  QString CharFieldSeparator;
  bool ShrinkToFit = true;
  bool StretchToFit = true;  // kept for callers; lines are never widened
  bool SwapNibbles = false;

  // Takes font, column width, offset style and separator, bytes per line and nibble order from
  // the editor, and sets hexadecimal bytes, a space separator, a character field and no trailing
  // separator.
  void CopyFromEditor();

  // The text of the line that starts at `lineStart` and shows bytes up to `last` (included).
  QString LineText(int64_t lineStart, int64_t last, int64_t lastOffset) const;

  // Prints bytes start..end (included) inside `area`: an optional title line at the top, lines
  // while they fit, and an optional page text at the bottom. Returns the position after the last
  // byte printed.
  int64_t PrintToCanvas(QPainter& painter, const QRect& area, int64_t start, int64_t end,
                        const QString& title, const QString& pageText);

  // The font actually used by the last PrintToCanvas (after shrinking).
  const QFont& UsedFont() const { return usedFont_; }

 private:
  QFont usedFont_;
};

}  // namespace hv

#endif  // HV_TOOLS_HEXEDIT_HEX_TO_CANVAS_H_
