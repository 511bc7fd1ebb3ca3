/*
 * Implements the database component. A TEasyDatabase joins the process-wide database list when it
 * is built, picks a store kind and path from its properties when opened, and shares the per-path
 * TEasyDatabaseManager with every other database of that path. It also keeps the list of datasets
 * that use it. Open and CreateDatabase run under the session lock; property changes and closing
 * run under the engine mutex. Datasets register through AddDataset once the database is connected,
 * and ReleaseDataset of the last one closes the database (or frees a temporary one) unless
 * KeepConnection is set.
 */
#include "engine/table/easy_database.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/container/esfs_file.h"
#include "engine/container/locale_text.h"
#include "engine/container/pfs_manager.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// An empty path is never a directory; the error_code overload turns a path that cannot be
// inspected into false instead of an exception.
bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// False also when the path cannot be inspected, as the error_code overload reports failure instead
// of raising.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

// Registration happens at construction, so the database is listed even before it has a name; a
// null owner leaves SessionName empty.
TEasyDatabase::TEasyDatabase(const void* owner) : owner_(owner) {
  TEasySession::Default();  // the session list outlives the databases
  session_detail::AddDatabase(this);
  // A session with AutoSessionName on the same owner names this database too.
  if (owner_ != nullptr) session_name_ = session_detail::AutoSessionNameOf(owner_);
}

TEasyDatabase::~TEasyDatabase() {
  try {
    if (Connected()) {
      Guard g(session_detail::EngineMutex());
      CloseLocked();
    }
  } catch (...) {
    // A destructor must not raise; the tables report what they could not store through
    // the data manager's error handler.
  }
  // Runs outside the try, so the database leaves the list even when closing raised.
  session_detail::RemoveDatabase(this);
}

// ---------------------------------------------------------------------- properties

void TEasyDatabase::SetDatabaseName(std::string name) {
  Guard g(session_detail::EngineMutex());
  // An unchanged name returns before the connected check, so setting the current name again is
  // allowed while open.
  if (name == database_name_) return;
  if (Connected()) throw ETblException(1080);
  // Temporary databases and the empty name skip the clash check. A same-named database of the
  // session is freed here, handing over the name, only if it is a temporary one the session owns
  // and no dataset uses; any other raises 1080 and leaves the name unchanged.
  if (!name.empty() && !temporary_) {
    if (TEasySession* s = TEasySession::Find(session_name_)) {
      TEasyDatabase* other = s->FindDatabase(name, {});
      if (other != nullptr && other != this) {
        if (other->temporary_ && other->RefCount() == 0 && s->OwnsTemporary(*other)) {
          s->FreeTemporary(*other);
        } else {
          throw ETblException(1080);
        }
      }
    }
  }
  database_name_ = std::move(name);
  // DirectoryPath is derived when the name is set: a name of an existing directory becomes the
  // directory, any other name clears it (e.g. "cheats" with no such folder gives "").
  directory_ = IsDirectory(database_name_) ? database_name_ : std::string();
}

void TEasyDatabase::SetDatabaseFileName(std::string file_name) {
  Guard g(session_detail::EngineMutex());
  if (Connected()) throw ETblException(1080);
  database_file_name_ = std::move(file_name);
  // With the directory cleared and a file name set, OpenLocked picks the container kind, since it
  // re-derives a directory only while DatabaseFileName is empty.
  directory_.clear();
}

void TEasyDatabase::SetSessionName(std::string name) {
  Guard g(session_detail::EngineMutex());
  if (name == session_name_) return;
  if (Connected()) throw ETblException(1080);
  session_name_ = std::move(name);
}

// Unchanged values return early; only a real change raises 1080 while connected.
void TEasyDatabase::SetInMemory(bool in_memory) {
  if (in_memory == in_memory_) return;
  if (Connected()) throw ETblException(1080);
  in_memory_ = in_memory;
}

// A manager opened read-only turns this on at Open whatever is set here.
void TEasyDatabase::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  if (Connected()) throw ETblException(1080);
  read_only_ = read_only;
}

