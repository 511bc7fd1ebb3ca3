// TBLOBStore: the BLOB values of one table, in <table>.bif and <table>.bdf.
//
// Values of the BLOB field types (Blob, Memo, Graphic, FmtMemo) live outside the records.
// <table>.bdf is a plain sequence of blocks of BLOBBlockSize bytes (block b at b * size);
// <table>.bif holds an image of every BLOB header and of the free-block list:
//
//   BLOBFileHeaderType (24 bytes)  BLOBBlockSize, FreePartCount, BLOBFieldCount,
//                                  RecordCount (int32 each), Version (double, 4.5)
//   RecordCount * BLOBFieldCount BLOBHeaderType (32 bytes each), record by record in
//                                  PhysRecNo order, BLOB fields in field-list order:
//                                  PartCount, PartListOffset, StoredSize, ValueSize (int32),
//                                  BLOBCRC (length byte + 12 characters), 3 filler bytes
//   the part lists (BLOBPartType: FirstBlock, BlockCount; 8 bytes) at their offsets
//   the free list, FreePartCount parts: the last bytes of the image
//
// The .bif file is an int32 image length followed by the image compressed at level 1
// (tables of Version below 1.249 keep the bare image). The store keeps all of it in memory
// while the table is open; the table's storage manager owns the two files, the write-behind
// log and the lock, and calls the operations below (none of them locks anything).
//
// A value is stored as: CRC32Text of the value, compression at the table's level,
// encryption with the table password, whole blocks taken from the free list (its last run
// first) and then from the end of the .bdf. The blocks go to the manager's write-behind log;
// reading a value flushes that log and saves the headers first.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/table_file.h"
#include "engine/table/field_types.h"

namespace hv {

inline constexpr int32_t kBLOBFileHeaderSize = 24;
inline constexpr int32_t kBLOBHeaderSize = 32;
inline constexpr int32_t kBLOBPartSize = 8;
inline constexpr int32_t kDefaultBLOBBlockSize = 512;
inline constexpr double kBLOBImageVersion = 4.5;
// Largest block size an image may declare; a larger one marks the image as damaged.
inline constexpr int32_t kMaxBLOBBlockSize = 16 * 1024 * 1024;

struct BLOBFileHeaderType {
  int32_t BLOBBlockSize = kDefaultBLOBBlockSize;
  int32_t FreePartCount = 0;
  int32_t BLOBFieldCount = 0;
  int32_t RecordCount = 0;
  double Version = kBLOBImageVersion;
};

struct BLOBPartType {
  int32_t FirstBlock = 0;
  int32_t BlockCount = 0;
  bool operator==(const BLOBPartType&) const = default;
};

// One header with its part list (PartCount == parts.size() in memory).
struct BLOBHeaderType {
  int32_t PartListOffset = 0;
  int32_t StoredSize = 0;
  int32_t ValueSize = 0;
  std::array<uint8_t, 13> BLOBCRC{};  // short string: length byte + 12 characters
  std::array<uint8_t, 3> Filler{};    // kept as read, zero in new headers
  std::vector<BLOBPartType> parts;

  int32_t PartCount() const { return static_cast<int32_t>(parts.size()); }
  std::string CRCText() const;  // the stored characters of BLOBCRC (at most 12)
  void Clear();                 // no value: no parts, sizes 0, CRC kept as it is
};

// The write-behind log of the table as the BLOB store sees it.
class TBLOBWriteLog {
 public:
  virtual ~TBLOBWriteLog() = default;
  // Takes over `blocks` (a whole number of blocks) to be written part by part, each part at
  // FirstBlock * block size in the .bdf; then flushes if due. Called with the value's header
  // already complete, so a flush may save the headers from inside this call.
  virtual void AddBLOBWrite(std::vector<uint8_t> blocks, std::vector<BLOBPartType> parts) = 0;
  // True when the log holds entries of any kind.
  virtual bool HasPendingWrites() const = 0;
  // Writes out every entry of the log (records and BLOB blocks). The store saves its headers
  // itself afterwards.
  virtual void FlushPendingWrites() = 0;
};

// Writes `blocks` to `bdf` part by part: part i at FirstBlock * block_size, BlockCount *
// block_size bytes, taken from `blocks` in order. A short write raises
// "TaaBufferLogArray.FlushBuffers - error writing data to blob file, xx = <written>, bc =
// <expected>". Used by the write-behind log when it flushes a BLOB entry.
void WriteBLOBParts(TAbstractFile& bdf, int32_t block_size, std::span<const uint8_t> blocks,
                    std::span<const BLOBPartType> parts);

// A log that writes at once (tools and tests). The block size is that of the parts: the
// buffer's length divided by their block count.
class TDirectBLOBWriteLog : public TBLOBWriteLog {
 public:
  explicit TDirectBLOBWriteLog(TAbstractFile& bdf) : bdf_(bdf) {}
  void AddBLOBWrite(std::vector<uint8_t> blocks, std::vector<BLOBPartType> parts) override;
  bool HasPendingWrites() const override { return false; }
  void FlushPendingWrites() override {}

