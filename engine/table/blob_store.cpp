/*
 * Keeps a table's BLOB values in two files. The .bif holds an image made of a file header, one
 * header per record and BLOB field, their part lists and a free list. The .bdf holds the data in
 * fixed-size blocks. Loading is lazy: LoadBLOBHeaders may only peek at the file header, and
 * LoadWholeImage may take a parsed image from a process-wide cache and keep it pending until
 * EnsureParsed decodes it, while reads can decode single headers straight from it. Writes
 * compress, encrypt, allocate blocks and hand them to a write log, and SaveBLOBHeaders compacts
 * and rewrites the image.
 */
#include "engine/table/blob_store.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/container/cipher.h"
#include "engine/container/compression.h"
#include "engine/container/little_endian.h"
#include "engine/table/crc32_text.h"
#include "engine/table/table_read_error.h"

namespace hv {

namespace {

constexpr const char* kSupportAddress = "support@hintvault-database.com";
// Block positions are computed in 64 bits and checked against this limit before being narrowed to
// the 32-bit positions the files take.
constexpr int64_t kMaxFilePosition = std::numeric_limits<int32_t>::max();
// zlib never expands by more than about 1032:1; a recorded image length beyond this ratio
// cannot be right and is not allocated.
constexpr int64_t kMaxInflateRatio = 1100;

[[noreturn]] void Fail(const std::string& message) {
  throw std::runtime_error(message);
}

// Op 0 and 1 give the read and write names; any other value gives the delete name.
const char* OpName(int op) {
  switch (op) {
    case 0:
      return "ReadBLOBValue";
    case 1:
      return "WriteBLOBValue";
    default:
      return "DeleteBLOBValue";
  }
}

std::string SizeNumbers(int level, int64_t k, int64_t t_size, int64_t h_size) {
  return std::to_string(level) + ", k = " + std::to_string(k) +
         ", tSize = " + std::to_string(t_size) + ", hSize = " + std::to_string(h_size);
}

// The fields of the stored header at `q` but its parts; returns its part count.
int32_t DecodeHeaderFields(const uint8_t* q, BLOBHeaderType& h) {
  // Header layout: part count at 0, part-list offset at 4, stored size at 8, value size at 12, CRC
  // bytes from 16 and filler from 29. The parts themselves sit at PartListOffset and are not read
  // here.
  h.PartListOffset = ReadLE<int32_t>(q + 4);
  h.StoredSize = ReadLE<int32_t>(q + 8);
  h.ValueSize = ReadLE<int32_t>(q + 12);
  std::memcpy(h.BLOBCRC.data(), q + 16, h.BLOBCRC.size());
  std::memcpy(h.Filler.data(), q + 29, h.Filler.size());
  return ReadLE<int32_t>(q);
}

// A part is usable when its blocks lie at non-negative positions a 32-bit file can reach.
bool PartFits(const BLOBPartType& part, int32_t block_size) {
  if (part.FirstBlock < 0 || part.BlockCount <= 0) return false;
  const int64_t end = static_cast<int64_t>(part.FirstBlock) + part.BlockCount;
  // Worked example: with a block size of 4096, a part at block 524287 with one block ends at byte
  // 2147483648, one past the 32-bit limit, so it is rejected.
  return end * block_size <= kMaxFilePosition;
}

int64_t BlockTotal(const std::vector<BLOBPartType>& parts) {
  // Counts are summed in 64 bits, so many large parts cannot overflow the total.
  int64_t total = 0;
  for (const BLOBPartType& part : parts) total += part.BlockCount;
  return total;
}

}  // namespace

std::string BLOBHeaderType::CRCText() const {
  // BLOBCRC[0] is the length of the text that follows. It is clamped to the array, so a damaged
  // length byte never reads past it.
  const size_t len = std::min<size_t>(BLOBCRC[0], BLOBCRC.size() - 1);
  return std::string(reinterpret_cast<const char*>(BLOBCRC.data() + 1), len);
}

void BLOBHeaderType::Clear() {
  // The CRC bytes and PartListOffset are kept; BuildImage assigns every offset again.
  parts.clear();
  StoredSize = 0;
  ValueSize = 0;
}

void WriteBLOBParts(TAbstractFile& bdf, int32_t block_size, std::span<const uint8_t> blocks,
                    std::span<const BLOBPartType> parts) {
  size_t offset = 0;
  // Each part takes the next slice of `blocks`, in order, so the blocks must be laid out part by
  // part. A slice that would run past `blocks` or past the 32-bit limit fails before anything is
  // written for that part.
  for (const BLOBPartType& part : parts) {
    const int64_t bytes = static_cast<int64_t>(part.BlockCount) * block_size;
    const int64_t position = static_cast<int64_t>(part.FirstBlock) * block_size;
    if (bytes < 0 || position < 0 || position + bytes > kMaxFilePosition ||
        offset + static_cast<size_t>(bytes) > blocks.size()) {
      Fail("TaaBufferLogArray.FlushBuffers - error writing data to blob file, xx = 0, bc = " +
           std::to_string(bytes));
    }
    bdf.SetPosition(static_cast<int32_t>(position));
    const int32_t written = bdf.Write(blocks.subspan(offset, static_cast<size_t>(bytes)));
    if (written != bytes) {
      Fail("TaaBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
           std::to_string(written) + ", bc = " + std::to_string(bytes));
    }
    offset += static_cast<size_t>(bytes);
  }
}

void TDirectBLOBWriteLog::AddBLOBWrite(std::vector<uint8_t> blocks,
                                       std::vector<BLOBPartType> parts) {
  const int64_t count = BlockTotal(parts);
  if (count <= 0) return;
  // The block size is taken as total bytes over total blocks. For example, 1536 bytes for parts
  // totalling 3 blocks give 512.
  WriteBLOBParts(bdf_, static_cast<int32_t>(static_cast<int64_t>(blocks.size()) / count), blocks,
                 parts);
}

TBLOBStore::TBLOBStore(TBLOBStoreSettings settings, TAbstractFile& bif, TAbstractFile& bdf,
                       TBLOBWriteLog& log)
    : settings_(std::move(settings)), bif_(bif), bdf_(bdf), log_(log) {
  int32_t blob_fields = 0;
  for (const TFieldType type : settings_.field_types) {
    // Maps each table field to its BLOB slot or -1. For example, types [integer, BLOB, string,
    // BLOB] give [-1, 0, -1, 1] and a count of 2.
    blob_index_of_field_.push_back(IsBLOBType(type) ? blob_fields++ : -1);
  }
  file_header_.BLOBFieldCount = blob_fields;
  file_header_.BLOBBlockSize =
      settings_.block_size > 0 ? settings_.block_size : kDefaultBLOBBlockSize;
  // A trailing partial block of the .bdf is not counted.
  total_blocks_ = bdf_.GetSize() / file_header_.BLOBBlockSize;
}

// ---------------------------------------------------------------------------------------
// Loading and saving the image

// Header slots of one image whose values were read and matched their CRC, while the .bdf
// had the contents `bdf` names. Slots are only ever marked; readers on several threads may
// mark at once.
class TCheckedBLOBValues {
 public:
  // One bit per header slot, rounded up to whole words: 130 slots need 3 words.
  TCheckedBLOBValues(const TFileStamp& bdf, size_t slots)
      : bdf_(bdf),
        words_((slots + 63) / 64),
        bits_(std::make_unique<std::atomic<uint64_t>[]>(words_)) {}

