// Opens arbitrary bytes as a table's BLOB header file (.bif) with a small BLOB data file
// (.bdf) behind it, reads every value, then writes, deletes and reopens. Must never crash;
// damaged input raises an exception. When the loaded headers are consistent (no block used
// twice), values written afterwards must read back unchanged, also after a reopen.
//
// Input: byte 0 chooses the table (bits 0-1 compression level, bit 2 encryption, bit 3 one or
// two BLOB fields, bits 4-5 the table version), bytes 1-2 the .bif length (little-endian,
// at most 4096 used), then the .bif bytes, then the .bdf bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "engine/container/plain_file_system.h"
#include "engine/table/blob_store.h"

namespace {

void Put(hv::TAbstractFile* file, std::span<const uint8_t> bytes) {
  file->SetSize(0);
  file->SetPosition(0);
  if (!bytes.empty()) file->WriteBuffer(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hv;
  if (size < 3) return 0;
  const uint8_t config = data[0];
  size_t bif_size = static_cast<size_t>(data[1] | data[2] << 8);
  if (bif_size > 4096) bif_size = 4096;
  if (bif_size > size - 3) bif_size = size - 3;
  const std::span<const uint8_t> bif_bytes(data + 3, bif_size);
  std::span<const uint8_t> bdf_bytes(data + 3 + bif_size, size - 3 - bif_size);
  if (bdf_bytes.size() > 65536) bdf_bytes = bdf_bytes.first(65536);

  TMemoryPlainFileSystem fs("fuzz");
  TAbstractFile* bif = fs.OpenFile("f.bif", true, false, false);
  TAbstractFile* bdf = fs.OpenFile("f.bdf", true, false, false);
  Put(bif, bif_bytes);
  Put(bdf, bdf_bytes);

  TBLOBStoreSettings settings;
  settings.table_name = "f";
  settings.compression_level = config & 3;
  settings.encrypted = (config & 4) != 0;
  settings.password = "fuzz";
  settings.field_types = (config & 8) ? std::vector<TFieldType>{kFtMemo, kFtInteger, kFtBlob}
                                      : std::vector<TFieldType>{kFtInteger, kFtGraphic};
  static const double kVersions[] = {4.5, 4.5, 1.2, 2.0};
  settings.table_version = kVersions[(config >> 4) & 3];
  std::vector<int32_t> blob_fields;
  for (size_t i = 0; i < settings.field_types.size(); ++i) {
    if (IsBLOBType(settings.field_types[i])) blob_fields.push_back(static_cast<int32_t>(i));
  }

  TDirectBLOBWriteLog log(*bdf);
  auto store = std::make_unique<TBLOBStore>(settings, *bif, *bdf, log);
  bool consistent = false;
  try {
    store->LoadBLOBHeaders();
    // The image behind its file header is read when first needed: its damage raises here.
    consistent = store->CheckConsistency().empty();
  } catch (const std::exception&) {
    return 0;
  }
  const int32_t records = store->RecordCount();
  std::vector<uint8_t> value;
  for (int32_t r = 0; r < records && r < 64; ++r) {
    for (const int32_t f : blob_fields) {
      if (store->Header(f, r).ValueSize > (4 << 20)) continue;  // not worth allocating here
      try {
        store->ReadBLOBValue(value, f, r);
      } catch (const std::exception&) {
        if (!value.empty()) std::abort();  // a failed read leaves the stream empty
      }
    }
  }

  // Changes on top of whatever was loaded. An image may put blocks anywhere up to 2 GB, and
  // a write there grows the data file to match: not worth allocating here either.
  if (static_cast<int64_t>(store->TotalBlocks()) * store->BlockSize() > (64 << 20)) return 0;
  try {
    store->aaAddBLOBRecord();
    store->aaAddBLOBRecord();
    const int32_t a = store->RecordCount() - 2;
    const int32_t b = a + 1;
    std::vector<uint8_t> first(700);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7 + config);
    const std::vector<uint8_t> second(bdf_bytes.begin(),
                                      bdf_bytes.begin() + std::min<size_t>(bdf_bytes.size(), 900));
    store->WriteBLOBValue(first, blob_fields.back(), a);
    store->WriteBLOBValue(second, blob_fields.front(), b);
    if (records > 0) {
      store->DeleteBLOBValue(blob_fields.front(), 0);
      store->DeleteBLOBRecord(0);  // may move record b into slot 0
    }
    store->SaveBLOBHeaders();
    store = std::make_unique<TBLOBStore>(settings, *bif, *bdf, log);
    store->LoadBLOBHeaders();
    if (consistent) {
      const int32_t n = store->RecordCount();
      const int32_t slot_a = records > 0 && a == n ? 0 : a;
      const int32_t slot_b = records > 0 && b == n ? 0 : b;
      std::vector<uint8_t> got;
      store->ReadBLOBValue(got, blob_fields.back(), slot_a);
      if (got != first) std::abort();
      store->ReadBLOBValue(got, blob_fields.front(), slot_b);
      const auto expected = TBLOBStore::IsStreamGraphic(second)
                                ? std::span<const uint8_t>(second).subspan(8)
                                : std::span<const uint8_t>(second);
      if (!std::equal(got.begin(), got.end(), expected.begin(), expected.end())) std::abort();
    }
  } catch (const std::exception&) {
    // Damaged data, or a table the reader refuses (an old version at level 1): no check.
  }
  return 0;
}
