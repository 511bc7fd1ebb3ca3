// The layout of a record in <table>.dat.
//
// With the stored fields in header order and FieldSize bytes each:
//   data part   the fields back to back (BLOB fields take 0 bytes); DataSize bytes
//   RecordID    signed 32-bit at DataSize
//   NullFlags   (FieldCount + 7) div 8 bytes at DataSize + 4 (8 bytes for tables older
//               than 1.24); field i is NULL when bit i mod 8 of byte i div 8 is set
//   RecordCRC   13 bytes: length byte + up to 12 characters (encrypted tables only)
//   the trailer (null bytes + 17, at least 32) ends with zero bytes
// Record n lies at HeaderSize + n * RecSize.
//
// Field values go in and out as TETblValue: String fields hold Windows-1252 text of at
// most the declared size, zero-terminated and zero-filled; WideString fields UTF-16LE
// code units of at most the declared size in bytes, then a 16-bit zero; Boolean fields a
// 16-bit flag.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/table/table_header.h"
#include "engine/table/table_value.h"

namespace hv {

inline constexpr int32_t kRecordCrcSize = 13;
inline constexpr int32_t kMinRecordTrailer = 32;

class TRecordLayout {
 public:
  // Derives the sizes from the headers. Raises std::runtime_error for headers no record
  // can follow (a negative size, a size too small for the field's type, records larger
  // than 2 GB).
  explicit TRecordLayout(const TTableHeaders& headers);

  int32_t FieldCount() const { return static_cast<int32_t>(fields_.size()); }
  const FieldHeaderType& Field(int32_t i) const { return fields_.at(static_cast<size_t>(i)); }
  int32_t FieldOffset(int32_t i) const { return offsets_.at(static_cast<size_t>(i)); }
  int32_t DataSize() const { return data_size_; }
  int32_t RecordIdOffset() const { return data_size_; }
  int32_t NullFlagsOffset() const { return data_size_ + 4; }
  int32_t NullFlagsSize() const { return null_size_; }
  int32_t CrcOffset() const { return data_size_ + 4 + null_size_; }
  int32_t TrailerSize() const { return rec_size_ - data_size_; }
  int32_t RecSize() const { return rec_size_; }
  int64_t HeaderSize() const { return header_size_; }
  bool HasBLOBFields() const { return has_blobs_; }
  // File position of record n.
  int64_t RecordPosition(int64_t rec_no) const { return header_size_ + rec_no * rec_size_; }
  // Length of a .dat file holding `record_count` records.
  int64_t FileLength(int64_t record_count) const { return RecordPosition(record_count); }

  // Accessors of a record buffer of RecSize() bytes.
  int32_t GetRecordID(std::span<const uint8_t> record) const;
  void SetRecordID(std::span<uint8_t> record, int32_t id) const;
  bool IsFieldNull(std::span<const uint8_t> record, int32_t field) const;
  void SetFieldNull(std::span<uint8_t> record, int32_t field, bool null) const;
  std::string GetRecordCRC(std::span<const uint8_t> record) const;
  // Stores `text` as a short string cut to 12 characters.
  void SetRecordCRC(std::span<uint8_t> record, std::string_view text) const;
  std::span<uint8_t> DataPart(std::span<uint8_t> record) const {
    return record.first(static_cast<size_t>(data_size_));
  }
  std::span<const uint8_t> DataPart(std::span<const uint8_t> record) const {
    return record.first(static_cast<size_t>(data_size_));
  }

  // The value of a field (a copy). A BLOB field gives a value of its type without data:
  // its contents live in BLOB storage.
  TETblValue ReadField(std::span<const uint8_t> record, int32_t field) const;
  // The same into `value`, reusing its buffer.
  void ReadFieldInto(std::span<const uint8_t> record, int32_t field, TETblValue& value) const;
  // A String field's Windows-1252 bytes in place, up to the first NUL (empty when NULL), as
  // ReadField's value holds them.
  std::string_view StringView(std::span<const uint8_t> record, int32_t field) const {
    if (IsFieldNull(record, field)) return {};
    const std::string_view text(reinterpret_cast<const char*>(record.data() + FieldOffset(field)),
                                static_cast<size_t>(Field(field).FieldSize));
    return text.substr(0, text.find('\0'));
  }
  // Stores a value (converted to the field's type first when it has another type; a null
  // value sets the null flag and zeroes the field). Text longer than the field is cut.
  void WriteField(std::span<uint8_t> record, int32_t field, const TETblValue& value) const;

 private:
  std::vector<FieldHeaderType> fields_;
  std::vector<int32_t> offsets_;
  int32_t data_size_ = 0;
  int32_t null_size_ = 0;
  int32_t rec_size_ = 0;
  int64_t header_size_ = 0;
  bool has_blobs_ = false;
};

}  // namespace hv