  const TFileStamp& Stamp() const { return bdf_; }
  bool Has(size_t slot) const {
    // A slot beyond the bits reads as unchecked. Relaxed order is enough because bits are only
    // ever set, and a missed bit only costs one more CRC check.
    return slot / 64 < words_ &&
           (bits_[slot / 64].load(std::memory_order_relaxed) >> (slot % 64) & 1) != 0;
  }
  void Mark(size_t slot) {
    if (slot / 64 < words_) {
      bits_[slot / 64].fetch_or(uint64_t{1} << (slot % 64), std::memory_order_relaxed);
    }
  }

 private:
  TFileStamp bdf_;
  size_t words_;
  std::unique_ptr<std::atomic<uint64_t>[]> bits_;
};

namespace {

// Images of .bif files opened lately, found by the file's exact bytes: a table opened again
// (every query opens its tables anew) skips inflating an image it has seen. An image is a
// function of those bytes alone, so a hit gives exactly what inflating would; a changed file
// simply misses. Only images that parsed are kept; small ones inflate quickly and are not.
class TBLOBImageCache {
 public:
  using TImage = std::shared_ptr<const std::vector<uint8_t>>;

  // The image of a file with exactly these bytes (and the end of the blocks it refers to),
  // or nullptr.
  TImage Find(std::span<const uint8_t> file_bytes, int64_t& blocks_end) {
    const std::lock_guard<std::mutex> hold(mutex_);
    // Matching compares the whole file contents, not a hash, so a hit is exact.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->file_bytes.size() == file_bytes.size() &&
          std::memcmp(it->file_bytes.data(), file_bytes.data(), file_bytes.size()) == 0) {
        // The hit moves to the front, so Add's eviction from the back drops the entry used longest
        // ago.
        entries_.splice(entries_.begin(), entries_, it);  // most recent first
        blocks_end = entries_.front().blocks_end;
        return entries_.front().image;
      }
    }
    return nullptr;
  }

  // The record of values checked under `bdf` for the image `image` (found before), made
  // anew when the one kept is for other .bdf contents; nullptr for an image no longer kept.
  std::shared_ptr<TCheckedBLOBValues> Checked(const TImage& image, const TFileStamp& bdf) {
    const std::lock_guard<std::mutex> hold(mutex_);
    for (TEntry& e : entries_) {
      if (e.image != image) continue;
      // A record for other .bdf contents is replaced, not cleared; stores already holding the old
      // one keep their own pointer.
      if (!e.checked || !(e.checked->Stamp() == bdf)) {
        // This is an upper bound, since the image also holds the file header, part lists and free
        // list.
        const size_t slots = image->size() / static_cast<size_t>(kBLOBHeaderSize);  // at most
        e.checked = std::make_shared<TCheckedBLOBValues>(bdf, slots);
      }
      return e.checked;
    }
    return nullptr;
  }

  void Add(std::span<const uint8_t> file_bytes, TImage image, int64_t blocks_end) {
    const size_t cost = file_bytes.size() + image->size();
    // Images under 256 KiB are not kept, nor any whose file bytes and image together exceed the 64
    // MiB budget.
    if (image->size() < kMinImage || cost > kBudget) return;
    const std::lock_guard<std::mutex> hold(mutex_);
    entries_.push_front({std::vector<uint8_t>(file_bytes.begin(), file_bytes.end()),
                         std::move(image), blocks_end, nullptr});
    bytes_ += cost;
    // Evicts from the least recent end until there are at most 8 entries and the bytes fit the
    // budget again.
    while (entries_.size() > kMaxEntries || bytes_ > kBudget) {
      bytes_ -= entries_.back().file_bytes.size() + entries_.back().image->size();
      entries_.pop_back();
    }
  }

 private:
  static constexpr size_t kMinImage = 256 * 1024;
  static constexpr size_t kBudget = size_t{64} << 20;
  static constexpr size_t kMaxEntries = 8;
  struct TEntry {
    std::vector<uint8_t> file_bytes;
    TImage image;
    int64_t blocks_end;
    std::shared_ptr<TCheckedBLOBValues> checked;
  };
  std::mutex mutex_;
  std::list<TEntry> entries_;
  size_t bytes_ = 0;
};

TBLOBImageCache& ImageCache() {
  static TBLOBImageCache cache;
  return cache;
}

}  // namespace

// For newer tables whose peeked file header agrees with the record count (a negative count means
// unknown), nothing but that header is taken: the tables are cleared and unloaded_ defers the
// whole load to EnsureLoaded. In every other case the whole image is loaded now.
void TBLOBStore::LoadBLOBHeaders(int32_t table_record_count) {
  pending_image_.reset();
  checked_.reset();
  unloaded_ = false;
  if (settings_.table_version >= 2.199) {
    if (const std::optional<BLOBFileHeaderType> fh = PeekFileHeader()) {
      if (table_record_count < 0 || fh->RecordCount == table_record_count) {
        file_header_ = *fh;
        headers_.clear();
        blob_map_.clear();
        free_list_.clear();
        // Raised to the blocks the image refers to when it is read, before any allocation.
        total_blocks_ = bdf_.GetSize() / fh->BLOBBlockSize;
        unloaded_ = true;
        return;
      }
    }
  }
  LoadWholeImage();
}

