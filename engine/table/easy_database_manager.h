// TEasyDatabaseManager: the shared object of one database path.
//
// One manager exists per path (a directory, a container file name or the text "MEMORY";
// compared without regard to case) in a process-wide list with its own lock. Every
// TEasyDatabase that connects to the path shares it; it is the TDatabaseStore that table
// storage managers (aaGetDataManager) use to reach their files:
//   mode kFileStoreDatabase  the path's own store from TPFSManager (kind 1 directory,
//                            kind 2 container, kind 3 memory)
//   mode kFileStoreMemory    a memory store of this path (tables kept in memory), living as
//                            long as the manager
//   mode kFileStoreTemporary temporary files in a private folder, removed with the manager
// The manager is freed when its last database disconnects; a container store is then
// released (the container file closed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/page_file.h"
#include "engine/table/data_manager.h"

namespace hv {

class TEasyDatabase;
class TEasyDatabaseClient;
class TEasySession;
class TMemoryPlainFileSystem;
class TTemporaryPlainFileSystem;

class TEasyDatabaseManager : public TDatabaseStore {
 public:
  // Use GetDatabaseManager; public for std::make_unique.
  TEasyDatabaseManager(std::string path, uint8_t kind, TEasySession* session);
  ~TEasyDatabaseManager() override;
  TEasyDatabaseManager(const TEasyDatabaseManager&) = delete;
  TEasyDatabaseManager& operator=(const TEasyDatabaseManager&) = delete;

  // The manager of `path` (ignoring case) or a new one of store kind `kind` (1, 2, 3) that
  // belongs to `session`. Never nullptr.
  static TEasyDatabaseManager* GetDatabaseManager(const std::string& path, uint8_t kind,
                                                  TEasySession* session);
  // The manager of `path` ignoring case, nullptr when none.
  static TEasyDatabaseManager* FindDatabaseManager(std::string_view path);
  static size_t ManagerCount();

  // ---- TDatabaseStore
  const std::string& DatabasePath() const override { return path_; }
  TAbstractPlainFileSystem* GetFileStore(uint8_t mode) override;

  // ---- databases
  // Adds the database: "TEasyDatabaseManager.ConnectDatabase - database is already open with
  // other in-memory mode value." when databases with another in-memory setting are connected;
  // 1084 when the manager belongs to another session. A read-only manager makes the
  // database read-only. For a container, the store is opened (with the database's password)
  // here: false when it cannot be opened (wrong password, damaged file); the database is then
  // not added.
  bool ConnectDatabase(TEasyDatabase& database);
  // Removes the database; the last one frees the manager (true then: forget the pointer).
  static bool DisconnectDatabase(TEasyDatabaseManager* manager, TEasyDatabase& database);
  size_t DatabaseCount() const { return databases_.size(); }
  // Frees a manager that no database and no dataset uses (after a failed connect or a
  // create); nothing otherwise.
  static void ReleaseIfUnused(TEasyDatabaseManager* manager);

  // ---- datasets (of every database of the path)
  void AddDataset(TEasyDatabaseClient& dataset);
  void RemoveDataset(TEasyDatabaseClient& dataset);
  size_t DatasetCount() const { return datasets_.size(); }

  // Creates a new container at the path ("TEasyDatabaseManager.CreateDatabase - ..."
  // messages for connected datasets, a missing folder and a failed creation).
  void CreateDatabase(std::string_view password, TDatabaseFileMode mode, bool in_memory);

  // ---- state
  uint8_t Kind() const { return kind_; }
  bool ReadOnly() const { return read_only_; }
  bool InMemory() const { return in_memory_; }
  TDatabaseFileMode FileMode() const { return file_mode_; }
  TEasySession* Session() const { return session_; }
  // Whether the container's file has a password (kind 2, store open).
  bool Encrypted();

 private:
  std::string path_;
  uint8_t kind_;
  TEasySession* session_;
  TDatabaseFileMode file_mode_ = dfmNormal;
  bool read_only_ = false;
  bool in_memory_ = false;
  std::string password_;
  TAbstractPlainFileSystem* store_ = nullptr;  // owned by TPFSManager
  std::vector<TEasyDatabase*> databases_;
  std::vector<TEasyDatabaseClient*> datasets_;
  std::unique_ptr<TMemoryPlainFileSystem> memory_;
  std::string temp_dir_;
  std::unique_ptr<TTemporaryPlainFileSystem> temporary_;
};

}  // namespace hv
