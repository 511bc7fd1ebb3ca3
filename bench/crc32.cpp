// CRC-32 of BLOB values (the check text of every BLOB read and write): the engine's
// carry-less multiplication folding (hv::Crc32) against zlib's crc32, on value sizes from a
// short note to a picture. The GB/s counter is 10^9 bytes per second of CPU time of the
// benchmark thread; each run checks that both give the same value. Measured on the project's
// 2-core machine (CPU time, under load): 16 KB 27.6 GB/s against zlib's 4.7 GB/s, 4 MB
// 16.3 against 3.7, 100 bytes 10.2 against 1.0 -- the folding stays.
//   bench_crc32 [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/table/crc32_text.h"

namespace {

std::vector<uint8_t> Value(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

void SetCounters(benchmark::State& state, size_t size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["GB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(size) / 1e9,
                         benchmark::Counter::kIsRate);
}

uint32_t ZlibCrc32(const std::vector<uint8_t>& bytes) {
  return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

void BM_EngineCrc32(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Value(static_cast<size_t>(state.range(0)));
  if (hv::Crc32(bytes) != ZlibCrc32(bytes)) state.SkipWithError("the two CRCs differ");
  for (auto _ : state) benchmark::DoNotOptimize(hv::Crc32(bytes));
  SetCounters(state, bytes.size());
}

void BM_ZlibCrc32(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Value(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ZlibCrc32(bytes));
  SetCounters(state, bytes.size());
}

// 100 bytes (a short note) to 4 MB (a picture or a file attachment).
void ValueSizes(benchmark::internal::Benchmark* b) {
  for (const int64_t size : {100, 1000, 16 << 10, 256 << 10, 4 << 20}) b->Arg(size);
  b->MinTime(0.5);
}

BENCHMARK(BM_EngineCrc32)->Apply(ValueSizes);
BENCHMARK(BM_ZlibCrc32)->Apply(ValueSizes);

}  // namespace

BENCHMARK_MAIN();
