// Keys the title lists share beyond a table view's own.
#pragma once

class QKeyEvent;
class QTableView;

namespace hv {

class RowSource;

// Plain Home and End move to the first and last row (as Ctrl+Home and Ctrl+End do), keeping
// the column. True when `event` was such a key and the list had rows.
bool MoveToFirstOrLastRow(QTableView& list, const QKeyEvent& event);

// The 0-based row whose `ID` is `id`, looked for from `from` outwards (an edited title moves
// its row only a little, mostly); -1 when no row has it.
int FindRowOfId(const RowSource& rows, int id, int from);

}  // namespace hv