std::optional<BLOBFileHeaderType> TBLOBStore::PeekFileHeader() const {
  // A level-1 stream gives its first 24 bytes from far fewer than this many.
  constexpr int32_t kPeekBytes = 4 + 512;
  // At most 516 bytes are read, and only the first kBLOBFileHeaderSize bytes of the image are
  // inflated from them.
  const int32_t file_size = bif_.GetSize();
  if (file_size < 4) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min(file_size, kPeekBytes)));
  bif_.SetPosition(0);
  bif_.ReadBuffer(bytes);
  const int32_t length = ReadLE<int32_t>(bytes.data());
  const int64_t packed = static_cast<int64_t>(file_size) - 4;
  // The length prefix must cover at least a file header and at most 1100 times the packed bytes
  // plus 1024. For example, 100 packed bytes allow up to 111024.
  if (length < kBLOBFileHeaderSize || length > packed * kMaxInflateRatio + 1024) {
    return std::nullopt;
  }
  std::array<uint8_t, kBLOBFileHeaderSize> head{};
  if (!aaDecompressPrefix(bytes.data() + 4, bytes.size() - 4, head)) return std::nullopt;
  const std::optional<BLOBFileHeaderType> fh = UsableFileHeader(head);
  // An image too short for the headers and lists its file header counts is damaged: the
  // whole load reports it.
  if (!fh || kBLOBFileHeaderSize +
                     static_cast<int64_t>(fh->RecordCount) * fh->BLOBFieldCount * kBLOBHeaderSize +
                     static_cast<int64_t>(fh->FreePartCount) * kBLOBPartSize >
                 length) {
    return std::nullopt;
  }
  return fh;
}

void TBLOBStore::EnsureLoaded() const {
  // This is const so readers can call it; the whole image is loaded on first use.
  if (!unloaded_) return;
  auto* self = const_cast<TBLOBStore*>(this);  // stores are never const objects
  self->LoadWholeImage();
  self->unloaded_ = false;  // only once loaded: a damaged image fails at every use
}

void TBLOBStore::LoadWholeImage() {
  const int32_t file_size = bif_.GetSize();
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(file_size, 0)));
  bif_.SetPosition(0);
  bif_.ReadBuffer(bytes);

  const double version = settings_.table_version;
  const std::string corrupted =
      "Table is corrupted - blob headers cannot be decompressed. TableName = " +
      settings_.table_name;
  pending_image_.reset();
  checked_.reset();
  // Before version 1.249 the .bif holds the image uncompressed, and it is parsed as read, without
  // the cache.
  if (version < 1.249) {
    ParseImage(bytes);
    return;
  }
  if (version < 2.199) {
    Fail(std::string("Unsupported table format. Contact us at ") + kSupportAddress +
         " to convert this table to a new format.");
  }
  int64_t seen_blocks_end = 0;
  if (TBLOBImageCache::TImage seen = ImageCache().Find(bytes, seen_blocks_end)) {
    // An image seen before parsed then, so it parses again: only its file header is taken
    // now, the headers and lists when they are first needed (a query that reads no BLOB
    // value never needs them). A file header that does not fit this table is parsed at once,
    // which reports it as before.
    const std::optional<BLOBFileHeaderType> fh = UsableFileHeader(*seen);
    if (!fh) {
      ParseImage(*seen);
      return;
    }
    file_header_ = *fh;
    headers_.clear();
    blob_map_.clear();
    free_list_.clear();
    // Blocks end at the furthest of the .bdf's blocks and those the cached image refers to, so new
    // blocks never land on referenced ones.
    total_blocks_ = static_cast<int32_t>(
        std::max<int64_t>(bdf_.GetSize() / fh->BLOBBlockSize, seen_blocks_end));
    // Without a content stamp there is no checked record, and every read verifies its CRC.
    if (const std::optional<TFileStamp> bdf = bdf_.ContentStamp()) {
      checked_ = ImageCache().Checked(seen, *bdf);
    }
    pending_image_ = std::move(seen);
    return;
  }
  if (bytes.size() < 4) Fail(corrupted);
  const int32_t length = ReadLE<int32_t>(bytes.data());
  const int64_t packed = static_cast<int64_t>(bytes.size()) - 4;
  if (length < kBLOBFileHeaderSize || length > packed * kMaxInflateRatio + 1024) {
    Fail(corrupted);
  }
  auto image = std::make_shared<std::vector<uint8_t>>();
  size_t size = static_cast<size_t>(length);
  // The inflated size must equal the length prefix exactly; a shorter or longer result counts as
  // corruption.
  if (!aaDecompressBuffer(bytes.data() + 4, bytes.size() - 4, *image, TCompressionLevel::clFastest,
                          size) ||
      size != static_cast<size_t>(length)) {
    Fail(corrupted);
  }
  const int64_t blocks_end = ParseImage(*image);
  // The cache is keyed by the raw file bytes, length prefix included, and only images that
  // ParseImage accepted reach this line.
  ImageCache().Add(bytes, std::move(image), blocks_end);
}

std::optional<BLOBFileHeaderType> TBLOBStore::UsableFileHeader(
    std::span<const uint8_t> image) const {
  if (image.size() < static_cast<size_t>(kBLOBFileHeaderSize)) return std::nullopt;
  const uint8_t* p = image.data();
  BLOBFileHeaderType fh;
  fh.BLOBBlockSize = ReadLE<int32_t>(p);
  fh.FreePartCount = ReadLE<int32_t>(p + 4);
  fh.BLOBFieldCount = ReadLE<int32_t>(p + 8);
  fh.RecordCount = ReadLE<int32_t>(p + 12);
  fh.Version = ReadLE<double>(p + 16);
  // The BLOB field count must equal the one derived from this table's field types; otherwise the
  // image does not fit the table.
  if (fh.BLOBBlockSize <= 0 || fh.BLOBBlockSize > kMaxBLOBBlockSize || fh.FreePartCount < 0 ||
      fh.RecordCount < 0 || fh.BLOBFieldCount != file_header_.BLOBFieldCount) {
    return std::nullopt;
  }
  return fh;
}

void TBLOBStore::EnsureParsed() const {
  EnsureLoaded();
  if (!pending_image_) return;
  auto* self = const_cast<TBLOBStore*>(this);  // stores are never const objects
  // The pending image is taken out before parsing, so HeaderIndex and ReadBLOBValue use headers_
  // and blob_map_ from here on, and checked_ is dropped with it.
  const std::shared_ptr<const std::vector<uint8_t>> image = std::move(self->pending_image_);
  self->pending_image_.reset();
  self->checked_.reset();
  const int32_t total_blocks = total_blocks_;
  self->ParseImage(*image);
  self->total_blocks_ = total_blocks;  // as taken when the table opened
}

