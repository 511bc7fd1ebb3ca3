// Registry file reader: any text either parses or raises TRegFileError naming a line of the
// text; what parses is found again by its key paths, and every value reads as a number or a
// string only when its type says so.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/exchange/registry/edition_registry.h"
#include "app/exchange/registry/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hv::TRegFile file;
  try {
    file = hv::ParseRegFile(text);
  } catch (const hv::TRegFileError& e) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (e.Line() < 1 || static_cast<size_t>(e.Line()) > lines) std::abort();
    if (std::string_view(e.what()).substr(0, 5) != "line ") std::abort();
    return 0;
  }
  for (const hv::TRegKey& key : file.Keys) {
    const hv::TRegKey* found = file.FindKey(key.Path);
    if (found == nullptr || !hv::SameAsciiText(found->Path, key.Path)) std::abort();
    for (const auto& [name, value] : key.Values) {
      if (key.Find(name) == nullptr) std::abort();
      if (value.AsDword().has_value() != (value.Type == hv::kRegDword)) std::abort();
      if (value.AsString().has_value() !=
          (value.Type == hv::kRegSz || value.Type == hv::kRegExpandSz))
        std::abort();
    }
    // The edition values of any key read without fault.
    if (auto values = hv::EditionValuesOf(&key)) {
      for (int year = hv::kFirstEdition; year <= hv::kLastEdition; ++year)
        (void)hv::EditionDatabasePath(year, *values);
    }
  }
  return 0;
}
