/*
 * Keeps one process-wide list of open stores, each found by kind and location, so repeated
 * requests for the same location share one store. Every public call holds a lock taken through
 * TLockHolder, and lookups scan the list newest first. GetPFSHandle reuses a match or builds a
 * store of the requested kind, ReleasePFSHandle removes and destroys one container, and
 * CreateDatabase builds a new container in place of any open one.
 */
#include "engine/container/pfs_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/container/esfs_file.h"
#include "engine/container/esfs_plain_file_system.h"

namespace hv {
namespace {

// Compares case-insensitively for ASCII letters only, so "Data.DB" matches "data.db" while all
// other bytes must be equal.
bool SameLocation(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether a container file has to be opened read-only: it cannot be opened for reading and
// writing by us with writes denied to others, it carries no write permission (the read-only
// attribute), or its attributes cannot even be set to their current value (read-only media).
bool MustOpenReadOnly(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  // A shared, non-blocking flock fails when another descriptor holds an exclusive lock on the
  // file.
  const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  ::close(fd);
  // A writer elsewhere is waited for when the container opens (not a reason to read only).
  if (!locked) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return true;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // Setting the mode to its current value changes nothing, but the call fails when the file system
  // refuses changes.
  return ::chmod(path.c_str(), info.st_mode & 07777) != 0;
}

class TLockHolder {
 public:
  // The lock is released on every way out of the scope, including exceptions.
  explicit TLockHolder(TPFSManager& manager) : manager_(manager) { manager_.Lock(); }
  ~TLockHolder() { manager_.Unlock(); }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;

 private:
  TPFSManager& manager_;
};

}  // namespace

TPFSManager::~TPFSManager() {
  // Stores are destroyed newest first while the lock is held.
  TLockHolder hold(*this);
  while (!stores_.empty()) stores_.pop_back();
}

TPFSManager& TPFSManager::Instance() {
  static TPFSManager instance;
  return instance;
}

void TPFSManager::Lock() {
  lock_.lock();
  // nesting_ counts how many times the lock is currently held.
  ++nesting_;
}

void TPFSManager::Unlock() {
  --nesting_;
  lock_.unlock();
}

size_t TPFSManager::StoreCount() {
  TLockHolder hold(*this);
  return stores_.size();
}

TAbstractPlainFileSystem* TPFSManager::FindPFSHandle(std::string_view location, uint8_t kind) {
  TLockHolder hold(*this);
  for (auto it = stores_.rbegin(); it != stores_.rend(); ++it) {
    if ((*it)->Kind() == kind && SameLocation((*it)->Location(), location)) return it->get();
  }
  return nullptr;
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& location,
                                                    std::string_view password, int file_mode,
                                                    bool in_memory, bool& read_only, uint8_t kind) {
  TLockHolder hold(*this);
  // FindPFSHandle takes the lock again inside this one, so Lock must let the same thread re-enter.
  // An existing container reports its own read-only state, which replaces the caller's request.
  if (TAbstractPlainFileSystem* existing = FindPFSHandle(location, kind)) {
    if (kind == kStoreKindContainer) {
      read_only = static_cast<TESFSPlainFileSystem*>(existing)->ReadOnly();
    }
    return existing;
  }
  try {
    std::unique_ptr<TAbstractPlainFileSystem> store;
    switch (kind) {
      case kStoreKindDisk:
        store = std::make_unique<TDiskPlainFileSystem>(location);
        break;
      case kStoreKindMemory:
        store = std::make_unique<TMemoryPlainFileSystem>(location);
        break;
      case kStoreKindTemporary:
        store = std::make_unique<TTemporaryPlainFileSystem>(location);
        break;
      case kStoreKindContainer: {
        struct stat info {};
        // A missing path or a directory yields null without touching last_error_.
        if (::stat(location.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return nullptr;
        // A read-only request from the caller is kept; otherwise the file's own state decides.
        bool container_read_only = read_only || MustOpenReadOnly(location);
        store =
            std::make_unique<TESFSPlainFileSystem>(location, false, in_memory, container_read_only,
                                                   file_mode, kStoreKindContainer, password);
        read_only = container_read_only;
        break;
      }
      default:
        return nullptr;
    }
    stores_.push_back(std::move(store));
    last_error_.clear();
    return stores_.back().get();
  } catch (const std::exception& e) {
    last_error_ = e.what();
    return nullptr;
  }
}

void TPFSManager::ReleaseLocked(std::string_view location) {
  auto it = std::find_if(stores_.rbegin(), stores_.rend(), [&](const auto& store) {
    return store->Kind() == kStoreKindContainer && SameLocation(store->Location(), location);
  });
  if (it == stores_.rend()) return;
  // The store is taken out of the list before it is destroyed, so the list stays consistent even
  // if destruction throws; std::next(it).base() is the forward iterator to the same element.
  std::unique_ptr<TAbstractPlainFileSystem> doomed = std::move(*it);
  stores_.erase(std::next(it).base());
  doomed.reset();
}

void TPFSManager::ReleasePFSHandle(std::string_view location) {
  TLockHolder hold(*this);
  try {
    ReleaseLocked(location);
  } catch (const std::exception&) {
    // Closing a container that cannot flush leaves nothing else to do.
  }
}

bool TPFSManager::CreateDatabase(const std::string& location, std::string_view password,
                                 int file_mode, bool in_memory) {
  TLockHolder hold(*this);
  try {
    ReleaseLocked(location);
    stores_.push_back(std::make_unique<TESFSPlainFileSystem>(
        location, true, in_memory, false, file_mode, kStoreKindContainer, password));
    // A container on disk is closed right after creation, leaving later GetPFSHandle calls to open
    // it, while an in-memory one stays in the list.
    if (!in_memory) ReleaseLocked(location);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace hv
