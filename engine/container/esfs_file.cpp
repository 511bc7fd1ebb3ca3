/*
 * Gives the container somewhere to keep its pages: a file on disk or a growable byte vector,
 * behind one interface for positioned reads, writes, seeks, sizing and read-only views. In Seek,
 * origins 0, 1 and 2 count from the start, the current position and the end. The disk file shares
 * access through a whole-file flock and two one-byte OFD locks placed far beyond the data. The
 * single read-write opener holds the writer lock; readers hold the change lock shared, and the
 * writer takes it exclusively through LockChange before committing. Every disk write, resize, sync
 * and removal first asks the process-wide write hook, which can refuse it. The memory file can
 * only be created, never reopened.
 */
#include "engine/container/esfs_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace hv {

// ---------------------------------------------------------------- TESFSAbstractFile

TESFSAbstractFile::TESFSAbstractFile(std::string file_name, bool exclusive, bool read_only)
    : file_name_(std::move(file_name)), exclusive_(exclusive), read_only_(read_only) {}

void TESFSAbstractFile::Reopen() {
  if (!IsOpen()) return;
  const int64_t position = GetPosition();
  Close();
  // Opens without create, so the content stays; if Open fails, the file stays closed and the
  // position is lost.
  if (Open(false)) Seek(0, position);
}

void TESFSAbstractFile::SetExclusive(bool exclusive) {
  if (exclusive == exclusive_) return;
  exclusive_ = exclusive;
  // Reopening lets the new sharing and locks take effect.
  Reopen();
}

void TESFSAbstractFile::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  read_only_ = read_only;
  Reopen();
}

int64_t TESFSAbstractFile::GetSize() {
  const int64_t position = Seek(1, 0);
  const int64_t size = Seek(2, 0);
  // The position is restored, so asking the size never moves the file.
  Seek(0, position);
  return size;
}

void TESFSAbstractFile::ReadBuffer(std::span<uint8_t> buffer) {
  if (buffer.empty()) return;
  // A short read counts as an error.
  if (Read(buffer) != static_cast<int64_t>(buffer.size())) {
    throw std::runtime_error("TESFSAbstractFile.ReadBuffer - Stream read error");
  }
}

void TESFSAbstractFile::WriteBuffer(std::span<const uint8_t> buffer) {
  if (buffer.empty()) return;
  if (Write(buffer) != static_cast<int64_t>(buffer.size())) {
    throw std::runtime_error("TESFSAbstractFile.WriteBuffer - Stream write error");
  }
}

// ---------------------------------------------------------------- TESFSDiskFile

namespace {

TDiskWriteHook& WriteHook() {
  // A function-local static, built on first use, so it exists whatever order files are initialized
  // in.
  static TDiskWriteHook hook;
  return hook;
}

bool HookAllows(TDiskWriteEvent::Kind kind, const std::string& path, int fd, int64_t offset,
                int64_t length) {
  const TDiskWriteHook& hook = WriteHook();
  // An empty hook allows everything; a hook that returns false makes the caller fail before the
  // disk is touched.
  return !hook || hook(TDiskWriteEvent{kind, path, fd, offset, length});
}

// The byte the writer lock covers: far beyond any end of file, so the lock never meets data.
constexpr off_t kWriterLockOffset = static_cast<off_t>(INT64_C(1) << 62);
// A mapping reaches this far past the end of the file (rounded), so a growing file is not
// mapped again at every read. Bytes past the end are never touched.
constexpr uint64_t kMapSlack = uint64_t{64} << 20;

struct flock WriterLockRange(short type, off_t offset = kWriterLockOffset) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  // Each lock covers exactly one byte.
  range.l_len = 1;
  return range;
}
// Readers hold it shared while open; a writer takes it alone while it commits.
constexpr off_t kChangeLockOffset = kWriterLockOffset + 1;

std::atomic<int> lock_wait_ms{5000};

