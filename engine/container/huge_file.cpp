/*
 * Presents a chain of part files as one seekable stream. Each part opens with a header holding a
 * signature, the part size and the plain file name of the next part, which is empty in the last
 * part. The first part may carry other data before its header: FindEmbedOffset finds that header,
 * and embed_offset_ shifts every logical position by its offset. Locate turns a logical position
 * into a part index and a physical offset; Read, Write, View and SetSize walk the parts through
 * it, while AddPartFile and DeleteLastPartFile keep the chain of next names linked. In memory mode
 * the parts are memory files, and the parts of an opened chain are copied in from disk.
 */
#include "engine/container/huge_file.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace hv {
namespace {

// The part signature opens every part header. For an embedded container to be recognised, the
// container signature must follow the first part's header.
constexpr char kPartSignature[8] = {'A', 'A', 'M', 'V', 'H', 'F', 'S', 'S'};
constexpr char kContainerSignature[8] = {'A', 'A', 'S', 'F', 'S', 'S', 'G', 'N'};
// Room for the next part's name plus a terminating zero; longer names are cut to 260 bytes.
constexpr size_t kNextNameSize = 261;
constexpr int64_t kSearchBlock = 65535;
constexpr int64_t kCopyChunk = 61440;
// Used as the part size where a filesystem has no practical file-size limit, so the stream stays
// in one part.
constexpr int64_t kUnlimitedPartSize = INT64_C(9223372036854775806);  // 2^63 - 2

struct PartHeader {
  int64_t part_size = 0;
  std::string next_name;
};

// Layout: 8 signature bytes, the part size as 8 little-endian bytes, then the name from byte 16.
// The rest of the array stays zero, which ends the name.
std::array<uint8_t, kPartHeaderSize> EncodePartHeader(int64_t part_size,
                                                      const std::string& next_name) {
  std::array<uint8_t, kPartHeaderSize> out{};
  std::memcpy(out.data(), kPartSignature, 8);
  for (int i = 0; i < 8; ++i)
    out[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(part_size) >> (8 * i));
  std::memcpy(out.data() + 16, next_name.data(), std::min(next_name.size(), kNextNameSize - 1));
  return out;
}

// Reads a part header at the current position; false when short or without signature.
bool ReadPartHeader(TESFSAbstractFile& file, PartHeader& header) {
  std::array<uint8_t, kPartHeaderSize> in{};
  if (file.Read(in) != kPartHeaderSize) return false;
  if (std::memcmp(in.data(), kPartSignature, 8) != 0) return false;
  uint64_t size = 0;
  for (int i = 0; i < 8; ++i) size |= uint64_t{in[8 + i]} << (8 * i);
  header.part_size = static_cast<int64_t>(size);
  const auto* name = reinterpret_cast<const char*>(in.data() + 16);
  // strnlen stops at the first zero or after 261 bytes, so a name without a terminator is still
  // bounded.
  header.next_name.assign(name, strnlen(name, kNextNameSize));
  return true;
}

// Keeps the trailing slash so a part name can be appended directly; returns an empty string when
// the path has no slash.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExistsOnDisk(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

TESFSHugeFile::TESFSHugeFile(std::string file_name, int64_t part_size, bool in_memory,
                             bool exclusive, bool read_only)
    : file_name_(std::move(file_name)),
      in_memory_(in_memory),
      exclusive_(exclusive),
      read_only_(read_only),
      part_size_(part_size == -1 ? DetectPartSize(file_name_) : part_size) {
  // A part size of -1 asks DetectPartSize for the volume's limit. Any size must leave room for
  // payload, because Locate divides every position by payload_size_.
  if (part_size_ < kMinPartSize) {
    throw std::runtime_error("File part size is too small. Minimal part size is " +
                             std::to_string(kMinPartSize));
  }
  payload_size_ = part_size_ - kPartHeaderSize;
}

TESFSHugeFile::~TESFSHugeFile() {
  Close();
}

int64_t TESFSHugeFile::DetectPartSize(const std::string& file_name) {
  std::string probe = file_name;
  // statfs needs an existing path, so a new container is probed through its directory, or through
  // the current directory for a bare name.
  if (!FileExistsOnDisk(probe)) {
    probe = DirectoryOf(file_name);
    if (probe.empty()) probe = ".";
  }
  struct statfs info {};
  if (::statfs(probe.c_str(), &info) != 0) return kDefaultPartSize;
  int64_t result = 0;
  // Filesystems in the first group have no practical file-size cap and get an effectively
  // unlimited part. FAT caps a file at 2^32 - 1 bytes, and UDF is limited to the space free now.
  // Anything else falls back to kDefaultPartSize.
  switch (static_cast<uint64_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // zfs
    case 0xF2F52010:  // f2fs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x6969:      // nfs
    case 0xFF534D42:  // cifs
    case 0xFE534D42:  // smb2
    case 0x5346544E:  // ntfs
    case 0x7366746E:  // ntfs3
    case 0x2011BAB0:  // exfat
    case 0x65735546:  // fuse
    case 0x01161970:  // gfs2
    case 0x00C36400:  // ceph
      result = kUnlimitedPartSize;
      break;
    case 0x4D44:  // FAT12/16/32 (vfat, msdos)
      result = INT64_C(4294967295);
      break;
    case 0x15013346:  // udf
      result = static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_bsize);
      break;
    case 0x9660:  // iso9660
    default:
      result = 0;
      break;
  }
  return result <= 0 ? kDefaultPartSize : result;
}