// Layout checked here: the file header, then RecordCount × BLOBFieldCount headers, then the part
// lists, and finally the free list filling the last FreePartCount parts of the image. Every
// header's part list must lie between the header table and the free list.
int64_t TBLOBStore::ParseImage(std::span<const uint8_t> image) {
  const std::string damaged =
      "Table is corrupted - blob headers are damaged. TableName = " + settings_.table_name;
  const int64_t size = static_cast<int64_t>(image.size());
  const std::optional<BLOBFileHeaderType> usable = UsableFileHeader(image);
  if (!usable) Fail(damaged);
  const uint8_t* p = image.data();
  const BLOBFileHeaderType fh = *usable;
  const int32_t bs = fh.BLOBBlockSize;
  const int64_t header_count = static_cast<int64_t>(fh.RecordCount) * fh.BLOBFieldCount;
  const int64_t headers_end = kBLOBFileHeaderSize + header_count * kBLOBHeaderSize;
  const int64_t free_start = size - static_cast<int64_t>(fh.FreePartCount) * kBLOBPartSize;
  // The header table must fit in the image, and the free list must not start inside it.
  if (headers_end > size || free_start < headers_end) Fail(damaged);

  auto read_parts = [&](int64_t offset, int32_t count, std::vector<BLOBPartType>& out) {
    out.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* q = p + offset + static_cast<int64_t>(i) * kBLOBPartSize;
      out[i].FirstBlock = ReadLE<int32_t>(q);
      out[i].BlockCount = ReadLE<int32_t>(q + 4);
      if (!PartFits(out[i], bs)) Fail(damaged);
    }
  };

  std::vector<BLOBHeaderType> headers(static_cast<size_t>(header_count));
  int64_t blocks_end = 0;
  for (int64_t i = 0; i < header_count; ++i) {
    const uint8_t* q = p + kBLOBFileHeaderSize + i * kBLOBHeaderSize;
    BLOBHeaderType& h = headers[static_cast<size_t>(i)];
    const int32_t part_count = DecodeHeaderFields(q, h);
    if (part_count < 0) Fail(damaged);
    if (part_count > 0) {
      const int64_t end =
          static_cast<int64_t>(h.PartListOffset) + static_cast<int64_t>(part_count) * kBLOBPartSize;
      if (h.PartListOffset < headers_end || end > free_start) Fail(damaged);
      read_parts(h.PartListOffset, part_count, h.parts);
      // The stored size must fit in the header's blocks: 2 blocks of 512 allow at most 1024 bytes.
      if (static_cast<int64_t>(h.StoredSize) > BlockTotal(h.parts) * bs) Fail(damaged);
      for (const BLOBPartType& part : h.parts) {
        blocks_end =
            std::max<int64_t>(blocks_end, static_cast<int64_t>(part.FirstBlock) + part.BlockCount);
      }
    }
  }
  std::vector<BLOBPartType> free_list;
  read_parts(free_start, fh.FreePartCount, free_list);
  for (const BLOBPartType& part : free_list) {
    blocks_end =
        std::max<int64_t>(blocks_end, static_cast<int64_t>(part.FirstBlock) + part.BlockCount);
  }

  file_header_ = fh;
  headers_ = std::move(headers);
  free_list_ = std::move(free_list);
  blob_map_.resize(static_cast<size_t>(fh.RecordCount));
  // After a parse, record r's headers start at r × BLOBFieldCount. Later deletions move entries,
  // so blob_map_ need not stay in this order.
  for (int32_t r = 0; r < fh.RecordCount; ++r) blob_map_[r] = r * fh.BLOBFieldCount;
  // New blocks are appended at TotalBlocks: never inside a block the image still refers to,
  // even when the .bdf is shorter than the image expects.
  total_blocks_ = static_cast<int32_t>(std::max<int64_t>(bdf_.GetSize() / bs, blocks_end));
  return blocks_end;
}

std::vector<uint8_t> TBLOBStore::BuildImage() {
  // Headers are first gathered in record order through blob_map_. Headers no record maps to are
  // dropped, and blob_map_ is reset to the plain layout.
  EnsureParsed();
  const int32_t fields = file_header_.BLOBFieldCount;
  const int32_t records = file_header_.RecordCount;
  std::vector<BLOBHeaderType> compact;
  compact.reserve(static_cast<size_t>(records) * fields);
  for (int32_t r = 0; r < records; ++r) {
    for (int32_t k = 0; k < fields; ++k) {
      BLOBHeaderType h = std::move(headers_[static_cast<size_t>(blob_map_[r] + k)]);
      // A header with no stored size is written without parts.
      if (h.StoredSize <= 0) h.Clear();
      compact.push_back(std::move(h));
    }
    blob_map_[r] = r * fields;
  }
  headers_ = std::move(compact);

  int64_t offset = kBLOBFileHeaderSize + static_cast<int64_t>(headers_.size()) * kBLOBHeaderSize;
  for (BLOBHeaderType& h : headers_) {
    // Part lists follow the header table in header order. With 2 headers of 1 and 3 parts, the
    // first list starts right after the headers and the second one part later.
    h.PartListOffset = static_cast<int32_t>(offset);
    offset += static_cast<int64_t>(h.PartCount()) * kBLOBPartSize;
  }
  file_header_.FreePartCount = static_cast<int32_t>(free_list_.size());
  const int64_t size = offset + static_cast<int64_t>(free_list_.size()) * kBLOBPartSize;
  if (size > kMaxFilePosition) {
    Fail("TEasyDataManager.SaveBLOBHeaders - blob headers too large, TableName = " +
         settings_.table_name);
  }

  std::vector<uint8_t> image(static_cast<size_t>(size));
  uint8_t* p = image.data();
  WriteLE<int32_t>(p, file_header_.BLOBBlockSize);
  WriteLE<int32_t>(p + 4, file_header_.FreePartCount);
  WriteLE<int32_t>(p + 8, file_header_.BLOBFieldCount);
  WriteLE<int32_t>(p + 12, file_header_.RecordCount);
  // The current image version is written, whatever version the image was read with.
  WriteLE<double>(p + 16, kBLOBImageVersion);
  uint8_t* q = p + kBLOBFileHeaderSize;
  auto put_part = [](uint8_t* at, const BLOBPartType& part) {
    WriteLE<int32_t>(at, part.FirstBlock);
    WriteLE<int32_t>(at + 4, part.BlockCount);
  };
  for (const BLOBHeaderType& h : headers_) {
    WriteLE<int32_t>(q, h.PartCount());
    WriteLE<int32_t>(q + 4, h.PartListOffset);
    WriteLE<int32_t>(q + 8, h.StoredSize);
    WriteLE<int32_t>(q + 12, h.ValueSize);
    std::memcpy(q + 16, h.BLOBCRC.data(), h.BLOBCRC.size());
    std::memcpy(q + 29, h.Filler.data(), h.Filler.size());
    for (int32_t i = 0; i < h.PartCount(); ++i) {
      put_part(p + h.PartListOffset + static_cast<int64_t>(i) * kBLOBPartSize, h.parts[i]);
    }
    q += kBLOBHeaderSize;
  }
  uint8_t* f = p + offset;
  for (const BLOBPartType& part : free_list_) {
    put_part(f, part);
    f += kBLOBPartSize;
  }
  return image;
}

