/*
 * Reads and writes one field of the current record of a TDataSet through the dataset's
 * GetFieldValue and SetFieldValue, using the field's index. Each getter fetches a TETblValue and
 * returns an empty or zero result for null. It takes a direct path when the stored type already
 * fits and otherwise converts a copy. Setters build a value shaped by the field's declared type
 * and pass it to SetValue, and empty text or bytes become a null of that type. LoadFromFile and
 * SaveToFile move bytes between a file and the field through SetAsBytes and AsBytes.
 */
#include "engine/table/field.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/container/locale_text.h"
#include "engine/table/dataset.h"

namespace hv {

namespace {

// A copy of `value` converted to `type`.
TETblValue Converted(const TETblValue& value, TFieldType type) {
  // Only the copy is converted, so the value the caller holds keeps its stored type.
  TETblValue copy = value;
  copy.Convert(type);
  return copy;
}

bool IsDateKind(TFieldType type) {
  return type == kFtDate || type == kFtTime || type == kFtDateTime;
}

}  // namespace

TField::TField(TDataSet& dataset, int index, std::string name, TFieldType type, int32_t size,
               TFieldKind kind)
    : dataset_(&dataset),
      index_(index),
      name_(std::move(name)),
      type_(type),
      size_(size),
      kind_(kind) {}

TETblValue TField::Value() const {
  return dataset_->GetFieldValue(index_);
}

bool TField::IsNull() const {
  return Value().IsNull();
}

std::string TField::AsString() const {
  TETblValue value = Value();
  if (value.IsNull()) return {};
  // The switch follows the stored value's type, not the field's declared type_.
  switch (value.Type()) {
    case kFtString:
    case kFtMemo:
    case kFtFmtMemo:
    case kFtInteger:
    case kFtAutoInc:
      return value.ToString();
    case kFtSmallInt:
      return std::to_string(value.AsSmallInt());
    case kFtWord:
      return std::to_string(value.AsWord());
    case kFtLargeInt:
      return std::to_string(value.AsLargeInt());
    case kFtFloat:
    case kFtCurrency:
      return FloatToStr(value.AsFloat());
    case kFtBoolean:
      // Booleans give the literal words "True" and "False", whatever the locale.
      return value.AsBoolean() ? "True" : "False";
    case kFtDate:
      return DateToStr(value.AsDateTime());
    case kFtTime:
      return TimeToStr(value.AsDateTime());
    case kFtDateTime:
      return DateTimeToStr(value.AsDateTime());
    case kFtWideString:
      return Utf16ToUtf8(value.WideText());
    // Blobs and any other type give their raw data bytes as they stand.
    default: {
      auto data = value.Data();
      return std::string(data.begin(), data.end());
    }
  }
}

int32_t TField::AsInteger() const {
  TETblValue value = Value();
  if (value.IsNull()) return 0;
  if (value.Type() == kFtInteger || value.Type() == kFtAutoInc) return value.AsInteger();
  return Converted(value, kFtInteger).AsInteger();
}

int64_t TField::AsLargeInt() const {
  TETblValue value = Value();
  if (value.IsNull()) return 0;
  if (value.Type() == kFtLargeInt) return value.AsLargeInt();
  return Converted(value, kFtLargeInt).AsLargeInt();
}

double TField::AsFloat() const {
  TETblValue value = Value();
  if (value.IsNull()) return 0;
  if (value.Type() == kFtFloat || value.Type() == kFtCurrency) return value.AsFloat();
  // Date, time and date-time values come back as their TDateTime number, without conversion.
  if (IsDateKind(value.Type())) return value.AsDateTime();
  return Converted(value, kFtFloat).AsFloat();
}

TDateTime TField::AsDateTime() const {
  TETblValue value = Value();
  if (value.IsNull()) return 0;
  if (IsDateKind(value.Type())) return value.AsDateTime();
  if (value.Type() == kFtFloat || value.Type() == kFtCurrency) return value.AsFloat();
  // String values go through AsString and StrToDateTime, so their text must parse as a date-time.
  if (IsStringType(value.Type())) return StrToDateTime(AsString());
  return Converted(value, kFtDateTime).AsDateTime();
}

bool TField::AsBoolean() const {
  TETblValue value = Value();
  if (value.IsNull()) return false;
  if (value.Type() == kFtBoolean) return value.AsBoolean();
  return Converted(value, kFtBoolean).AsBoolean();
}

std::vector<uint8_t> TField::AsBytes() const {
  TETblValue value = Value();
  if (value.IsNull()) return {};
  // Only kFtString gives its ANSI text. Every other type, wide strings included, gives its raw
  // data bytes.
  if (IsStringType(value.Type()) && value.Type() == kFtString) {
    std::string ansi = value.AnsiText();
    return std::vector<uint8_t>(ansi.begin(), ansi.end());
  }
  auto data = value.Data();
  return std::vector<uint8_t>(data.begin(), data.end());
}

void TField::SetValue(const TETblValue& value) {
  dataset_->SetFieldValue(index_, value);
}

void TField::SetAsString(std::string_view utf8) {
  TETblValue value;
  // Empty text stores a null of the declared type. For example, SetAsString("") on an integer
  // field stores null, not 0.
  if (utf8.empty()) {
    value.SetNull(type_);
  } else {
    switch (type_) {
      case kFtString:
        value.SetString(utf8);
        break;
      case kFtMemo:
      case kFtFmtMemo:
        value.SetMemo(utf8, type_);
        break;
      case kFtWideString:
        value.SetWideStringUtf8(utf8);
        break;
      case kFtBlob:
      case kFtGraphic:
      case kFtBytes:
        value.SetRaw(type_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8.data()),
                                                     utf8.size()));
        break;
      case kFtDate:
        value.SetDate(StrToDate(utf8));
        break;
      case kFtTime:
        value.SetTime(StrToTime(utf8));
        break;
      case kFtDateTime:
        value.SetDateTime(StrToDateTime(utf8));
        break;
      // Other declared types, numbers included, receive the text as a string value.
      default:
        value.SetString(utf8);
        break;
    }
  }
  SetValue(value);
}

