// Feeds arbitrary bytes to the level-1, 2 and 3 decompressors. The first byte picks the level,
// the next two the recorded uncompressed size; the rest is the compressed input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/container/compression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const auto level = static_cast<hv::TCompressionLevel>(1 + data[0] % 3);
  size_t expected = data[1] | (data[2] << 8);
  std::vector<uint8_t> out;
  const size_t recorded = expected;
  if (hv::aaDecompressBuffer(data + 3, size - 3, out, level, expected)) {
    if (out.size() != expected) __builtin_trap();
    if (level != hv::TCompressionLevel::clFastest && expected > recorded) __builtin_trap();
  }
  return 0;
}
