// Reads arbitrary bytes as the start of a table's data file: version detection, table
// header and field headers. Must never crash; damaged input raises an exception.
// Headers that read cleanly and use an unambiguous version are written again and must
// read back the same.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

#include "engine/table/record_layout.h"
#include "engine/table/table_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hv;
  TTableHeaders headers;
  try {
    headers = ReadTableHeaders(std::span<const uint8_t>(data, size), "fuzz");
  } catch (const std::exception&) {
    return 0;
  }
  // The records that would follow: a damaged field header raises, a sound one gives
  // a layout whose every field reads back from the first record after the headers.
  try {
    const TRecordLayout layout(headers);
    const int64_t start = layout.HeaderSize();
    if (layout.RecSize() <= (1 << 20) && start >= 0 &&
        static_cast<uint64_t>(start) + static_cast<uint64_t>(layout.RecSize()) <= size) {
      const std::span<const uint8_t> record(data + start, static_cast<size_t>(layout.RecSize()));
      for (int32_t i = 0; i < layout.FieldCount(); ++i) {
        TETblValue value = layout.ReadField(record, i);
        (void)value.ToString();
      }
      (void)layout.GetRecordCRC(record);
      (void)layout.GetRecordID(record);
    }
  } catch (const std::exception&) {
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
