/*
 * Keeps a table file's records area in memory as chunks of consecutive records, each read from the
 * file on first use, and keeps caches of closed tables in one process-wide list. Read and View
 * turn a record number into a chunk number and an offset within it, and get the chunk through
 * Chunk, which reads it, zero-fills what lies past the end of the file and drops every chunk first
 * when the budget would be passed and nothing is pinned. Written patches a chunk that is already
 * held, and Clear hands pool-sized chunks back to the pool. Retain and TakeRetained go through one
 * function-local TRetainedCaches, which keeps entries newest first under a mutex and drops the
 * oldest beyond 64 MB.
 */
#include "engine/table/record_file_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>

#include "engine/container/chunk_pool.h"
#include "engine/container/table_file.h"
#include "engine/table/table_read_error.h"

namespace hv {

namespace {
// A record of at most this many bytes shares a pooled chunk with its neighbours. A larger record
// gets a chunk of its own size.
constexpr int32_t kChunkBytes = kPooledChunkBytes;

// Caches of closed tables, by the content stamp of their file.
class TRetainedCaches {
 public:
  // gone_ is a static, so it outlives this object. Once the object is destroyed during static
  // destruction, Retain and TakeRetained see the flag and stop touching the destroyed mutex and
  // list.
  ~TRetainedCaches() { gone_ = true; }
  static bool Gone() { return gone_; }

  // Replaces any entry for the same store and file, whatever its content stamp, and puts the new
  // cache at the front. It then drops entries from the back until the held bytes fit the budget. A
  // single cache larger than the budget is dropped at once as well.
  void Put(const TFileStamp& stamp, std::unique_ptr<TRecordFileCache> cache) {
    // This list is declared before the lock_guard, so it is destroyed after the lock is released.
    // The dropped caches free their chunks without the mutex held.
    std::list<TEntry> dropped;  // freed outside the lock
    const std::lock_guard<std::mutex> hold(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->stamp.store == stamp.store && it->stamp.file == stamp.file) {
        bytes_ -= it->cache->HeldBytes();
        dropped.splice(dropped.end(), entries_, it);  // an older state of the same file
        break;
      }
    }
    bytes_ += cache->HeldBytes();
    entries_.push_front({stamp, std::move(cache)});
    // Entries at the back were put longest ago, so they go first.
    while (!entries_.empty() && bytes_ > kBudget) {
      bytes_ -= entries_.back().cache->HeldBytes();
      dropped.splice(dropped.end(), entries_, std::prev(entries_.end()));
    }
  }

  // Matches on the whole stamp, not just store and file. The entry leaves the list even when its
  // layout does not fit, so a mismatched cache is freed here rather than kept.
  std::unique_ptr<TRecordFileCache> Take(const TFileStamp& stamp, int64_t header_size,
                                         int32_t rec_size) {
    std::list<TEntry> taken;  // out of the list under the lock, freed outside it
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      const auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const TEntry& e) { return e.stamp == stamp; });
      if (it == entries_.end()) return nullptr;
      bytes_ -= it->cache->HeldBytes();
      taken.splice(taken.end(), entries_, it);
    }
    // A cache made for another layout of the file is of no use to anybody: it goes.
    if (!taken.front().cache->Fits(header_size, rec_size)) return nullptr;
    return std::move(taken.front().cache);
  }

 private:
  // 64 << 20 bytes is 67,108,864 bytes, the total HeldBytes of all retained caches.
  static constexpr uint64_t kBudget = uint64_t{64} << 20;
  // constinit makes the flag zero-initialised before any dynamic initialisation. It can therefore
  // be read safely before the first Retained() call and after the destructor runs.
  static constinit inline std::atomic<bool> gone_{false};
  struct TEntry {
    TFileStamp stamp;
    std::unique_ptr<TRecordFileCache> cache;
  };
  std::mutex mutex_;
  std::list<TEntry> entries_;
  uint64_t bytes_ = 0;
};

// Constructed on first use, so nothing is allocated until a cache is retained or looked up.
TRetainedCaches& Retained() {
  static TRetainedCaches caches;
  return caches;
}

}  // namespace

void TRecordFileCache::Retain(const TFileStamp& stamp, std::unique_ptr<TRecordFileCache> cache) {
  // A cache holding no chunks would only take a slot, so it is not kept.
  if (!cache || cache->HeldBytes() == 0 || TRetainedCaches::Gone()) return;
  Retained().Put(stamp, std::move(cache));
}

std::unique_ptr<TRecordFileCache> TRecordFileCache::TakeRetained(const TFileStamp& stamp,
                                                                 int64_t header_size,
                                                                 int32_t rec_size) {
  if (TRetainedCaches::Gone()) return nullptr;
  return Retained().Take(stamp, header_size, rec_size);
}

// rec_size is raised to at least 1 so the divisions below never divide by zero. chunk_records_ is
// kChunkBytes / rec_size, at least 1, so a record larger than kChunkBytes gets a chunk of one
// record.
TRecordFileCache::TRecordFileCache(int64_t header_size, int32_t rec_size, uint64_t budget)
    : header_size_(header_size),
      rec_size_(std::max(rec_size, 1)),
      budget_(budget),
      chunk_records_(std::max(kChunkBytes / std::max(rec_size, 1), 1)) {}

TRecordFileCache::~TRecordFileCache() {
  Clear();
}

int32_t TRecordFileCache::ChunkBytes() const {
  return std::max(rec_size_, kChunkBytes);
}

// Only chunks of the pool's size go back to the pool. Chunks allocated at record size are freed by
// clear().
void TRecordFileCache::Clear() {
  if (ChunkBytes() == kChunkBytes) {
    for (std::unique_ptr<uint8_t[]>& chunk : chunks_) GivePooledChunk(std::move(chunk));
  }
  chunks_.clear();
  held_bytes_ = 0;
}

