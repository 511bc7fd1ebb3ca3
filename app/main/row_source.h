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
//                  first, exactly as the pop-up menu's measuring step does. Changes follow
//                  the table dataset's edit cycle: Edit, SetFieldValue, Post (or Cancel).
//   TableRows      both at once, for a table whose rows a window lists and changes (the
//                  attachment tables of an entry, its web links).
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
  // Value of `field` in the row under the cursor (or being edited); null when there is no
  // current row.
  virtual QVariant FieldValue(std::string_view field) const = 0;

  // Moves the cursor to the first row whose whole-number `field` is `value`; false (cursor
  // unchanged) when none is. In edit state the edit then applies to the located row.
  virtual bool LocateBy(std::string_view field, int value) = 0;
  // Moves the cursor to the 0-based position `row` of the visible list (pending changes of
  // the row left are posted first); false when there is no such row.
  virtual bool MoveToRow(int row) = 0;
  // Position of the cursor in the visible list, -1 when the list is empty.
  virtual int CurrentRow() const = 0;

  // The edit cycle. Edit puts the current row into edit state; on an empty list (a detail
  // table without a row for its master) it starts a new row instead. Insert starts a new
  // row (a detail row receives the master's link value). SetFieldValue writes one field of
  // the row being edited: a null QVariant empties it, a QByteArray is stored byte for byte,
  // a QDate as a date. Post stores the row, Cancel drops its changes; both let the details'
  // pending rows be stored first. Delete removes the current row. Refresh re-reads the
  // rows. Engine failures arrive as exceptions carrying the engine's message.
  virtual bool Editing() const = 0;  // in edit or insert state
  virtual bool Inserting() const = 0;
  virtual void Edit() = 0;
  virtual void Insert() = 0;
  virtual void SetFieldValue(std::string_view field, const QVariant& value) = 0;
  virtual void Post() = 0;
  virtual void Cancel() = 0;
  virtual void Delete() = 0;
  virtual void Refresh() = 0;
};

// A table a window lists by position and changes through its cursor.
class TableRows : public RowSource, public CatalogueTable {};

// Rows in memory: a field-name list and one value vector per row. Edits work on a copy of
// the row, stored by Post; a row inserted gets the next whole number in `ID` when the table
// has that field.
class MemoryCatalogue final : public TableRows {
 public:
  explicit MemoryCatalogue(std::vector<QString> fields = {}) : fields_(std::move(fields)) {}

  // Appends a row; values in the order of the field names (missing ones are null).
  void AppendRow(std::vector<QVariant> values);
  void Clear() { rows_.clear(), cursor_ = -1; }

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  QVariant Value(int row, std::string_view field) const override;
  bool Locate(int id) override;
  QVariant FieldValue(std::string_view field) const override;
  bool LocateBy(std::string_view field, int value) override;
  bool MoveToRow(int row) override;
  int CurrentRow() const override { return cursor_; }
  bool Editing() const override { return state_ != State::Browse; }
  bool Inserting() const override { return state_ == State::Insert; }
  void Edit() override;
  void Insert() override;
  void SetFieldValue(std::string_view field, const QVariant& value) override;
  void Post() override;
  void Cancel() override;
  void Delete() override;
  void Refresh() override {}

  // Position of the table cursor, -1 before the first Locate.
  int Cursor() const { return cursor_; }

 private:
  enum class State { Browse, Edit, Insert };

  int FieldIndex(std::string_view field) const;

  std::vector<QString> fields_;
  std::vector<std::vector<QVariant>> rows_;
  int cursor_ = -1;
  State state_ = State::Browse;
  std::vector<QVariant> buffer_;  // the row being edited or inserted
};

}  // namespace hv
