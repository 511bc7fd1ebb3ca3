// TRecordFileCache: the records area of a table's .dat file, kept in memory in chunks.
//
// The record page cache (TaaRecordsArray) follows fixed rules: a table larger than its 50
// pages falls back to 25 slots of one record each, and every miss there reads one record
// through the file store. Key comparisons of index maintenance and searches read records
// all over the table, so the storage manager's loader reads through this cache instead:
// chunks of consecutive records in their stored form (encrypted when the table is), read
// from the file on first use and kept up to date by the write-behind log as it writes
// records. Bytes beyond the end of the file read as zeros (records only in the log); bytes
// within it that cannot be read raise the table's read error (table_read_error.h).
//
//   TRecordFileCache cache(header_size, rec_size, budget);
//   cache.Read(*dat, first, count, out);   // out: count * rec_size bytes
//   cache.Written(rec_no, bytes);          // after the log wrote a record
//
// When the chunks held would pass `budget` bytes, every chunk is dropped and reading
// starts over. Whoever writes the records area other than through Written calls Clear.
// Dropped chunks of the usual size go to a pool the next cache takes from, so that a table
// opened for every query does not take fresh memory from the system each time.
//
// A table closed with its file unchanged since its cache last read or wrote it may leave
// the cache behind (Retain, under the file's content stamp); the next open of that file
// takes it over (TakeRetained) when the stamp is still the same, and reads nothing again.
// Retained caches hold at most 64 MB together; the one retained longest ago goes first.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/container/file_stamp.h"

namespace hv {

class TAbstractFile;

class TRecordFileCache {
 public:
  TRecordFileCache(int64_t header_size, int32_t rec_size, uint64_t budget);
  ~TRecordFileCache();
  TRecordFileCache(const TRecordFileCache&) = delete;
  TRecordFileCache& operator=(const TRecordFileCache&) = delete;

  void Read(TAbstractFile& file, int32_t first, int32_t count, std::span<uint8_t> out);
  // Records first .. first + n - 1 in place, n <= count up to the end of first's chunk: valid
  // until the chunks are dropped (see Pin).
  std::span<const uint8_t> View(TAbstractFile& file, int32_t first, int32_t count);
  // While pinned (pins nest), reading a chunk beyond the budget keeps the chunks held, so
  // that views stay valid. Clear, for writers, still drops them.
  void Pin() { ++pins_; }
  void Unpin() { pins_ = pins_ > 0 ? pins_ - 1 : 0; }
  // Record `rec_no` now holds `stored` (RecSize bytes) in the file.
  void Written(int32_t rec_no, std::span<const uint8_t> stored);
  void Clear();
  // Brings record `rec_no` towards the processor when its chunk is held; nothing otherwise.
  void Prefetch(int32_t rec_no) const;
  int32_t ChunkRecords() const { return chunk_records_; }
  uint64_t HeldBytes() const { return held_bytes_; }

  // Keeps `cache`, which holds records of the file whose contents `stamp` names.
  static void Retain(const TFileStamp& stamp, std::unique_ptr<TRecordFileCache> cache);
  // The cache retained under `stamp` for this layout, or nullptr.
  static std::unique_ptr<TRecordFileCache> TakeRetained(const TFileStamp& stamp,
                                                        int64_t header_size, int32_t rec_size);

  // Whether this cache was made for records of this layout.
  bool Fits(int64_t header_size, int32_t rec_size) const {
    return header_size == header_size_ && rec_size == rec_size_;
  }

 private:
  // Bytes allocated per chunk: the pool's size, or one record when records are larger.
  int32_t ChunkBytes() const;
  uint8_t* Chunk(TAbstractFile& file, size_t chunk_no);

  int64_t header_size_;
  int32_t rec_size_;
  uint64_t budget_;
  int32_t chunk_records_;
  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  uint64_t held_bytes_ = 0;
  int pins_ = 0;
};

}  // namespace hv
