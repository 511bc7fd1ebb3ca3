// A file store inside a single-file container (store kind 2). The store owns the container
// (TESingleFileSystem) for its whole life; freeing the store closes its files, then the
// container.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/container/plain_file_system.h"

namespace hv {

class TESingleFileSystem;

class TESFSPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  // Opens (or with `create` creates) the container `location`:
  //   open mode: create 0xFFFF, read-only 0x40, else 0x22;
  //   layout from `file_mode` (dfmCompact 544/2, dfmNormal 4096/8, dfmLarge 8192/16, other 0/0,
  //   which creating refuses); the directory threshold of the free-space manager is set to
  //   that pages-per-extent value; part size detected; no question and answer.
  // Raises what the container raises (wrong password, bad header, ...).
  TESFSPlainFileSystem(const std::string& location, bool create, bool in_memory, bool read_only,
                       int file_mode, uint8_t kind, std::string_view password);
  ~TESFSPlainFileSystem() override;

  // Raises "TESFSPlainFileSystem.OpenFile - File "<name>" is already open." when open.
  TAbstractFile* OpenFile(const std::string& name, bool create, bool read_only,
                          bool exclusive) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
  bool FileExists(const std::string& name) override;
  // Files (not folders) of the container root with `extension`, without it, each name once.
  void GetFileNames(std::string_view extension, std::vector<std::string>& list) override;
  void BeginChange() override;
  bool EndChange() override;
  void AbandonChange() override;
  bool ChangeLockedOut() const override;

  bool ReadOnly() const { return read_only_; }
  bool InMemory() const { return in_memory_; }
  TESingleFileSystem& Container() { return *container_; }

 private:
  bool read_only_;
  bool in_memory_;
  std::unique_ptr<TESingleFileSystem> container_;
};

}  // namespace hv
