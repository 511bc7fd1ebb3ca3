// The table header and the field headers at the start of <table>.dat.
//
// Two layouts exist. The current one (Version 4.5) has a 284-byte table header with a
// 256-byte AutoIncFieldName and 267-byte field headers with 256-byte names; the earlier
// one (Version below 4.49) has a 56-byte table header with a 24-byte AutoIncFieldName
// and 32-byte field headers with 21-byte names. A table keeps being written in its own
// layout. All numbers are little-endian; names are short strings (length byte +
// Windows-1252 characters, zero-filled) and UTF-8 in memory.
//
//   current table header:  0 LastAutoInc, 4 AutoIncFieldName[256], 260 FieldCount,
//     264 RecordCount, 268 Version (double), 276 TableFlags, 277 BLOBCompressionLevel,
//     278 Encrypted, 279 low byte of ChangeCounter, 280 ChangeCounter
//   current field header:  0 FieldName[256], 256 FieldType, 257 2 zero bytes,
//     259 FieldSize, 263 Required, 264 3 zero bytes
//   earlier table header:  0 LastAutoInc, 4 AutoIncFieldName[24], 28 FieldCount,
//     32 RecordCount, 36 4 zero bytes, 40 Version, 48 TableFlags, 49 BLOBCompressionLevel,
//     50 Encrypted, 51 zero, 52 ChangeCounter
//   earlier field header:  0 FieldName[21], 21 FieldType, 22 2 zero bytes, 24 FieldSize,
//     28 Required, 29 3 zero bytes
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table/field_types.h"

namespace hv {

inline constexpr double kCurrentTableVersion = 4.5;
inline constexpr uint8_t kTableFlagsAutoInc = 0xF0;  // created with an AutoInc field
inline constexpr uint8_t kTableFlagsNoAutoInc = 0xFC;

struct FieldHeaderType {
  std::string FieldName;  // UTF-8
  TFieldType FieldType = kFtUnknown;
  int32_t FieldSize = 0;  // bytes in a record
  uint8_t Required = 0;

  bool operator==(const FieldHeaderType&) const = default;
};

struct TableHeaderType {
  int32_t LastAutoInc = 0;
  std::string AutoIncFieldName;  // UTF-8
  int32_t FieldCount = 0;
  int32_t RecordCount = 0;
  double Version = kCurrentTableVersion;
  uint8_t TableFlags = kTableFlagsNoAutoInc;
  uint8_t BLOBCompressionLevel = 0;
  uint8_t Encrypted = 0;
  int32_t ChangeCounter = 0;

  bool operator==(const TableHeaderType&) const = default;
};

enum class TTableHeaderLayout { kEarlier, kCurrent };

inline constexpr size_t kCurrentTableHeaderSize = 284;
inline constexpr size_t kCurrentFieldHeaderSize = 267;
inline constexpr size_t kEarlierTableHeaderSize = 56;
inline constexpr size_t kEarlierFieldHeaderSize = 32;

// The writer keeps the earlier layout for Version <= 4.499, the reader for Version < 4.49
// (no table version lies between the two).
TTableHeaderLayout LayoutForWriting(double version);
TTableHeaderLayout LayoutForReading(double version);
size_t TableHeaderSize(TTableHeaderLayout layout);
size_t FieldHeaderSize(TTableHeaderLayout layout);
// File position just after the last field header: where the records begin.
int64_t RecordsOffset(TTableHeaderLayout layout, int64_t field_count);

std::vector<uint8_t> SerializeTableHeader(const TableHeaderType& header, TTableHeaderLayout layout);
std::vector<uint8_t> SerializeFieldHeader(const FieldHeaderType& field, TTableHeaderLayout layout);
// `bytes` must hold at least TableHeaderSize / FieldHeaderSize bytes.
TableHeaderType ParseTableHeader(std::span<const uint8_t> bytes, TTableHeaderLayout layout);
FieldHeaderType ParseFieldHeader(std::span<const uint8_t> bytes, TTableHeaderLayout layout);

// A table's headers as stored at the start of <table>.dat.
struct TTableHeaders {
  TableHeaderType header;
  std::vector<FieldHeaderType> fields;
  TTableHeaderLayout layout = TTableHeaderLayout::kCurrent;

  // Every header in the layout the Version selects for writing. FieldCount is written as
  // the number of fields given.
  std::vector<uint8_t> Serialize() const;
  int64_t RecordsOffset() const;
};

// Reads `out.size()` bytes at `offset`; throws std::runtime_error
// ("TAbstractFile.ReadBuffer - Stream read error") when the file is too short.
using TReadAt = std::function<void(int64_t offset, std::span<uint8_t> out)>;

// Version detection: the double at offset 40 when it lies in (1.11, 4.501) (earlier
// layout); otherwise, for files longer than 272 bytes, the double at 268 when it lies in
// (4.499, 4.501) (current layout); otherwise no version (Version 0): the earlier layout is
// read and its own Version counts.
struct TDetectedVersion {
  double Version = 0;
  TTableHeaderLayout Layout = TTableHeaderLayout::kEarlier;
};
TDetectedVersion DetectTableVersion(const TReadAt& read, int64_t file_size);

// Detects the version, reads the table header and the field headers, and checks the
// version: below 1 raises "Error opening table - invalid version = <v>", above 4.5 raises
// "Error in TEasyDataManager.OpenTable - Invalid db engine version in file <table>.dat
// (version = <v>, internalCurrentVersion = 4.50) !". An empty AutoIncFieldName reads as
// "id". A FieldCount that is negative or larger than the file can hold raises
// std::runtime_error.
TTableHeaders ReadTableHeaders(const TReadAt& read, int64_t file_size, std::string_view table_name);
TTableHeaders ReadTableHeaders(std::span<const uint8_t> file, std::string_view table_name);

// One field of a table definition (CREATE TABLE, CreateTable). Size is the declared
// size for String, WideString and Bytes and ignored otherwise.
struct TFieldDef {
  std::string Name;
  TFieldType Type = kFtUnknown;
  int32_t Size = 0;
  bool Required = false;
};

// Builds the headers of a new table: checks the field names, takes the first AutoInc
// field as the record ID (TableFlags 0xF0) or names the record ID "id" + random digits
// (TableFlags 0xFC), stores further AutoInc fields as Integer, and sizes every field.
// Raises "Error in TEasyDataManager.CreateTable - Unsupported DB type!" and the illegal
// size messages.
TTableHeaders MakeTableHeaders(std::span<const TFieldDef> fields,
                               const std::function<uint32_t()>& random);

// Field number of a name (case-insensitive): -1 for the record-ID name, -2 when absent.
int FindFieldNo(const TTableHeaders& headers, std::string_view name);

}  // namespace hv