// Returns the first offset where a full part signature is followed, one header later, by the
// container signature. It returns 0 when there is none, which is also where an ordinary part's
// header lies.
int64_t TESFSHugeFile::FindEmbedOffset(TESFSAbstractFile& file) {
  const int64_t file_size = file.GetSize();
  std::vector<uint8_t> block(static_cast<size_t>(kSearchBlock) + 3);
  std::array<uint8_t, 8> probe{};
  size_t carry = 0;         // bytes of the previous block kept for signatures straddling blocks
  int64_t block_start = 0;  // file offset of block[0]
  int64_t read_offset = 0;
  while (read_offset < file_size) {
    // Seeks each round, because checking a candidate moves the file position.
    file.Seek(0, read_offset);
    const int64_t got =
        file.Read(std::span<uint8_t>(block.data() + carry, static_cast<size_t>(kSearchBlock)));
    if (got <= 0) break;
    const size_t filled = carry + static_cast<size_t>(got);
    for (size_t i = 0; i + 4 <= filled; ++i) {
      if (block[i] != 'A' || block[i + 1] != 'A' || block[i + 2] != 'M' || block[i + 3] != 'V') {
        continue;
      }
      const int64_t p = block_start + static_cast<int64_t>(i);
      // A candidate needs room for the header and the container signature after it.
      if (file_size - p < kPartHeaderSize + 8) continue;
      file.Seek(0, p);
      if (file.Read(probe) != 8 || std::memcmp(probe.data(), kPartSignature, 8) != 0) continue;
      file.Seek(0, p + kPartHeaderSize);
      if (file.Read(probe) != 8 || std::memcmp(probe.data(), kContainerSignature, 8) != 0) continue;
      return p;
    }
    read_offset += got;
    // The last 3 bytes move to the front so that a 4-byte prefix split across two reads is still
    // found. Example: after a first read of 65535 bytes, block[0] is file offset 65532.
    carry = std::min<size_t>(3, filled);
    std::memmove(block.data(), block.data() + filled - carry, carry);
    block_start = read_offset - static_cast<int64_t>(carry);
  }
  return 0;
}

std::unique_ptr<TESFSAbstractFile> TESFSHugeFile::NewPartObject(const std::string& path,
                                                                bool read_only) const {
  if (in_memory_) return std::make_unique<TESFSMemoryFile>(path, exclusive_, read_only);
  return std::make_unique<TESFSDiskFile>(path, exclusive_, read_only);
}

// Writes this stream's part size and `next_name` at `offset` (the embed offset in the first part)
// and leaves the position just after the header.
bool TESFSHugeFile::WritePartHeader(TESFSAbstractFile& file, int64_t offset,
                                    const std::string& next_name) {
  const auto header = EncodePartHeader(part_size_, next_name);
  if (file.Seek(0, offset) != offset) return false;
  return file.Write(header) == kPartHeaderSize;
}

