/*
 * Derives each field's offset, the null-flag size, the record size and the header size from a
 * table's field headers, rejecting headers no record can follow. The remaining methods locate the
 * record ID, null bits, CRC area and field bytes inside a record buffer through those offsets, and
 * convert field bytes to and from TETblValue. Writes zero the field first and cut text to leave a
 * terminator, so reads can stop at the first zero.
 */
#include "engine/table/record_layout.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace hv {
namespace {

// The least number of bytes a field of each type needs (0 for types that need none).
int32_t MinimumFieldSize(TFieldType type) {
  // A String needs at least its terminating zero byte, and a WideString its 16-bit zero. Every
  // other type needs its fixed size.
  switch (type) {
    case kFtString:
      return 1;
    case kFtWideString:
      return 2;
    default:
      return FixedFieldSize(type);
  }
}

[[noreturn]] void ThrowDamaged(const FieldHeaderType& field) {
  throw std::runtime_error("Error in TEasyDataManager.OpenTable - invalid field header \"" +
                           field.FieldName + "\" (type " + std::to_string(field.FieldType) +
                           ", size " + std::to_string(field.FieldSize) + ")");
}

}  // namespace

// Offsets come from a running sum of non-BLOB sizes, so a BLOB field has the same offset as the
// field after it. For example, sizes String 10, BLOB 40 and Integer 4 give offsets 0, 10 and 10,
// and DataSize 14.
TRecordLayout::TRecordLayout(const TTableHeaders& headers) : fields_(headers.fields) {
  int64_t offset = 0;
  offsets_.reserve(fields_.size());
  for (const FieldHeaderType& f : fields_) {
    if (f.FieldSize < 0) ThrowDamaged(f);
    // BLOB fields skip the minimum-size check because they take no bytes in the record.
    if (IsBLOBType(f.FieldType)) {
      has_blobs_ = true;
    } else if (f.FieldSize < MinimumFieldSize(f.FieldType)) {
      ThrowDamaged(f);
    }
    offsets_.push_back(static_cast<int32_t>(offset));
    offset += IsBLOBType(f.FieldType) ? 0 : f.FieldSize;
    // Keeps the data part at most half of the int32 range, so the record size computed below
    // cannot overflow int32.
    if (offset > std::numeric_limits<int32_t>::max() / 2) ThrowDamaged(f);
  }
  // BLOB fields keep no bytes in the record, whatever their header says.
  for (FieldHeaderType& f : fields_) {
    // This runs after the loop, so the header's BLOB size no longer matters to ReadField,
    // WriteField or StringView.
    if (IsBLOBType(f.FieldType)) f.FieldSize = 0;
  }
  data_size_ = static_cast<int32_t>(offset);
  const int64_t count = static_cast<int64_t>(fields_.size());
  // Older tables always keep 8 null-flag bytes, which is 64 bits, so more than 64 fields cannot be
  // flagged.
  if (headers.header.Version < 1.24) {
    if (count > 64) {
      throw std::runtime_error("Error in TEasyDataManager.OpenTable - invalid field count = " +
                               std::to_string(count));
    }
    null_size_ = 8;
  } else {
    // One bit per field, rounded up: 10 fields take 2 bytes and 0 fields take 0.
    null_size_ = static_cast<int32_t>((count + 7) / 8);
  }
  // The trailer is the null bytes + 4 (ID) + 13 (CRC), at least 32. With 10 fields it is max(19,
  // 32) = 32; with 200 fields it is max(42, 32) = 42. A data part of 120 bytes with 10 fields
  // gives RecSize 152.
  rec_size_ = data_size_ + std::max(null_size_ + 4 + kRecordCrcSize, kMinRecordTrailer);
  header_size_ = RecordsOffset(headers.layout, count);
}

int32_t TRecordLayout::GetRecordID(std::span<const uint8_t> record) const {
  int32_t id = 0;
  // memcpy reads the ID whatever the buffer's alignment, in the machine's byte order.
  std::memcpy(&id, record.data() + RecordIdOffset(), 4);
  return id;
}

void TRecordLayout::SetRecordID(std::span<uint8_t> record, int32_t id) const {
  std::memcpy(record.data() + RecordIdOffset(), &id, 4);
}

bool TRecordLayout::IsFieldNull(std::span<const uint8_t> record, int32_t field) const {
  // Field 10 is bit 2 of the second null-flag byte.
  const uint8_t byte = record[static_cast<size_t>(NullFlagsOffset() + field / 8)];
  return (byte >> (field % 8)) & 1;
}

