/*
 * Dispatches buffer compression and decompression by level. Level 0 copies, and level 1 runs one
 * zlib deflate or inflate stream into a vector grown in steps. Levels 2 and 3 frame each PPMd
 * block with a 4-byte length and hold the shared model's mutex for the whole call. The public
 * functions turn exceptions into a false return. aaDecompressPrefix inflates only as much of a
 * level-1 stream as its output span holds.
 */
#include "engine/container/compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/container/little_endian.h"
#include "engine/container/ppmd_model.h"

namespace hv {
namespace {

// Holds the input slice per framed block, the model order and the model memory in megabytes, all
// passed unchanged to EncodeBlock.
struct PpmdLevel {
  size_t block_size;
  int order;
  int memory_mb;
};

constexpr PpmdLevel kLevel2{819200, 5, 20};
constexpr PpmdLevel kLevel3{1638400, 16, 50};

// The one model of levels 2 and 3 and its pool, shared by every caller.
struct SharedModel {
  std::mutex mutex;
  TPpmdModel model;
};

SharedModel& Shared() {
  static SharedModel shared;
  return shared;
}

bool DeflateLevel1(const uint8_t* in, size_t n, std::vector<uint8_t>& out, size_t& out_size) {
  // Starts from about 110% of the input plus a margin, rounded down to a multiple of 256. For
  // example, n = 1000 gives (100 + 1000 + 267) / 256 * 256 = 1280 bytes.
  out.assign((n / 10 + n + 267) / 256 * 256, 0);
  z_stream zs{};
  if (deflateInit2(&zs, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("error");
  }
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc;
  // Z_FINISH is repeated until the stream ends. A Z_BUF_ERROR with a full output only means more
  // room is needed, which the 256-byte growth below provides.
  while ((rc = deflate(&zs, Z_FINISH)) != Z_STREAM_END) {
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      deflateEnd(&zs);
      throw std::runtime_error("error");
    }
    if (zs.avail_out == 0) {
      const size_t used = out.size();
      out.resize(used + 256);
      zs.next_out = out.data() + used;
      zs.avail_out = 256;
    }
  }
  out_size = zs.total_out;
  deflateEnd(&zs);
  // Trims the vector to what deflate wrote, so out.size() equals out_size on return.
  out.resize(out_size);
  return out_size > 0;
}

bool InflateLevel1(const uint8_t* in, size_t n, std::vector<uint8_t>& out, size_t& size) {
  // Without a recorded size, the first buffer is the input length rounded up to 256. For example,
  // 300 input bytes start with 512.
  const size_t step = size != 0 ? size : (n + 255) / 256 * 256;
  out.assign(step, 0);
  z_stream zs{};
  if (inflateInit2(&zs, 15) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in);
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  bool ok = false;
  for (;;) {
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      ok = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    if (zs.avail_out == 0) {
      // Grow by the recorded size, or by the current length when that is larger, so that a
      // small recorded size never makes growing quadratic.
      const size_t used = out.size();
      const size_t grow = std::max(step, used);
      out.resize(used + grow);
      zs.next_out = out.data() + used;
      zs.avail_out = static_cast<uInt>(grow);
    } else if (zs.avail_in == 0 || rc == Z_BUF_ERROR) {
      break;  // truncated stream: no more input, no end
    }
  }
  const size_t produced = zs.total_out;
  inflateEnd(&zs);
  if (!ok || produced == 0) return false;
  out.resize(produced);
  size = produced;
  return true;
}

bool CompressPpmd(const uint8_t* in, size_t n, std::vector<uint8_t>& out, size_t& out_size,
                  const PpmdLevel& level) {
  out.clear();
  out.reserve(n + n / 20 + 50);
  SharedModel& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  // Each slice of block_size bytes becomes one framed block. A 2 000 000-byte input at level 2
  // gives blocks of 819 200, 819 200 and 361 600 bytes.
  for (size_t pos = 0; pos < n; pos += level.block_size) {
    const size_t len = std::min(level.block_size, n - pos);
    const size_t length_at = out.size();
    // The length slot is appended first and patched after encoding, once the encoded size is
    // known.
    out.resize(length_at + 4);
    shared.model.EncodeBlock(std::span<const uint8_t>(in + pos, len), level.order, level.memory_mb,
                             out);
    WriteLE<uint32_t>(out.data() + length_at, static_cast<uint32_t>(out.size() - length_at - 4));
  }
  out_size = out.size();
  return out_size > 0;
}

bool DecompressPpmd(const uint8_t* in, size_t n, std::vector<uint8_t>& out, size_t& size) {
  // The output is sized to the recorded size up front, and each DecodeBlock call receives only the
  // part of it not yet filled.
  out.assign(size, 0);
  size_t produced = 0;
  size_t pos = 0;
  SharedModel& shared = Shared();
  std::lock_guard<std::mutex> lock(shared.mutex);
  while (pos < n) {
    // Fewer than four remaining bytes cannot hold a length prefix. A length running past the input
    // is rejected before any decoding.
    if (n - pos < 4) return false;
    const uint32_t len = ReadLE<uint32_t>(in + pos);
    pos += 4;
    if (len > n - pos) return false;
    const ptrdiff_t got =
        shared.model.DecodeBlock(std::span<const uint8_t>(in + pos, len),
                                 std::span<uint8_t>(out.data() + produced, out.size() - produced));
    if (got < 0) return false;
    produced += static_cast<size_t>(got);
    pos += len;
  }
  // An input that decodes to no bytes counts as failure, matching the compressor's false for an
  // empty output.
  if (produced < 1) return false;
  out.resize(produced);
  size = produced;
  return true;
}

}  // namespace

bool aaCompressBuffer(const uint8_t* in_buf, size_t in_size, std::vector<uint8_t>& out_buf,
                      TCompressionLevel level, size_t& out_size) {
  if (in_buf == nullptr) throw std::invalid_argument("aaCompressBuffer - inBuf = nil");
  out_size = 0;
  try {
    switch (level) {
      case TCompressionLevel::clNone:
        out_buf.assign(in_buf, in_buf + in_size);
        out_size = in_size;
        // An empty input copies to nothing and therefore returns false.
        return out_size > 0;
      case TCompressionLevel::clFastest:
        return DeflateLevel1(in_buf, in_size, out_buf, out_size);
      case TCompressionLevel::clDefault:
        return CompressPpmd(in_buf, in_size, out_buf, out_size, kLevel2);
      case TCompressionLevel::clMax:
        return CompressPpmd(in_buf, in_size, out_buf, out_size, kLevel3);
    }
    // Reached only for a level value outside the four enumerators.
    return false;
  } catch (...) {
    // Translated: the codec interface answers failure (and an empty output) with false.
    out_size = 0;
    return false;
  }
}

bool aaDecompressBuffer(const uint8_t* in_buf, size_t in_size, std::vector<uint8_t>& out_buf,
                        TCompressionLevel level, size_t& size) {
  // A zero recorded size is refused before any allocation or codec work.
  if (size == 0 || in_buf == nullptr) return false;
  try {
    switch (level) {
      case TCompressionLevel::clNone:
        // Level-0 data is stored as is, so there is nothing to decompress and the call reports
        // failure.
        return false;
      case TCompressionLevel::clFastest:
        return InflateLevel1(in_buf, in_size, out_buf, size);
      case TCompressionLevel::clDefault:
      case TCompressionLevel::clMax:
        return DecompressPpmd(in_buf, in_size, out_buf, size);
    }
    return false;
  } catch (...) {
    // Translated: damaged or foreign input answers false, as the interface says.
    return false;
  }
}

bool aaDecompressPrefix(const uint8_t* in_buf, size_t in_size, std::span<uint8_t> out) {
  if (in_buf == nullptr || out.empty()) return false;
  z_stream zs{};
  if (inflateInit2(&zs, 15) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(in_buf);
  // avail_in is a 32-bit count, so longer input is clamped. The loop below stops as soon as `out`
  // is full, so later input is not read.
  zs.avail_in = static_cast<uInt>(std::min<size_t>(in_size, UINT32_MAX));
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = Z_OK;
  while (zs.avail_out > 0 && rc == Z_OK) rc = inflate(&zs, Z_SYNC_FLUSH);
  // Success needs `out` filled. Reaching stream end exactly as it fills is accepted, but ending
  // earlier is not.
  const bool ok = zs.avail_out == 0 && (rc == Z_OK || rc == Z_STREAM_END);
  inflateEnd(&zs);
  return ok;
}

}  // namespace hv
