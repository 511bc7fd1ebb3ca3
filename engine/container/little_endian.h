// Little-endian reads and writes of stored fields. Every multi-byte number in the engine's
// files (container header, page maps, password records, table and index headers, BLOB
// headers, compressed block lengths) is little-endian whatever the machine; these are the
// one place that says so. The byte loops compile to single loads and stores on a
// little-endian machine.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace hv {

// The number types that are stored: integers and IEEE floating point, not bool.
template <typename T>
concept StoredNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                       (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

namespace little_endian_detail {
template <size_t N>
struct Unsigned;
template <>
struct Unsigned<1> {
  using type = uint8_t;
};
template <>
struct Unsigned<2> {
  using type = uint16_t;
};
template <>
struct Unsigned<4> {
  using type = uint32_t;
};
template <>
struct Unsigned<8> {
  using type = uint64_t;
};
}  // namespace little_endian_detail

// The value stored little-endian in the sizeof(T) bytes at `p`.
template <StoredNumber T>
constexpr T ReadLE(const uint8_t* p) {
  using U = typename little_endian_detail::Unsigned<sizeof(T)>::type;
  U bits = 0;
  for (size_t i = sizeof(T); i-- > 0;) bits = static_cast<U>((bits << 8) | p[i]);
  return std::bit_cast<T>(bits);
}

// Stores `value` little-endian in the sizeof(T) bytes at `p`.
template <StoredNumber T>
constexpr void WriteLE(uint8_t* p, T value) {
  using U = typename little_endian_detail::Unsigned<sizeof(T)>::type;
  auto bits = std::bit_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) {
    p[i] = static_cast<uint8_t>(bits & 0xFF);
    if constexpr (sizeof(T) > 1) bits = static_cast<U>(bits >> 8);
  }
}

}  // namespace hv
