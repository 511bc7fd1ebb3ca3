// Index keys and their comparison.
//
// A key holds the values of an index's key fields in key order, decoded once from the
// record encoding so that comparisons need no further conversion (text as UTF-8), and the
// record's RecordID for a key field -1.
//
// Key comparison of a key R (a record or a search key) with the key E of the entry at some
// position, field by field over the first n key fields:
//   - the record ID compares as a signed number, ascending except in a temporary index
//     that asks for it descending (stored indexes keep the order their files were written in);
//   - NULL sorts before every value (so after every value in a descending field);
//   - values compare by type: String and WideString locale-aware (ignoring case when the
//     field's case bit or CaseInsensitiveIndex is set; with partial matching only over
//     the length of R's text), Date by its day number taken as at least 1, Time by
//     milliseconds, DateTime equal within 1e-8 days, Boolean by its first byte, numbers
//     numerically, LargeInt as signed 64-bit; two code-8 (BCD) values are equal;
//   - a descending field reverses the result.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/table/field_types.h"
#include "engine/table/index_header.h"
#include "engine/table/record_layout.h"
#include "engine/table/table_value.h"

namespace hv {

struct TIndexKeyValue {
  bool Null = true;
  TFieldType Type = kFtUnknown;
  int64_t Int = 0;        // SmallInt, Integer, Word, AutoInc, LargeInt, Boolean first byte,
                          // Date day number (at least 1), Time milliseconds
  double Real = 0;        // Float, Currency, DateTime
  std::string Text;       // String, WideString as UTF-8
  int32_t TextUnits = 0;  // length in storage units: bytes (String), UTF-16 units (WideString)
};

struct TIndexKey {
  int32_t RecordID = 0;
  std::vector<TIndexKeyValue> Values;  // in key order; unused for a key field -1
};

// Decodes a field stored in the record encoding of `type` (`bytes` = the field's bytes,
// FieldSize of them). `null` is the field's null flag.
TIndexKeyValue KeyValueFromField(TFieldType type, std::span<const uint8_t> bytes, bool null);
// The same into an existing value (its text buffer is reused).
void DecodeKeyValue(TFieldType type, std::span<const uint8_t> bytes, bool null, TIndexKeyValue& v);

// Fills `key` from a record buffer in its stored form (RecSize bytes): its RecordID and the
// values of `fields` in that order. A field number outside the layout reads as NULL.
void ReadIndexKeyFromRecord(const TRecordLayout& layout, std::span<const uint8_t> record,
                            std::span<const int32_t> fields, TIndexKey& key);

// Decodes a search value for a key field of `field_type`; a value of another type is
// converted first (ETblException when there is no conversion).
TIndexKeyValue KeyValueFromValue(TFieldType field_type, const TETblValue& value);

// Compares two values of one key field: negative when `r` sorts first, 0 when equal,
// positive when `e` sorts first (ascending order, NULL first).
int CompareKeyValues(const TIndexKeyValue& r, const TIndexKeyValue& e, bool ignore_case,
                     bool partial);

// Compares key `r` with key `e` over the first `field_count` key fields of `index`
// (`field_count` < 0 or above KeyFieldCount: all of them). Negative: r sorts first.
int CompareIndexKeys(const IndexHeaderType& index, const TIndexKey& r, const TIndexKey& e,
                     int32_t field_count = -1, bool partial = false);
// The same over record IDs and key values held elsewhere (values in key order).
int CompareIndexKeys(const IndexHeaderType& index, int32_t r_id,
                     std::span<const TIndexKeyValue> r_values, int32_t e_id,
                     std::span<const TIndexKeyValue> e_values, int32_t field_count = -1,
                     bool partial = false);

}  // namespace hv
