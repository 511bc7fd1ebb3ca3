// The logical byte stream of a container, spread over a chain of part files.
//
// Every part file starts with a 280-byte part header:
//   [0,8) "AAMVHFSS"  [8,16) PartSize (int64, the most bytes any part file may hold, header
//   included)  [16,277) NextPartName (file name without directory, zero-terminated; empty in
//   the last part)  [277,280) zero.
// The first part may sit inside a larger host file at EmbedOffset E (found at every open by
// searching for the part signature followed, 280 bytes later, by the container signature).
// With P = PartSize - 280 the first part carries at most P - E payload bytes, later ones P.
// Part k >= 1 is named <container file name><number>, the number starting at the count of
// parts and increased while such a file exists; the chain is held by NextPartName.
//
// In memory mode every part is a TESFSMemoryFile: an existing chain is copied into memory at
// open and nothing is ever written to disk.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/container/esfs_file.h"

namespace hv {

inline constexpr int64_t kPartHeaderSize = 280;
inline constexpr int64_t kMinPartSize = 380;
inline constexpr int64_t kDefaultPartSize = 2147483647;

class TESFSHugeFile {
 public:
  // No file is touched. `part_size` -1 means "detect from the volume" (DetectPartSize);
  // a size below 380 raises "File part size is too small. Minimal part size is 380".
  TESFSHugeFile(std::string file_name, int64_t part_size, bool in_memory, bool exclusive,
                bool read_only);
  ~TESFSHugeFile();
  TESFSHugeFile(const TESFSHugeFile&) = delete;
  TESFSHugeFile& operator=(const TESFSHugeFile&) = delete;

  // Create: deletes an existing chain of that name (disk mode) and creates the first part;
  // size and position 0. Open: opens the chain; with `tolerate_missing_parts` the parts opened
  // before a failing one form the stream (at least one is needed). The PartSize of the first
  // part header replaces the one given to the constructor. Raises
  // "TESFSHugeFile.InternalOpen - File is already open." / "... - File was not closed.".
  bool InternalOpen(bool create, bool tolerate_missing_parts);

  // Read raises "TESFSHugeFile.Read - Stream read error." when the position lies beyond the
  // size; otherwise returns the bytes read (short at the end of the stream or on I/O error).
  int64_t Read(std::span<uint8_t> buffer);
  void ReadBuffer(std::span<uint8_t> buffer);  // "TESFSHugeFile.ReadBuffer - Stream read error"
  // The `length` logical bytes at `position` in place, or an empty span when they cannot be
  // viewed (beyond the size, spread over two parts, or a part without views; see
  // TESFSAbstractFile::View). Valid until the next write, resize or close. The position is
  // not moved.
  std::span<const uint8_t> View(int64_t position, size_t length);
  // Write fills a gap when the position lies beyond the size; adds parts as needed.
  int64_t Write(std::span<const uint8_t> buffer);
  void WriteBuffer(std::span<const uint8_t> buffer);  // "...WriteBuffer - Stream write error"
  // origin 0 start (negative raises "TESFSHugeFile.Seek - Offset < 0 from file beginning."),
  // 1 current, 2 end. Positions beyond the size are allowed.
  int64_t Seek(int origin, int64_t offset);
  // Grows (adding parts) or shrinks (deleting parts) the stream; size and position become n.
  // Returns false when a part could not be resized or created.
  bool SetSize(int64_t size);
  int64_t GetSize() const { return size_; }
  int64_t GetPosition() const { return position_; }
  void Flush();
  // Flush, telling whether every part reached the disk.
  bool Sync();
  // The change lock of the first part (see TESFSDiskFile::LockChange).
  bool LockChange() { return parts_.empty() || parts_.front()->LockChange(); }
  void UnlockChange() {
    if (!parts_.empty()) parts_.front()->UnlockChange();
  }
  void Close();  // frees all parts; disk files stay
  // Raises "TESFSHugeFile.DeleteLastPartFile - No parts to delete." with fewer than 2 parts.
  void DeleteLastPartFile();

  const std::string& FileName() const { return file_name_; }
  int64_t PartSize() const { return part_size_; }
  int64_t EmbedOffset() const { return embed_offset_; }
  int PartCount() const { return static_cast<int>(parts_.size()); }
  bool IsOpen() const { return is_open_; }
  bool InMemory() const { return in_memory_; }
  bool ReadOnly() const { return read_only_; }
  bool Exclusive() const { return exclusive_; }

  // PartSize for a new container at `file_name`, from the file system of its volume:
  // volumes without a practical file-size limit (ext2/3/4, xfs, btrfs, tmpfs, NTFS, ...)
  // give 2^63 - 2, FAT gives 4294967295, UDF the free bytes, others 2147483647.
  static int64_t DetectPartSize(const std::string& file_name);
  // Offset of an embedded first part header in `file_name`, 0 when none is found.
  static int64_t FindEmbedOffset(TESFSAbstractFile& file);

 private:
  void Locate(int64_t position, int& part, int64_t& physical) const;
  int64_t PayloadLimit(int part) const;
  bool AddPartFile();
  bool WritePartHeader(TESFSAbstractFile& file, int64_t offset, const std::string& next_name);
  std::unique_ptr<TESFSAbstractFile> NewPartObject(const std::string& path, bool read_only) const;
  void DeleteExistingChain();

  std::string file_name_;
  bool in_memory_;
  bool exclusive_;
  bool read_only_;
  int64_t part_size_;
  int64_t payload_size_ = 0;  // P
  int64_t embed_offset_ = 0;  // E
  int64_t position_ = 0;
  int64_t size_ = 0;
  bool is_open_ = false;
  std::vector<std::unique_ptr<TESFSAbstractFile>> parts_;
};

}  // namespace hv
