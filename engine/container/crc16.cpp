/*
 * Computes CRC-16/ARC with a 256-entry lookup table built at compile time from the reflected
 * polynomial, then folds the data through that table one byte at a time.
 */
#include "engine/container/crc16.h"

#include <array>

namespace hv {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t value = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 1) ? static_cast<uint16_t>((value >> 1) ^ 0xA001) : (value >> 1);
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16Arc(std::span<const uint8_t> data) {
  uint16_t value = 0;
  for (uint8_t byte : data) value = (value >> 8) ^ kTable[(value ^ byte) & 0xFF];
  return value;
}

}  // namespace hv
