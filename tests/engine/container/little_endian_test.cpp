// Stored numbers: fixed byte images for each width, signed values with the top bit set, and
// doubles, both ways.
#include "engine/container/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace hv {
namespace {

template <typename T, size_t N>
void ExpectBothWays(T value, const std::array<uint8_t, N>& image) {
  static_assert(sizeof(T) == N);
  EXPECT_EQ(ReadLE<T>(image.data()), value);
  std::array<uint8_t, N> written{};
  WriteLE<T>(written.data(), value);
  EXPECT_EQ(written, image);
}

TEST(LittleEndianTest, FixedImages) {
  ExpectBothWays<uint8_t>(0xA5, std::array<uint8_t, 1>{0xA5});
  ExpectBothWays<int16_t>(-2, std::array<uint8_t, 2>{0xFE, 0xFF});
  ExpectBothWays<uint16_t>(0x1234, std::array<uint8_t, 2>{0x34, 0x12});
  ExpectBothWays<int32_t>(INT32_MIN, std::array<uint8_t, 4>{0, 0, 0, 0x80});
  ExpectBothWays<int32_t>(-1, std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF});
  ExpectBothWays<uint32_t>(0x6134, std::array<uint8_t, 4>{0x34, 0x61, 0, 0});
  ExpectBothWays<int64_t>(-0x0102030405060708,
                          std::array<uint8_t, 8>{0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE});
  // 1.0 and -2.5 as IEEE doubles; 2.5f as a float.
  ExpectBothWays<double>(1.0, std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  ExpectBothWays<double>(-2.5, std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0x04, 0xC0});
  ExpectBothWays<float>(2.5f, std::array<uint8_t, 4>{0, 0, 0x20, 0x40});
}

// Unaligned positions inside a larger buffer, and neighbouring bytes left alone.
TEST(LittleEndianTest, UnalignedWritesTouchOnlyTheirBytes) {
  std::array<uint8_t, 11> buffer{};
  buffer.fill(0xEE);
  WriteLE<int32_t>(&buffer[1], 0x01020304);
  WriteLE<uint16_t>(&buffer[5], 0xBEEF);
  EXPECT_EQ(buffer,
            (std::array<uint8_t, 11>{0xEE, 4, 3, 2, 1, 0xEF, 0xBE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(ReadLE<int32_t>(&buffer[1]), 0x01020304);
  EXPECT_EQ(ReadLE<uint16_t>(&buffer[5]), 0xBEEF);
}

}  // namespace
}  // namespace hv
