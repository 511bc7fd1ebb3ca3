// IndexHeaderType: the description of one index of a table.
//
// An index orders a table's records by its key fields. Field number -1 is the hidden
// record ID (the table's AutoIncFieldName). Per key field k, bit k of AscendingBits
// (least significant bit first) is set when the field sorts ascending and bit k of
// CaseInsensitiveBits when it compares ignoring case (String and WideString fields only).
// CaseInsensitiveIndex = 1 makes every key field ignore case and DescendingIndex = 1 makes
// every key field sort descending, except the record ID, which sorts ascending in every
// index but a temporary one (stored index files were written in that order).
//
// Automatic indexes have names beginning with "@", temporary ones with "$" (those are
// never written to <table>.idx).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// IndexOptions bits, as given when an index is defined.
inline constexpr uint8_t kIndexPrimary = 1;
inline constexpr uint8_t kIndexUnique = 2;
inline constexpr uint8_t kIndexDescending = 4;
inline constexpr uint8_t kIndexCaseInsensitive = 8;

// The key field number of the hidden record ID.
inline constexpr int32_t kRecordIdField = -1;

inline constexpr std::string_view kTemporaryIndexPrefix = "$_IDX_";

struct IndexHeaderType {
  std::string IndexName;  // UTF-8
  int32_t KeyFieldCount = 0;
  std::vector<int32_t> KeyFields;
  std::vector<uint8_t> AscendingBits;        // (KeyFieldCount + 7) div 8 bytes
  std::vector<uint8_t> CaseInsensitiveBits;  // same size
  uint8_t CaseInsensitiveIndex = 0;
  uint8_t DescendingIndex = 0;
  uint8_t IndexOptions = 0;

  bool operator==(const IndexHeaderType&) const = default;

  // Sizes KeyFields and both bit sets for `fields` key fields (all bits clear).
  void SetKeyFieldCount(int32_t fields);
  bool AscendingBit(int32_t k) const { return Bit(AscendingBits, k); }
  bool CaseInsensitiveBit(int32_t k) const { return Bit(CaseInsensitiveBits, k); }
  void SetAscendingBit(int32_t k, bool on) { SetBit(AscendingBits, k, on); }
  void SetCaseInsensitiveBit(int32_t k, bool on) { SetBit(CaseInsensitiveBits, k, on); }

  // How key field k compares: descending (its ascending bit clear or DescendingIndex set;
  // never for the record ID) and ignoring case (its case bit or CaseInsensitiveIndex set;
  // the caller applies it to text fields only).
  bool SortsDescending(int32_t k) const;
  bool IgnoresCase(int32_t k) const;

  bool IsAutomatic() const { return !IndexName.empty() && IndexName[0] == '@'; }
  bool IsTemporary() const { return !IndexName.empty() && IndexName[0] == '$'; }

 private:
  static bool Bit(const std::vector<uint8_t>& bits, int32_t k);
  static void SetBit(std::vector<uint8_t>& bits, int32_t k, bool on);
};

// Bytes of one bit set for `fields` key fields: (fields + 7) div 8.
inline int32_t IndexBitBytes(int32_t fields) {
  return (fields + 7) / 8;
}

}  // namespace hv