void TBLOBStore::SaveBLOBHeaders() {
  EnsureParsed();
  // A table with no records empties both files and forgets every free block, so the next write
  // starts at block 0.
  if (file_header_.RecordCount == 0) {
    bdf_.SetSize(0);
    bif_.SetSize(0);
    free_list_.clear();
    total_blocks_ = 0;
  }
  const std::vector<uint8_t> image = BuildImage();
  // Tables before version 1.249 get the raw image; newer ones get a 4-byte uncompressed length
  // followed by the compressed image, the form LoadWholeImage checks.
  if (settings_.table_version < 1.249) {
    bif_.SetSize(static_cast<int32_t>(image.size()));
    bif_.SetPosition(0);
    bif_.WriteBuffer(image);
    return;
  }
  std::vector<uint8_t> packed;
  size_t packed_size = 0;
  if (!aaCompressBuffer(std::span<const uint8_t>(image), packed, TCompressionLevel::clFastest,
                        packed_size) ||
      packed_size > static_cast<size_t>(kMaxFilePosition - 4)) {
    Fail("TEasyDataManager.SaveBLOBHeaders - blob headers cannot be compressed. TableName = " +
         settings_.table_name);
  }
  std::vector<uint8_t> out(packed_size + 4);
  WriteLE<int32_t>(out.data(), static_cast<int32_t>(image.size()));
  std::memcpy(out.data() + 4, packed.data(), packed_size);
  bif_.SetSize(static_cast<int32_t>(out.size()));
  bif_.SetPosition(0);
  bif_.WriteBuffer(out);
}

// ---------------------------------------------------------------------------------------
// Record slots

void TBLOBStore::aaAddBLOBRecord() {
  EnsureParsed();
  // The map and the count must agree before a slot group is added.
  if (static_cast<int64_t>(blob_map_.size()) != file_header_.RecordCount) {
    Fail("TEasyDataManager.aaAddBLOBRecord - blobMap.ItemCount <> blobFileHeader.RecordCount");
  }
  // The new record's headers are appended empty at the end of headers_, and blob_map_ points at
  // them.
  blob_map_.push_back(static_cast<int32_t>(headers_.size()));
  headers_.resize(headers_.size() + static_cast<size_t>(file_header_.BLOBFieldCount));
  ++file_header_.RecordCount;
}

void TBLOBStore::DeleteBLOBRecord(int32_t phys_rec_no) {
  EnsureParsed();
  if (phys_rec_no < 0 || phys_rec_no >= file_header_.RecordCount) {
    Fail("TEasyDataManager.DeleteBLOBRecord - invalid record number, PhysRecNo = " +
         std::to_string(phys_rec_no) +
         ", RecordCount = " + std::to_string(file_header_.RecordCount));
  }
  const int32_t first = blob_map_[phys_rec_no];
  for (int32_t k = 0; k < file_header_.BLOBFieldCount; ++k) {
    BLOBHeaderType& h = headers_[static_cast<size_t>(first + k)];
    if (h.StoredSize > 0) FreeValue(h);
  }
  // The last record's header group is now addressed under phys_rec_no. The deleted group's headers
  // stay in headers_, unmapped, until BuildImage drops them.
  blob_map_[phys_rec_no] = blob_map_.back();
  blob_map_.pop_back();
  --file_header_.RecordCount;
}

bool TBLOBStore::MatchRecordCount(int32_t table_record_count) {
  if (table_record_count < 0 || table_record_count == file_header_.RecordCount) return false;
  while (file_header_.RecordCount > table_record_count) DeleteBLOBRecord(table_record_count);
  while (file_header_.RecordCount < table_record_count) aaAddBLOBRecord();
  return true;
}

// ---------------------------------------------------------------------------------------
// Values

size_t TBLOBStore::HeaderIndex(int32_t field_no, int32_t phys_rec_no, TOp op) const {
  EnsureParsed();
  return CheckedHeaderIndex(field_no, phys_rec_no, op);
}

size_t TBLOBStore::CheckedHeaderIndex(int32_t field_no, int32_t phys_rec_no, TOp op) const {
  const char* name = OpName(static_cast<int>(op));
  if (field_no < 0 || static_cast<size_t>(field_no) >= blob_index_of_field_.size()) {
    Fail(std::string("Error in TEasyDataManager.") + name +
         " - 0 pointer to pFieldHeader, fieldNum = ." + std::to_string(field_no));
  }
  const int32_t k = blob_index_of_field_[static_cast<size_t>(field_no)];
  if (k < 0) {
    Fail(std::string("Error in TEasyDataManager.") + name +
         " - field is not a BLOB field, fieldNum = " + std::to_string(field_no));
  }
  if (phys_rec_no < 0 || phys_rec_no >= file_header_.RecordCount) {
    Fail(std::string("Error in TEasyDataManager.") + name +
         " - invalid record number, PhysRecNo = " + std::to_string(phys_rec_no) +
         ", RecordCount = " + std::to_string(file_header_.RecordCount));
  }
  // While the image is pending, headers sit in their parsed order, so the index comes from the
  // record and slot alone.
  if (pending_image_) {
    return static_cast<size_t>(phys_rec_no) * static_cast<size_t>(file_header_.BLOBFieldCount) +
           static_cast<size_t>(k);
  }
  return static_cast<size_t>(blob_map_[phys_rec_no]) + static_cast<size_t>(k);
}