 private:
  TAbstractFile& bdf_;
};

// What the store takes of its table.
struct TBLOBStoreSettings {
  std::string table_name;                      // for messages
  double table_version = 4.5;                  // the table header's Version
  int32_t block_size = kDefaultBLOBBlockSize;  // for a new image; a load takes the image's
  uint8_t compression_level = 0;               // BLOBCompressionLevel, 0..3
  bool encrypted = false;
  std::string password;                 // key string: the table password in Windows-1252
  std::vector<TFieldType> field_types;  // every field of the table, in field-list order
};

class TCheckedBLOBValues;

class TBLOBStore {
 public:
  // `bif` and `bdf` are open files owned by the caller; `log` receives the block writes.
  // All three must outlive the store. The store starts empty (no records); call
  // LoadBLOBHeaders for an existing table.
  TBLOBStore(TBLOBStoreSettings settings, TAbstractFile& bif, TAbstractFile& bdf,
             TBLOBWriteLog& log);
  TBLOBStore(const TBLOBStore&) = delete;
  TBLOBStore& operator=(const TBLOBStore&) = delete;

  // Reads the .bif image (table open). Raises on an image that cannot be used: "Unsupported
  // table format. Contact us at <address> to convert this table to a new format." for
  // Versions 1.249 to below 2.199, "Table is corrupted - blob headers cannot be
  // decompressed. TableName = <name>" when decompression fails, and "Table is corrupted -
  // blob headers are damaged. TableName = <name>" for an image whose counts, offsets or parts
  // do not fit (the manager reports any of them as result 251). Takes the block size from the
  // image; TotalBlocks from the .bdf length, raised to cover every referenced or free block.
  // Opening does no work that grows with the table: of a compressed image whose file header
  // suits the table only that header is read now (and inflated); the rest is read, inflated
  // and checked when the headers are first needed (a value read or written, a record slot
  // added or deleted, a save), and a damaged image raises its message there, at every use
  // until it loads. A file header that does not fit, or an image of records other than
  // `table_record_count` (when not negative), is loaded whole at once.
  void LoadBLOBHeaders(int32_t table_record_count = -1);
  // Writes the image (every flush, after the write-behind log has been written out). With no
  // records the .bdf and .bif are cut to 0 bytes, the free list is emptied, new blocks start
  // at block 0 again and the image is the file header alone.
  void SaveBLOBHeaders();
  // Builds the image SaveBLOBHeaders would write, uncompressed (drops cleared headers and
  // unreferenced slots from memory, as a save does).
  std::vector<uint8_t> BuildImage();

  // Appends an empty slot for a new record (before the record is appended).
  void aaAddBLOBRecord();
  // Frees the values of record p and moves the last record's slot into p.
  void DeleteBLOBRecord(int32_t phys_rec_no);
  // Consistency on open: deletes slots from `table_record_count` upwards or adds empty ones
  // until the counts match. True when anything changed (the manager then raises its
  // ChangeCounter and flushes).
  bool MatchRecordCount(int32_t table_record_count);

  // Brings the value's header (step 0) or, once that is at hand, its list of parts (step 1)
  // towards the processor (see TDataSet::InternalPrefetch); never raises, nothing for
  // numbers out of range.
  void PrefetchValue(int32_t field_no, int32_t phys_rec_no, int step) const;
  // Replaces `stream` with the value of field `field_no` (a position in the field list) of
  // record `phys_rec_no`; empty for no value.
  void ReadBLOBValue(std::vector<uint8_t>& stream, int32_t field_no, int32_t phys_rec_no);
  // Stores `stream` as that value; an empty stream deletes it. A stream starting with the
  // picture header is stored without its first 8 bytes. The blocks of a value written over
  // stay allocated (unreferenced): only a deletion gives blocks back to the free list, so
  // replacing a value never overwrites the blocks the .bif on disk still names for it.
  void WriteBLOBValue(std::span<const uint8_t> stream, int32_t field_no, int32_t phys_rec_no);
  void DeleteBLOBValue(int32_t field_no, int32_t phys_rec_no);
  // True for at least 10 bytes starting 01 00 00 01, with "BM" at bytes 8 and 9.
  static bool IsStreamGraphic(std::span<const uint8_t> stream);

