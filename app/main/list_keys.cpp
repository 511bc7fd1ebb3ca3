/*
 * Key and row helpers for the title lists. Home and End jump to the first or last row, and a row
 * is found by its id, searching outwards from a likely row.
 */
#include "app/main/list_keys.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QTableView>

#include "app/main/row_source.h"

namespace hv {

bool MoveToFirstOrLastRow(QTableView& list, const QKeyEvent& event) {
  if (event.type() != QEvent::KeyPress) return false;
  if (event.key() != Qt::Key_Home && event.key() != Qt::Key_End) return false;
  // Any modifier other than the keypad flag, such as Ctrl+Home, is left to the view's own
  // handling.
  if (event.modifiers() & ~Qt::KeypadModifier) return false;
  const QAbstractItemModel* model = list.model();
  if (model == nullptr || model->rowCount() == 0) return false;
  const int row = event.key() == Qt::Key_Home ? 0 : model->rowCount() - 1;
  const int column = list.currentIndex().isValid() ? list.currentIndex().column()
                                                   : std::min(1, model->columnCount() - 1);
  const QModelIndex index = model->index(row, column);
  list.setCurrentIndex(index);
  list.scrollTo(index);
  return true;
}

int FindRowOfId(const RowSource& rows, int id, int from) {
  const int count = rows.RowCount();
  from = std::clamp(from, 0, std::max(count - 1, 0));
  // Starting from 5, rows are tried in the order 5, 5, 4, 6, 3, 7 and so on, so the nearest match
  // wins and the lower row wins on a tie.
  for (int distance = 0; from - distance >= 0 || from + distance < count; ++distance) {
    for (const int row : {from - distance, from + distance}) {
      if (row >= 0 && row < count && rows.Value(row, "ID").toInt() == id) return row;
    }
  }
  return -1;
}

}  // namespace hv