const BLOBHeaderType& TBLOBStore::HeaderForRead(size_t index) {
  // The returned reference is read_header_ while the image is pending, and the next call
  // overwrites it.
  if (!pending_image_) return headers_[index];
  // A pending image parsed whole when it was first read, so every header in it is known to
  // be sound; reading one needs none of the others (a query that reads a few values of a
  // large table would otherwise decode the headers of all of them).
  const uint8_t* p = pending_image_->data();
  const uint8_t* q = p + kBLOBFileHeaderSize + index * static_cast<size_t>(kBLOBHeaderSize);
  BLOBHeaderType& h = read_header_;
  const int32_t part_count = DecodeHeaderFields(q, h);
  h.parts.resize(static_cast<size_t>(std::max(part_count, 0)));
  for (size_t i = 0; i < h.parts.size(); ++i) {
    const uint8_t* r = p + h.PartListOffset + i * static_cast<size_t>(kBLOBPartSize);
    h.parts[i].FirstBlock = ReadLE<int32_t>(r);
    h.parts[i].BlockCount = ReadLE<int32_t>(r + 4);
  }
  return h;
}

const BLOBHeaderType& TBLOBStore::Header(int32_t field_no, int32_t phys_rec_no) const {
  return headers_[HeaderIndex(field_no, phys_rec_no, TOp::kRead)];
}

bool TBLOBStore::IsStreamGraphic(std::span<const uint8_t> stream) {
  // Matches a fixed 10-byte signature, checking bytes 0 to 3 and 8 to 9.
  return stream.size() >= 10 && stream[0] == 0x01 && stream[1] == 0x00 && stream[2] == 0x00 &&
         stream[3] == 0x01 && stream[8] == 'B' && stream[9] == 'M';
}

void TBLOBStore::FreeValue(BLOBHeaderType& header) {
  EnsureParsed();
  // Parts go to the end of the free list as they are; adjacent runs are not merged.
  free_list_.insert(free_list_.end(), header.parts.begin(), header.parts.end());
  file_header_.FreePartCount = static_cast<int32_t>(free_list_.size());
  header.Clear();
}

void TBLOBStore::DeleteBLOBValue(int32_t field_no, int32_t phys_rec_no) {
  FreeValue(headers_[HeaderIndex(field_no, phys_rec_no, TOp::kDelete)]);
}

std::vector<BLOBPartType> TBLOBStore::AllocateBlocks(int32_t count) {
  EnsureParsed();
  const int64_t bs = file_header_.BLOBBlockSize;
  // Capacity is checked before any free run is taken, counting only the blocks the free list
  // cannot supply.
  const int64_t missing = std::max<int64_t>(0, count - BlockTotal(free_list_));
  if ((static_cast<int64_t>(total_blocks_) + missing) * bs > kMaxFilePosition) {
    Fail("Error in TEasyDataManager.aaWriteBLOBValue - blob file is full, TableName = " +
         settings_.table_name);
  }
  std::vector<BLOBPartType> parts;
  int32_t taken = 0;
  // Runs are taken from the back of the free list, and the last run is split when it is larger.
  // For free runs (10,2),(40,5) and a count of 4, the result is (40,4) and (44,1) stays free. For
  // a count of 8, the result is (40,5),(10,2) plus 1 new block at total_blocks_.
  while (taken < count && !free_list_.empty()) {
    BLOBPartType& run = free_list_.back();
    const int32_t rest = count - taken;
    if (run.BlockCount >= rest) {
      parts.push_back({run.FirstBlock, rest});
      if (run.BlockCount == rest) {
        free_list_.pop_back();
      } else {
        run.FirstBlock += rest;
        run.BlockCount -= rest;
      }
      taken = count;
    } else {
      parts.push_back(run);
      taken += run.BlockCount;
      free_list_.pop_back();
    }
  }
  if (taken < count) {
    parts.push_back({total_blocks_, count - taken});
    total_blocks_ += count - taken;
  }
  file_header_.FreePartCount = static_cast<int32_t>(free_list_.size());
  return parts;
}

void TBLOBStore::WriteBLOBValue(std::span<const uint8_t> stream, int32_t field_no,
                                int32_t phys_rec_no) {
  const size_t index = HeaderIndex(field_no, phys_rec_no, TOp::kWrite);
  if (stream.empty()) {
    FreeValue(headers_[index]);
    return;
  }
  std::span<const uint8_t> value = stream;
  // A stream with the signature loses its first 8 bytes before storing, so reading it back returns
  // the shorter stream.
  if (IsStreamGraphic(value)) value = value.subspan(8);
  const int32_t bs = file_header_.BLOBBlockSize;
  // The limit leaves one block of room, so rounding up to whole blocks stays within 32-bit
  // positions.
  if (value.size() > static_cast<size_t>(kMaxFilePosition - bs)) {
    Fail("Error in TEasyDataManager.aaWriteBLOBValue - 0 pointer to buffer.");
  }
  const auto s = static_cast<int32_t>(value.size());
  const std::string crc = CRC32Text(value);
  if (crc.size() != 8) Fail("Error in TEasyDataManager.aaWriteBLOBValue - crc calc error");

  const int level = settings_.compression_level;
  std::vector<uint8_t> buffer;
  size_t h = 0;
  if (level != 0) {
    bool ok = false;
    try {
      ok = aaCompressBuffer(value, buffer, static_cast<TCompressionLevel>(level), h);
    } catch (const std::exception& e) {
      Fail("Error in TEasyDataManager.aaWriteBLOBValue - compressing error, mode=" +
           std::to_string(level) + ". " + e.what());
    }
    if (!ok || h == 0 || h > static_cast<size_t>(kMaxFilePosition - bs)) {
      Fail("Error in TEasyDataManager.aaWriteBLOBValue - aaCompress compressing error! mode = " +
           std::to_string(level) + ", tSize = " + std::to_string(s) +
           ", hSize = " + std::to_string(h));
    }
    buffer.resize(h);
  } else {
    buffer.assign(value.begin(), value.end());
    h = value.size();
  }
  if (settings_.encrypted) {
    if (settings_.password.empty()) {
      Fail("Error in TEasyDataManager.aaWriteBLOBValue - no password specified.");
    }
    try {
      EncryptBuffer(settings_.password, std::span<uint8_t>(buffer.data(), h));
    } catch (const std::exception&) {
      Fail("Error in TEasyDataManager.aaWriteBLOBValue - decoding error.");
    }
  }
  // Rounds up to whole blocks and pads with zeros: 1000 stored bytes with 512-byte blocks take 2
  // blocks, or 1024 bytes.
  const int32_t n = static_cast<int32_t>((static_cast<int64_t>(h) + bs - 1) / bs);
  buffer.resize(static_cast<size_t>(n) * static_cast<size_t>(bs), 0);

  std::vector<BLOBPartType> parts = AllocateBlocks(n);
  BLOBHeaderType& header = headers_[index];
  header.StoredSize = static_cast<int32_t>(h);
  header.ValueSize = s;
  header.BLOBCRC.fill(0);
  // The CRC is kept as a length byte followed by its text, the form CRCText reads back.
  header.BLOBCRC[0] = static_cast<uint8_t>(crc.size());
  std::memcpy(header.BLOBCRC.data() + 1, crc.data(), crc.size());
  header.parts = parts;
  // The header is updated at once, but the blocks may reach the .bdf only when the log flushes.
  // ReadBLOBValue flushes pending writes before reading any value.
  log_.AddBLOBWrite(std::move(buffer), std::move(parts));
}

