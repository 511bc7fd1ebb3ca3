/*
 * Presents a shared RowSource to Qt views as a flat, read-only table whose columns are described
 * by TListColumn. data() fetches one field of one row on demand, so the model holds no rows.
 * SetSource swaps the source and Reset only signals a change, each inside a model reset so views
 * drop what they cached. The flag column is drawn with two icons that are painted once and then
 * reused.
 */
#include "app/main/row_source_model.h"

#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <array>

namespace hv {

QString DisplayText(const QVariant& value) {
  // Null becomes empty text. A QDate uses the current locale's short format, whatever the column's
  // kind, and every other value uses QVariant's own text conversion.
  if (value.isNull()) return {};
  if (value.typeId() == QMetaType::QDate) {
    return QLocale().toString(value.toDate(), QLocale::ShortFormat);
  }
  return value.toString();
}

TRowSourceModel::TRowSourceModel(std::vector<TListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void TRowSourceModel::SetSource(std::shared_ptr<const RowSource> source) {
  // The swap happens inside a model reset, so no view asks the old source for a row after it is
  // gone.
  beginResetModel();
  source_ = std::move(source);
  endResetModel();
}

void TRowSourceModel::Reset() {
  // Nothing changes in the model itself; the reset only makes views re-ask rowCount and data from
  // the same source.
  beginResetModel();
  endResetModel();
}

int TRowSourceModel::rowCount(const QModelIndex& parent) const {
  // The model is flat: child indexes and a missing source both report 0 rows.
  return parent.isValid() || !source_ ? 0 : source_->RowCount();
}

int TRowSourceModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TRowSourceModel::data(const QModelIndex& index, int role) const {
  if (!source_ || !index.isValid() || index.column() >= columnCount()) return {};
  const TListColumn& column = columns_[static_cast<size_t>(index.column())];
  // A flag column answers only the decoration role. Flag 0, and a null or non-numeric value that
  // reads as 0, gets picture 1; any other flag gets picture 0.
  if (column.kind == TListColumn::Kind::FlagIcon) {
    if (role != Qt::DecorationRole) return {};
    const QVariant flag = source_->Value(index.row(), column.field);
    return FlagPicture(flag.toInt() == 0 ? 1 : 0);
  }
  // Other columns answer only the display role, with the text from DisplayText.
  if (role != Qt::DisplayRole) return {};
  return DisplayText(source_->Value(index.row(), column.field));
}

QVariant TRowSourceModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= columnCount()) {
    return {};
  }
  return columns_[static_cast<size_t>(section)].header;
}

Qt::ItemFlags TRowSourceModel::flags(const QModelIndex& index) const {
  // Cells can be selected but never edited.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QIcon TRowSourceModel::FlagPicture(int picture) {
  // A function-local static is built once, on the first call, so it needs a running Qt GUI
  // application; later calls reuse the same two icons.
  static const std::array<QIcon, 2> pictures = [] {
    std::array<QIcon, 2> result;
    for (int i = 0; i < 2; ++i) {
      QPixmap pixmap(16, 16);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      if (i == 0) {
        // A small globe: the entry has a page on the web site.
        painter.setPen(QPen(QColor(20, 70, 150), 1.2));
        painter.setBrush(QColor(110, 170, 235));
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        painter.drawEllipse(QRectF(5, 1.5, 6, 13));
      } else {
        // A pencil dot: the user added the entry.
        painter.setPen(QPen(QColor(30, 110, 30), 1.2));
        painter.setBrush(QColor(120, 200, 110));
        painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 3, 3);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(QPointF(5, 11), QPointF(11, 5));
      }
      // Painting has to end before the pixmap is turned into an icon.
      painter.end();
      result[static_cast<size_t>(i)] = QIcon(pixmap);
    }
    return result;
  }();
  // Any number other than 0 gives picture 1.
  return pictures[picture == 0 ? 0 : 1];
}

}  // namespace hv