// Follows the chain from file_name_, reading each part's next name before unlinking it. It stops
// at a name already seen, a part that will not open, a failed unlink, or a next name that is empty
// or contains '/'. Only the first part is searched for an embed offset.
void TESFSHugeFile::DeleteExistingChain() {
  std::string path = file_name_;
  std::vector<std::string> seen;
  bool first = true;
  while (!path.empty()) {
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) break;
    seen.push_back(path);
    std::string next;
    {
      TESFSDiskFile part(path, false, true);
      if (!part.Open(false)) break;
      const int64_t offset = first ? FindEmbedOffset(part) : 0;
      part.Seek(0, offset);
      PartHeader header;
      if (ReadPartHeader(part, header) && !header.next_name.empty() &&
          header.next_name.find('/') == std::string::npos) {
        next = DirectoryOf(file_name_) + header.next_name;
      }
    }
    if (::unlink(path.c_str()) != 0) break;
    first = false;
    path = next;
  }
}

bool TESFSHugeFile::AddPartFile() {
  if (read_only_) return false;
  std::string path = file_name_;
  if (!parts_.empty()) {
    // Extra parts are named file_name_ plus a number, starting at the current part count and
    // skipping names that exist on disk or belong to an open part: after "c.hv" the next part
    // tries "c.hv1".
    int64_t number = static_cast<int64_t>(parts_.size());
    auto taken = [&](const std::string& candidate) {
      if (FileExistsOnDisk(candidate)) return true;
      return std::any_of(parts_.begin(), parts_.end(),
                         [&](const auto& part) { return part->FileName() == candidate; });
    };
    while (taken(file_name_ + std::to_string(number))) ++number;
    path = file_name_ + std::to_string(number);
  }
  auto part = NewPartObject(path, false);
  if (!part->Open(true)) return false;
  // The new part is the last one, so its header gets an empty next name.
  const int64_t offset = parts_.empty() ? embed_offset_ : 0;
  if (!WritePartHeader(*part, offset, std::string())) {
    part->Close();
    if (!in_memory_) ::unlink(path.c_str());
    return false;
  }
  // The previous last part's header is rewritten to name the new part by base name, which is later
  // resolved in the container's directory; that part's position is kept.
  if (!parts_.empty()) {
    TESFSAbstractFile& previous = *parts_.back();
    const int64_t previous_offset = parts_.size() == 1 ? embed_offset_ : 0;
    const int64_t kept = previous.GetPosition();
    const bool linked = WritePartHeader(previous, previous_offset, BaseName(path));
    previous.Seek(0, kept);
    // If linking fails, the new part is closed and removed, so the chain on disk still ends at the
    // previous part.
    if (!linked) {
      part->Close();
      if (!in_memory_) ::unlink(path.c_str());
      return false;
    }
  }
  parts_.push_back(std::move(part));
  return true;
}

bool TESFSHugeFile::InternalOpen(bool create, bool tolerate_missing_parts) {
  if (is_open_) throw std::runtime_error("TESFSHugeFile.InternalOpen - File is already open.");
  if (!parts_.empty())
    throw std::runtime_error("TESFSHugeFile.InternalOpen - File was not closed.");
  // embed_offset_ stays 0 for a created stream; opening sets it from the first part.
  position_ = 0;
  size_ = 0;
  embed_offset_ = 0;

  if (create) {
    if (read_only_) return false;
    // Creating first deletes any old chain under this name so that its stale parts are not picked
    // up.
    if (!in_memory_) DeleteExistingChain();
    if (!AddPartFile()) return false;
    is_open_ = true;
    return true;
  }

  // Otherwise the chain is followed from file_name_, each next name resolved in file_name_'s
  // directory; any failure stops the walk.
  std::string path = file_name_;
  std::vector<std::string> seen;
  std::vector<int64_t> counted;  // payload bytes counted per part
  bool failed = false;
  while (true) {
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
      failed = true;  // a chain that loops back
      break;
    }
    seen.push_back(path);
    const bool first = parts_.empty();
    std::unique_ptr<TESFSAbstractFile> part;
    // In memory mode each part is read from disk once and copied into a memory file in kCopyChunk
    // blocks; the stream then works on the copy.
    if (in_memory_) {
      TESFSDiskFile disk(path, false, true);
      if (!disk.Open(false)) {
        failed = true;
        break;
      }
      part = std::make_unique<TESFSMemoryFile>(path, exclusive_, read_only_);
      part->Open(true);
      std::vector<uint8_t> chunk(static_cast<size_t>(kCopyChunk));
      bool copied = true;
      for (int64_t got; (got = disk.Read(chunk)) > 0;) {
        if (part->Write(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(got))) != got) {
          copied = false;
          break;
        }
      }
      if (!copied) {
        failed = true;
        break;
      }
      part->Seek(0, 0);
    } else {
      part = NewPartObject(path, read_only_);
      if (!part->Open(false)) {
        failed = true;
        break;
      }
    }
    const int64_t offset = first ? FindEmbedOffset(*part) : 0;
    part->Seek(0, offset);
    PartHeader header;
    if (!ReadPartHeader(*part, header)) {
      failed = true;
      break;
    }
    // The first part's header sets the part size for the whole chain, replacing the constructor's
    // value, and its embed offset must leave room for payload.
    if (first) {
      if (header.part_size < kMinPartSize || header.part_size - kPartHeaderSize <= offset) {
        failed = true;
        break;
      }
      embed_offset_ = offset;
      part_size_ = header.part_size;
      payload_size_ = part_size_ - kPartHeaderSize;
    }
    const int64_t physical = part->GetSize();
    if (physical < part_size_ && !header.next_name.empty()) {
      failed = true;  // a part before the last must be full
      break;
    }
    // Bytes beyond PartSize are never addressed; they do not count.
    counted.push_back(std::min(physical, part_size_) - kPartHeaderSize - offset);
    parts_.push_back(std::move(part));
    if (header.next_name.empty()) break;
    if (header.next_name.find('/') != std::string::npos) {
      failed = true;  // a part name is a plain file name in the container's directory
      break;
    }
    path = DirectoryOf(file_name_) + header.next_name;
  }
  // With tolerate_missing_parts, a chain that breaks after at least one good part still opens,
  // sized by the parts loaded before the break.
  if (failed && (!tolerate_missing_parts || parts_.empty())) {
    parts_.clear();
    return false;
  }
  for (int64_t bytes : counted) size_ += bytes;
  is_open_ = true;
  return true;
}

