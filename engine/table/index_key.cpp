/*
 * Turns stored field bytes or search values into TIndexKeyValue and compares keys.
 * KeyValueFromField, ReadIndexKeyFromRecord and KeyValueFromValue all decode through
 * DecodeKeyValue. CompareKeyValues orders one field by its type. CompareIndexKeys walks the
 * index's key fields in order and takes the record ID straight from the keys for field -1. It
 * returns the first nonzero result, with the sign flipped for a descending field.
 */
#include "engine/table/index_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/container/little_endian.h"
#include "engine/container/locale_text.h"

namespace hv {

namespace {

constexpr double kMSecsPerDay = 86400000.0;
// DateTime values closer than this (1e-8 of a day, 0.864 ms) compare equal.
constexpr double kDateTimeEpsilonMSecs = 1e-8 * kMSecsPerDay;

template <typename T>
T ReadLE(std::span<const uint8_t> bytes) {
  // A span shorter than T decodes as zero rather than reading past its end.
  return bytes.size() >= sizeof(T) ? hv::ReadLE<T>(bytes.data()) : T{};
}

template <typename T>
int Order(T a, T b) {
  // Only < is used, so a NaN compares equal to every value.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The first `units` storage units of `text` (UTF-8): one unit per character for String
// text (each Windows-1252 byte is one character), UTF-16 units for WideString text.
std::string_view Prefix(std::string_view text, int32_t units, bool wide) {
  size_t pos = 0;
  int32_t taken = 0;
  // Steps by UTF-8 sequence length from each lead byte. In wide mode a 4-byte sequence counts as
  // two units, a surrogate pair. For example, "a😀b" cut to 2 wide units gives "a", because the
  // emoji would bring the count to 3.
  while (pos < text.size() && taken < units) {
    const auto lead = static_cast<uint8_t>(text[pos]);
    size_t len = 1;
    if (lead >= 0xF0)
      len = 4;
    else if (lead >= 0xE0)
      len = 3;
    else if (lead >= 0xC0)
      len = 2;
    const int32_t width = (wide && len == 4) ? 2 : 1;
    if (taken + width > units) break;
    taken += width;
    // The min keeps a truncated final sequence from moving pos past the end.
    pos = std::min(text.size(), pos + len);
  }
  return text.substr(0, pos);
}

}  // namespace

TIndexKeyValue KeyValueFromField(TFieldType type, std::span<const uint8_t> bytes, bool null) {
  TIndexKeyValue v;
  DecodeKeyValue(type, bytes, null, v);
  return v;
}

void DecodeKeyValue(TFieldType type, std::span<const uint8_t> bytes, bool null, TIndexKeyValue& v) {
  // Every member is reset before the null check, so a reused value keeps no text or number from an
  // earlier decode.
  v.Type = type;
  v.Null = null;
  v.Int = 0;
  v.Real = 0;
  v.Text.clear();
  v.TextUnits = 0;
  if (null) return;
  switch (type) {
    case kFtString: {
      // A String field ends at its first zero byte, or runs over all its bytes.
      const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
      const std::string_view ansi(reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<size_t>(end - bytes.begin()));
      v.TextUnits = static_cast<int32_t>(ansi.size());
      // ASCII reads the same in UTF-8; the text buffer of the previous value is reused.
      if (std::all_of(ansi.begin(), ansi.end(), [](char c) { return (c & 0x80) == 0; }))
        v.Text.assign(ansi);
      else
        v.Text = AnsiToUtf8(ansi);
      break;
    }
    case kFtWideString: {
      std::u16string wide;
      // Units are read little-endian up to the first zero unit; an odd trailing byte is ignored.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        wide.push_back(unit);
      }
      v.TextUnits = static_cast<int32_t>(wide.size());
      v.Text = Utf16ToUtf8(wide);
      break;
    }
    case kFtSmallInt:
      v.Int = ReadLE<int16_t>(bytes);
      break;
    case kFtInteger:
    case kFtAutoInc:
      v.Int = ReadLE<int32_t>(bytes);
      break;
    case kFtWord:
      v.Int = ReadLE<uint16_t>(bytes);
      break;
    case kFtBoolean:
      v.Int = bytes.empty() ? 0 : bytes[0];
      break;
    case kFtLargeInt:
      v.Int = ReadLE<int64_t>(bytes);
      break;
    case kFtFloat:
    case kFtCurrency:
    case kFtDateTime:
      v.Real = ReadLE<double>(bytes);
      break;
    case kFtDate:
      // A day number below 1 is raised to 1, and this includes an empty or all-zero field.
      v.Int = std::max<int32_t>(ReadLE<int32_t>(bytes), 1);
      break;
    case kFtTime:
      v.Int = ReadLE<int32_t>(bytes);
      break;
    default:  // BCD and anything else: no order
      break;
  }
}

void ReadIndexKeyFromRecord(const TRecordLayout& layout, std::span<const uint8_t> record,
                            std::span<const int32_t> fields, TIndexKey& key) {
  key.RecordID = layout.GetRecordID(record);
  key.Values.resize(fields.size());
  for (size_t k = 0; k < fields.size(); ++k) {
    const int32_t f = fields[k];
    TIndexKeyValue& v = key.Values[k];
    // A field number outside the layout, or bytes that would run past the buffer, decode as a NULL
    // of unknown type. This keeps Values aligned with `fields`.
    if (f < 0 || f >= layout.FieldCount()) {
      DecodeKeyValue(kFtUnknown, {}, true, v);
      continue;
    }
    const FieldHeaderType& field = layout.Field(f);
    const auto offset = static_cast<size_t>(layout.FieldOffset(f));
    const auto size = static_cast<size_t>(std::max(field.FieldSize, 0));
    if (offset > record.size() || record.size() - offset < size) {
      DecodeKeyValue(kFtUnknown, {}, true, v);
      continue;
    }
    DecodeKeyValue(field.FieldType, record.subspan(offset, size), layout.IsFieldNull(record, f), v);
  }
}

TIndexKeyValue KeyValueFromValue(TFieldType field_type, const TETblValue& value) {
  if (value.IsNull() || value.Type() == field_type)
    return KeyValueFromField(field_type, value.Data(), value.IsNull());
  TETblValue converted = value;
  converted.Convert(field_type);
  return KeyValueFromField(field_type, converted.Data(), converted.IsNull());
}

int CompareKeyValues(const TIndexKeyValue& r, const TIndexKeyValue& e, bool ignore_case,
                     bool partial) {
  if (r.Null || e.Null) {
    if (r.Null && e.Null) return 0;
    return r.Null ? -1 : 1;
  }
  switch (r.Type) {
    case kFtString:
    case kFtWideString: {
      const bool wide = r.Type == kFtWideString;
      std::string_view other = e.Text;
      // With partial matching, E's text is cut to R's unit length: R "Sm" (2 units) against E
      // "Smith" compares "Sm" with "Sm", so they match.
      if (partial && e.TextUnits > r.TextUnits) other = Prefix(other, r.TextUnits, wide);
      const int c = ignore_case ? AnsiCompareText(r.Text, other) : AnsiCompareStr(r.Text, other);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case kFtFloat:
    case kFtCurrency:
      return Order(r.Real, e.Real);
    case kFtDateTime:
      if (std::fabs(r.Real - e.Real) < kDateTimeEpsilonMSecs) return 0;
      return Order(r.Real, e.Real);
    case kFtSmallInt:
    case kFtInteger:
    case kFtAutoInc:
    case kFtWord:
    case kFtBoolean:
    case kFtLargeInt:
    case kFtDate:
    case kFtTime:
      return Order(r.Int, e.Int);
    default:
      return 0;
  }
}

int CompareIndexKeys(const IndexHeaderType& index, const TIndexKey& r, const TIndexKey& e,
                     int32_t field_count, bool partial) {
  return CompareIndexKeys(index, r.RecordID, r.Values, e.RecordID, e.Values, field_count, partial);
}

int CompareIndexKeys(const IndexHeaderType& index, int32_t r_id,
                     std::span<const TIndexKeyValue> r_values, int32_t e_id,
                     std::span<const TIndexKeyValue> e_values, int32_t field_count, bool partial) {
  // field_count lowers n only when it lies in 0..KeyFieldCount-1. With KeyFieldCount 3, a
  // field_count of 2 compares two fields, while -1 or 5 compares all three.
  int32_t n = index.KeyFieldCount;
  if (field_count >= 0 && field_count < n) n = field_count;
  for (int32_t k = 0; k < n; ++k) {
    const size_t kk = static_cast<size_t>(k);
    // The record ID comes from r_id and e_id, because the value slot for field -1 is unused.
    if (index.KeyFields[kk] == kRecordIdField) {
      const int c = Order(r_id, e_id);
      if (c != 0) return index.SortsDescending(k) ? -c : c;
      continue;
    }
    // A key field beyond either value array is skipped rather than counted as a difference.
    if (kk >= r_values.size() || kk >= e_values.size()) continue;
    const int c = CompareKeyValues(r_values[kk], e_values[kk], index.IgnoresCase(k), partial);
    if (c != 0) return index.SortsDescending(k) ? -c : c;
  }
  return 0;
}

}  // namespace hv
