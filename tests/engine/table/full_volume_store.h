// A file store in memory on a volume with a fixed number of free bytes, for tests of a full
// disk without one.
//
// Every byte a write or a resize adds to a file is taken from the volume; a write or resize
// that needs more than is left fails whole, as an allocation does: the write transfers
// nothing, the resize raises. Writes within a file's size always succeed (the space is
// there). Deleting or cutting files gives nothing back: the test sets the free bytes. A file
// may also be made to read short from an offset on (DamageFrom), as a damaged page reads.
//
//   TFullVolumeStore store;
//   TSimpleDatabaseStore db("vol", &store);
//   ...
//   store.SetFreeBytes(0);          // the volume is full now
//   store.SetFreeBytes(std::nullopt);  // unlimited again
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/container/plain_file_system.h"

namespace hv::testing {

class TFullVolumeStore : public TMemoryPlainFileSystem {
 public:
  TFullVolumeStore() : TMemoryPlainFileSystem("volume") {}

  void SetFreeBytes(std::optional<int64_t> bytes) { free_ = bytes; }
  // Reads of file `name` stop short at byte `offset` (as a container file reads when a page
  // fails its check or the container was cut short); nullopt reads it whole again.
  void DamageFrom(const std::string& name, std::optional<int64_t> offset) {
    damaged_name_ = name;
    damaged_from_ = offset;
  }
  std::optional<int64_t> FreeBytes() const { return free_; }
  // How many writes and resizes failed for want of space.
  int Refusals() const { return refusals_; }

  TAbstractFile* OpenFile(const std::string& name, bool create, bool read_only,
                          bool exclusive) override {
    if (TAbstractFile* open = FindOpenFile(name)) {
      if (create) open->SetSize(0);
      open->Seek(0, 0);
      open->SetReadOnly(read_only);
      return open;
    }
    auto file = std::make_unique<TVolumeFile>(*this, name, exclusive, read_only);
    file->Open(create);
    return AddFile(std::move(file));
  }

 private:
  // True when `bytes` more are there (and takes them).
  bool Take(int64_t bytes) {
    if (bytes <= 0 || !free_) return true;
    if (bytes > *free_) {
      ++refusals_;
      return false;
    }
    *free_ -= bytes;
    return true;
  }

  class TVolumeFile : public TMemoryFile {
   public:
    TVolumeFile(TFullVolumeStore& volume, std::string name, bool exclusive, bool read_only)
        : TMemoryFile(&volume, std::move(name), exclusive, read_only), volume_(volume) {}

    int32_t Read(std::span<uint8_t> buffer) override {
      const int64_t at = GetPosition();
      if (volume_.damaged_from_ && FileName() == volume_.damaged_name_) {
        const int64_t readable = std::max<int64_t>(*volume_.damaged_from_ - at, 0);
        if (readable < static_cast<int64_t>(buffer.size())) {
          const int32_t got = TMemoryFile::Read(buffer.first(static_cast<size_t>(readable)));
          Seek(static_cast<int32_t>(at + got), 0);
          return got;
        }
      }
      return TMemoryFile::Read(buffer);
    }
    int32_t Write(std::span<const uint8_t> buffer) override {
      const int64_t end = int64_t{GetPosition()} + static_cast<int64_t>(buffer.size());
      if (!volume_.Take(end - GetSize())) return 0;
      return TMemoryFile::Write(buffer);
    }
    void SetSize(int32_t size) override {
      if (!volume_.Take(int64_t{size} - GetSize()))
        throw std::runtime_error("TFullVolumeStore - the volume is full");
      TMemoryFile::SetSize(size);
    }

   private:
    TFullVolumeStore& volume_;
  };

  std::optional<int64_t> free_;
  int refusals_ = 0;
  std::string damaged_name_;
  std::optional<int64_t> damaged_from_;
};

}  // namespace hv::testing
