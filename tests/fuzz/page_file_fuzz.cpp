// Opens arbitrary bytes as a container file and reads its pages. The first input byte picks
// the way of opening (bit 0: in memory, which also tries writes; bit 1: with a password);
// the rest is the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/container/page_file.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hv-page-file-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) abort();
    return pattern + "/f.edb";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string& path = ScratchFile();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const bool in_memory = flags & 1;
  try {
    hv::TPageFileManager pf(path, in_memory ? 2 : 0, (flags & 2) ? "pw" : "", "", "", in_memory,
                            4096, 8);
    std::vector<uint8_t> buffer(static_cast<size_t>(pf.PageDataSize()));
    const int32_t pages = std::min<int32_t>(pf.Header().PageCount, 64);
    for (int32_t n = 1; n < pages; ++n) {
      hv::TPageHeader header;
      pf.ReadPage(n, header, buffer);
      pf.ReadPage(n, header, {}, nullptr, 0);
    }
    if (in_memory && pf.PageSize() <= 65536 && pf.Header().PageCount < 4096) {
      pf.AddPages(2);
      hv::TPageHeader header;
      header.EncryptionType = pf.IsEncrypted() ? 1 : 0;
      pf.WritePage(pf.Header().PageCount - 1, header, buffer);
      pf.SetStreamSize(pf.PageSize());
    }
  } catch (const std::exception&) {
  }
  return 0;
}
