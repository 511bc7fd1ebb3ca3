// Row sources over the engine's datasets.
//
// DatasetRowSource reads the rows of a dataset by position through the view access
// (TDataSet::ReadRow): the dataset's cursor never moves and no row is copied, so a title list
// of 100 000 rows reads only the rows on screen. It is also a CatalogueTable: Locate moves the
// cursor with the dataset's Locate on `ID`, FieldValue reads the current record's field.
//
// The dataset must outlive the source; a closed dataset has no rows. Values convert as
// row_source.h says: strings and memos as QString, whole numbers as int, floats as double,
// dates as QDate (a date-time as QDateTime), BLOBs as QByteArray, empty fields as null.
// Writes convert back the same way (VariantToTableValue).
#pragma once

#include <QVariant>
#include <string_view>

#include "app/main/row_source.h"
#include "engine/table/table_value.h"

namespace hv {

class TDataSet;

class TField;

// The QVariant of one stored value.
QVariant TableValueToVariant(const TETblValue& value);
// Writes `value` into `field` of a row being edited: null empties it, QByteArray is stored
// byte for byte, QDate/QDateTime as date numbers, text as UTF-8, numbers by the field's type.
void SetFieldFromVariant(TField& field, const QVariant& value);

class DatasetRowSource final : public TableRows {
 public:
  explicit DatasetRowSource(TDataSet& dataset) : dataset_(dataset) {}

  int RowCount() const override;
  QVariant Value(int row, std::string_view field) const override;
  bool Locate(int id) override;
  QVariant FieldValue(std::string_view field) const override;
  bool LocateBy(std::string_view field, int value) override;
  bool MoveToRow(int row) override;
  int CurrentRow() const override;
  bool Editing() const override;
  bool Inserting() const override;
  void Edit() override;
  void Insert() override;
  void SetFieldValue(std::string_view field, const QVariant& value) override;
  void Post() override;
  void Cancel() override;
  void Delete() override;
  void Refresh() override;

  TDataSet& DataSet() const { return dataset_; }

 private:
  TDataSet& dataset_;
};

}  // namespace hv
