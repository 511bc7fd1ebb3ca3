// Sequential write and read of one 64 MB file through the table file layer: in a dfmNormal
// container without and with a password, against a plain file in a directory. Prints MB/s
// (best of three runs) and the ratio to the plain file.
//   bench_container_io [scratch folder]     (default: the system temporary folder)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/page_file.h"
#include "engine/container/plain_file_system.h"

namespace {

// 1024 chunks of 64 KiB make one pass; the loop counters are int32_t, and 64 << 20 fits in them.
constexpr int32_t kFileSize = 64 << 20;
constexpr size_t kChunk = 64 << 10;
constexpr int kRuns = 3;

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  double write_mbs = 0;
  double read_mbs = 0;
};

// `make` opens a fresh store; the file is written, closed, reopened and read back.
Result Measure(const std::function<std::unique_ptr<hv::TAbstractPlainFileSystem>()>& make) {
  // A fixed pattern (i * 131 + 7, cut to a byte) gives the read-back check something other than
  // zeros to compare.
  std::vector<uint8_t> chunk(kChunk);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 131 + 7);
  // The shortest time over the runs wins; 1e9 seconds only seeds the minimum.
  double best_write = 1e9, best_read = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    // The write and the read of one run share this store, so the read finds the file just written.
    auto store = make();
    best_write =
        std::min(best_write, Seconds([&] {
                   hv::TAbstractFile* file = store->OpenFile("data.dat", true, false, false);
                   for (int32_t done = 0; done < kFileSize; done += static_cast<int32_t>(kChunk)) {
                     file->WriteBuffer(chunk);
                   }
                   store->CloseFile(file);
                 }));
    best_read =
        std::min(best_read, Seconds([&] {
                   hv::TAbstractFile* file = store->OpenFile("data.dat", false, true, false);
                   std::vector<uint8_t> buffer(kChunk);
                   for (int32_t done = 0; done < kFileSize; done += static_cast<int32_t>(kChunk)) {
                     file->ReadBuffer(buffer);
                   }
                   // Only the last chunk read is compared; a mismatch stops the whole program with
                   // status 1.
                   if (buffer != chunk) {
                     std::fprintf(stderr, "read back differs\n");
                     std::exit(1);
                   }
                   store->CloseFile(file);
                 }));
  }
  // Megabytes are 2^20 bytes here, so mb is 64.
  const double mb = kFileSize / 1048576.0;
  return {mb / best_write, mb / best_read};
}

}  // namespace

int main(int argc, char** argv) {
  std::string pattern =
      ((argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path()) /
       "hv-bench-XXXXXX")
          .string();
  // mkdtemp replaces the trailing XXXXXX inside pattern, which then names the created folder.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;

  // The plain-file result is the divisor of both ratio columns.
  const Result plain = Measure([&] { return std::make_unique<hv::TDiskPlainFileSystem>(dir); });
  auto container = [&](const char* password) {
    // dir is captured by reference and outlives every call Measure makes to these factories; each
    // call opens bench.edb in the same folder.
    return [&dir, password] {
      const std::string db = (dir / "bench.edb").string();
      return std::make_unique<hv::TESFSPlainFileSystem>(db, true, false, false, hv::dfmNormal,
                                                        hv::kStoreKindContainer, password);
    };
  };
  const Result open_container = Measure(container(""));
  const Result locked_container = Measure(container("bench-password"));
  // The folder is removed before printing; pattern still holds its name for the header line.
  std::filesystem::remove_all(dir);

  std::printf("64 MB file, 64 KB chunks, best of %d, folder %s\n", kRuns, pattern.c_str());
  std::printf("%-34s %10s %10s %10s %10s\n", "", "write MB/s", "read MB/s", "write x", "read x");
  auto row = [&](const char* name, const Result& r) {
    std::printf("%-34s %10.1f %10.1f %10.2f %10.2f\n", name, r.write_mbs, r.read_mbs,
                r.write_mbs / plain.write_mbs, r.read_mbs / plain.read_mbs);
  };
  row("plain file", plain);
  row("container dfmNormal", open_container);
  row("container dfmNormal, password", locked_container);
  return 0;
}
