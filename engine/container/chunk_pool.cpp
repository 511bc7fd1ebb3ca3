/*
 * Recycles fixed-size byte chunks through a mutex-guarded free list held in a function-local
 * static pool. TakePooledChunk falls back to a fresh allocation when the list is empty, and
 * GivePooledChunk drops chunks the list has no room for. A static flag set by the pool's
 * destructor makes both functions bypass the pool once it has been destroyed at exit.
 */
#include "engine/container/chunk_pool.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace hv {

namespace {

class TChunkPool {
 public:
  ~TChunkPool() { gone_ = true; }
  // Owners dropped during exit, after the pool itself, free their chunks instead.
  static bool Gone() { return gone_; }

  std::unique_ptr<uint8_t[]> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return nullptr;
    std::unique_ptr<uint8_t[]> chunk = std::move(free_.back());
    free_.pop_back();
    return chunk;
  }
  void Give(std::unique_ptr<uint8_t[]> chunk) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once kMaxKept chunks are held, the chunk is released when `chunk` goes out of scope at the
    // end of this call.
    if (free_.size() < kMaxKept) free_.push_back(std::move(chunk));
  }

 private:
  static constexpr size_t kMaxKept = 2048;                 // 128 MB
  static constinit inline std::atomic<bool> gone_{false};  // never destroyed itself
  std::mutex mutex_;
  std::vector<std::unique_ptr<uint8_t[]>> free_;
};

TChunkPool& Pool() {
  static TChunkPool pool;
  return pool;
}

}  // namespace

std::unique_ptr<uint8_t[]> TakePooledChunk() {
  if (!TChunkPool::Gone()) {
    if (auto chunk = Pool().Take()) return chunk;
  }
  return std::make_unique_for_overwrite<uint8_t[]>(kPooledChunkBytes);
}

void GivePooledChunk(std::unique_ptr<uint8_t[]> chunk) {
  if (chunk && !TChunkPool::Gone()) Pool().Give(std::move(chunk));
}

}  // namespace hv
