// Opens a small container with arbitrary bytes left beside it as its journal. The first input
// byte picks the way of opening (bit 0: read-only, which rolls back in memory; otherwise the
// journal is applied to the file); the rest is the journal. Every page is read afterwards.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/container/change_journal.h"
#include "engine/container/page_file.h"
#include "engine/container/single_file_system.h"

namespace {

struct TScratch {
  std::string dir;
  std::string pristine;
  std::string path;
};

const TScratch& Scratch() {
  static const TScratch scratch = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "hv-journal-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) abort();
    TScratch s{pattern, pattern + "/pristine.edb", pattern + "/f.edb"};
    hv::TESingleFileSystem fs(s.pristine, hv::kOpenModeCreate, false, "", "", "", 544, 2);
    const int32_t h = fs.FileOpen("a.bin", hv::kOpenModeCreate);
    std::vector<uint8_t> bytes(3000, 7);
    fs.FileWrite(h, bytes);
    fs.FileClose(h);
    return s;
  }();
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const TScratch& s = Scratch();
  std::filesystem::copy_file(s.pristine, s.path, std::filesystem::copy_options::overwrite_existing);
  {
    std::ofstream out(hv::TChangeJournal::PathFor(s.path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  try {
    hv::TPageFileManager pf(s.path, (data[0] & 1) ? 0 : 2, "", "", "", false, 544, 2);
    std::vector<uint8_t> page(static_cast<size_t>(pf.PageDataSize()));
    for (int32_t p = 1; p < std::min(pf.Header().PageCount, 64); ++p) {
      hv::TPageHeader header;
      pf.ReadPage(p, header, page);
    }
  } catch (const std::exception&) {
    // A journal that cannot be applied, or the container it left, is reported.
  }
  std::filesystem::remove(hv::TChangeJournal::PathFor(s.path));
  return 0;
}
