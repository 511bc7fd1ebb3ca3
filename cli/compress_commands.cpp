// hvdb compress / decompress: run the block compression operations on files, for diagnosis.
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "engine/container/compression.h"

namespace hv::cli {
namespace {

// Reads the file byte for byte through stream iterators, so an empty file gives an empty vector.
// Only a failed open throws, and main reports that with exit status 1.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes only the first `size` bytes of `data`, because the compression and decompression calls
// report their output length apart from the vector's size. The trunc flag replaces any existing
// OUT.
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TCompressionLevel ParseLevel(const Args& args) {
  // The fallback -1 lies outside [0, 255], so a negative result can only mean --level was not
  // given. A given value that is out of range already throws UsageError inside Number.
  const int64_t level = args.Number("level", -1, 0, 255);
  if (level < 0) throw UsageError("missing option: --level N");
  return static_cast<TCompressionLevel>(level);
}

HvdbCommand compress_cmd{"compress",
                         "compress --level N IN OUT  compress a file as a BLOB value is compressed",
                         {"IN", "OUT", "--level N"}, [](Args& args) {
                           const TCompressionLevel level = ParseLevel(args);
                           const std::vector<uint8_t> input = ReadWholeFile(args.At(0, "IN"));
                           std::vector<uint8_t> output;
                           size_t out_size = 0;
                           // On failure the command exits with 1 before OUT is touched, because
                           // the file is only written after a successful call.
                           if (!aaCompressBuffer(input, output, level, out_size)) {
                             std::cerr << "compression failed\n";
                             return 1;
                           }
                           WriteWholeFile(args.At(1, "OUT"), output, out_size);
                           std::cout << input.size() << " -> " << out_size << " bytes\n";
                           return 0;
                         }};

HvdbCommand decompress_cmd{
    "decompress",
    "decompress --level N --size BYTES IN OUT  decompress a file with its uncompressed size",
    {"IN", "OUT", "--level N", "--size BYTES"}, [](Args& args) {
      const TCompressionLevel level = ParseLevel(args);
      // The uncompressed size must be given, and it is capped at INT32_MAX. The same -1 fallback
      // marks the option as missing.
      const int64_t size_value = args.Number("size", -1, 0, INT32_MAX);
      if (size_value < 0) throw UsageError("missing option: --size BYTES");
      size_t size = static_cast<size_t>(size_value);
      const std::vector<uint8_t> input = ReadWholeFile(args.At(0, "IN"));
      std::vector<uint8_t> output;
      // The write and the size report below both use `size` as it stands after this call.
      if (!aaDecompressBuffer(input, output, level, size)) {
        std::cerr << "decompression failed\n";
        return 1;
      }
      WriteWholeFile(args.At(1, "OUT"), output, size);
      std::cout << input.size() << " -> " << size << " bytes\n";
      return 0;
    }};

}  // namespace
}  // namespace hv::cli
