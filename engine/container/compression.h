// Block compression of BLOB values and BLOB header images.
//
// Level 1 is one zlib stream (deflate level 1, window bits 15, memory level 8, default
// strategy). Levels 2 and 3 cut the input into blocks of 819 200 / 1 638 400 bytes; each
// block is stored as a little-endian 32-bit length followed by a PPMd variant G encoded block
// (order 5 with 20 MB, order 16 with 50 MB). The level is not stored in the output: callers
// keep it and pass it back, together with the uncompressed size, to aaDecompressBuffer.
//
// Levels 2 and 3 share one process-wide model behind a mutex, so calls from several threads
// are safe and give the same output as calls from one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hv {

enum class TCompressionLevel : uint8_t { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

// Compresses `in_size` bytes at `in_buf` into `out_buf` (replaced), setting `out_size` to its
// length. Level 0 copies the input. Returns false for levels above 3, on any internal failure
// and when the output would be empty. A null `in_buf` throws
// std::invalid_argument("aaCompressBuffer - inBuf = nil").
bool aaCompressBuffer(const uint8_t* in_buf, size_t in_size, std::vector<uint8_t>& out_buf,
                      TCompressionLevel level, size_t& out_size);

// Decompresses `in_size` bytes at `in_buf` into `out_buf` (replaced). `size` holds the recorded
// uncompressed size on entry and the number of bytes produced on return. Returns false when
// `size` is 0, for levels 0 and above 3, and for corrupt or truncated input; it never writes
// past the recorded size (at levels 2 and 3) nor reads past the input.
bool aaDecompressBuffer(const uint8_t* in_buf, size_t in_size, std::vector<uint8_t>& out_buf,
                        TCompressionLevel level, size_t& size);

// Inflates the first out.size() bytes of a level-1 stream of `in_size` bytes at `in_buf` into
// `out`, reading no more input than they need. False when the stream is damaged or ends
// before that many bytes. (The start of a large image without inflating all of it.)
bool aaDecompressPrefix(const uint8_t* in_buf, size_t in_size, std::span<uint8_t> out);

// Span conveniences over the two operations.
inline bool aaCompressBuffer(std::span<const uint8_t> in, std::vector<uint8_t>& out,
                             TCompressionLevel level, size_t& out_size) {
  static const uint8_t kEmpty = 0;
  return aaCompressBuffer(in.data() ? in.data() : &kEmpty, in.size(), out, level, out_size);
}
inline bool aaDecompressBuffer(std::span<const uint8_t> in, std::vector<uint8_t>& out,
                               TCompressionLevel level, size_t& size) {
  static const uint8_t kEmpty = 0;
  return aaDecompressBuffer(in.data() ? in.data() : &kEmpty, in.size(), out, level, size);
}

}  // namespace hv
