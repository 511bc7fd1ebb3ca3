/*
 * Keeps an index header's per-field ascending and case bits and answers how each key field
 * compares. The bit accessors treat any k outside the sized sets as clear and ignore writes to it,
 * so SetKeyFieldCount must size the sets first.
 */
#include "engine/table/index_header.h"

namespace hv {

void IndexHeaderType::SetKeyFieldCount(int32_t fields) {
  KeyFieldCount = fields;
  KeyFields.assign(static_cast<size_t>(fields), 0);
  AscendingBits.assign(static_cast<size_t>(IndexBitBytes(fields)), 0);
  CaseInsensitiveBits.assign(static_cast<size_t>(IndexBitBytes(fields)), 0);
}

bool IndexHeaderType::Bit(const std::vector<uint8_t>& bits, int32_t k) {
  const size_t byte = static_cast<size_t>(k) / 8;
  if (k < 0 || byte >= bits.size()) return false;
  // Bits run least significant first: k = 10 reads bit 2 of byte 1.
  return (bits[byte] >> (k % 8)) & 1;
}

void IndexHeaderType::SetBit(std::vector<uint8_t>& bits, int32_t k, bool on) {
  const size_t byte = static_cast<size_t>(k) / 8;
  if (k < 0 || byte >= bits.size()) return;
  const auto mask = static_cast<uint8_t>(1u << (k % 8));
  if (on)
    bits[byte] |= mask;
  else
    bits[byte] &= static_cast<uint8_t>(~mask);
}

bool IndexHeaderType::SortsDescending(int32_t k) const {
  // The record ID stays ascending in a stored index whatever its bit or DescendingIndex says; only
  // a temporary index can sort it descending.
  if (k >= 0 && static_cast<size_t>(k) < KeyFields.size() &&
      KeyFields[static_cast<size_t>(k)] == kRecordIdField && !IsTemporary())
    return false;
  return !AscendingBit(k) || DescendingIndex != 0;
}

bool IndexHeaderType::IgnoresCase(int32_t k) const {
  return CaseInsensitiveBit(k) || CaseInsensitiveIndex != 0;
}

}  // namespace hv
