// PPMd variant G: Dmitry Shkarin's PPMII context model with its sub-allocator (12-byte units
// in 38 size classes, 32-bit references inside a single memory pool) and the carry-less range
// coder. One encoded block is the 4-byte parameter word followed by the coder bytes of every
// input byte, the end-of-data symbol and the 4 flush bytes.
//
// A TPpmdModel owns its memory pool and keeps it while consecutive blocks ask for the same
// size. It is not thread-safe; callers serialise access (see compression.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace hv {

// Parameter word of an encoded block: 0x6000 + ((memory MB - 1) << 4) + (order - 1).
constexpr uint32_t PpmdParameterWord(int max_order, int memory_mb) {
  return 0x6000u + (static_cast<uint32_t>(memory_mb - 1) << 4) +
         static_cast<uint32_t>(max_order - 1);
}

class TPpmdModel {
 public:
  TPpmdModel();
  ~TPpmdModel();
  TPpmdModel(const TPpmdModel&) = delete;
  TPpmdModel& operator=(const TPpmdModel&) = delete;

  // Appends one encoded block (parameter word + coder bytes) for `input` to `out`.
  // max_order 2..16, memory_mb 1..256. Throws std::bad_alloc when the pool cannot be had.
  void EncodeBlock(std::span<const uint8_t> input, int max_order, int memory_mb,
                   std::vector<uint8_t>& out);

  // Decodes one encoded block into the front of `out`, never writing past its end and never
  // reading past `block`. Returns the number of bytes produced, 0 for a block of another
  // variant letter, or -1 when the block is corrupt, truncated or decodes to more than
  // out.size() bytes.
  ptrdiff_t DecodeBlock(std::span<const uint8_t> block, std::span<uint8_t> out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hv
