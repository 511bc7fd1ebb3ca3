#include "app/main/row_source.h"

namespace hv {

void MemoryCatalogue::AppendRow(std::vector<QVariant> values) {
  values.resize(fields_.size());
  rows_.push_back(std::move(values));
}

int MemoryCatalogue::FieldIndex(std::string_view field) const {
  const QString name = QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

QVariant MemoryCatalogue::Value(int row, std::string_view field) const {
  if (row < 0 || row >= RowCount()) return {};
  const int column = FieldIndex(field);
  if (column < 0) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

bool MemoryCatalogue::Locate(int id) {
  const int column = FieldIndex("ID");
  if (column < 0) return false;
  for (int row = 0; row < RowCount(); ++row) {
    const QVariant& v = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (!v.isNull() && v.toInt() == id) {
      cursor_ = row;
      return true;
    }
  }
  return false;
}

}  // namespace hv
