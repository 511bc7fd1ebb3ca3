// CSV reader of the table import: any text either splits into records or raises a
// "line N: ..." error; records written back with CsvField split into the same fields.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/catalogue/catalogue_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<hv::TCsvRecord> records;
  try {
    records = hv::ParseCsv(text);
  } catch (const std::runtime_error& e) {
    if (std::string_view(e.what()).substr(0, 5) != "line ") std::abort();
    return 0;
  }
  std::string again;
  for (const hv::TCsvRecord& r : records) {
    for (size_t k = 0; k < r.Fields.size(); ++k) {
      if (k > 0) again += ',';
      again += hv::CsvField(r.Fields[k]);
    }
    again += "\r\n";
  }
  const std::vector<hv::TCsvRecord> reparsed = hv::ParseCsv(again);
  if (reparsed.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i)
    if (reparsed[i].Fields != records[i].Fields) std::abort();
  return 0;
}
