// TRowSourceModel: a read-only Qt table model that paints a RowSource.
//
// The model keeps no rows: data() asks the source for one field of one row, so the view asks
// only for the rows on screen and the source's cursor never moves. After the source's rows
// change (a query reopened with new text), call Reset().
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <memory>
#include <string>
#include <vector>

#include "app/main/row_source.h"

namespace hv {

struct TListColumn {
  enum class Kind {
    Text,      // the value as text
    Date,      // a QDate as a short date of the locale
    FlagIcon,  // the `flag` picture: picture 1 for flag 0, picture 0 for flag 1 and 2
  };
  QString header;
  std::string field;
  Kind kind = Kind::Text;
};

class TRowSourceModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  TRowSourceModel(std::vector<TListColumn> columns, QObject* parent = nullptr);

  // Shows `source` (may be null: an empty list). The model shares it with its owner.
  void SetSource(std::shared_ptr<const RowSource> source);
  const RowSource* Source() const { return source_.get(); }
  // Tells the views that the source's rows changed.
  void Reset();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The two pictures of the `flag` column: 0 an entry with a page on the web site, 1 one the
  // user added.
  static QIcon FlagPicture(int picture);

 private:
  std::vector<TListColumn> columns_;
  std::shared_ptr<const RowSource> source_;
};

// Text of a field value as the lists and status bar show it (dates as short dates).
QString DisplayText(const QVariant& value);

}  // namespace hv