// Issues cache hints only: step 0 hints the value's header, any other step hints its part list. It
// does nothing while the store is still unloaded and never reads outside the image.
void TBLOBStore::PrefetchValue(int32_t field_no, int32_t phys_rec_no, int step) const {
  if (field_no < 0 || static_cast<size_t>(field_no) >= blob_index_of_field_.size()) return;
  const int32_t k = blob_index_of_field_[static_cast<size_t>(field_no)];
  if (k < 0 || phys_rec_no < 0 || phys_rec_no >= file_header_.RecordCount || unloaded_) return;
  if (pending_image_) {
    const std::vector<uint8_t>& image = *pending_image_;
    const size_t index =
        static_cast<size_t>(phys_rec_no) * static_cast<size_t>(file_header_.BLOBFieldCount) +
        static_cast<size_t>(k);
    const size_t at = kBLOBFileHeaderSize + index * static_cast<size_t>(kBLOBHeaderSize);
    if (at + kBLOBHeaderSize > image.size()) return;
    const uint8_t* q = image.data() + at;
    if (step == 0) {
      __builtin_prefetch(q);
      return;
    }
    const int32_t part_list = ReadLE<int32_t>(q + 4);
    if (ReadLE<int32_t>(q) > 0 && part_list >= 0 && static_cast<size_t>(part_list) < image.size()) {
      __builtin_prefetch(image.data() + part_list);
    }
  } else if (static_cast<size_t>(phys_rec_no) < blob_map_.size()) {
    const size_t index =
        static_cast<size_t>(blob_map_[static_cast<size_t>(phys_rec_no)]) + static_cast<size_t>(k);
    if (index >= headers_.size()) return;
    const BLOBHeaderType& h = headers_[index];
    if (step == 0) {
      __builtin_prefetch(&h);
    } else if (!h.parts.empty()) {
      __builtin_prefetch(h.parts.data());
    }
  }
}

