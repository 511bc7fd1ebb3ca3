// The <table>.idx file (little-endian).
//
//   0  ChangeCounter of the table when the file was written   (4)
//   4  number of index headers that follow                     (4)
//   8  Version of the table                                    (8, double)
// then per written index, in list order:
//   IndexName      short string, 256 bytes (21 when Version <= 4.499)
//   KeyFieldCount  k (4), KeyFields (4 x k)
//   AscendingBits, CaseInsensitiveBits  ((k + 7) div 8 each)
//   CaseInsensitiveIndex (1), DescendingIndex (1)
//   IndexOptions (1; absent when Version + 0.001 <= 2.2)
// then, when the table has records, per written index in the same order its array of
// RecordCount 32-bit PhysRecNo values. The file ends there. Temporary indexes ("$...")
// are never written.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/table/index_header.h"
#include "engine/table/table_header.h"

namespace hv {

inline constexpr size_t kIndexFileHeaderSize = 16;

// Width of a stored IndexName: 256 bytes, 21 when `version` <= 4.499.
size_t IndexNameWidth(double version);
// Longest name an index may have: 255 characters, 20 when `version` <= 4.49.
size_t MaxIndexNameLength(double version);
// Whether headers carry the IndexOptions byte (not when `version` + 0.001 <= 2.2).
bool IndexFileHasOptions(double version);

void AppendIndexFileHeader(std::vector<uint8_t>& out, int32_t change_counter, int32_t header_count,
                           double version);
// Names longer than the width allows are cut.
void AppendIndexHeader(std::vector<uint8_t>& out, const IndexHeaderType& header, double version);

// The headers part of an index file as read.
struct TIndexFileHeaders {
  bool Usable = false;  // every header present in full and valid
  int32_t ChangeCounter = 0;
  std::vector<IndexHeaderType> Headers;
  size_t ArraysOffset = 0;  // where the first array begins
  // Headers read (in full) whose name begins with "@", also when a later one failed.
  int32_t AutomaticNamesRead = 0;
};

// Reads the header and the index headers of `file` for a table of `fields` whose Version
// is `version`. Not usable: a file shorter than 16 bytes, an index count that is not
// positive, a header cut short, a KeyFieldCount outside 1 .. (FieldCount + 1)^2 x 10, or a
// key field that is neither the record ID nor an indexable field of the table.
TIndexFileHeaders ParseIndexFileHeaders(std::span<const uint8_t> file, double version,
                                        std::span<const FieldHeaderType> fields);

// Reads `count` arrays of `record_count` entries from `offset`; false when the file is too
// short or an array is not a permutation of 0 .. record_count - 1.
bool ParseIndexArrays(std::span<const uint8_t> file, size_t offset, size_t count,
                      int32_t record_count, std::vector<std::vector<int32_t>>& arrays);

}  // namespace hv
