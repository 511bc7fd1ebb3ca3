/*
 * Wraps one container file handle behind the 32-bit TAbstractFile interface. handle_ is -1 while
 * closed, and every method first checks it, returning 0, -1 or nothing instead of calling the
 * container. Reads, writes and seeks go to the container's 64-bit calls and are clamped so that no
 * count or position above INT32_MAX is ever returned.
 */
#include "engine/container/esfs_table_file.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "engine/container/single_file_system.h"

namespace hv {

TESFSFile::TESFSFile(TAbstractPlainFileSystem* owner, TESingleFileSystem& container,
                     std::string file_name, bool exclusive, bool read_only)
    : TAbstractFile(owner, std::move(file_name), exclusive, read_only), container_(container) {}

TESFSFile::~TESFSFile() {
  Close();
}

void TESFSFile::Open(bool create) {
  // Reopening closes the current handle first, so it is not leaked.
  if (handle_ >= 0) Close();
  OpenWithFallback(create, ContainerPath(), [this](bool c) {
    const uint32_t mode = c ? kOpenModeCreate
                            : (read_only_ ? kFileModeRead : kFileModeReadWrite) |
                                  (exclusive_ ? kFileModeExclusive : kFileModeShared);
    handle_ = container_.FileOpen(ContainerPath(), mode);
    // Any negative handle from the container is normalised to -1, the closed state the other
    // methods test.
    if (handle_ < 0) handle_ = -1;
    return handle_ >= 0;
  });
}

void TESFSFile::Close() {
  if (handle_ < 0) return;
  // Buffered data is flushed before the handle is released.
  container_.FileFlush(handle_);
  container_.FileClose(handle_);
  handle_ = -1;
}

void TESFSFile::Flush() {
  if (handle_ >= 0) container_.FileFlush(handle_);
}

void TESFSFile::SetSize(int32_t size) {
  // A negative size is ignored; otherwise the container must report exactly the requested size, or
  // the call raises.
  if (handle_ < 0 || size < 0) return;
  if (container_.FileSetSize(handle_, size) != size) {
    throw std::runtime_error("TESFSFile.SetSize - cannot set the size of file \"" +
                             ContainerPath() + "\"");
  }
}

std::optional<TFileStamp> TESFSFile::ContentStamp() {
  if (handle_ < 0) return std::nullopt;
  return container_.ContentStamp(handle_);
}

int32_t TESFSFile::Read(std::span<uint8_t> buffer) {
  if (handle_ < 0) return 0;
  const auto n = std::min<size_t>(buffer.size(), INT32_MAX);
  const int64_t got = container_.FileRead(handle_, buffer.first(n));
  // A negative error result from the container is reported as zero bytes read.
  return static_cast<int32_t>(std::max<int64_t>(got, 0));
}

int32_t TESFSFile::Write(std::span<const uint8_t> buffer) {
  if (handle_ < 0 || buffer.empty()) return 0;
  // Positions are 32-bit here: nothing is written past 2 GB.
  const int64_t position = container_.FileSeek(handle_, 0, 1);
  // For example, at position INT32_MAX - 10 a 100-byte buffer writes only 10 bytes, and at or past
  // INT32_MAX nothing is written.
  const auto n = static_cast<size_t>(
      std::clamp<int64_t>(INT32_MAX - position, 0, static_cast<int64_t>(buffer.size())));
  if (n == 0) return 0;
  const int64_t put = container_.FileWrite(handle_, buffer.first(n));
  return static_cast<int32_t>(std::max<int64_t>(put, 0));
}

int32_t TESFSFile::Seek(int32_t offset, int origin) {
  if (handle_ < 0) return -1;
  const int64_t result = container_.FileSeek(handle_, offset, origin);
  // The container has already moved when a result above INT32_MAX is refused with -1.
  if (result < 0 || result > INT32_MAX) return -1;
  return static_cast<int32_t>(result);
}

}  // namespace hv
