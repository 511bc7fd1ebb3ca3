/*
 * Exercises aaCompressBuffer and aaDecompressBuffer at each TCompressionLevel. clNone returns the
 * input as is, and clFastest writes one stream that starts with the zlib header bytes 0x78 0x01.
 * clDefault writes PPMd blocks, each a little-endian length followed by that many bytes that begin
 * with a parameter word, and clMax round-trips under the same rules as clDefault. Decompression
 * takes the expected size in and reports the real size out. The helpers make text-like, random and
 * repetitive input, so ratios, block cutting, error paths, damaged input and concurrent calls can
 * all be checked.
 */
#include "engine/container/compression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/container/ppmd_model.h"

namespace hv {
namespace {

using L = TCompressionLevel;

std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// Words are drawn by a fixed-seed mt19937, so every run builds the same text; about one word in
// nine ends a sentence, and the result is cut to exactly n bytes.
std::vector<uint8_t> Text(size_t n) {
  static const char* const kWords[] = {"cheat",  "code",  "level", "the",    "player", "unlock",
                                       "weapon", "press", "and",   "secret", "map",    "god"};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) {
    s += kWords[rng() % 12];
    s += (rng() % 9 == 0) ? ".\n" : " ";
  }
  s.resize(n);
  return Bytes(s);
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

std::vector<uint8_t> Repetitive(size_t n) {
  std::vector<uint8_t> v(n);
  // Runs of 1000 bytes alternate: even runs repeat the 9-byte pattern and odd runs are zeros, so i
  // = 1500 lies in run 1 and is 0.
  for (size_t i = 0; i < n; ++i) v[i] = (i / 1000) % 2 ? 0 : "abcabcabd"[i % 9];
  return v;
}

// Reads four bytes at `at` as a little-endian 32-bit value; the top byte is cast first so that
// shifting it by 24 cannot overflow a signed int.
uint32_t U32At(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | (v[at + 1] << 8) | (v[at + 2] << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

TEST(CompressionTest, RoundTripEveryLevelAndKindOfData) {
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
      {"one byte", Bytes("x")},
      {"text", Text(50000)},
      {"random", Random(30000, 1)},
      {"repetitive", Repetitive(60000)},
  };
  for (const L level : {L::clNone, L::clFastest, L::clDefault, L::clMax}) {
    for (const auto& [what, input] : inputs) {
      SCOPED_TRACE(std::string(what) + " at level " + std::to_string(static_cast<int>(level)));
      std::vector<uint8_t> packed;
      size_t packed_size = 0;
      ASSERT_TRUE(aaCompressBuffer(input, packed, level, packed_size));
      ASSERT_EQ(packed.size(), packed_size);
      // clNone only copies, so at that level there is nothing to decompress.
      if (level == L::clNone) {
        EXPECT_EQ(packed, input);
        continue;
      }
      if (std::string(what) == "text" || std::string(what) == "repetitive") {
        // Text and repetitive input must shrink below half their size; random input only has to
        // round-trip.
        EXPECT_LT(packed_size, input.size() / 2);
      }
      std::vector<uint8_t> unpacked;
      size_t size = input.size();
      ASSERT_TRUE(aaDecompressBuffer(packed, unpacked, level, size));
      EXPECT_EQ(size, input.size());
      EXPECT_EQ(unpacked, input);
    }
  }
}

TEST(CompressionTest, Level1EmptyInputIsAValidStreamThatDoesNotDecompress) {
  const uint8_t nothing = 0;
  std::vector<uint8_t> packed;
  size_t packed_size = 0;
  // Zero bytes from a non-null pointer are accepted for compression, unlike a null pointer (see
  // FailureRules).
  ASSERT_TRUE(aaCompressBuffer(&nothing, 0, packed, L::clFastest, packed_size));
  ASSERT_GE(packed_size, 8u);
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ(packed[1], 0x01);
  size_t size = 0;
  std::vector<uint8_t> out;
  EXPECT_FALSE(aaDecompressBuffer(packed, out, L::clFastest, size));
}

TEST(CompressionTest, Level1GrowsPastAnUnderstatedSize) {
  const std::vector<uint8_t> input = Text(100000);
  std::vector<uint8_t> packed;
  size_t packed_size = 0;
  ASSERT_TRUE(aaCompressBuffer(input, packed, L::clFastest, packed_size));
  std::vector<uint8_t> out;
  // The stated size of 10 is far below the 100000 real bytes; clFastest keeps growing its output
  // and reports the real size back.
  size_t size = 10;
  ASSERT_TRUE(aaDecompressBuffer(packed, out, L::clFastest, size));
  EXPECT_EQ(size, input.size());
  EXPECT_EQ(out, input);
}

TEST(CompressionTest, Level2CutsTwoMillionBytesIntoThreeBlocks) {
  const std::vector<uint8_t> input = Text(2000000);
  std::vector<uint8_t> packed;
  size_t packed_size = 0;
  ASSERT_TRUE(aaCompressBuffer(input, packed, L::clDefault, packed_size));
  size_t pos = 0;
  int blocks = 0;
  std::vector<uint8_t> joined;
  // clDefault cuts the input into 819200-byte pieces, and 2000000 = 2 × 819200 + 361600.
  const size_t sizes[] = {819200, 819200, 361600};
  while (pos < packed.size()) {
    ASSERT_LT(blocks, 3);
    // Each block is a 4-byte length, then len bytes that begin with the parameter word 0x6134,
    // which DecodeBlock reads itself.
    const uint32_t len = U32At(packed, pos);
    ASSERT_LE(pos + 4 + len, packed.size());
    EXPECT_EQ(U32At(packed, pos + 4), 0x6134u);
    // Each block decodes alone to its share of the input.
    TPpmdModel model;
    std::vector<uint8_t> part(sizes[blocks]);
    EXPECT_EQ(model.DecodeBlock(std::span(packed).subspan(pos + 4, len), part),
              static_cast<ptrdiff_t>(sizes[blocks]));
    joined.insert(joined.end(), part.begin(), part.end());
    pos += 4 + len;
    ++blocks;
  }
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(joined, input);
}

TEST(CompressionTest, BlockOfAnotherVariantDecodesToNothing) {
  const std::vector<uint8_t> input = Text(5000);
  std::vector<uint8_t> packed;
  size_t packed_size = 0;
  ASSERT_TRUE(aaCompressBuffer(input, packed, L::clDefault, packed_size));
  std::vector<uint8_t> variant_h = packed;
  // The parameter word sits at bytes 4..7 little-endian, so byte 5 is its second byte: 0x34 0x61
  // becomes 0x34 0x71, that is 0x7134.
  variant_h[5] = 0x71;  // parameter word 0x7134: variant letter 'H'
  TPpmdModel model;
  std::vector<uint8_t> out(input.size());
  EXPECT_EQ(model.DecodeBlock(std::span(variant_h).subspan(4), out), 0);

  // Alone it produces nothing, which is failure; behind a good block it is skipped.
  size_t size = input.size();
  EXPECT_FALSE(aaDecompressBuffer(variant_h, out, L::clDefault, size));
  std::vector<uint8_t> both = packed;
  both.insert(both.end(), variant_h.begin(), variant_h.end());
  size = input.size();
  // Once an earlier block has produced bytes, a block that decodes to nothing is passed over
  // instead of failing the whole call.
  ASSERT_TRUE(aaDecompressBuffer(both, out, L::clDefault, size));
  EXPECT_EQ(out, input);
}

TEST(CompressionTest, FailureRules) {
  const std::vector<uint8_t> input = Text(1000);
  std::vector<uint8_t> out;
  size_t out_size = 99;
  EXPECT_THROW(
      {
        try {
          // A null input pointer throws std::invalid_argument with this text instead of returning
          // false; the catch checks the text and rethrows for EXPECT_THROW.
          aaCompressBuffer(nullptr, 10, out, L::clFastest, out_size);
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "aaCompressBuffer - inBuf = nil");
          throw;
        }
      },
      std::invalid_argument);
  // Level 4 lies outside the enum's values: the call returns false and resets out_size to 0.
  EXPECT_FALSE(aaCompressBuffer(input, out, static_cast<L>(4), out_size));
  EXPECT_EQ(out_size, 0u);
  EXPECT_FALSE(aaCompressBuffer(std::span<const uint8_t>(), out, L::clDefault, out_size));

  std::vector<uint8_t> packed;
  ASSERT_TRUE(aaCompressBuffer(input, packed, L::clFastest, out_size));
  size_t size = input.size();
  // clNone and an unknown level both refuse to decompress, and so does an expected size of 0.
  EXPECT_FALSE(aaDecompressBuffer(packed, out, L::clNone, size));
  size = input.size();
  EXPECT_FALSE(aaDecompressBuffer(packed, out, static_cast<L>(7), size));
  size = 0;
  EXPECT_FALSE(aaDecompressBuffer(packed, out, L::clFastest, size));
}

TEST(CompressionTest, CorruptOrTruncatedInputFailsCleanly) {
  const std::vector<uint8_t> input = Text(20000);
  for (const L level : {L::clFastest, L::clDefault, L::clMax}) {
    SCOPED_TRACE(static_cast<int>(level));
    std::vector<uint8_t> packed;
    size_t packed_size = 0;
    ASSERT_TRUE(aaCompressBuffer(input, packed, level, packed_size));
    std::vector<uint8_t> out;
    // Truncated anywhere.
    for (size_t cut : {packed.size() - 1, packed.size() / 2, size_t{3}, size_t{6}}) {
      size_t size = input.size();
      EXPECT_FALSE(aaDecompressBuffer(std::span(packed).first(cut), out, level, size)) << cut;
    }
    // A recorded size smaller than the data: PPMd levels refuse to write past it.
    if (level != L::clFastest) {
      // One byte short of the real size makes the PPMd levels fail, whereas clFastest grows past a
      // small size as in Level1GrowsPastAnUnderstatedSize.
      size_t size = input.size() - 1;
      EXPECT_FALSE(aaDecompressBuffer(packed, out, level, size));
    }
    // Flipped bits: either refused or decoded to something, never a crash.
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
      std::vector<uint8_t> bad = packed;
      // The first 8 bytes are left alone, and the XOR value is 1..255, so the chosen byte always
      // changes.
      bad[8 + rng() % (bad.size() - 8)] ^= static_cast<uint8_t>(1 + rng() % 255);
      size_t size = input.size();
      if (aaDecompressBuffer(bad, out, level, size)) {
        // Whenever decoding succeeds, the output vector's size must equal the size reported back.
        EXPECT_EQ(out.size(), size);
        if (level != L::clFastest) {
          EXPECT_LE(size, input.size());
        }
      }
    }
  }
}

// Runs two compressions, then a decompression beside a compression, on separate threads and
// compares them with sequential results, so concurrent calls must not disturb each other's output.
TEST(CompressionTest, TwoThreadsGiveTheSameResultsAsOne) {
  const std::vector<uint8_t> a = Text(300000);
  const std::vector<uint8_t> b = Random(100000, 9);
  for (const L level : {L::clDefault, L::clMax}) {
    std::vector<uint8_t> expect_a, expect_b;
    // n receives packed sizes that the test never uses.
    size_t n = 0;
    ASSERT_TRUE(aaCompressBuffer(a, expect_a, level, n));
    ASSERT_TRUE(aaCompressBuffer(b, expect_b, level, n));
    std::vector<uint8_t> got_a, got_b;
    bool ok_a = false, ok_b = false;
    std::thread ta([&] {
      size_t s = 0;
      ok_a = aaCompressBuffer(a, got_a, level, s);
    });
    std::thread tb([&] {
      size_t s = 0;
      ok_b = aaCompressBuffer(b, got_b, level, s);
    });
    ta.join();
    tb.join();
    EXPECT_TRUE(ok_a && ok_b);
    EXPECT_EQ(got_a, expect_a);
    EXPECT_EQ(got_b, expect_b);

    // A decompression beside a compression of something else.
    std::vector<uint8_t> unpacked;
    bool ok_unpack = false;
    std::thread tc([&] {
      size_t size = a.size();
      ok_unpack = aaDecompressBuffer(expect_a, unpacked, level, size);
    });
    std::thread td([&] {
      size_t s = 0;
      ok_b = aaCompressBuffer(b, got_b, level, s);
    });
    tc.join();
    td.join();
    EXPECT_TRUE(ok_unpack && ok_b);
    EXPECT_EQ(unpacked, a);
    EXPECT_EQ(got_b, expect_b);
  }
}

}  // namespace
}  // namespace hv
