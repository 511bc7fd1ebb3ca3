#include "app/main/dataset_row_source.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cmath>
#include <exception>

#include "engine/table/dataset.h"
#include "engine/table/field.h"
#include "engine/table/field_types.h"

namespace hv {

namespace {

// Day 0 of the engine's date numbers.
const QDate kDayZero(1899, 12, 30);

QDate DayNumberToDate(double days) {
  return kDayZero.addDays(static_cast<qint64>(std::floor(days)));
}

}  // namespace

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
    case kFtDateTime: {
      const double t = value.AsDateTime();
      const double day = std::floor(t);
      const int msecs = static_cast<int>(std::lround((t - day) * 86400000.0));
      return QDateTime(DayNumberToDate(day), QTime(0, 0).addMSecs(msecs));
    }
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

int DatasetRowSource::RowCount() const {
  if (!dataset_.Active()) return 0;
  return dataset_.RecordCount();
}

QVariant DatasetRowSource::Value(int row, std::string_view field) const {
  if (!dataset_.Active() || row < 0) return {};
  const TField* f = dataset_.FindField(field);
  if (f == nullptr || row >= dataset_.RecordCount()) return {};
  return TableValueToVariant(dataset_.ReadRow(row, f->Index()));
}

bool DatasetRowSource::Locate(int id) {
  if (!dataset_.Active()) return false;
  return dataset_.Locate("ID", id);
}

QVariant DatasetRowSource::FieldValue(std::string_view field) const {
  if (!dataset_.Active() || dataset_.RecordCount() == 0) return {};
  const TField* f = dataset_.FindField(field);
  if (f == nullptr) return {};
  return TableValueToVariant(f->Value());
}

}  // namespace hv
