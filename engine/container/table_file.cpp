/*
 * Implements disk and memory files behind TAbstractFile's interface. A disk file holds a POSIX
 * descriptor under a non-blocking flock, exclusive or shared. A memory file keeps its bytes in
 * pooled chunks and fills untouched ranges with zeros. Opening a disk file goes through Open, then
 * OpenWithFallback, then TryOpen; when the read-write attempt fails, OpenWithFallback retries
 * read-only. Reopen, GetSize and CopyFrom build only on the virtual Seek, Open, Close, Read and
 * Write, so they serve every subclass.
 */
#include "engine/container/table_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "engine/container/chunk_pool.h"

namespace hv {

namespace {
// The largest step of CopyFrom, 60 × 1024 bytes; the copy buffer is min(count, this), so small
// copies allocate less.
constexpr int32_t kCopyChunk = 61440;
}

// ---------------------------------------------------------------- TAbstractFile

TAbstractFile::TAbstractFile(TAbstractPlainFileSystem* owner, std::string file_name, bool exclusive,
                             bool read_only)
    : owner_(owner),
      file_name_(std::move(file_name)),
      exclusive_(exclusive),
      read_only_(read_only) {}

// Open(false) never creates, so the contents survive. The saved position is restored afterwards
// because reopening starts at 0. A closed file is left alone.
void TAbstractFile::Reopen() {
  if (!IsOpen()) return;
  const int32_t position = GetPosition();
  Close();
  Open(false);
  Seek(position, 0);
}

// The flag is stored before Reopen so that TryOpen picks the new lock kind; on a closed file it
// only takes effect at the next Open.
void TAbstractFile::SetExclusive(bool exclusive) {
  if (exclusive == exclusive_) return;
  exclusive_ = exclusive;
  Reopen();
}

void TAbstractFile::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  Reopen();
}

// Seek(0, 1) reads the position and Seek(0, 2) the size. On a closed disk file both give -1.
int32_t TAbstractFile::GetSize() {
  const int32_t position = Seek(0, 1);
  const int32_t size = Seek(0, 2);
  Seek(position, 0);
  return size;
}

// Any short count raises; e.g. asking 100 bytes when only 50 remain before the end.
void TAbstractFile::ReadBuffer(std::span<uint8_t> buffer) {
  if (buffer.empty()) return;
  if (Read(buffer) != static_cast<int32_t>(buffer.size())) {
    throw std::runtime_error("TAbstractFile.ReadBuffer - Stream read error");
  }
}

void TAbstractFile::WriteBuffer(std::span<const uint8_t> buffer) {
  if (buffer.empty()) return;
  if (Write(buffer) != static_cast<int32_t>(buffer.size())) {
    throw std::runtime_error("TAbstractFile.WriteBuffer - Stream write error");
  }
}

// Example: count 150000 copies chunks of 61440, 61440 and 27120. A negative count copies nothing
// and is returned unchanged.
int32_t TAbstractFile::CopyFrom(TAbstractFile& source, int32_t count) {
  if (count == 0) {
    source.Seek(0, 0);
    count = source.GetSize();
  }
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min(count, kCopyChunk)));
  int32_t left = count;
  while (left > 0) {
    const auto n = static_cast<size_t>(std::min(left, kCopyChunk));
    source.ReadBuffer(std::span<uint8_t>(chunk.data(), n));
    WriteBuffer(std::span<const uint8_t>(chunk.data(), n));
    left -= static_cast<int32_t>(n);
  }
  return count;
}

// A failed create raises at once, as does a failed open of a file already flagged read-only.
// Otherwise read_only_ is set before the retry so try_open opens O_RDONLY, and it is put back if
// that retry fails too.
void TAbstractFile::OpenWithFallback(bool create, const std::string& shown_path,
                                     const std::function<bool(bool create)>& try_open) {
  if (try_open(create)) return;
  if (create) throw std::runtime_error("Cannot create file \"" + shown_path + "\"");
  if (read_only_) throw std::runtime_error("Cannot open file \"" + shown_path + "\"");
  read_only_ = true;
  if (try_open(false)) return;
  read_only_ = false;
  throw std::runtime_error("Cannot open file \"" + shown_path + "\"");
}

// ---------------------------------------------------------------- TDiskFile

TDiskFile::TDiskFile(TAbstractPlainFileSystem* owner, std::string directory, std::string file_name,
                     bool exclusive, bool read_only)
    : TAbstractFile(owner, std::move(file_name), exclusive, read_only),
      directory_(std::move(directory)) {}

TDiskFile::~TDiskFile() {
  Close();
}

