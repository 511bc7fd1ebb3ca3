// Block compression speed and ratio at levels 1-3 on the 2 MB mixed-text vector
// (tests/data/ppmd/mixed2m.in). The MB/s counter is 10^6 input bytes per second of
// CPU time of the benchmark thread (steadier than wall time on a shared machine); ratio is
// compressed size / input size. Reference coder figures on this input, for comparison:
// level 2 encode 15.5 MB/s, decode 14.9 MB/s; level 3 encode 3.8, decode 4.5.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/container/compression.h"

namespace {

const std::vector<uint8_t>& Input() {
  static const std::vector<uint8_t> data = [] {
    std::ifstream in(HV_BENCH_TEST_DATA "/ppmd/mixed2m.in", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  return data;
}

void SetCounters(benchmark::State& state, size_t input_size, size_t packed_size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_size));
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(input_size) / 1e6,
      benchmark::Counter::kIsRate);
  state.counters["ratio"] = static_cast<double>(packed_size) / static_cast<double>(input_size);
  state.counters["bytes_out"] = static_cast<double>(packed_size);
}

void BM_Compress(benchmark::State& state) {
  const auto level = static_cast<hv::TCompressionLevel>(state.range(0));
  const std::vector<uint8_t>& input = Input();
  if (input.empty()) {
    state.SkipWithError("tests/data/ppmd/mixed2m.in not found");
    return;
  }
  std::vector<uint8_t> out;
  size_t out_size = 0;
  for (auto _ : state) {
    if (!hv::aaCompressBuffer(input, out, level, out_size)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, input.size(), out_size);
}

void BM_Decompress(benchmark::State& state) {
  const auto level = static_cast<hv::TCompressionLevel>(state.range(0));
  const std::vector<uint8_t>& input = Input();
  if (input.empty()) {
    state.SkipWithError("tests/data/ppmd/mixed2m.in not found");
    return;
  }
  std::vector<uint8_t> packed;
  size_t packed_size = 0;
  hv::aaCompressBuffer(input, packed, level, packed_size);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    size_t size = input.size();
    if (!hv::aaDecompressBuffer(packed, out, level, size)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(state, input.size(), packed_size);
}

BENCHMARK(BM_Compress)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decompress)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
