#include "engine/container/esfs_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  if (Open(false)) Seek(0, position);
}

void TESFSAbstractFile::SetExclusive(bool exclusive) {
  if (exclusive == exclusive_) return;
  exclusive_ = exclusive;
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
  Seek(0, position);
  return size;
}

void TESFSAbstractFile::ReadBuffer(std::span<uint8_t> buffer) {
  if (buffer.empty()) return;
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

TESFSDiskFile::TESFSDiskFile(std::string file_name, bool exclusive, bool read_only)
    : TESFSAbstractFile(std::move(file_name), exclusive, read_only) {}

TESFSDiskFile::~TESFSDiskFile() {
  Close();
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
  if (create && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  fd_ = fd;
  return true;
}

void TESFSDiskFile::Close() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
  fd_ = -1;
}

void TESFSDiskFile::Flush() {
  if (fd_ >= 0 && !read_only_) ::fdatasync(fd_);
}

bool TESFSDiskFile::SetSize(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  if (::ftruncate(fd_, size) != 0) return false;
  return ::lseek(fd_, size, SEEK_SET) == size;
}

int64_t TESFSDiskFile::Read(std::span<uint8_t> buffer) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::read(fd_, buffer.data() + done, buffer.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t TESFSDiskFile::Write(std::span<const uint8_t> buffer) {
  if (fd_ < 0) return 0;
  if (buffer.empty()) {
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position >= 0) (void)::ftruncate(fd_, position);
    return 0;
  }
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t put = ::write(fd_, buffer.data() + done, buffer.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return static_cast<int64_t>(done);
}

int64_t TESFSDiskFile::Seek(int origin, int64_t offset) {
  if (fd_ < 0) return -1;
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  return ::lseek(fd_, offset, whence);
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
  data_.shrink_to_fit();
  position_ = 0;
  open_ = false;
}

bool TESFSMemoryFile::SetSize(int64_t size) {
  if (size < 0) return false;
  try {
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
    if (position_ < static_cast<int64_t>(data_.size()))
      data_.resize(static_cast<size_t>(position_));
    return 0;
  }
  const int64_t end = position_ + static_cast<int64_t>(buffer.size());
  try {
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

int64_t TESFSMemoryFile::Seek(int origin, int64_t offset) {
  int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(data_.size());
  const int64_t target = base + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace hv
