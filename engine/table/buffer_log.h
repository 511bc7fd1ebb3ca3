// TaaBufferLogArray: the write-behind log of a table.
//
// Record and BLOB writes are collected here and written to the files in batches. An entry
// is a record write (kind 0: key = PhysRecNo, the record in its stored form, RecSize
// bytes, encrypted when the table is) or a BLOB write (kind 1: key -1, buffer = the value's
// blocks, parts = the block runs they go to). The bytes belong to the log until it is
// flushed; flushing writes the entries in the order they were made:
//   record  at HeaderSize + key * RecSize in <table>.dat
//   BLOB    part by part at FirstBlock * BlockSize in <table>.bdf, BlockCount * BlockSize
//           bytes each
// A read of record n takes the bytes of the newest record entry for n when there is one.
// Record entries for consecutive records are written in one transfer, ahead of BLOB entries
// between them (the two go to different files, and record entries keep their order).
//
// The log is due for flushing when it holds an entry and the buffered bytes reach the
// available physical memory div 20 + 1, or it holds 10 000 entries, or its first entry is
// older than 1000 ms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace hv {

class TAbstractFile;

// One run of BLOB blocks.
struct TBufferLogPart {
  int32_t FirstBlock = 0;
  int32_t BlockCount = 0;
};

class TaaBufferLogArray {
 public:
  static constexpr uint64_t kMaxAgeMs = 1000;
  static constexpr size_t kMaxEntries = 10000;

  // `dat` and `bdf` (none for tables without BLOB fields) stay owned by the caller.
  // `ticks` gives milliseconds from any fixed start.
  TaaBufferLogArray(TAbstractFile* dat, int64_t header_size, int32_t rec_size, TAbstractFile* bdf,
                    int32_t block_size, std::function<uint64_t()> ticks);
  ~TaaBufferLogArray();
  TaaBufferLogArray(const TaaBufferLogArray&) = delete;
  TaaBufferLogArray& operator=(const TaaBufferLogArray&) = delete;

  // Copies `record` (RecSize bytes) as the newest write of record `rec_no`.
  void AddRecordWrite(int32_t rec_no, std::span<const uint8_t> record);
  // Takes `blocks` over: parts.size() runs whose block counts add up to blocks.size() div
  // block size.
  void AddBLOBWrite(std::vector<uint8_t> blocks, std::vector<TBufferLogPart> parts);

  // The newest pending bytes of record `rec_no`, or an empty span.
  std::span<const uint8_t> FindRecord(int32_t rec_no) const;

  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  uint64_t BufferedBytes() const { return buffered_bytes_; }
  // Tick of the oldest entry (0 when empty).
  uint64_t FirstTick() const { return entries_.empty() ? 0 : entries_.front().tick; }
  // The flush-if-due test; `available_memory` in bytes (0: the memory rule is left out).
  bool IsDue(uint64_t available_memory) const;

  // Writes every entry in order and empties the log. Raises "TaaBufferLogArray.FlushBuffers -
  // error writing data to blob file, xx = <written>, bc = <expected>" on a short BLOB write
  // and the file layer's message on a short record write. Entries written before a failure
  // leave the log; the failing one and later ones stay.
  void FlushBuffers();
  // Drops every entry unwritten.
  void Clear();

  void SetHeaderSize(int64_t header_size) { header_size_ = header_size; }
  // Told of every record the flush has written (record number, stored bytes).
  void SetRecordWritten(std::function<void(int32_t, std::span<const uint8_t>)> written) {
    record_written_ = std::move(written);
  }

 private:
  struct Entry {
    uint64_t tick = 0;
    int32_t key = 0;
    uint8_t kind = 0;
    std::span<const uint8_t> record;  // kind 0: the record's bytes, in record_pages_
    std::vector<uint8_t> buffer;      // kind 1: the value's blocks
    std::vector<TBufferLogPart> parts;

    std::span<const uint8_t> Bytes() const { return kind == 0 ? record : buffer; }
  };

  // Record number -> index of its newest entry: open addressing over a power-of-two table
  // (records are logged by the thousand; a node per record cost more than the copy).
  class TNewestEntries {
   public:
    void Put(int32_t rec_no, size_t entry);
    // The entry index, or -1.
    int64_t Find(int32_t rec_no) const;
    void Clear();

   private:
    static constexpr int32_t kFree = INT32_MIN;
    size_t SlotOf(int32_t rec_no) const;
    void Grow();
    std::vector<std::pair<int32_t, uint32_t>> slots_;
    size_t used_ = 0;
  };

  // Copies record bytes into record_pages_ or large_records_ (buffers that never move while
  // the log holds entries in them).
  std::span<const uint8_t> StoreRecord(std::span<const uint8_t> record);

  TAbstractFile* dat_;
  int64_t header_size_;
  int32_t rec_size_;
  TAbstractFile* bdf_;
  int32_t block_size_;
  std::function<uint64_t()> ticks_;
  std::vector<Entry> entries_;
  TNewestEntries newest_;
  // Pooled pages of 64 KB, and records larger than that in buffers of their own.
  std::vector<std::unique_ptr<uint8_t[]>> record_pages_;
  std::vector<std::unique_ptr<uint8_t[]>> large_records_;
  size_t page_used_ = 0;  // bytes taken in the last page
  uint64_t buffered_bytes_ = 0;
  std::function<void(int32_t, std::span<const uint8_t>)> record_written_;
};

}  // namespace hv
