// TEasyDatabase: the component that names a database and opens it.
//
// A database is a directory of plain table files, one single-file container
// (DatabaseFileName, e.g. hintvault.edb) or memory (DatabaseName "MEMORY"). Datasets find it
// by DatabaseName through their session (easy_session.h):
//
//   TEasyDatabase db;
//   db.SetDatabaseName("cheats");
//   db.SetDatabaseFileName("/opt/hv/hintvault.edb");
//   db.SetPassword("secret");
//   db.Open();                   // creates an empty container when the file is missing
//   table.SetDatabaseName("cheats"); table.Open();
//
// Open (Connected := true):
//   1. no DatabaseName and not temporary: ETblException 1081 "Database name missing";
//      a SessionName no session has: 1072.
//   2. DatabaseName naming an existing directory: tables are plain files there (kind 1).
//   3. else with DatabaseFileName: a missing container file (in memory: a container not yet
//      in memory and not on disk) is created first (CreateDatabase); then connected. A
//      container without a password clears Password; a container that does not open with
//      Password gives "TEasyDatabase.Open - Invalid password or corrupted database file."
//      and the database stays closed.
//   4. else the name "MEMORY" (any case): a memory database (kind 3).
//   5. else: "TEasyDatabase.Open - Directory \"<name>\" doesn't exist."
// Databases naming the same path (ignoring case) share one TEasyDatabaseManager; a manager
// already connected with another InMemory setting raises "TEasyDatabaseManager.
// ConnectDatabase - database is already open with other in-memory mode value.", one of
// another session 1084, a read-only one makes this database read-only.
// Close closes every dataset using the database (the last one first), then disconnects.
//
// Property rules: DatabaseName, DatabaseFileName and SessionName change only while closed
// (1080); a DatabaseName another database of the same session has raises 1080 too, unless
// that one is a temporary database no dataset uses (it is freed). Setting DatabaseFileName
// clears the directory path.
//
// All operations run under the session's engine lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/page_file.h"
#include "engine/table/easy_database_manager.h"
#include "engine/table/easy_session.h"

namespace hv {

// What a long operation reports progress about.
enum class TaaProgressProcess : uint8_t { ppImport, ppRestructure, ppOther };

class TEasyDatabase : public TEasySessionUser {
 public:
  // sender, percent done, process, var cancel
  using TProgressEvent =
      std::function<void(TEasyDatabase& sender, double percent, TaaProgressProcess, bool& cancel)>;

  // A database component of `owner` (any key, for AutoSessionName; nullptr: none).
  explicit TEasyDatabase(const void* owner = nullptr);
  ~TEasyDatabase() override;  // closes (closing its datasets) and leaves its session
  TEasyDatabase(const TEasyDatabase&) = delete;
  TEasyDatabase& operator=(const TEasyDatabase&) = delete;

  // ---- properties (UTF-8)
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(std::string name);
  const std::string& DatabaseFileName() const { return database_file_name_; }
  void SetDatabaseFileName(std::string file_name);
  TDatabaseFileMode DatabaseFileMode() const { return file_mode_; }
  void SetDatabaseFileMode(TDatabaseFileMode mode) { file_mode_ = mode; }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  // The container file is password-protected (known once connected; false otherwise).
  bool Encrypted() const { return encrypted_; }
  bool InMemory() const { return in_memory_; }
  void SetInMemory(bool in_memory);  // 1080 while connected
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);  // 1080 while connected
  bool Connected() const { return manager_ != nullptr; }
  void SetConnected(bool connected) { connected ? Open() : Close(); }
  bool KeepConnection() const { return keep_connection_; }
  void SetKeepConnection(bool keep) { keep_connection_ = keep; }
  bool HandleShared() const { return handle_shared_; }
  void SetHandleShared(bool shared) { handle_shared_ = shared; }
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(std::string name);  // 1080 while connected
  TProgressEvent OnProgress;

  // ---- operations
  void Open();
  void Close();
  // Creates a new empty container at DatabaseFileName (closed database only): "DatabaseFileName
  // property is blank.", "CreateDatabase error. Database is connected.", and the manager's
  // "TEasyDatabaseManager.CreateDatabase - ..." messages.
  void CreateDatabase();

  // ---- for datasets (see easy_session.h)
  // The session the database belongs to (1072 when SessionName names none).
  TEasySession& Session() const;
  // The store table managers use; 1083 "Cannot perform this operation on a closed database"
  // while closed.
  TDatabaseStore& Store() const;
  TEasyDatabaseManager* Manager() const { return manager_; }
  // Counts and registers a dataset (the database must be connected).
  void AddDataset(TEasyDatabaseClient& dataset);
  // Unregisters and uncounts it; at 0 without KeepConnection a temporary database is freed
  // (the object is gone when this returns) and another one closed.
  void ReleaseDataset(TEasyDatabaseClient& dataset);
  int RefCount() const { return static_cast<int>(datasets_.size()); }
  bool Temporary() const { return temporary_; }
  // The directory of a directory database ("" otherwise).
  const std::string& DirectoryPath() const { return directory_; }

  // ---- TEasySessionUser
  const void* SessionOwner() const override { return owner_; }
  void AssignSessionName(const std::string& name) override;

 private:
  friend class TEasySession;
  void OpenLocked();
  void CloseLocked();

  const void* owner_;
  std::string database_name_;
  std::string database_file_name_;
  TDatabaseFileMode file_mode_ = dfmNormal;
  std::string password_;
  bool encrypted_ = false;
  bool in_memory_ = false;
  bool read_only_ = false;
  bool keep_connection_ = true;
  bool handle_shared_ = false;
  std::string session_name_;
  std::string directory_;
  TEasyDatabaseManager* manager_ = nullptr;
  TEasySession* open_session_ = nullptr;  // the session it was opened in
  TEasySession* temp_session_ = nullptr;  // the session that made a temporary database
  std::vector<TEasyDatabaseClient*> datasets_;
  bool temporary_ = false;
  bool closing_ = false;
};

// The process-wide list of database components (temporary ones included), creation order.
std::vector<TEasyDatabase*> AllDatabases();

}  // namespace hv