void TField::SetAsInteger(int32_t v) {
  TETblValue value;
  value.SetInteger(v);
  SetValue(value);
}

void TField::SetAsLargeInt(int64_t v) {
  TETblValue value;
  value.SetLargeInt(v);
  SetValue(value);
}

void TField::SetAsFloat(double v) {
  TETblValue value;
  // For date kinds the double is taken as a TDateTime, so SetAsFloat(1.5) on a date-time field
  // stores that moment.
  if (IsDateKind(type_)) {
    value.SetDateTime(v);
  } else {
    value.SetFloat(v);
  }
  SetValue(value);
}

void TField::SetAsDateTime(TDateTime v) {
  TETblValue value;
  // The TDateTime is stored in the shape of the declared type. Float and currency fields keep it
  // as a plain number.
  switch (type_) {
    case kFtDate:
      value.SetDate(v);
      break;
    case kFtTime:
      value.SetTime(v);
      break;
    case kFtFloat:
    case kFtCurrency:
      value.SetFloat(v);
      break;
    default:
      value.SetDateTime(v);
      break;
  }
  SetValue(value);
}

void TField::SetAsBoolean(bool v) {
  TETblValue value;
  value.SetBoolean(v);
  SetValue(value);
}

void TField::SetAsBytes(std::span<const uint8_t> bytes) {
  TETblValue value;
  // An empty span stores a null of the declared type, so loading an empty file clears the field.
  if (bytes.empty()) {
    value.SetNull(type_);
  } else if (type_ == kFtString) {
    value.SetAnsiString(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    value.SetRaw(type_, bytes);
  }
  SetValue(value);
}

void TField::Clear() {
  TETblValue value;
  value.SetNull(type_);
  SetValue(value);
}

void TField::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file '" + path + "'");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The file is read whole in binary. A failed open or a read that ends in bad() raises the same
  // error.
  if (in.bad()) throw std::runtime_error("Cannot open file '" + path + "'");
  SetAsBytes(bytes);
}

void TField::SaveToFile(const std::string& path) const {
  std::vector<uint8_t> bytes = AsBytes();
  // An existing file is truncated. The stream state is checked after flush, so a failed write also
  // raises.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot save to file '" + path + "'");
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw std::runtime_error("Cannot save to file '" + path + "'");
}

}  // namespace hv