// Takes the lock, retrying until LockWaitMs has passed.
bool TakeLock(int fd, short type, off_t offset) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms.load());
  for (;;) {
    struct flock range = WriterLockRange(type, offset);
    // F_OFD_SETLK never blocks, so the loop retries every 5 ms: the 5000 ms default allows about
    // 1000 tries. OFD locks belong to the open description, so two opens in one process conflict
    // just as two processes do.
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    // EAGAIN and EACCES mean another holder and EINTR an interruption; these are retried, and any
    // other error fails at once.
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int64_t FileSizeOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

}  // namespace

void SetLockWaitMs(int milliseconds) {
  // A negative wait becomes 0, which leaves exactly one attempt.
  lock_wait_ms = std::max(milliseconds, 0);
}

int LockWaitMs() {
  return lock_wait_ms.load();
}

void SetDiskWriteHook(TDiskWriteHook hook) {
  WriteHook() = std::move(hook);
}

bool RemoveDiskFile(const std::string& path) {
  if (!HookAllows(TDiskWriteEvent::kRemove, path, -1, 0, 0)) return false;
  // A file that is already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SyncDirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  // "dir/file" gives "dir/", and a bare name gives "."; syncing the directory makes a created or
  // replaced name durable.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (!HookAllows(TDiskWriteEvent::kSync, directory, -1, 0, 0)) return false;
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

TESFSDiskFile::TESFSDiskFile(std::string file_name, bool exclusive, bool read_only)
    : TESFSAbstractFile(std::move(file_name), exclusive, read_only) {}

TESFSDiskFile::~TESFSDiskFile() {
  Close();
}

bool TESFSDiskFile::WriterLockHeld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock range = WriterLockRange(F_WRLCK);
  // Probes from a fresh descriptor, so a lock held through any other open, in this process too, is
  // reported; F_UNLCK means nothing blocks a write lock there.
  const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

bool TESFSDiskFile::ChangeLockHeld(const std::string& path, bool for_writing) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // With for_writing the probe reports any holder, shared readers included; without it, only an
  // exclusive holder.
  struct flock range = WriterLockRange(for_writing ? F_WRLCK : F_RDLCK, kChangeLockOffset);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

bool TESFSDiskFile::LockChange() {
  if (fd_ < 0 || read_only_) return false;
  // Idempotent; a read-only opener can never take it.
  if (!change_locked_) change_locked_ = TakeLock(fd_, F_WRLCK, kChangeLockOffset);
  return change_locked_;
}

void TESFSDiskFile::UnlockChange() {
  if (fd_ < 0 || !change_locked_) return;
  struct flock range = WriterLockRange(F_UNLCK, kChangeLockOffset);
  ::fcntl(fd_, F_OFD_SETLK, &range);
  change_locked_ = false;
}

bool TESFSDiskFile::Open(bool create) {
  if (fd_ >= 0) Close();
  int flags = (read_only_ ? O_RDONLY : O_RDWR) | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  const int fd = ::open(file_name_.c_str(), flags, 0644);
  if (fd < 0) return false;
  // Sharing: an exclusive opener allows nobody else; shared openers allow each other.
  if (::flock(fd, (exclusive_ ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Writes are denied to others: one writer at a time. A reader keeps changes from being
  // committed under it.
  if (!TakeLock(fd, read_only_ ? F_RDLCK : F_WRLCK,
                read_only_ ? kChangeLockOffset : kWriterLockOffset)) {
    ::close(fd);
    return false;
  }
  // Truncation comes only after both locks are held, so creating over a file that another opener
  // holds fails before the file is emptied.
  if (create && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  fd_ = fd;
  position_ = 0;
  // Only the writer caches the size; a reader asks fstat each time, since the writer may grow the
  // file under it.
  size_ = read_only_ ? -1 : FileSizeOf(fd);
  // A new file starts unflushed, so its creation is synced at Close.
  unflushed_ = create;
  return true;
}

void TESFSDiskFile::Unmap() {
  if (map_ != nullptr) ::munmap(const_cast<uint8_t*>(map_), map_length_);
  map_ = nullptr;
  map_length_ = 0;
}

void TESFSDiskFile::Close() {
  if (fd_ < 0) return;
  Unmap();
  Flush();
  ::close(fd_);  // gives up every lock of this opener
  fd_ = -1;
  change_locked_ = false;
  position_ = 0;
  size_ = -1;
}

void TESFSDiskFile::Flush() {
  Sync();
}

bool TESFSDiskFile::Sync() {
  if (fd_ < 0 || read_only_ || !unflushed_) return true;
  if (!HookAllows(TDiskWriteEvent::kSync, file_name_, fd_, 0, 0)) return false;
  // fdatasync flushes data and size but not all metadata.
  if (::fdatasync(fd_) != 0) return false;
  unflushed_ = false;
  return true;
}

bool TESFSDiskFile::SetSize(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  if (!HookAllows(TDiskWriteEvent::kResize, file_name_, fd_, size, 0)) return false;
  unflushed_ = true;
  // Growing reserves the new bytes on the volume: a file lengthened with holes would take
  // its space only when the pages are written, and a full volume would fail those writes
  // long after the container counted the pages as there.
  const int64_t old_size = GetSize();
  if (old_size >= 0 && size > old_size) {
    int rc;
    do {
      // EINTR is retried; any other failure cuts the file back, so old 1 MiB grown toward 2 MiB
      // ends at 1 MiB again.
      rc = ::posix_fallocate(fd_, old_size, size - old_size);
    } while (rc == EINTR);
    if (rc != 0) {
      if (::ftruncate(fd_, old_size) == 0 && size_ >= 0) size_ = old_size;
      return false;
    }
  }
  // Sets the exact size, which also shrinks the file when size is below the old one.
  if (::ftruncate(fd_, size) != 0) return false;
  position_ = size;
  if (size_ >= 0) size_ = size;
  return true;
}

int64_t TESFSDiskFile::GetSize() {
  if (fd_ < 0) return -1;
  return size_ >= 0 ? size_ : FileSizeOf(fd_);
}

int64_t TESFSDiskFile::Read(std::span<uint8_t> buffer) {
  if (fd_ < 0 || position_ < 0) return 0;
  size_t done = 0;
  while (done < buffer.size()) {
    // Partial preads continue from where they stopped; 0 (end of file) or an error ends the loop,
    // and the short count is returned with the position moved by it.
    const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(position_ + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  position_ += static_cast<int64_t>(done);
  return static_cast<int64_t>(done);
}

int64_t TESFSDiskFile::Write(std::span<const uint8_t> buffer) {
  if (fd_ < 0 || position_ < 0) return 0;
  // An empty write is a truncation at the position, so the hook sees it as a resize.
  if (buffer.empty()
          ? !HookAllows(TDiskWriteEvent::kResize, file_name_, fd_, position_, 0)
          : !HookAllows(TDiskWriteEvent::kWrite, file_name_, fd_, position_,
                        static_cast<int64_t>(buffer.size()))) {
    return 0;
  }
  unflushed_ = true;
  if (buffer.empty()) {
    // A position of 4096 on an 8192-byte file cuts it to 4096.
    if (::ftruncate(fd_, position_) == 0 && size_ >= 0) size_ = position_;
    return 0;
  }
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t put = ::pwrite(fd_, buffer.data() + done, buffer.size() - done,
                                 static_cast<off_t>(position_ + static_cast<int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  position_ += static_cast<int64_t>(done);
  if (size_ >= 0) size_ = std::max(size_, position_);
  return static_cast<int64_t>(done);
}

int64_t TESFSDiskFile::Seek(int origin, int64_t offset) {
  if (fd_ < 0) return -1;
  int64_t base = 0;
  if (origin == 1) {
    base = position_;
  } else if (origin == 2) {
    base = GetSize();
    if (base < 0) return -1;
  }
  int64_t target = 0;
  // An overflowing or negative target is refused and leaves the position unchanged; any origin
  // other than 1 or 2 counts from the start.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  position_ = target;
  return target;
}

std::span<const uint8_t> TESFSDiskFile::View(int64_t offset, size_t length) {
  // Only the writer knows the size for sure; only bytes below it are ever touched.
  if (fd_ < 0 || size_ < 0 || offset < 0 || length == 0 || length > static_cast<uint64_t>(size_) ||
      static_cast<uint64_t>(offset) > static_cast<uint64_t>(size_) - length) {
    return {};
  }
  const uint64_t end = static_cast<uint64_t>(offset) + length;
  // The mapping is reused while the range fits; a remap or Close invalidates spans returned
  // earlier.
  if (end > map_length_) {
    Unmap();
    // A 100 MiB file maps 128 MiB, and a 64 MiB file also maps 128 MiB.
    const uint64_t wanted =
        (static_cast<uint64_t>(size_) / kMapSlack + 1) * kMapSlack;  // past the end, rounded
    // MAP_SHARED from offset 0, so the view shows this opener's own writes.
    void* p = ::mmap(nullptr, wanted, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return {};
    map_ = static_cast<const uint8_t*>(p);
    map_length_ = wanted;
  }
  return {map_ + offset, length};
}

// ---------------------------------------------------------------- TESFSMemoryFile

TESFSMemoryFile::TESFSMemoryFile(std::string file_name, bool exclusive, bool read_only)
    : TESFSAbstractFile(std::move(file_name), exclusive, read_only) {}

bool TESFSMemoryFile::Open(bool create) {
  if (!create) {
    throw std::runtime_error(
        "TESFSMemoryFile.Open - File cannot be open, only creation is available.");
  }
  data_.clear();
  position_ = 0;
  open_ = true;
  return true;
}

void TESFSMemoryFile::Close() {
  data_.clear();
  // Releases the capacity as well as the bytes.
  data_.shrink_to_fit();
  position_ = 0;
  open_ = false;
}

bool TESFSMemoryFile::SetSize(int64_t size) {
  if (size < 0) return false;
  try {
    // Allocation failures become false; on success the position moves to the new end.
    data_.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  position_ = size;
  return true;
}

int64_t TESFSMemoryFile::Read(std::span<uint8_t> buffer) {
  const int64_t size = static_cast<int64_t>(data_.size());
  if (position_ >= size) return 0;
  const int64_t count = std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - position_);
  std::memcpy(buffer.data(), data_.data() + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TESFSMemoryFile::Write(std::span<const uint8_t> buffer) {
  if (buffer.empty()) {
    // An empty write only shrinks the data, and only when the position lies inside it.
    if (position_ < static_cast<int64_t>(data_.size()))
      data_.resize(static_cast<size_t>(position_));
    return 0;
  }
  const int64_t end = position_ + static_cast<int64_t>(buffer.size());
  try {
    // A gap is zero-filled: writing 3 bytes at position 10 into 4 bytes gives 13 bytes, with bytes
    // 4 to 9 zero.
    if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  std::memcpy(data_.data() + position_, buffer.data(), buffer.size());
  position_ = end;
  return static_cast<int64_t>(buffer.size());
}

std::span<const uint8_t> TESFSMemoryFile::View(int64_t offset, size_t length) {
  // Any later resize of the vector invalidates the returned span.
  if (!open_ || offset < 0 || length == 0 || length > data_.size() ||
      static_cast<uint64_t>(offset) > data_.size() - length) {
    return {};
  }
  return {data_.data() + offset, length};
}

int64_t TESFSMemoryFile::Seek(int origin, int64_t offset) {
  int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(data_.size());
  const int64_t target = base + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace hv