// bytes is the part of a chunk actually used, chunk_records_ * rec_size_, which is at most a
// pooled chunk. For example, with 10 records of 100 bytes per chunk and a header of 512 bytes,
// chunk 2 starts at 512 + 2 * 1000 = 2512.
uint8_t* TRecordFileCache::Chunk(TAbstractFile& file, size_t chunk_no) {
  if (chunk_no < chunks_.size() && chunks_[chunk_no]) return chunks_[chunk_no].get();
  const size_t bytes = static_cast<size_t>(chunk_records_) * static_cast<size_t>(rec_size_);
  // Dropping everything before resize keeps chunk_no a valid index afterwards. While pinned, the
  // budget is passed instead, so that views already handed out stay valid.
  if (held_bytes_ + bytes > budget_ && pins_ == 0) Clear();
  if (chunk_no >= chunks_.size()) chunks_.resize(chunk_no + 1);
  // Records of up to 64 KB fill a chunk of the pool's size; one larger takes its own.
  auto chunk = ChunkBytes() == kChunkBytes ? TakePooledChunk()
                                           : std::make_unique_for_overwrite<uint8_t[]>(bytes);
  const int64_t at = header_size_ + static_cast<int64_t>(chunk_no) * static_cast<int64_t>(bytes);
  const int32_t size = file.GetSize();
  size_t got = 0;
  // A chunk that starts at or past the end of the file reads nothing, and got stays 0.
  if (at < size) {
    const auto want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(bytes), size - at));
    file.Seek(static_cast<int32_t>(at), 0);
    // A negative Read result counts as nothing read, so it fails the check below.
    got = static_cast<size_t>(std::max(file.Read(std::span<uint8_t>(chunk.get(), want)), 0));
    // Bytes the file holds but cannot give are an error, never records of zeros.
    if (got != want) {
      // The pooled chunk goes back before the error is raised, which reports the position where
      // reading stopped.
      if (ChunkBytes() == kChunkBytes) GivePooledChunk(std::move(chunk));
      RaiseTableReadError(file.FileName(), at + static_cast<int64_t>(got));
    }
  }
  std::memset(chunk.get() + got, 0, bytes - got);  // beyond the end of the file: zeros
  // held_bytes_ counts the bytes used, not the size of the pooled allocation.
  held_bytes_ += bytes;
  chunks_[chunk_no] = std::move(chunk);
  return chunks_[chunk_no].get();
}

// Stops at the end of first's chunk. For example, with 10 records per chunk, first 27 and count 8,
// the view covers records 27..29 of chunk 2, and the caller asks again from 30.
std::span<const uint8_t> TRecordFileCache::View(TAbstractFile& file, int32_t first, int32_t count) {
  if (first < 0 || count <= 0) return {};
  const auto rec = static_cast<size_t>(rec_size_);
  const int32_t in_chunk = first % chunk_records_;
  const int32_t take = std::min(count, chunk_records_ - in_chunk);
  const uint8_t* chunk = Chunk(file, static_cast<size_t>(first / chunk_records_));
  return {chunk + static_cast<size_t>(in_chunk) * rec, static_cast<size_t>(take) * rec};
}

void TRecordFileCache::Read(TAbstractFile& file, int32_t first, int32_t count,
                            std::span<uint8_t> out) {
  const auto rec = static_cast<size_t>(rec_size_);
  int32_t done = 0;
  while (done < count) {
    const int32_t rec_no = first + done;
    const auto chunk_no = static_cast<size_t>(rec_no / chunk_records_);
    const int32_t in_chunk = rec_no % chunk_records_;
    const int32_t take = std::min(count - done, chunk_records_ - in_chunk);
    const uint8_t* chunk = Chunk(file, chunk_no);
    // Each piece is copied at once. The next Chunk call in the loop may drop every held chunk when
    // it passes the budget.
    std::memcpy(out.data() + static_cast<size_t>(done) * rec, chunk + in_chunk * rec,
                static_cast<size_t>(take) * rec);
    done += take;
  }
}

// Only touches memory: it prefetches at most the first 8 lines of 64 bytes, then the record's last
// byte so that the end of a longer record is fetched too.
void TRecordFileCache::Prefetch(int32_t rec_no) const {
  if (rec_no < 0) return;
  const auto chunk_no = static_cast<size_t>(rec_no / chunk_records_);
  if (chunk_no >= chunks_.size() || !chunks_[chunk_no]) return;
  const uint8_t* at =
      chunks_[chunk_no].get() + static_cast<size_t>(rec_no % chunk_records_) * rec_size_;
  constexpr size_t kLine = 64;
  for (size_t off = 0; off < static_cast<size_t>(rec_size_) && off < 8 * kLine; off += kLine) {
    __builtin_prefetch(at + off);
  }
  __builtin_prefetch(at + rec_size_ - 1);
}

// A chunk not held is left alone. It will be read from the file, which already holds the record.
// At most one record's bytes are copied.
void TRecordFileCache::Written(int32_t rec_no, std::span<const uint8_t> stored) {
  if (rec_no < 0) return;
  const auto chunk_no = static_cast<size_t>(rec_no / chunk_records_);
  if (chunk_no >= chunks_.size() || !chunks_[chunk_no]) return;
  const auto rec = static_cast<size_t>(rec_size_);
  std::memcpy(chunks_[chunk_no].get() + static_cast<size_t>(rec_no % chunk_records_) * rec,
              stored.data(), std::min(stored.size(), rec));
}

}  // namespace hv
