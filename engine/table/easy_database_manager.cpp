/*
 * Keeps the process-wide list of TEasyDatabaseManager objects, one per path with case ignored,
 * under its own recursive mutex, and implements the store a manager hands to table storage.
 * GetDatabaseManager finds or adds a manager. The first database to ConnectDatabase fixes its
 * in-memory, read-only and file-mode settings and, for a container, opens the store with its
 * password. DisconnectDatabase of the last database clears the dataset list and frees the manager,
 * as ReleaseIfUnused does after a failed connect or a create. Memory and temporary stores are made
 * on first request and live until the manager is destroyed.
 */
#include "engine/table/easy_database_manager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "engine/container/esfs_plain_file_system.h"
#include "engine/container/locale_text.h"
#include "engine/container/pfs_manager.h"
#include "engine/container/single_file_system.h"
#include "engine/table/easy_database.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

// Owning list: erasing an entry destroys its manager.
struct TManagerList {
  std::recursive_mutex mutex;
  std::vector<std::unique_ptr<TEasyDatabaseManager>> managers;
};

// Built on first use, so any caller reaching a manager finds the list constructed.
TManagerList& Managers() {
  static TManagerList list;
  return list;
}

using Guard = std::lock_guard<std::recursive_mutex>;

}  // namespace

TEasyDatabaseManager::TEasyDatabaseManager(std::string path, uint8_t kind, TEasySession* session)
    : path_(std::move(path)), kind_(kind), session_(session) {}

TEasyDatabaseManager::~TEasyDatabaseManager() {
  // The temporary store is dropped before its folder is removed; a folder that cannot be removed
  // is left, as the error_code overload does not raise.
  temporary_.reset();
  memory_.reset();
  if (!temp_dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temp_dir_, ec);
  }
  // A container handle is released only when one was obtained, which happens in ConnectDatabase.
  if (kind_ == kStoreKindContainer && store_ != nullptr) {
    TPFSManager::Instance().ReleasePFSHandle(path_);
  }
}

TEasyDatabaseManager* TEasyDatabaseManager::FindDatabaseManager(std::string_view path) {
  Guard g(Managers().mutex);
  for (auto& m : Managers().managers)
    if (AnsiSameText(m->path_, path)) return m.get();
  return nullptr;
}

TEasyDatabaseManager* TEasyDatabaseManager::GetDatabaseManager(const std::string& path,
                                                               uint8_t kind,
                                                               TEasySession* session) {
  Guard g(Managers().mutex);
  // An existing manager is returned with the kind and session it was made with; the arguments
  // apply only to a new one, and a database of another session then meets 1084 in ConnectDatabase.
  if (TEasyDatabaseManager* m = FindDatabaseManager(path)) return m;
  Managers().managers.push_back(std::make_unique<TEasyDatabaseManager>(path, kind, session));
  return Managers().managers.back().get();
}

size_t TEasyDatabaseManager::ManagerCount() {
  Guard g(Managers().mutex);
  return Managers().managers.size();
}

void TEasyDatabaseManager::ReleaseIfUnused(TEasyDatabaseManager* manager) {
  Guard g(Managers().mutex);
  // A manager still used by a database or a dataset stays; otherwise it is destroyed and the
  // caller's pointer must not be used again.
  if (manager->DatabaseCount() != 0 || manager->DatasetCount() != 0) return;
  std::erase_if(Managers().managers, [&](const auto& p) { return p.get() == manager; });
}

