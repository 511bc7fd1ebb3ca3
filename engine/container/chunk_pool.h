// Buffers of 64 KB kept for reuse between the files and caches of one process.
//
// Memory fresh from the system costs a page fault for every 4 KB the first time it is
// written; for a query that fills a result table or reads a table in full, that is as much
// as the copying itself. Caches and memory files take their 64 KB chunks from this pool and
// give them back when dropped; the pool keeps at most 128 MB (about the working set of a
// join over two tables of 100 000 records) and frees the rest.
#pragma once

#include <cstdint>
#include <memory>

namespace hv {

inline constexpr int32_t kPooledChunkBytes = 64 * 1024;

// A chunk of kPooledChunkBytes with undefined contents.
std::unique_ptr<uint8_t[]> TakePooledChunk();
// Keeps `chunk` (which must have come from TakePooledChunk) for a later TakePooledChunk, or
// frees it when the pool is full or already destroyed at exit.
void GivePooledChunk(std::unique_ptr<uint8_t[]> chunk);

}  // namespace hv