  // The header of a value (for checks and tools); raises like the value operations.
  const BLOBHeaderType& Header(int32_t field_no, int32_t phys_rec_no) const;
  const BLOBFileHeaderType& FileHeader() const { return file_header_; }
  const std::vector<BLOBPartType>& FreeList() const {
    EnsureParsed();
    return free_list_;
  }
  const std::vector<int32_t>& BLOBMap() const {
    EnsureParsed();
    return blob_map_;
  }
  int32_t RecordCount() const { return file_header_.RecordCount; }
  int32_t BlockSize() const { return file_header_.BLOBBlockSize; }
  int32_t TotalBlocks() const {
    EnsureParsed();
    return total_blocks_;
  }

  // Checks that no block is used twice (by two parts or by a part and a free run) and that
  // sizes fit their parts; returns one line per violation, empty when consistent.
  std::vector<std::string> CheckConsistency() const;

  // Settings the manager may change while the table is open.
  void SetPassword(std::string password) { settings_.password = std::move(password); }
  void SetCompressionLevel(uint8_t level) { settings_.compression_level = level; }
  void SetTableVersion(double version) { settings_.table_version = version; }

 private:
  enum class TOp { kRead, kWrite, kDelete };
  // Index into headers_ of the value's header; raises the missing-field messages.
  size_t HeaderIndex(int32_t field_no, int32_t phys_rec_no, TOp op) const;
  // The same without parsing a pending image: while one is pending the headers lie in it in
  // record order, BLOBFieldCount per record.
  size_t CheckedHeaderIndex(int32_t field_no, int32_t phys_rec_no, TOp op) const;
  // The header at `index` for reading a value: from headers_, or while an image is pending
  // decoded from it into read_header_ (valid until the next call).
  const BLOBHeaderType& HeaderForRead(size_t index);
  // The image's file header when it suits this table (sizes in range, this table's count of
  // BLOB fields), else nullopt.
  std::optional<BLOBFileHeaderType> UsableFileHeader(std::span<const uint8_t> image) const;
  // Takes everything from `image` (raises "... blob headers are damaged ..."); returns the
  // end of the blocks it refers to.
  int64_t ParseImage(std::span<const uint8_t> image);
  // Parses an image that LoadBLOBHeaders left for later (see there); nothing otherwise.
  void EnsureParsed() const;
  // Reads the whole .bif and takes its image (the load as it was before opening read only
  // the file header); raises like LoadBLOBHeaders.
  void LoadWholeImage();
  // Reads the image LoadBLOBHeaders left in the file, if it did (after it the headers are
  // parsed or pending_image_ holds them).
  void EnsureLoaded() const;
  // The file header of a compressed .bif from its first bytes only, when it suits this
  // table; nullopt otherwise (the caller then loads the whole file, which reports why).
  std::optional<BLOBFileHeaderType> PeekFileHeader() const;
  void FreeValue(BLOBHeaderType& header);
  std::vector<BLOBPartType> AllocateBlocks(int32_t count);

  TBLOBStoreSettings settings_;
  TAbstractFile& bif_;
  TAbstractFile& bdf_;
  TBLOBWriteLog& log_;
  std::vector<int32_t> blob_index_of_field_;  // -1 for fields that are not BLOBs
  BLOBFileHeaderType file_header_;
  std::vector<BLOBHeaderType> headers_;  // TaaBLOBHeadersArray
  std::vector<int32_t> blob_map_;        // BLOBMap: first header index per PhysRecNo
  std::vector<BLOBPartType> free_list_;  // TaaBLOBPartsArray
  int32_t total_blocks_ = 0;
  // An image seen at an earlier open, not parsed yet: until it is, only file_header_ and
  // total_blocks_ are current, and every use of the headers and lists parses it first.
  std::shared_ptr<const std::vector<uint8_t>> pending_image_;
  // The image is still in the .bif, unread: only file_header_ and total_blocks_ are current
  // (see LoadBLOBHeaders).
  bool unloaded_ = false;
  BLOBHeaderType read_header_;  // see HeaderForRead
  // While the image is pending and the .bdf shows the stamp this record was made for: the
  // values, by header slot, whose bytes matched their CRC there (shared by the opens that
  // see the same image and the same .bdf contents; see ReadBLOBValue).
  std::shared_ptr<TCheckedBLOBValues> checked_;
};

}  // namespace hv
