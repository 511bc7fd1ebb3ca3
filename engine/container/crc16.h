// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final XOR.
// Used as page checksum type 1 and to recognise a right password in a password record.
#pragma once

#include <cstdint>
#include <span>

namespace hv {

// CRC-16/ARC of `data`, processed byte by byte as
// value = (value >> 8) ^ table[(value ^ byte) & 0xFF].  Crc16Arc("123456789") == 0xBB3D.
uint16_t Crc16Arc(std::span<const uint8_t> data);

}  // namespace hv