void TRecordLayout::SetFieldNull(std::span<uint8_t> record, int32_t field, bool null) const {
  uint8_t& byte = record[static_cast<size_t>(NullFlagsOffset() + field / 8)];
  const uint8_t bit = static_cast<uint8_t>(1u << (field % 8));
  byte = null ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

std::string TRecordLayout::GetRecordCRC(std::span<const uint8_t> record) const {
  const size_t at = static_cast<size_t>(CrcOffset());
  // The length byte is capped at 12, so a damaged length never reads past the 13-byte area.
  const size_t length = std::min<size_t>(record[at], kRecordCrcSize - 1);
  return std::string(reinterpret_cast<const char*>(record.data() + at + 1), length);
}

void TRecordLayout::SetRecordCRC(std::span<uint8_t> record, std::string_view text) const {
  const size_t at = static_cast<size_t>(CrcOffset());
  text = text.substr(0, kRecordCrcSize - 1);
  // The whole area is zeroed first, so the bytes after a short text are zeros.
  std::fill_n(record.data() + at, kRecordCrcSize, 0);
  record[at] = static_cast<uint8_t>(text.size());
  std::memcpy(record.data() + at + 1, text.data(), text.size());
}

TETblValue TRecordLayout::ReadField(std::span<const uint8_t> record, int32_t field) const {
  TETblValue value;
  ReadFieldInto(record, field, value);
  return value;
}

void TRecordLayout::ReadFieldInto(std::span<const uint8_t> record, int32_t field,
                                  TETblValue& value) const {
  const FieldHeaderType& f = Field(field);
  // A NULL field and any BLOB field both give a null value of the field's type. A BLOB's contents
  // are not in the record.
  if (IsFieldNull(record, field) || IsBLOBType(f.FieldType)) {
    value.SetNull(f.FieldType);
    return;
  }
  const uint8_t* p = record.data() + FieldOffset(field);
  const size_t size = static_cast<size_t>(f.FieldSize);
  switch (f.FieldType) {
    case kFtString:
      value.SetAnsiString(StringView(record, field));
      break;
    case kFtWideString: {
      std::u16string text;
      // Code units are little-endian byte pairs, read until a zero unit or the end of the field.
      // An odd last byte is ignored.
      for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (c == 0) break;
        text.push_back(c);
      }
      value.SetWideString(text);
      break;
    }
    case kFtBoolean: {
      uint16_t flag = 0;
      // Any nonzero 16-bit flag reads as true.
      std::memcpy(&flag, p, 2);
      value.SetBoolean(flag != 0);
      break;
    }
    default:
      value.SetRaw(f.FieldType, std::span<const uint8_t>(p, size));
      break;
  }
}

// A BLOB field only records whether it is NULL. Other fields are zeroed first, so NULL fields and
// the bytes after short values are zeros.
void TRecordLayout::WriteField(std::span<uint8_t> record, int32_t field,
                               const TETblValue& value) const {
  const FieldHeaderType& f = Field(field);
  if (IsBLOBType(f.FieldType)) {
    SetFieldNull(record, field, value.IsNull());
    return;
  }
  uint8_t* p = record.data() + FieldOffset(field);
  const size_t size = static_cast<size_t>(f.FieldSize);
  std::fill_n(p, size, 0);
  const TETblValue* v = &value;
  TETblValue converted;
  // A value of another type is converted in a copy. The conversion may itself give NULL, which is
  // checked next.
  if (!value.IsNull() && value.Type() != f.FieldType) {
    converted = value;
    converted.Convert(f.FieldType);
    v = &converted;
  }
  if (v->IsNull()) {
    SetFieldNull(record, field, true);
    return;
  }
  SetFieldNull(record, field, false);
  switch (f.FieldType) {
    case kFtString: {
      const std::string text = v->AnsiText();
      // At most size - 1 bytes are copied, so the zero fill leaves a terminator: a field of 10
      // keeps 9 bytes of a 15-byte text. The constructor guarantees size is at least 1.
      std::memcpy(p, text.data(), std::min(text.size(), size - 1));
      break;
    }
    case kFtWideString: {
      const std::u16string text = v->WideText();
      // (size - 2) / 2 units leave room for the 16-bit zero, so a field of 10 bytes keeps 4 units.
      size_t units = std::min(text.size(), (size - 2) / 2);
      // A cut never separates the two halves of a surrogate pair.
      if (units < text.size() && units > 0 && text[units - 1] >= 0xD800 &&
          text[units - 1] <= 0xDBFF) {
        --units;
      }
      for (size_t i = 0; i < units; ++i) {
        p[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        p[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
      }
      break;
    }
    case kFtBoolean:
      // The high byte stays zero from the fill, so the 16-bit flag is 0 or 1.
      p[0] = v->AsBoolean() ? 1 : 0;
      break;
    default: {
      const auto data = v->Data();
      // Data longer than the field is cut, and shorter data leaves zeros behind it.
      std::memcpy(p, data.data(), std::min(data.size(), size));
      break;
    }
  }
}

}  // namespace hv