TAbstractPlainFileSystem* TEasyDatabaseManager::GetFileStore(uint8_t mode) {
  switch (mode) {
    case kFileStoreDatabase:
      // A container store is never opened here, as it needs the password ConnectDatabase supplies;
      // before that a container returns nullptr.
      if (store_ == nullptr && kind_ != kStoreKindContainer) {
        bool read_only = read_only_;
        store_ = TPFSManager::Instance().GetPFSHandle(path_, {}, file_mode_, in_memory_, read_only,
                                                      kind_);
      }
      return store_;
    case kFileStoreMemory:
      // A memory database's own store is already memory, so memory mode shares it instead of
      // making a second one.
      if (kind_ == kStoreKindMemory) return GetFileStore(kFileStoreDatabase);
      if (!memory_) memory_ = std::make_unique<TMemoryPlainFileSystem>(path_);
      return memory_.get();
    case kFileStoreTemporary:
      if (!temporary_) {
        // mkdtemp replaces the XXXXXX in place; on failure nothing is remembered and the next
        // request tries again.
        std::string pattern = (std::filesystem::temp_directory_path() / "hvdbtmpXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return nullptr;
        temp_dir_ = pattern;
        temporary_ = std::make_unique<TTemporaryPlainFileSystem>(temp_dir_);
      }
      return temporary_.get();
    default:
      return nullptr;
  }
}

bool TEasyDatabaseManager::Encrypted() {
  if (kind_ != kStoreKindContainer || store_ == nullptr) return false;
  // A container store is read as a TESFSPlainFileSystem to ask its container.
  return static_cast<TESFSPlainFileSystem*>(store_)->Container().IsEncrypted();
}

bool TEasyDatabaseManager::ConnectDatabase(TEasyDatabase& database) {
  Guard g(Managers().mutex);
  // Later databases must match the in-memory setting of those connected.
  if (!databases_.empty()) {
    if (in_memory_ != database.InMemory())
      throw std::runtime_error(
          "TEasyDatabaseManager.ConnectDatabase - database is already open with other "
          "in-memory mode value.");
  }
  if (session_ != nullptr && session_ != &database.Session()) throw ETblException(1084);
  // Only the first database sets these; later ones inherit them, and their own ReadOnly is not
  // consulted.
  if (databases_.empty()) {
    in_memory_ = database.InMemory();
    read_only_ = database.ReadOnly();
    file_mode_ = database.DatabaseFileMode();
  }
  if (kind_ == kStoreKindContainer) {
    if (store_ == nullptr) {
      // The read-only copy goes into GetPFSHandle and comes back, possibly turned on; it is kept
      // only when the store opened.
      bool read_only = read_only_;
      store_ = TPFSManager::Instance().GetPFSHandle(path_, database.Password(), file_mode_,
                                                    in_memory_, read_only, kind_);
      if (store_ == nullptr) return false;
      read_only_ = read_only;
      // The password is kept so a later database of an encrypted container must give the same one.
      password_ = database.Password();
    } else if (Encrypted() && database.Password() != password_) {
      // The container is open already: the database must know its password as well.
      return false;
    }
  }
  databases_.push_back(&database);
  return true;
}

bool TEasyDatabaseManager::DisconnectDatabase(TEasyDatabaseManager* manager,
                                              TEasyDatabase& database) {
  Guard g(Managers().mutex);
  // Every entry of the database is removed.
  std::erase(manager->databases_, &database);
  if (!manager->databases_.empty()) return false;
  // The shared dataset list is cleared so ReleaseIfUnused, which needs both lists empty, frees the
  // manager; true then tells the caller the pointer is gone.
  manager->datasets_.clear();
  ReleaseIfUnused(manager);
  return true;
}

void TEasyDatabaseManager::AddDataset(TEasyDatabaseClient& dataset) {
  Guard g(Managers().mutex);
  datasets_.push_back(&dataset);
}

void TEasyDatabaseManager::RemoveDataset(TEasyDatabaseClient& dataset) {
  Guard g(Managers().mutex);
  auto it = std::find(datasets_.begin(), datasets_.end(), &dataset);
  if (it != datasets_.end()) datasets_.erase(it);
}

void TEasyDatabaseManager::CreateDatabase(std::string_view password, TDatabaseFileMode mode,
                                          bool in_memory) {
  Guard g(Managers().mutex);
  if (!datasets_.empty())
    throw std::runtime_error("TEasyDatabaseManager.CreateDatabase - Some datasets are connected.");
  // Replacing a container other databases have open would pull it away under them.
  if (!databases_.empty()) throw std::runtime_error("CreateDatabase error. Database is connected.");
  const std::filesystem::path file(path_);
  const std::string folder = file.parent_path().string();
  // A bare file name has an empty parent and passes; a named folder must exist.
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw std::runtime_error(
        "TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" + path_ +
        "\" as the directory \"" + folder + "\" does not exist");
  }
  // The old store pointer is dropped before TPFSManager creates the file, so the next connect
  // opens a fresh store.
  store_ = nullptr;
  if (!TPFSManager::Instance().CreateDatabase(path_, password, mode, in_memory)) {
    throw std::runtime_error(
        "TEasyDatabaseManager.CreateDatabase - Cannot create database file \"" + path_ + "\"");
  }
}

}  // namespace hv
