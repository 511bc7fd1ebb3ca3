/*
 * Checks one open table by reading everything through the data manager and collecting each finding
 * as text instead of raising. Records are checked first, then the .dat size, then the stored index
 * file, then every index built in memory, then the BLOB store. A read error inside the record or
 * BLOB loops becomes one violation and the loop goes on, so one damaged record does not hide the
 * rest. An index file written at another ChangeCounter is only a note.
 */
#include "engine/table/table_check.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "engine/table/blob_store.h"
#include "engine/table/data_manager.h"
#include "engine/table/field_types.h"
#include "engine/table/index_file.h"
#include "engine/table/index_key.h"

namespace hv {

TTableCheck CheckTable(TEasyDataManager& m) {
  TTableCheck result;
  auto violation = [&](const std::string& what) { result.Violations.push_back(what); };
  const int32_t count = m.RecordCount();
  // Records: readable (decryption checks each CRC), IDs unique and not above LastAutoInc.
  std::set<int32_t> ids;
  // Only duplicate IDs are detected here: `ids.insert` returns false for an ID already seen, so
  // each further copy of an ID adds one violation.
  for (int32_t p = 0; p < count; ++p) {
    try {
      const int32_t id = m.Layout().GetRecordID(m.GetRecordPtr(p));
      if (!ids.insert(id).second) violation("RecordID " + std::to_string(id) + " appears twice");
    } catch (const std::exception& e) {
      violation("record " + std::to_string(p) + ": " + e.what());
    }
  }
  const int64_t dat_size = m.DatFile()->GetSize();
  if (dat_size < m.Layout().FileLength(count))
    violation(".dat holds " + std::to_string(dat_size) + " bytes, records need " +
              std::to_string(m.Layout().FileLength(count)));
  // The index file as stored: arrays are permutations when written at this ChangeCounter.
  if (TAbstractFile* idx = m.IdxFile(); idx != nullptr) {
    // A negative size or read count is treated as zero, and the buffer is cut to the bytes Read
    // returned, so the header parser sees only bytes that were actually read.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(idx->GetSize(), 0)));
    idx->Seek(0, 0);
    if (!bytes.empty()) bytes.resize(static_cast<size_t>(std::max(idx->Read(bytes), 0)));
    const TIndexFileHeaders parsed =
        ParseIndexFileHeaders(bytes, m.Header().Version, m.Headers().fields);
    if (!parsed.Usable) {
      violation("index file headers are not usable");
    } else if (parsed.ChangeCounter != m.Header().ChangeCounter) {
      result.Notes.push_back("index file written at ChangeCounter " +
                             std::to_string(parsed.ChangeCounter) + ", table at " +
                             std::to_string(m.Header().ChangeCounter) + " (rebuilt)");
    } else if (count > 0) {
      std::vector<std::vector<int32_t>> arrays;
      if (!ParseIndexArrays(bytes, parsed.ArraysOffset, parsed.Headers.size(), count, arrays))
        violation("stored index arrays are short or not permutations");
    }
  }
  // Indexes in memory: permutations in key order.
  for (int32_t i = 0; i < m.Indexes().Count(); ++i) {
    // Built first so that an index not yet held in memory is checked as well.
    m.Indexes().BuildIndex(i);
    const IndexHeaderType& ix = m.Indexes().Header(i);
    std::vector<int32_t> a = m.Indexes().Array(i);
    TIndexKey prev, cur;
    // Each key is compared with the one before it; the swap keeps the last key in `prev` and lets
    // `cur` be refilled without a new allocation.
    for (size_t k = 0; k < a.size(); ++k) {
      m.ReadIndexKey(a[k], ix.KeyFields, cur);
      if (k > 0 && CompareIndexKeys(ix, prev, cur) > 0)
        violation("index " + ix.IndexName + " out of order at position " + std::to_string(k));
      std::swap(prev, cur);
    }
    // Once sorted, a permutation of `count` records reads 0, 1, ..., count-1. For example {2,0,1}
    // sorts to {0,1,2} and passes, while {0,0,2} fails at position 1 and a short array fails on
    // its size.
    std::sort(a.begin(), a.end());
    bool permutation = static_cast<int32_t>(a.size()) == count;
    for (size_t k = 0; permutation && k < a.size(); ++k)
      permutation = a[k] == static_cast<int32_t>(k);
    if (!permutation) violation("index " + ix.IndexName + " is not a permutation of the records");
  }
  // BLOBs: headers consistent, every value readable with its CRC.
  if (TBLOBStore* blobs = m.BLOBs(); blobs != nullptr) {
    if (blobs->RecordCount() != count)
      violation("BLOB RecordCount " + std::to_string(blobs->RecordCount()) + " <> " +
                std::to_string(count));
    for (const std::string& line : blobs->CheckConsistency()) violation(line);
    // Only records present in both the table and the BLOB store are read, so a RecordCount
    // difference, already reported, does not lead to reads past either end.
    for (int32_t p = 0; p < std::min(count, blobs->RecordCount()); ++p) {
      for (int32_t f = 0; f < m.Layout().FieldCount(); ++f) {
        if (!IsBLOBType(m.Layout().Field(f).FieldType)) continue;
        try {
          std::vector<uint8_t> v;
          m.ReadBLOBValue(v, f, p);
        } catch (const std::exception& e) {
          violation("BLOB " + m.Layout().Field(f).FieldName + " of record " + std::to_string(p) +
                    ": " + e.what());
        }
      }
    }
  }
  return result;
}

}  // namespace hv
