// CRC32Text: the check text of encrypted records and of BLOB values.
//
// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
// complement) of a buffer, its four bytes in little-endian order written in standard
// Base64 with "=" padding: always 8 characters. CRC32Text("abc") = "wkEkNQ==".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace hv {

uint32_t Crc32(std::span<const uint8_t> data);
std::string CRC32Text(std::span<const uint8_t> data);

// Standard Base64 with "=" padding.
std::string Base64Encode(std::span<const uint8_t> data);

}  // namespace hv
