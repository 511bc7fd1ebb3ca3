// Reads arbitrary bytes as the start of a table's data file: version detection, table
// header and field headers. Must never crash; damaged input raises an exception.
// Headers that read cleanly and use an unambiguous version are written again and must
// read back the same.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "engine/table/table_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hv;
  TTableHeaders headers;
  try {
    headers = ReadTableHeaders(std::span<const uint8_t>(data, size), "fuzz");
  } catch (const std::exception&) {
    return 0;
  }
  // Versions that both readers and the writer put in the same layout; short record-ID
  // names so that offset 40 of a current header holds no stray version.
  const double v = headers.header.Version;
  const bool earlier = headers.layout == TTableHeaderLayout::kEarlier && v > 1.11 && v < 4.49;
  const bool current = headers.layout == TTableHeaderLayout::kCurrent && v == 4.5 &&
                       headers.header.AutoIncFieldName.size() < 30;
  if (!earlier && !current) return 0;
  const std::vector<uint8_t> bytes = headers.Serialize();
  TTableHeaders again;
  try {
    again = ReadTableHeaders(bytes, "fuzz");
  } catch (const std::exception&) {
    std::abort();  // what was written must read back
  }
  if (!(again.header == headers.header) || !(again.fields == headers.fields) ||
      again.layout != headers.layout) {
    std::abort();
  }
  return 0;
}
