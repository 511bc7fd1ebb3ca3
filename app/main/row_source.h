// How the windows read the catalogue: row sources and catalogue tables.
//
// A title list shows the rows of a query; a change or a detail goes to the catalogue table.
// The windows see both through the two small interfaces below and never hold a copy of the
// rows:
//
//   RowSource      the rows of a list, read by position without moving any cursor. The query
//                  datasets implement it with the engine's view access (the field values of the
//                  record at a position); a list model (row_source_model.h) paints from it, so
//                  a list of 100 000 rows costs only the rows on screen.
//   CatalogueTable the catalogue table with its cursor: Locate moves the cursor to the row of
//                  an ID (as the table dataset's Locate on `ID` does); FieldValue reads the row
//                  under the cursor. Commands that change an entry or open its window locate
//                  first, exactly as the pop-up menu's measuring step does.
//
// Field names are matched without regard to case. Values are QVariants: text as QString,
// numbers as int or double, dates as QDate; an empty field is a null QVariant.
//
// MemoryCatalogue implements both over rows held in memory; tests and the program before its
// catalogue is open use it.
#pragma once

#include <QString>
#include <QVariant>
#include <string_view>
#include <vector>

namespace hv {

class RowSource {
 public:
  virtual ~RowSource() = default;

  virtual int RowCount() const = 0;
  // Value of `field` in the row at 0-based position `row`; a null QVariant when the row or
  // the field does not exist or the field is empty.
  virtual QVariant Value(int row, std::string_view field) const = 0;
};

class CatalogueTable {
 public:
  virtual ~CatalogueTable() = default;

  // Moves the cursor to the row whose `ID` is `id`; false (cursor unchanged) when none is.
  virtual bool Locate(int id) = 0;
  // Value of `field` in the row under the cursor; null when there is no current row.
  virtual QVariant FieldValue(std::string_view field) const = 0;
};

// Rows in memory: a field-name list and one value vector per row.
class MemoryCatalogue final : public RowSource, public CatalogueTable {
 public:
  explicit MemoryCatalogue(std::vector<QString> fields = {}) : fields_(std::move(fields)) {}

  // Appends a row; values in the order of the field names (missing ones are null).
  void AppendRow(std::vector<QVariant> values);
  void Clear() { rows_.clear(), cursor_ = -1; }

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  QVariant Value(int row, std::string_view field) const override;
  bool Locate(int id) override;
  QVariant FieldValue(std::string_view field) const override { return Value(cursor_, field); }

  // Position of the table cursor, -1 before the first Locate.
  int Cursor() const { return cursor_; }

 private:
  int FieldIndex(std::string_view field) const;

  std::vector<QString> fields_;
  std::vector<std::vector<QVariant>> rows_;
  int cursor_ = -1;
};

}  // namespace hv
