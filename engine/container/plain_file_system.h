// File stores: where the table engine opens, deletes, renames and lists its files by name.
//
// A store owns the files it opened (OpenFile returns a pointer that stays valid until
// CloseFile or the store is freed). Four kinds exist; the kind number is passed around by the
// table engine:
//   1 a directory of plain files (TDiskPlainFileSystem)
//   2 a single-file container (TESFSPlainFileSystem, esfs_plain_file_system.h)
//   3 files in memory (TMemoryPlainFileSystem)
//   4 temporary files in a directory (TTemporaryPlainFileSystem)
// Stores have no lock of their own; TPFSManager hands them out.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/table_file.h"

namespace hv {

inline constexpr uint8_t kStoreKindDisk = 1;
inline constexpr uint8_t kStoreKindContainer = 2;
inline constexpr uint8_t kStoreKindMemory = 3;
inline constexpr uint8_t kStoreKindTemporary = 4;

class TAbstractPlainFileSystem {
 public:
  TAbstractPlainFileSystem(std::string location, uint8_t kind);
  virtual ~TAbstractPlainFileSystem();  // frees every open file first
  TAbstractPlainFileSystem(const TAbstractPlainFileSystem&) = delete;
  TAbstractPlainFileSystem& operator=(const TAbstractPlainFileSystem&) = delete;

  // Raises on failure (messages of the file kinds, or "... is already open.").
  virtual TAbstractFile* OpenFile(const std::string& name, bool create, bool read_only,
                                  bool exclusive) = 0;
  virtual void CloseFile(TAbstractFile* file) = 0;
  // These three return false instead of raising.
  virtual bool DeleteFile(const std::string& name) = 0;
  virtual bool RenameFile(const std::string& old_name, const std::string& new_name) = 0;
  virtual bool FileExists(const std::string& name) = 0;
  // Replaces `list` with the names of the files with `extension` (e.g. ".dat").
  virtual void GetFileNames(std::string_view extension, std::vector<std::string>& list) = 0;

  // A change spanning several operations: a store that can make it atomic (a container)
  // commits nothing of it before the outermost EndChange, which returns whether it reached
  // the disk. Other stores write as they go (true).
  virtual void BeginChange() {}
  virtual bool EndChange() { return true; }
  // Ends a change that an error interrupted: a container commits nothing of it (the next
  // open rolls back what reached the file); other stores only end it.
  virtual void AbandonChange() { EndChange(); }
  // Whether the last EndChange failed because another program held the container locked.
  virtual bool ChangeLockedOut() const { return false; }

  // The open file of that name, compared in lower case by the locale rules; nullptr if none.
  TAbstractFile* FindOpenFile(const std::string& name) const;
  const std::string& Location() const { return location_; }
  uint8_t Kind() const { return kind_; }
  size_t OpenFileCount() const { return files_.size(); }

 protected:
  TAbstractFile* AddFile(std::unique_ptr<TAbstractFile> file);
  // Removes `file` from the list and frees it (closing it); false when not listed.
  bool FreeFile(TAbstractFile* file);

  std::string location_;
  uint8_t kind_;
  std::vector<std::unique_ptr<TAbstractFile>> files_;
};

// One change of a store for the life of the object (see BeginChange); nothing without a
// store. Commit ends it early and raises "Cannot save the changes in "<location>"" when it
// did not reach the disk (kLockedMessage when another program's readers kept it locked); the destructor ends it quietly (a failure is then met again by
// the next commit or rolled back at the next open).
class TStoreChange {
 public:
  explicit TStoreChange(TAbstractPlainFileSystem* store)
      : store_(store), exceptions_(std::uncaught_exceptions()) {
    if (store_ != nullptr) store_->BeginChange();
  }
  // Left by an exception, the change is given up rather than committed half-done.
  ~TStoreChange() {
    if (store_ == nullptr) return;
    if (std::uncaught_exceptions() > exceptions_) {
      store_->AbandonChange();
    } else {
      store_->EndChange();
    }
  }
  TStoreChange(const TStoreChange&) = delete;
  TStoreChange& operator=(const TStoreChange&) = delete;
  void Commit();

 private:
  TAbstractPlainFileSystem* store_;
  int exceptions_;
};

// Plain files in the directory `location`. Names are compared without regard to case, as
// everywhere in the engine, also where the file system itself tells case apart: a name
// denotes the file of exactly that name when it exists, else an existing file whose name
// differs from it only in case (the first in byte order when several do), else the new
// file of exactly that name.
class TDiskPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  explicit TDiskPlainFileSystem(std::string directory, uint8_t kind = kStoreKindDisk);

  // Raises "TDiskPlainFileSystem.OpenFile - File "<full path>" is already open." when open.
  TAbstractFile* OpenFile(const std::string& name, bool create, bool read_only,
                          bool exclusive) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
  bool FileExists(const std::string& name) override;
  // Every non-folder whose name ends with `extension` (case-insensitive), without its extension.
  void GetFileNames(std::string_view extension, std::vector<std::string>& list) override;

  std::string FullPath(const std::string& name) const;
  // The directory entry `name` denotes, by the rule above.
  std::string ResolveName(const std::string& name) const;
};

// Temporary files in the directory `location`: they live until the store is freed and are
// deleted from disk when closed. Opening an open file reuses it (emptied with create) at
// position 0; CloseFile keeps it.
class TTemporaryPlainFileSystem : public TDiskPlainFileSystem {
 public:
  explicit TTemporaryPlainFileSystem(std::string directory);

  TAbstractFile* OpenFile(const std::string& name, bool create, bool read_only,
                          bool exclusive) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
};

// Files in memory; `location` only names the store. Files live as long as the store:
// CloseFile keeps them and opening an open file returns it at position 0 (emptied with create).
class TMemoryPlainFileSystem : public TAbstractPlainFileSystem {
 public:
  explicit TMemoryPlainFileSystem(std::string location);

  TAbstractFile* OpenFile(const std::string& name, bool create, bool read_only,
                          bool exclusive) override;
  void CloseFile(TAbstractFile* file) override;
  bool DeleteFile(const std::string& name) override;
  bool RenameFile(const std::string& old_name, const std::string& new_name) override;
  bool FileExists(const std::string& name) override;
  // Every file whose extension equals `extension` (lower case), with its extension.
  void GetFileNames(std::string_view extension, std::vector<std::string>& list) override;
};

// The extension of `name` from its last '.' (empty when there is none after the last '/').
std::string ExtractFileExt(std::string_view name);
// `name` without that extension.
std::string StripFileExt(std::string_view name);

}  // namespace hv