// Joins with exactly one '/'; with no directory the name is used as given.
std::string TDiskFile::FullPath() const {
  if (directory_.empty()) return file_name_;
  if (directory_.back() == '/') return directory_ + file_name_;
  return directory_ + "/" + file_name_;
}

// LOCK_NB makes a conflicting lock fail at once instead of waiting. O_CREAT comes without O_TRUNC,
// and truncation happens only after the lock is held, so a file another holder has locked is never
// emptied.
bool TDiskFile::TryOpen(bool create) {
  int flags = (read_only_ ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  const int fd = ::open(FullPath().c_str(), flags, 0644);
  if (fd < 0) return false;
  if (::flock(fd, (exclusive_ ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 ||
      (create && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  fd_ = fd;
  return true;
}

// An open descriptor is closed without deleting a temporary file, since the same path is opened
// again.
void TDiskFile::Open(bool create) {
  if (fd_ >= 0) CloseKeepingFile();
  OpenWithFallback(create, FullPath(), [this](bool c) { return TryOpen(c); });
}

// Flushes before closing so written data reaches the disk first.
void TDiskFile::CloseKeepingFile() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
  fd_ = -1;
}

// A temporary file is unlinked only after its descriptor is closed.
void TDiskFile::Close() {
  if (fd_ < 0) return;
  CloseKeepingFile();
  if (temporary_) ::unlink(FullPath().c_str());
}

// Read-only and temporary files skip fdatasync: the first has nothing to sync, the second is
// deleted on close.
void TDiskFile::Flush() {
  if (fd_ >= 0 && !read_only_ && !temporary_) ::fdatasync(fd_);
}

// After ftruncate the position moves to the new end, so the next write appends.
void TDiskFile::SetSize(int32_t size) {
  if (fd_ < 0 || size < 0) return;
  if (::ftruncate(fd_, size) != 0) {
    throw std::runtime_error("Cannot set size of file \"" + FullPath() + "\"");
  }
  ::lseek(fd_, size, SEEK_SET);
}

// Loops over partial reads and retries on EINTR; it stops at end of file or on an error. The cap
// keeps the count within the int32 result.
int32_t TDiskFile::Read(std::span<uint8_t> buffer) {
  if (fd_ < 0) return 0;
  size_t want = std::min<size_t>(buffer.size(), INT32_MAX);
  size_t done = 0;
  while (done < want) {
    const ssize_t got = ::read(fd_, buffer.data() + done, want - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int32_t>(done);
}

// An empty buffer truncates the file at the current position and returns 0.
int32_t TDiskFile::Write(std::span<const uint8_t> buffer) {
  if (fd_ < 0) return 0;
  if (buffer.empty()) {
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position >= 0) (void)::ftruncate(fd_, position);
    return 0;
  }
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) return 0;
  // Positions are 32-bit here: nothing is written past 2 GB.
  const size_t want = std::min<size_t>(buffer.size(), static_cast<size_t>(INT32_MAX - position));
  size_t done = 0;
  while (done < want) {
    const ssize_t put = ::write(fd_, buffer.data() + done, want - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return static_cast<int32_t>(done);
}

// Any origin other than 0 or 1 counts from the end. The result is -1 when the file is closed,
// lseek fails, or the result is beyond INT32_MAX.
int32_t TDiskFile::Seek(int32_t offset, int origin) {
  if (fd_ < 0) return -1;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(fd_, offset, whence);
  if (result < 0 || result > INT32_MAX) return -1;
  return static_cast<int32_t>(result);
}

// ---------------------------------------------------------------- TMemoryFile

TMemoryFile::TMemoryFile(TAbstractPlainFileSystem* owner, std::string file_name, bool exclusive,
                         bool read_only)
    : TAbstractFile(owner, std::move(file_name), exclusive, read_only) {}

TMemoryFile::~TMemoryFile() {
  Release(0);
}

// Returns chunks from `first` on to the pool, then shrinks the vector to `first` entries.
void TMemoryFile::Release(size_t first) {
  for (size_t i = first; i < chunks_.size(); ++i) GivePooledChunk(std::move(chunks_[i]));
  if (first < chunks_.size()) chunks_.resize(first);
}

// Walks [from, to) one chunk at a time. Chunks never taken are skipped because they already read
// as zeros, and the walk stops at the end of the vector.
void TMemoryFile::Clear(int64_t from, int64_t to) {
  constexpr int64_t kChunk = kPooledChunkBytes;
  for (int64_t at = from; at < to;) {
    const auto index = static_cast<size_t>(at / kChunk);
    const int64_t chunk_end = (at / kChunk + 1) * kChunk;
    const int64_t stop = std::min(to, chunk_end);
    if (index >= chunks_.size()) break;
    if (chunks_[index]) {
      std::memset(chunks_[index].get() + at % kChunk, 0, static_cast<size_t>(stop - at));
    }
    at = stop;
  }
}

// Any earlier contents are discarded, so each Open starts an empty file.
void TMemoryFile::Open(bool create) {
  if (!create) {
    throw std::runtime_error("TMemoryFile.Open - File cannot be open, only creation is available.");
  }
  Release(0);
  size_ = 0;
  position_ = 0;
  open_ = true;
}

void TMemoryFile::Close() {
  Release(0);
  size_ = 0;
  position_ = 0;
  open_ = false;
}

// Shrinking keeps ceil(size / chunk) chunks, so a size of exactly one chunk keeps index 0. Growing
// zeroes the old tail, whose bytes past size_ were undefined. The position is clamped to the new
// size.
void TMemoryFile::SetSize(int32_t size) {
  if (size < 0) return;
  if (size < size_) {
    Release((static_cast<size_t>(size) + kPooledChunkBytes - 1) / kPooledChunkBytes);
  } else {
    Clear(size_, size);
  }
  size_ = size;
  position_ = std::min(position_, size);
}

// Missing chunks copy out as zeros; the count is limited to the bytes between the position and
// size_.
int32_t TMemoryFile::Read(std::span<uint8_t> buffer) {
  if (position_ >= size_) return 0;
  const auto count = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(buffer.size()), size_ - position_));
  constexpr int64_t kChunk = kPooledChunkBytes;
  int64_t at = position_;
  const int64_t end = at + count;
  uint8_t* out = buffer.data();
  while (at < end) {
    const auto index = static_cast<size_t>(at / kChunk);
    const auto take = static_cast<size_t>(std::min(end, (at / kChunk + 1) * kChunk) - at);
    if (index < chunks_.size() && chunks_[index]) {
      std::memcpy(out, chunks_[index].get() + at % kChunk, take);
    } else {
      std::memset(out, 0, take);
    }
    out += take;
    at += static_cast<int64_t>(take);
  }
  position_ += count;
  return count;
}

// The end is capped at INT32_MAX. A position beyond size_, left by Seek, is first cleared back to
// size_ so the gap reads as zeros.
int32_t TMemoryFile::Write(std::span<const uint8_t> buffer) {
  if (buffer.empty()) return 0;
  const int64_t end =
      std::min<int64_t>(int64_t{position_} + static_cast<int64_t>(buffer.size()), INT32_MAX);
  const auto count = static_cast<int32_t>(end - position_);
  if (count <= 0) return 0;
  if (position_ > size_) Clear(size_, position_);  // the gap reads as zeros
  const int64_t new_size = std::max(size_, end);
  constexpr int64_t kChunk = kPooledChunkBytes;
  const auto last = static_cast<size_t>((end - 1) / kChunk);
  // New slots are null and only get chunks where bytes are written.
  if (last >= chunks_.size()) chunks_.resize(last + 1);
  int64_t at = position_;
  const uint8_t* in = buffer.data();
  while (at < end) {
    const auto index = static_cast<size_t>(at / kChunk);
    const int64_t chunk_start = static_cast<int64_t>(index) * kChunk;
    const int64_t stop = std::min(end, chunk_start + kChunk);
    std::unique_ptr<uint8_t[]>& chunk = chunks_[index];
    if (!chunk) {
      // A fresh chunk: whatever of it lies within the file and is not written now is zeros.
      chunk = TakePooledChunk();
      // Zeroes the part of a fresh chunk before the write start.
      if (at > chunk_start) std::memset(chunk.get(), 0, static_cast<size_t>(at - chunk_start));
      // Also zeroes the bytes after this write that the new size still covers, e.g. a gap between
      // old and new data in the same chunk.
      const int64_t defined_end = std::min(new_size, chunk_start + kChunk);
      if (defined_end > stop) {
        std::memset(chunk.get() + (stop - chunk_start), 0, static_cast<size_t>(defined_end - stop));
      }
    }
    std::memcpy(chunk.get() + (at - chunk_start), in, static_cast<size_t>(stop - at));
    in += stop - at;
    at = stop;
  }
  size_ = new_size;
  position_ = static_cast<int32_t>(end);
  return count;
}

// Positions past the end are accepted; a later Write fills the gap with zeros.
int32_t TMemoryFile::Seek(int32_t offset, int origin) {
  const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t{position_} : size_;
  const int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX) return -1;
  position_ = static_cast<int32_t>(target);
  return position_;
}

}  // namespace hv