// The embed offset is added first, so the first part's payload is shorter by that amount. Example
// with payload_size_ 1000 and embed offset 300: position 0 maps to part 0 at 300 +
// kPartHeaderSize, and position 750 to part 1 at 50 + kPartHeaderSize.
void TESFSHugeFile::Locate(int64_t position, int& part, int64_t& physical) const {
  const int64_t absolute = position + embed_offset_;
  const int64_t k = absolute / payload_size_;
  const int64_t o = absolute - k * payload_size_;
  // Clamped so that a huge position yields an index no part has, instead of wrapping.
  part = static_cast<int>(std::min<int64_t>(k, INT32_MAX));
  physical = o + kPartHeaderSize;  // in the first part o already includes E
}

// Every part's payload, the first part's included, ends at part_size_, so the first part holds
// payload_size_ minus the embed offset.
int64_t TESFSHugeFile::PayloadLimit(int part) const {
  (void)part;
  return part_size_;  // physical end of every part
}

int64_t TESFSHugeFile::Read(std::span<uint8_t> buffer) {
  // A position past the end, which Seek allows, makes Read throw instead of returning 0.
  if (position_ > size_) throw std::runtime_error("TESFSHugeFile.Read - Stream read error.");
  int64_t remaining = std::min<int64_t>(static_cast<int64_t>(buffer.size()), size_ - position_);
  int64_t done = 0;
  while (remaining > 0) {
    int k;
    int64_t physical;
    Locate(position_, k, physical);
    if (k >= PartCount()) break;
    // One part per round: n stops at the part's end, and the next round relocates into the
    // following part.
    const int64_t n = std::min(remaining, PayloadLimit(k) - physical);
    TESFSAbstractFile& part = *parts_[static_cast<size_t>(k)];
    if (part.Seek(0, physical) != physical) break;
    const int64_t got =
        part.Read(buffer.subspan(static_cast<size_t>(done), static_cast<size_t>(n)));
    if (got <= 0) break;
    position_ += got;
    done += got;
    remaining -= got;
    // A short read from a part ends the call; done counts the bytes that arrived.
    if (got < n) break;
  }
  return done;
}

// Returns a span taken directly from one part, or an empty span when the range is out of bounds or
// would cross a part boundary.
std::span<const uint8_t> TESFSHugeFile::View(int64_t position, size_t length) {
  if (position < 0 || length == 0 || position > size_ ||
      length > static_cast<uint64_t>(size_ - position)) {
    return {};
  }
  int k;
  int64_t physical;
  Locate(position, k, physical);
  if (k >= PartCount() || static_cast<int64_t>(length) > PayloadLimit(k) - physical) return {};
  return parts_[static_cast<size_t>(k)]->View(physical, length);
}