// Unlike SetSessionName, a connected database ignores the name silently instead of raising.
void TEasyDatabase::AssignSessionName(const std::string& name) {
  Guard g(session_detail::EngineMutex());
  if (!Connected()) session_name_ = name;
}

// The session is chosen in this order: the creating session of a temporary database, the session
// it was opened in, then the one SessionName resolves to.
TEasySession& TEasyDatabase::Session() const {
  if (temporary_ && temp_session_ != nullptr) return *temp_session_;
  if (open_session_ != nullptr) return *open_session_;
  return TEasySession::Resolve(session_name_);
}

TDatabaseStore& TEasyDatabase::Store() const {
  if (manager_ == nullptr) throw ETblException(1083);
  return *manager_;
}

// ---------------------------------------------------------------------- open and close

void TEasyDatabase::Open() {
  // The session lock is taken before the connected check, so two opens cannot both pass it;
  // OpenLocked checks again for callers that already hold the lock.
  TEasySessionLock guard(Session());
  if (Connected()) return;
  OpenLocked();
}

void TEasyDatabase::OpenLocked() {
  if (Connected()) return;
  TEasySession& session = Session();
  // A temporary database may open with an empty name.
  if (database_name_.empty() && !temporary_) throw ETblException(1081);

  uint8_t kind = 0;
  std::string path;
  // Kinds are tried in a fixed order: a directory, then DatabaseFileName, then the name MEMORY, so
  // a file name wins over MEMORY; a directory found here is remembered in DirectoryPath.
  if (directory_.empty() && database_file_name_.empty() && IsDirectory(database_name_))
    directory_ = database_name_;
  if (!directory_.empty()) {
    if (!IsDirectory(directory_))
      throw std::runtime_error("TEasyDatabase.Open - Directory \"" + directory_ +
                               "\" doesn't exist.");
    kind = kStoreKindDisk;
    path = directory_;
  } else if (!database_file_name_.empty()) {
    kind = kStoreKindContainer;
    path = database_file_name_;
  } else if (AnsiSameText(database_name_, "MEMORY")) {
    kind = kStoreKindMemory;
    path = database_name_;
  } else {
    throw std::runtime_error("TEasyDatabase.Open - Directory \"" + database_name_ +
                             "\" doesn't exist.");
  }

  // The manager may already exist for this path (case ignored) and be connected by other
  // databases; a new one stays in the list until released.
  TEasyDatabaseManager* manager = TEasyDatabaseManager::GetDatabaseManager(path, kind, &session);
  // Only the first database to connect decides whether the container must be created; in memory
  // mode a container TPFSManager already holds counts as existing even with no file on disk.
  if (kind == kStoreKindContainer && manager->DatabaseCount() == 0) {
    const bool exists =
        in_memory_ ? TPFSManager::Instance().FindPFSHandle(path, kStoreKindContainer) != nullptr ||
                         FileExists(path)
                   : FileExists(path);
    if (!exists) {
      try {
        manager->CreateDatabase(password_, file_mode_, in_memory_);
      } catch (...) {
        // Releasing frees the manager only if no database or dataset uses it, so a shared manager
        // survives the failed create.
        TEasyDatabaseManager::ReleaseIfUnused(manager);
        throw;
      }
    }
  }
  bool connected = false;
  try {
    connected = manager->ConnectDatabase(*this);
  } catch (...) {
    TEasyDatabaseManager::ReleaseIfUnused(manager);
    throw;
  }
  if (!connected) {
    TEasyDatabaseManager::ReleaseIfUnused(manager);
    // A lock failure reported by TPFSManager keeps its own message; any other refusal is reported
    // as a password or damaged-file error.
    if (TPFSManager::Instance().LastError() == kLockedMessage)
      throw std::runtime_error(kLockedMessage);
    throw std::runtime_error("TEasyDatabase.Open - Invalid password or corrupted database file.");
  }
  manager_ = manager;
  open_session_ = &session;
  // ReadOnly is only raised here, never cleared, so it stays on after closing.
  if (manager->ReadOnly()) read_only_ = true;
  encrypted_ = manager->Encrypted();
  // For an unencrypted container the password is dropped, so Password reads empty after opening.
  if (kind == kStoreKindContainer && !encrypted_) password_.clear();
  session.DatabaseOpened(*this);
}

