/*
 * Converts between the engine's stored values and QVariant, and wraps a TDataSet as the row source
 * of the lists and editors. Both directions count dates as days from kDayZero, with the time of
 * day as the fraction of a day. RowCount, Value, CurrentRow and FieldValue answer 0, null or -1 on
 * a closed dataset instead of calling into it. The edit, insert, post, cancel, delete and refresh
 * calls pass straight to the dataset.
 */
#include "app/main/dataset_row_source.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cmath>
#include <exception>
#include <span>

#include "engine/table/dataset.h"
#include "engine/table/field.h"
#include "engine/table/field_types.h"

namespace hv {

namespace {

// Day 0 of the engine's date numbers.
const QDate kDayZero(1899, 12, 30);

// Keeps whole days only, using floor rather than truncation: 1.75 gives 1899-12-31 and -0.5 gives
// 1899-12-29. Callers handle the fraction themselves.
QDate DayNumberToDate(double days) {
  return kDayZero.addDays(static_cast<qint64>(std::floor(days)));
}

}  // namespace

// Null is checked first, so an empty field of any type becomes a null QVariant. Types not listed
// fall through to their raw bytes.
QVariant TableValueToVariant(const TETblValue& value) {
  if (value.IsNull()) return {};
  switch (value.Type()) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
      return QString::fromStdString(value.ToString());
    case kFtWideString: {
      const std::u16string text = value.WideText();
      return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    }
    case kFtInteger:
    case kFtAutoInc:
      return value.AsInteger();
    case kFtSmallInt:
      return static_cast<int>(value.AsSmallInt());
    case kFtWord:
      return static_cast<int>(value.AsWord());
    case kFtLargeInt:
      return static_cast<qlonglong>(value.AsLargeInt());
    case kFtBoolean:
      return value.AsBoolean();
    case kFtFloat:
      return value.AsFloat();
    case kFtCurrency:
      return value.AsCurrency();
    case kFtDate:
      return DayNumberToDate(value.AsDateTime());
    // The whole part of the day number is the date. The fraction times 86 400 000, rounded, is the
    // milliseconds into that day, so 1.75 gives 1899-12-31 18:00.
    case kFtDateTime: {
      const double t = value.AsDateTime();
      const double day = std::floor(t);
      const int msecs = static_cast<int>(std::lround((t - day) * 86400000.0));
      return QDateTime(DayNumberToDate(day), QTime(0, 0).addMSecs(msecs));
    }
    // Only the fraction counts and the day part is dropped, so 2.5 gives 12:00.
    case kFtTime: {
      const double t = value.AsDateTime();
      return QTime(0, 0).addMSecs(static_cast<int>(std::lround((t - std::floor(t)) * 86400000.0)));
    }
    default: {
      const auto data = value.Data();
      return QByteArray(reinterpret_cast<const char*>(data.data()),
                        static_cast<qsizetype>(data.size()));
    }
  }
}

void SetFieldFromVariant(TField& field, const QVariant& value) {
  if (value.isNull()) {
    field.Clear();
    return;
  }
  // The choice follows the variant's own type, not the field's. 32-bit and smaller integers go
  // through SetAsInteger and 64-bit ones through SetAsLargeInt. Anything unlisted, QString
  // included, is stored as the UTF-8 text of toString.
  switch (value.typeId()) {
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      field.SetAsBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<size_t>(bytes.size())));
      return;
    }
    case QMetaType::QDate:
      // A date is a whole day number: 1900-01-01 is 2 days after kDayZero and stores 2.0.
      field.SetAsDateTime(static_cast<double>(kDayZero.daysTo(value.toDate())));
      return;
    case QMetaType::QDateTime: {
      const QDateTime t = value.toDateTime();
      // The time is added as a fraction of a day, so 1900-01-01 18:00 stores 2.75, the inverse of
      // the kFtDateTime read.
      field.SetAsDateTime(static_cast<double>(kDayZero.daysTo(t.date())) +
                          t.time().msecsSinceStartOfDay() / 86400000.0);
      return;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
      field.SetAsInteger(value.toInt());
      return;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      field.SetAsLargeInt(value.toLongLong());
      return;
    case QMetaType::Double:
    case QMetaType::Float:
      field.SetAsFloat(value.toDouble());
      return;
    case QMetaType::Bool:
      field.SetAsBoolean(value.toBool());
      return;
    default:
      field.SetAsString(value.toString().toStdString());
      return;
  }
}

int DatasetRowSource::RowCount() const {
  if (!dataset_.Active()) return 0;
  return dataset_.RecordCount();
}

// Reads the cell by position and field index without moving the cursor. A closed dataset, a
// negative or past-the-end row and an unknown field all give a null QVariant.
QVariant DatasetRowSource::Value(int row, std::string_view field) const {
  if (!dataset_.Active() || row < 0) return {};
  const TField* f = dataset_.FindField(field);
  if (f == nullptr || row >= dataset_.RecordCount()) return {};
  return TableValueToVariant(dataset_.ReadRow(row, f->Index()));
}

bool DatasetRowSource::Locate(int id) {
  return LocateBy("ID", id);
}

bool DatasetRowSource::LocateBy(std::string_view field, int value) {
  if (!dataset_.Active()) return false;
  return dataset_.Locate(field, value);
}

bool DatasetRowSource::MoveToRow(int row) {
  if (!dataset_.Active() || row < 0 || row >= dataset_.RecordCount()) return false;
  // SetRecNo counts from 1 while rows count from 0, so row 0 is record 1.
  dataset_.SetRecNo(row + 1);
  return true;
}

int DatasetRowSource::CurrentRow() const {
  if (!dataset_.Active() || dataset_.RecordCount() == 0) return -1;
  return dataset_.CurrentPosition();
}

bool DatasetRowSource::Editing() const {
  return dataset_.Active() && dataset_.Editing();
}

bool DatasetRowSource::Inserting() const {
  return dataset_.State() == TDataSetState::dsInsert;
}

void DatasetRowSource::Edit() {
  dataset_.Edit();
}

void DatasetRowSource::Insert() {
  dataset_.Insert();
}

void DatasetRowSource::SetFieldValue(std::string_view field, const QVariant& value) {
  SetFieldFromVariant(dataset_.FieldByName(field), value);
}

void DatasetRowSource::Post() {
  dataset_.Post();
}

void DatasetRowSource::Cancel() {
  dataset_.Cancel();
}

void DatasetRowSource::Delete() {
  dataset_.Delete();
}

void DatasetRowSource::Refresh() {
  dataset_.Refresh();
}

QVariant DatasetRowSource::FieldValue(std::string_view field) const {
  if (!dataset_.Active()) return {};
  // A new row (also the first of an empty detail list) is read from its edit buffer.
  if (!dataset_.Editing() && dataset_.RecordCount() == 0) return {};
  const TField* f = dataset_.FindField(field);
  if (f == nullptr) return {};
  return TableValueToVariant(f->Value());
}

}  // namespace hv
