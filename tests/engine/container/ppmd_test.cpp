// PPMd variant G blocks against the vectors made with the reference coder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/container/compression.h"
#include "engine/container/ppmd_model.h"

namespace hv {
namespace {

std::filesystem::path VectorDir() {
  const char* root = std::getenv("HV_SHARED_TESTDATA");
  if (root == nullptr) return {};
  return std::filesystem::path(root) / "ppmd";
}

std::vector<uint8_t> Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#define SKIP_WITHOUT_VECTORS()                                                    \
  if (VectorDir().empty() || !std::filesystem::exists(VectorDir() / "README.md")) \
  GTEST_SKIP() << "HV_SHARED_TESTDATA/ppmd is absent: reference vectors not checked"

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
  SKIP_WITHOUT_VECTORS();
  TPpmdModel model;
  for (const RawBlockCase& c : kRawBlocks) {
    SCOPED_TRACE(c.block);
    const std::vector<uint8_t> input = Load(VectorDir() / c.input);
    const std::vector<uint8_t> expected = Load(VectorDir() / c.block);
    ASSERT_FALSE(input.empty());
    std::vector<uint8_t> encoded;
    model.EncodeBlock(input, c.order, c.memory_mb, encoded);
    EXPECT_EQ(encoded, expected);

    std::vector<uint8_t> decoded(input.size());
    EXPECT_EQ(model.DecodeBlock(expected, decoded), static_cast<ptrdiff_t>(input.size()));
    EXPECT_EQ(decoded, input);
  }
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
  SKIP_WITHOUT_VECTORS();
  CheckBuffers({"one_byte", "sentence"});
}

// Longer inputs: the 2 MB one spans several blocks at level 2 and fills nearly all of the
// level-3 pool in its first block.
TEST(PpmdBufferTest, LongInputsMatchReferenceBothWays) {
  SKIP_WITHOUT_VECTORS();
  CheckBuffers({"text20k", "random64k", "repeat100k", "image_bmp", "mixed2m"});
}

}  // namespace
}  // namespace hv
