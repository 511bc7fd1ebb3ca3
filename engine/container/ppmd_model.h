// PPMd variant G: Dmitry Shkarin's PPMII context model and the carry-less range coder
// (top 2^24, bottom 2^15). One encoded block is the 4-byte parameter word followed by the
// coder bytes of every input byte, the end-of-data symbol (an escape past the order-0
// context) and the 4 flush bytes.
//
// The model lives in one memory pool of the block's size, handed out by the variant's
// sub-allocator in 12-byte units (38 size classes, free lists, 128 x 128 units held back
// until the rest is used up) with 32-bit references, so that it runs out of memory and
// restarts at the same byte as the reference coder. Variant G has no text area: a symbol
// seen once in a context leads to a one-unit placeholder context that becomes a real one
// when the model needs it.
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
  // max_order 2..16, memory_mb 1..256 (std::invalid_argument otherwise). Throws
  // std::bad_alloc when the pool cannot be had.
  void EncodeBlock(std::span<const uint8_t> input, int max_order, int memory_mb,
                   std::vector<uint8_t>& out);

  // Decodes one encoded block into the front of `out`, never writing past its end and never
  // reading past `block`. Returns the number of bytes produced, 0 for a block of another
  // variant letter, or -1 when the block is corrupt, truncated, names order 1 or decodes to
  // more than out.size() bytes.
  ptrdiff_t DecodeBlock(std::span<const uint8_t> block, std::span<uint8_t> out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hv