void TBLOBStore::ReadBLOBValue(std::vector<uint8_t>& stream, int32_t field_no,
                               int32_t phys_rec_no) {
  stream.clear();
  // A valid BLOB field in a store with no records or no BLOB slots reads as empty without loading
  // anything.
  if (field_no >= 0 && static_cast<size_t>(field_no) < blob_index_of_field_.size() &&
      blob_index_of_field_[static_cast<size_t>(field_no)] >= 0 &&
      (file_header_.RecordCount == 0 || file_header_.BLOBFieldCount == 0)) {
    return;  // no BLOB slots: every value is empty
  }
  EnsureLoaded();
  // Pending writes changed headers_, so the headers must be parsed for the lookup to see them.
  if (log_.HasPendingWrites()) EnsureParsed();
  size_t index = CheckedHeaderIndex(field_no, phys_rec_no, TOp::kRead);
  if (HeaderForRead(index).PartCount() == 0) return;
  if (log_.HasPendingWrites()) {
    log_.FlushPendingWrites();
    SaveBLOBHeaders();  // compacts the header table: look the header up again
    // SaveBLOBHeaders rebuilt the header table, so the index taken before the flush may now point
    // at another slot.
    index = HeaderIndex(field_no, phys_rec_no, TOp::kRead);
    if (headers_[index].PartCount() == 0) return;
  }
  const BLOBHeaderType& header = HeaderForRead(index);
  const int32_t bs = file_header_.BLOBBlockSize;
  const int level = settings_.compression_level;
  const int32_t stored = header.StoredSize;
  const int32_t value_size = header.ValueSize;
  constexpr const char* numbers_prefix =
      "Error in TEasyDataManager.aaReadBLOBValue - decompressing error! mode = ";

  const int64_t total = BlockTotal(header.parts) * bs;
  // These values must be sane before they size anything.
  if (stored <= 0 || stored > total || value_size <= 0) {
    Fail(numbers_prefix + SizeNumbers(level, 0, value_size, stored));
  }
  // Every part must lie inside the data file before anything is allocated for it.
  const int64_t file_size = bdf_.GetSize();
  for (const BLOBPartType& part : header.parts) {
    if ((static_cast<int64_t>(part.FirstBlock) + part.BlockCount) * bs > file_size) {
      RaiseTableReadError(bdf_.FileName(),
                          std::min<int64_t>(static_cast<int64_t>(part.FirstBlock) * bs, file_size));
    }
  }
  // Only the stored bytes are read: the rest of the last block is unused. They are read into
  // the room `stream` has.
  std::vector<uint8_t> buffer = std::move(stream);
  stream.clear();
  // The buffer reuses the capacity the caller's stream already had.
  buffer.assign(static_cast<size_t>(stored), 0);
  size_t offset = 0;
  for (const BLOBPartType& part : header.parts) {
    if (offset >= buffer.size()) break;
    // The last part is read only up to the stored size. With a stored size of 1000 and one part of
    // 2 blocks of 512, 1000 bytes are read.
    const size_t bytes = std::min(static_cast<size_t>(part.BlockCount) * static_cast<size_t>(bs),
                                  buffer.size() - offset);
    const int64_t at = static_cast<int64_t>(part.FirstBlock) * bs;
    bdf_.SetPosition(static_cast<int32_t>(at));
    const int32_t got = bdf_.Read(std::span<uint8_t>(buffer.data() + offset, bytes));
    if (got != static_cast<int32_t>(bytes))
      RaiseTableReadError(bdf_.FileName(), at + std::max(got, 0));
    offset += bytes;
  }
  if (settings_.encrypted) {
    if (settings_.password.empty()) {
      Fail("Error in TEasyDataManager.aaReadBLOBValue - no password specified.");
    }
    try {
      DecryptBuffer(settings_.password, std::span<uint8_t>(buffer.data(), stored));
    } catch (const std::exception&) {
      Fail("Error in TEasyDataManager.aaReadBLOBValue - decoding error.");
    }
  }
  std::vector<uint8_t> value;
  if (level != 0) {
    if (settings_.table_version < 2.199 && level == 1) {
      Fail(
          "Error in TEasyDataManager.aaReadBLOBValue - table version too old. Try to open it by "
          "EasyTable version 2.20");
    }
    // The same inflation-ratio bound as the image applies before a level-1 value is allocated.
    if (level == 1 && value_size > static_cast<int64_t>(stored) * kMaxInflateRatio + 1024) {
      Fail(numbers_prefix + SizeNumbers(level, 0, value_size, stored));
    }
    size_t produced = static_cast<size_t>(value_size);
    bool ok = false;
    try {
      ok = aaDecompressBuffer(buffer.data(), static_cast<size_t>(stored), value,
                              static_cast<TCompressionLevel>(level), produced);
    } catch (const std::exception&) {
      Fail("Error in TEasyDataManager.aaReadBLOBValue - decompressing error, mode=" +
           std::to_string(level) + ".");
    }
    if (!ok) {
      Fail("Error in TEasyDataManager.aaReadBLOBValue - aaDecompress decompressing error! mode = " +
           SizeNumbers(level, static_cast<int64_t>(produced), value_size, stored));
    }
    // The inflated length must equal the recorded value size exactly.
    if (produced != static_cast<size_t>(value_size) || value.empty()) {
      Fail(numbers_prefix + SizeNumbers(level, static_cast<int64_t>(produced), value_size, stored));
    }
    value.resize(produced);
  } else {
    // Stored as written: the stored length is the value's length.
    if (value_size != stored) {
      Fail(numbers_prefix + SizeNumbers(level, stored, value_size, stored));
    }
    value = std::move(buffer);
  }
  // A value that matched its CRC in these very .bdf contents is not checked again: the
  // stamp changes with every write to the file, from whatever table or opener. Encrypted
  // values are always checked, as that is where a wrong password shows.
  TCheckedBLOBValues* const checked =
      pending_image_ && checked_ && !settings_.encrypted && bdf_.ContentStamp() == checked_->Stamp()
          ? checked_.get()
          : nullptr;
  if (checked == nullptr || !checked->Has(index)) {
    const std::string crc = CRC32Text(value);
    const std::string expected = header.CRCText();
    // The stored CRC text must be a non-empty prefix of the computed one; an empty stored CRC
    // always fails.
    if (expected.empty() || expected.size() > crc.size() ||
        crc.compare(0, expected.size(), expected) != 0) {
      Fail("Error in TEasyDataManager.aaReadBLOBValue - crc error");
    }
    if (checked != nullptr) checked->Mark(index);
  }
  stream = std::move(value);
}

// ---------------------------------------------------------------------------------------
// Checks

std::vector<std::string> TBLOBStore::CheckConsistency() const {
  // Collects every problem found instead of failing, except when the map and record count
  // disagree, which stops the check at once.
  EnsureParsed();
  std::vector<std::string> problems;
  const int32_t bs = file_header_.BLOBBlockSize;
  if (static_cast<int64_t>(blob_map_.size()) != file_header_.RecordCount) {
    problems.push_back("BLOBMap has " + std::to_string(blob_map_.size()) + " entries for " +
                       std::to_string(file_header_.RecordCount) + " records");
    return problems;
  }
  struct TRun {
    int64_t first, end;
    std::string owner;
  };
  std::vector<TRun> runs;
  for (int32_t r = 0; r < file_header_.RecordCount; ++r) {
    for (int32_t k = 0; k < file_header_.BLOBFieldCount; ++k) {
      const BLOBHeaderType& h = headers_[static_cast<size_t>(blob_map_[r] + k)];
      const std::string owner = "record " + std::to_string(r) + " BLOB field " + std::to_string(k);
      if (h.PartCount() > 0 && h.StoredSize > BlockTotal(h.parts) * bs) {
        problems.push_back(owner + ": StoredSize " + std::to_string(h.StoredSize) +
                           " exceeds its blocks");
      }
      if (h.PartCount() > 0 && h.StoredSize <= 0) {
        problems.push_back(owner + ": parts without a stored size");
      }
      for (const BLOBPartType& part : h.parts) {
        runs.push_back(
            {part.FirstBlock, static_cast<int64_t>(part.FirstBlock) + part.BlockCount, owner});
      }
    }
  }
  for (const BLOBPartType& part : free_list_) {
    runs.push_back(
        {part.FirstBlock, static_cast<int64_t>(part.FirstBlock) + part.BlockCount, "free list"});
  }
  std::sort(runs.begin(), runs.end(),
            [](const TRun& a, const TRun& b) { return a.first < b.first; });
  // Sweeps runs in start order, comparing each run with the one that reaches furthest so far. For
  // [0,4),[2,3),[3,6), it reports blocks 2..2 and 3..3 as shared with the first run, and the third
  // run then becomes the widest.
  size_t widest = 0;  // the run reaching furthest among those before i
  for (size_t i = 1; i < runs.size(); ++i) {
    if (runs[i].first < runs[widest].end) {
      problems.push_back("blocks " + std::to_string(runs[i].first) + ".." +
                         std::to_string(std::min(runs[i].end, runs[widest].end) - 1) + " used by " +
                         runs[widest].owner + " and " + runs[i].owner);
    }
    if (runs[i].end > runs[widest].end) widest = i;
  }
  const int64_t file_blocks = bdf_.GetSize() / bs;
  for (const TRun& run : runs) {
    // Free runs may lie beyond the data file; only runs that hold values are reported there.
    if (run.owner != "free list" && run.end > file_blocks) {
      problems.push_back(run.owner + ": blocks beyond the end of the data file");
    }
  }
  return problems;
}

}  // namespace hv
