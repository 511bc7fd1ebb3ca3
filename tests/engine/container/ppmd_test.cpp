// PPMd variant G blocks against the vectors made with the reference coder (tests/data/ppmd,
// described in the README there). A missing or unreadable vector fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/container/compression.h"
#include "engine/container/ppmd_model.h"

namespace hv {
namespace {

std::filesystem::path VectorDir() {
  return std::filesystem::path(HV_TEST_SOURCE_DIR) / "tests" / "data" / "ppmd";
}

// The bytes of a vector; a missing or empty file is a failure of the calling test (every
// vector holds at least one byte).
std::vector<uint8_t> Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty()) ADD_FAILURE() << "test vector missing or unreadable: " << path;
  return bytes;
}

struct RawBlockCase {
  const char* input;
  const char* block;
  int order;
  int memory_mb;
};

// Single encoded blocks with other orders and pool sizes; three of them run out of memory
// and restart the model while coding.
const RawBlockCase kRawBlocks[] = {
    {"text20k.in", "text20k.o2m1.blk", 2, 1},       {"text20k.in", "text20k.o8m4.blk", 8, 4},
    {"random64k.in", "random64k.o2m1.blk", 2, 1},   {"mixed400k.in", "mixed400k.o8m4.blk", 8, 4},
    {"mixed400k.in", "mixed400k.o16m4.blk", 16, 4},
};

TEST(PpmdBlockTest, RawBlocksMatchReferenceBothWays) {
  TPpmdModel model;
  for (const RawBlockCase& c : kRawBlocks) {
    SCOPED_TRACE(c.block);
    const std::vector<uint8_t> input = Load(VectorDir() / c.input);
    const std::vector<uint8_t> expected = Load(VectorDir() / c.block);
    ASSERT_FALSE(input.empty());
    ASSERT_FALSE(expected.empty());
    std::vector<uint8_t> encoded;
    model.EncodeBlock(input, c.order, c.memory_mb, encoded);
    EXPECT_EQ(encoded, expected);

    std::vector<uint8_t> decoded(input.size());
    EXPECT_EQ(model.DecodeBlock(expected, decoded), static_cast<ptrdiff_t>(input.size()));
    EXPECT_EQ(decoded, input);
  }
}

// Orders 2 to 16 with the smallest pool: text and random bytes round-trip, and the random
// part makes the high orders run out of memory and restart.
TEST(PpmdBlockTest, EveryOrderRoundTripsInASmallPool) {
  std::vector<uint8_t> input;
  for (int i = 0; i < 400; ++i) {
    const std::string line = "line " + std::to_string(i * 7919 % 1000) + " of the cheat list\n";
    input.insert(input.end(), line.begin(), line.end());
  }
  uint32_t x = 1;
  for (int i = 0; i < 40000; ++i) {
    x = x * 1103515245u + 12345u;
    input.push_back(static_cast<uint8_t>(x >> 16));
  }
  TPpmdModel model;
  for (const int order : {2, 3, 6, 11, 16}) {
    SCOPED_TRACE(order);
    std::vector<uint8_t> encoded;
    model.EncodeBlock(input, order, 1, encoded);
    ASSERT_GE(encoded.size(), 8u);
    EXPECT_EQ(encoded[0], PpmdParameterWord(order, 1) & 0xFF);
    std::vector<uint8_t> decoded(input.size());
    EXPECT_EQ(model.DecodeBlock(encoded, decoded), static_cast<ptrdiff_t>(input.size()));
    EXPECT_EQ(decoded, input);
  }
  std::vector<uint8_t> out;
  EXPECT_THROW(model.EncodeBlock(input, 17, 1, out), std::invalid_argument);
  EXPECT_THROW(model.EncodeBlock(input, 1, 1, out), std::invalid_argument);
  // A block naming order 1 is refused, not decoded.
  std::vector<uint8_t> order1;
  model.EncodeBlock(input, 2, 1, order1);
  order1[0] = 0x00;
  std::vector<uint8_t> decoded(input.size());
  EXPECT_EQ(model.DecodeBlock(order1, decoded), -1);
  EXPECT_THROW(model.EncodeBlock(input, 5, 0, out), std::invalid_argument);
}

TEST(PpmdBlockTest, ParameterWords) {
  EXPECT_EQ(PpmdParameterWord(5, 20), 0x6134u);
  EXPECT_EQ(PpmdParameterWord(16, 50), 0x631Fu);
  EXPECT_EQ(PpmdParameterWord(2, 1), 0x6001u);
  EXPECT_EQ(PpmdParameterWord(8, 4), 0x6037u);
}

// Whole level-2 and level-3 buffers: encoded byte for byte and decoded back.
void CheckBuffers(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::vector<uint8_t> input = Load(VectorDir() / (std::string(name) + ".in"));
    ASSERT_FALSE(input.empty()) << name;
    for (const auto& [level, ext] : {std::pair{TCompressionLevel::clDefault, ".l2"},
                                     std::pair{TCompressionLevel::clMax, ".l3"}}) {
      SCOPED_TRACE(std::string(name) + ext);
      const std::vector<uint8_t> expected = Load(VectorDir() / (std::string(name) + ext));
      ASSERT_FALSE(expected.empty());
      std::vector<uint8_t> out;
      size_t out_size = 0;
      ASSERT_TRUE(aaCompressBuffer(input, out, level, out_size));
      EXPECT_EQ(out_size, expected.size());
      EXPECT_EQ(out, expected);

      std::vector<uint8_t> decoded;
      size_t size = input.size();
      ASSERT_TRUE(aaDecompressBuffer(expected, decoded, level, size));
      EXPECT_EQ(size, input.size());
      EXPECT_EQ(decoded, input);
    }
  }
}

TEST(PpmdBufferTest, ShortInputsMatchReferenceBothWays) {
  CheckBuffers({"one_byte", "sentence"});
}

// Longer inputs: the 2 MB one spans several blocks at level 2 and fills nearly all of the
// level-3 pool in its first block.
TEST(PpmdBufferTest, LongInputsMatchReferenceBothWays) {
  CheckBuffers({"text20k", "random64k", "repeat100k", "image_bmp", "mixed2m"});
}

}  // namespace
}  // namespace hv