void TESFSHugeFile::ReadBuffer(std::span<uint8_t> buffer) {
  if (Read(buffer) != static_cast<int64_t>(buffer.size())) {
    throw std::runtime_error("TESFSHugeFile.ReadBuffer - Stream read error");
  }
}

int64_t TESFSHugeFile::Write(std::span<const uint8_t> buffer) {
  if (!is_open_ || read_only_) return 0;
  // Writing past the end first extends the stream up to the position with SetSize; if that fails,
  // nothing is written.
  if (position_ > size_) {
    const int64_t target = position_;
    if (!SetSize(target)) return 0;
  }
  int64_t remaining = static_cast<int64_t>(buffer.size());
  int64_t done = 0;
  while (remaining > 0) {
    int k;
    int64_t physical;
    Locate(position_, k, physical);
    // Landing on the part right after the last one adds that part; any further index ends the
    // write.
    if (k == PartCount() && !AddPartFile()) break;
    if (k >= PartCount()) break;
    const int64_t n = std::min(remaining, PayloadLimit(k) - physical);
    TESFSAbstractFile& part = *parts_[static_cast<size_t>(k)];
    if (part.Seek(0, physical) != physical) break;
    const int64_t put =
        part.Write(buffer.subspan(static_cast<size_t>(done), static_cast<size_t>(n)));
    if (put <= 0) break;
    position_ += put;
    done += put;
    remaining -= put;
    size_ = std::max(size_, position_);
    if (put < n) break;
  }
  return done;
}

void TESFSHugeFile::WriteBuffer(std::span<const uint8_t> buffer) {
  if (Write(buffer) != static_cast<int64_t>(buffer.size())) {
    throw std::runtime_error("TESFSHugeFile.WriteBuffer - Stream write error");
  }
}

// origin 0 is the start, 1 the current position, and any other value the end; the target may lie
// past the end.
int64_t TESFSHugeFile::Seek(int origin, int64_t offset) {
  int64_t target = origin == 0 ? offset : origin == 1 ? position_ + offset : size_ + offset;
  if (target < 0) throw std::runtime_error("TESFSHugeFile.Seek - Offset < 0 from file beginning.");
  position_ = target;
  return position_;
}

// Growing fills every earlier part to part_size_ and adds parts until part k exists; shrinking
// removes the parts after k. Part k is then sized to the physical offset. With payload_size_ 1000
// and no embed offset, size 2500 gives parts 0 and 1 at part_size_ and part 2 at 500 +
// kPartHeaderSize, while size 2000 gives a part 2 holding only its header.
bool TESFSHugeFile::SetSize(int64_t size) {
  if (!is_open_ || read_only_ || size < 0 || parts_.empty()) return false;
  int k;
  int64_t physical;
  Locate(size, k, physical);
  if (size > size_) {
    while (PartCount() - 1 < k) {
      if (!parts_.back()->SetSize(part_size_)) return false;
      if (!AddPartFile()) return false;
    }
  } else {
    while (PartCount() - 1 > k) DeleteLastPartFile();
  }
  if (!parts_[static_cast<size_t>(k)]->SetSize(physical)) return false;
  size_ = size;
  // The position moves to the new end.
  position_ = size;
  return true;
}

void TESFSHugeFile::Flush() {
  for (auto& part : parts_) part->Flush();
}

bool TESFSHugeFile::Sync() {
  bool synced = true;
  // Each part is synced even after one fails; the result is false if any part failed.
  for (auto& part : parts_) synced = part->Sync() && synced;
  return synced;
}

// Drops every part object; embed_offset_ is reset by the next InternalOpen.
void TESFSHugeFile::Close() {
  parts_.clear();
  is_open_ = false;
  position_ = 0;
  size_ = 0;
}

// The first part is never removed here. After the last part is closed, dropped and, on disk,
// unlinked, the new last part's header gets an empty next name with its position kept, so the
// chain ends there.
void TESFSHugeFile::DeleteLastPartFile() {
  if (parts_.size() < 2) {
    throw std::runtime_error("TESFSHugeFile.DeleteLastPartFile - No parts to delete.");
  }
  const std::string path = parts_.back()->FileName();
  parts_.back()->Close();
  parts_.pop_back();
  if (!in_memory_) ::unlink(path.c_str());
  TESFSAbstractFile& last = *parts_.back();
  const int64_t kept = last.GetPosition();
  WritePartHeader(last, parts_.size() == 1 ? embed_offset_ : 0, std::string());
  last.Seek(0, kept);
}

}  // namespace hv
