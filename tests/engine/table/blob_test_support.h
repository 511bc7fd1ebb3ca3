// Shared pieces of the BLOB store tests: a table's .bif and .bdf in memory, a write-behind
// log that holds BLOB writes until flushed, and value makers.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/container/compression.h"
#include "engine/container/plain_file_system.h"
#include "engine/table/blob_store.h"

namespace hv::blob_test {

// Keeps BLOB writes until FlushPendingWrites, like the table's write-behind log between
// flushes.
class THeldLog : public TBLOBWriteLog {
 public:
  explicit THeldLog(TAbstractFile& bdf) : bdf_(bdf) {}
  void AddBLOBWrite(std::vector<uint8_t> blocks, std::vector<BLOBPartType> parts) override {
    entries_.emplace_back(std::move(blocks), std::move(parts));
  }
  bool HasPendingWrites() const override { return !entries_.empty(); }
  void FlushPendingWrites() override {
    ++flushes;
    TDirectBLOBWriteLog direct(bdf_);
    for (auto& [blocks, parts] : entries_) direct.AddBLOBWrite(std::move(blocks), parts);
    entries_.clear();
  }
  int flushes = 0;

 private:
  TAbstractFile& bdf_;
  std::vector<std::pair<std::vector<uint8_t>, std::vector<BLOBPartType>>> entries_;
};

// A table "t" with fields: Integer, Memo, String, Blob (field numbers 1 and 3 are BLOBs).
struct TBLOBTable {
  explicit TBLOBTable(uint8_t level = 0, bool encrypted = false, std::string password = "",
                      bool held_log = false)
      : fs("mem"),
        bif(fs.OpenFile("t.bif", true, false, false)),
        bdf(fs.OpenFile("t.bdf", true, false, false)),
        direct(*bdf),
        held(*bdf),
        use_held(held_log) {
    settings.table_name = "t";
    settings.compression_level = level;
    settings.encrypted = encrypted;
    settings.password = std::move(password);
    settings.field_types = {kFtInteger, kFtMemo, kFtString, kFtBlob};
    store = MakeStore();
  }
  std::unique_ptr<TBLOBStore> MakeStore() {
    TBLOBWriteLog& log = use_held ? static_cast<TBLOBWriteLog&>(held) : direct;
    return std::make_unique<TBLOBStore>(settings, *bif, *bdf, log);
  }
  // Saves (after writing out held blocks), then opens the files again as a new store.
  void Reopen() {
    held.FlushPendingWrites();
    store->SaveBLOBHeaders();
    store = MakeStore();
    store->LoadBLOBHeaders();
  }
  std::vector<uint8_t> Read(int32_t field, int32_t rec) {
    std::vector<uint8_t> out;
    store->ReadBLOBValue(out, field, rec);
    return out;
  }
  std::vector<uint8_t> FileBytes(TAbstractFile* f) {
    std::vector<uint8_t> bytes(static_cast<size_t>(f->GetSize()));
    f->SetPosition(0);
    f->ReadBuffer(bytes);
    return bytes;
  }
  void PutFileBytes(TAbstractFile* f, const std::vector<uint8_t>& bytes) {
    f->SetSize(static_cast<int32_t>(bytes.size()));
    f->SetPosition(0);
    f->WriteBuffer(bytes);
  }
  // The uncompressed image held by the .bif.
  std::vector<uint8_t> BifImage() {
    const std::vector<uint8_t> bytes = FileBytes(bif);
    size_t size = static_cast<size_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
    std::vector<uint8_t> image;
    if (!aaDecompressBuffer(bytes.data() + 4, bytes.size() - 4, image, TCompressionLevel::clFastest,
                            size)) {
      return {};
    }
    return image;
  }
  void PutBifImage(const std::vector<uint8_t>& image) {
    std::vector<uint8_t> packed;
    size_t packed_size = 0;
    aaCompressBuffer(std::span<const uint8_t>(image), packed, TCompressionLevel::clFastest,
                     packed_size);
    std::vector<uint8_t> out(4);
    const auto n = static_cast<uint32_t>(image.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(n >> (8 * i));
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packed_size));
    PutFileBytes(bif, out);
  }

  TMemoryPlainFileSystem fs;
  TAbstractFile* bif;
  TAbstractFile* bdf;
  TDirectBLOBWriteLog direct;
  THeldLog held;
  bool use_held;
  TBLOBStoreSettings settings;
  std::unique_ptr<TBLOBStore> store;
};

// The message of what `f` raises, "(no exception)" when it raises nothing.
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

inline std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Text-like bytes that compress well.
inline std::vector<uint8_t> TextBytes(size_t n, int seed = 0) {
  static const std::string words = "Cheat codes: press UP UP DOWN DOWN LEFT RIGHT to win. ";
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(words[(i + seed) % words.size()]);
  return v;
}

inline int32_t GetInt32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}
inline void PutInt32At(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace hv::blob_test
