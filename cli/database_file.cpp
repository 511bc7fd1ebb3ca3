/*
 * Opens the database an hvdb command works on. A directory is wrapped in a disk-backed plain file
 * system; any other existing path is taken from the shared PFS manager as a container handle. Both
 * paths leave store_ pointing at the file store, over which a table store is built. The destructor
 * drops the table store before it gives back the manager's handle, which it does only for a
 * container.
 */
#include "cli/database_file.h"

#include <filesystem>
#include <stdexcept>

#include "engine/container/esfs_file.h"
#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/page_file.h"
#include "engine/container/pfs_manager.h"

namespace hv::cli {

DatabaseFile::DatabaseFile(const std::string& file, const std::string& password, Access access)
    : file_(file) {
  if (std::filesystem::is_directory(file)) {
    disk_ = std::make_unique<TDiskPlainFileSystem>(file);
    store_ = disk_.get();
  } else {
    if (!std::filesystem::exists(file)) throw std::runtime_error("no such file: " + file);
    bool read_only = access == Access::kRead;
    store_ = TPFSManager::Instance().GetPFSHandle(file, password, dfmNormal, false, read_only,
                                                  kStoreKindContainer);
    if (store_ == nullptr) {
      // A lock held elsewhere keeps the manager's own locked message. Any other null handle is
      // reported as a wrong password or a damaged file.
      if (TPFSManager::Instance().LastError() == kLockedMessage)
        throw std::runtime_error(kLockedMessage);
      throw std::runtime_error("TEasyDatabase.Open - Invalid password or corrupted database file.");
    }
    container_ = true;
    // For kWrite, read_only as it stands after GetPFSHandle decides. When it is set, the handle is
    // released here, because the destructor does not run for a constructor that throws.
    if (access == Access::kWrite && read_only) {
      TPFSManager::Instance().ReleasePFSHandle(file_);
      throw std::runtime_error("the database file cannot be written: " + file);
    }
  }
  db_ = std::make_unique<TSimpleDatabaseStore>(file, store_);
}

DatabaseFile::~DatabaseFile() {
  // db_ is reset first, so the table store is gone before the container handle under it is
  // released.
  db_.reset();
  if (container_) TPFSManager::Instance().ReleasePFSHandle(file_);
}

TESingleFileSystem* DatabaseFile::Container() {
  return container_ ? &static_cast<TESFSPlainFileSystem*>(store_)->Container() : nullptr;
}

std::vector<std::string> DatabaseFile::TableNames() {
  std::vector<std::string> names;
  store_->GetFileNames(".dat", names);
  for (std::string& n : names)
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dat") == 0) n.resize(n.size() - 4);
  return names;
}

}  // namespace hv::cli