void TEasyDatabase::Close() {
  if (!Connected()) return;
  TEasySession& session = Session();
  // Close takes the engine mutex, not the session lock Open takes.
  Guard g(session_detail::EngineMutex());
  (void)session;
  CloseLocked();
}

void TEasyDatabase::CloseLocked() {
  if (manager_ == nullptr) return;
  // closing_ makes ReleaseDataset, called by datasets as they close, skip closing or freeing the
  // database itself.
  closing_ = true;
  // Every dataset using the database closes, the last one first.
  while (!datasets_.empty()) {
    TEasyDatabaseClient* client = datasets_.back();
    try {
      client->CloseByDatabase();
    } catch (...) {
      // Every dataset is closed even when one fails (its table reports what it could not
      // store through the data manager's error handler); the database closes regardless.
    }
    // A dataset that released itself is already gone from the back; one that did not is popped
    // here, so every pass shrinks the list and the loop ends.
    if (!datasets_.empty() && datasets_.back() == client) {
      datasets_.pop_back();
      manager_->RemoveDataset(*client);
    }
  }
  closing_ = false;
  TEasyDatabaseManager* manager = manager_;
  TEasySession* session = open_session_;
  // The members are cleared before disconnecting because the last disconnect frees the manager;
  // Connected reads false from here on.
  manager_ = nullptr;
  open_session_ = nullptr;
  TEasyDatabaseManager::DisconnectDatabase(manager, *this);
  if (session != nullptr) session->DatabaseClosed(*this);
}

void TEasyDatabase::CreateDatabase() {
  if (database_file_name_.empty()) throw std::runtime_error("DatabaseFileName property is blank.");
  if (Connected()) throw std::runtime_error("CreateDatabase error. Database is connected.");
  TEasySession& session = Session();
  TEasySessionLock guard(session);
  TEasyDatabaseManager* manager =
      TEasyDatabaseManager::GetDatabaseManager(database_file_name_, kStoreKindContainer, &session);
  try {
    manager->CreateDatabase(password_, file_mode_, in_memory_);
  } catch (...) {
    TEasyDatabaseManager::ReleaseIfUnused(manager);
    throw;
  }
  // Released on success too, so a manager made only for creation does not stay listed; a manager
  // other databases have connected stays, and its CreateDatabase raises.
  TEasyDatabaseManager::ReleaseIfUnused(manager);
}

// ---------------------------------------------------------------------- datasets

void TEasyDatabase::AddDataset(TEasyDatabaseClient& dataset) {
  Guard g(session_detail::EngineMutex());
  if (manager_ == nullptr) throw ETblException(1083);
  // The dataset is counted in two lists, this database's (RefCount) and the manager's shared one;
  // ReleaseDataset and CloseLocked remove it from both.
  datasets_.push_back(&dataset);
  manager_->AddDataset(dataset);
}

void TEasyDatabase::ReleaseDataset(TEasyDatabaseClient& dataset) {
  Guard g(session_detail::EngineMutex());
  // Searching from the back removes the latest registration; std::next(it).base() turns the
  // reverse iterator into the matching forward one.
  auto it = std::find(datasets_.rbegin(), datasets_.rend(), &dataset);
  if (it == datasets_.rend()) return;
  datasets_.erase(std::next(it).base());
  if (manager_ != nullptr) manager_->RemoveDataset(dataset);
  // The database stays connected while closing, while other datasets use it, or with
  // KeepConnection.
  if (closing_ || !datasets_.empty() || keep_connection_) return;
  // Only a temporary database its creating session owns is freed; after FreeTemporary no member
  // may be touched.
  if (temporary_ && temp_session_ != nullptr && temp_session_->OwnsTemporary(*this)) {
    temp_session_->FreeTemporary(*this);  // `this` is gone
    return;
  }
  CloseLocked();
}

}  // namespace hv
