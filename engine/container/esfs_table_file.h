// A table file inside a single-file container: every operation maps to the container's file
// interface (TESingleFileSystem) through one handle.
#pragma once

#include <cstdint>
#include <string>

#include "engine/container/table_file.h"

namespace hv {

class TESingleFileSystem;

class TESFSFile : public TAbstractFile {
 public:
  // `container` must outlive the file (its store owns both).
  TESFSFile(TAbstractPlainFileSystem* owner, TESingleFileSystem& container, std::string file_name,
            bool exclusive, bool read_only);
  ~TESFSFile() override;

  // Raises "TESFSFile.SetSize - cannot set the size of file "<name>"" when the container cannot
  // grow or shrink the file (its disk-full notification has run by then).
  void SetSize(int32_t size) override;
  void Close() override;  // flushes, closes the handle
  void Flush() override;
  // Container open mode: create 0xFFFF, else (read-only 0 / read-write 2) + (exclusive 0x10 /
  // shared 0x40); no per-file password.
  void Open(bool create) override;
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t Seek(int32_t offset, int origin) override;
  int32_t Write(std::span<const uint8_t> buffer) override;
  bool IsOpen() const override { return handle_ >= 0; }
  std::optional<TFileStamp> ContentStamp() override;

  int32_t Handle() const { return handle_; }
  std::string ContainerPath() const { return folder_prefix_ + file_name_; }

 private:
  TESingleFileSystem& container_;
  int32_t handle_ = -1;
  std::string folder_prefix_;  // always empty: table files live in the container root
};

}  // namespace hv
