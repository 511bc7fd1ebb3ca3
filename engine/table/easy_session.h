// TEasySession: a group of databases and datasets, and the engine-wide lock.
//
// Every session lives in one process-wide list (TEasySessionList); a session named "Default"
// exists from program start and serves every dataset or database whose SessionName is empty.
// Session names are compared without regard to case.
//
// ---- How a dataset reaches its tables ----
//   TEasySession& session = TEasySession::Resolve(SessionName());   // 1072 when unknown
//   TEasySessionLock guard(session);                                 // engine lock, activates
//   TEasyDatabase& db = session.AcquireDatabase(DatabaseName(), DatabaseFileName(), *this);
//   TEasyDataManager* m = aaGetDataManager(TableName(), &db.Store());
//   ... ConnectDataset(*m) with the dataset's own table password and InMemory ...
// and on close (after aaDisconnectDataset):
//   db.ReleaseDataset(*this);   // `db` may be freed here: forget the pointer
//
// AcquireDatabase looks for a database of the session whose DatabaseName equals the given one
// ignoring case (with an empty name: an unnamed database with the same DatabaseFileName).
// None found: the session makes a temporary database with that name and file name,
// KeepConnection = the session's KeepConnections and in memory when the name is "MEMORY".
// The database is opened (raising the database's messages, see easy_database.h), its
// reference count is increased and the dataset registered with it. ReleaseDataset decreases
// the count; at 0 and without KeepConnection a temporary database is freed and another one
// closed. Closing a database (also by deactivating the session or destroying the database)
// calls TEasyDatabaseClient::CloseByDatabase of every registered dataset, the last one first.
//
// ---- The engine lock ----
// One process-wide re-entrant critical section (EngineLock(), engine_lock.h: the dataset
// base and the database take the same one). Lock() enters it and counts the session's
// depth; entering also activates the session (its OnStartup runs, 1076 without a name). Every
// dataset operation, database open and close, import and restructure runs under it.
// Several threads may lock: the critical section is taken on every Lock (re-entrant per
// thread), so a second thread always waits, whatever the session's depth.
//
// ---- Errors (ETblException) ----
// 1072 "Invalid session name '%s'"          a name that no session has (Resolve)
// 1073 "Cannot perform this operation on an active session"   renaming an active session
// 1074 renaming while AutoSessionName is on
// 1075 "Duplicate session name '%s'"        a name another session already has
// 1076 "Session name missing"              activating without a name
// 1077 "EasyTable Engine is not initialized" engine use after the session list was finalised
// 1078 enabling AutoSessionName while another session sits on the same owner
// 1079 adding a session to an owner whose session has AutoSessionName on
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

class TEasyDatabase;

// What a database needs of a dataset that uses it.
class TEasyDatabaseClient {
 public:
  virtual ~TEasyDatabaseClient() = default;
  // Close the dataset because its database closes. The dataset closes as usual, which ends
  // with TEasyDatabase::ReleaseDataset(*this) (allowed during the database's close).
  virtual void CloseByDatabase() = 0;
};

// A component that carries a SessionName and belongs to an owner (a form, a module): a
// session with AutoSessionName gives its name to every such component of its owner.
// TEasyDatabase is one; datasets may register themselves too (RegisterSessionUser).
class TEasySessionUser {
 public:
  virtual ~TEasySessionUser() = default;
  virtual const void* SessionOwner() const = 0;
  virtual void AssignSessionName(const std::string& name) = 0;
};

class TEasySession {
 public:
  using TPasswordEvent = std::function<void(TEasySession& sender, bool& continue_)>;
  using TStartupEvent = std::function<void(TEasySession& sender)>;

  // A session of `owner` (any key; nullptr: none) whose component name is `component_name`
  // (used by AutoSessionName). Added to the process-wide list; 1079 when the owner already
  // has a session with AutoSessionName on.
  explicit TEasySession(const void* owner = nullptr, std::string component_name = "Session");
  ~TEasySession();  // deactivates and leaves the list
  TEasySession(const TEasySession&) = delete;
  TEasySession& operator=(const TEasySession&) = delete;

  // The session named "Default", created at first use.
  static TEasySession& Default();
  // The session of that name ignoring case ("" = Default); nullptr when none.
  static TEasySession* Find(std::string_view session_name);
  // As Find, raising 1072 "Invalid session name '%s'" when none.
  static TEasySession& Resolve(std::string_view session_name);
  // Number of sessions in the process-wide list (Default included once created).
  static size_t SessionCount();

  // ---- properties
  const std::string& SessionName() const { return session_name_; }
  // 1073 while active, 1074 while AutoSessionName, 1075 when another session has the name.
  void SetSessionName(std::string name);
  bool Active() const { return active_; }
  void SetActive(bool active) { active ? Activate() : Deactivate(); }
  bool AutoSessionName() const { return auto_session_name_; }
  // On: 1078 when another session has the same owner; takes "<component>_<n>" (lowest free
  // n >= 1) and hands it to every registered user and database of the owner.
  void SetAutoSessionName(bool on);
  bool KeepConnections() const { return keep_connections_; }
  void SetKeepConnections(bool keep) { keep_connections_ = keep; }
  const void* Owner() const { return owner_; }
  const std::string& ComponentName() const { return component_name_; }
  TPasswordEvent OnPassword;
  TStartupEvent OnStartup;

  // Runs OnStartup, requires a name (1076), activates Default first. Deactivating closes
  // every database of the session (temporary ones are freed).
  void Activate();
  void Deactivate();

  // ---- the engine lock
  void Lock();
  void Unlock();
  // BasicLockable, for std::lock_guard / std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  int LockDepth() const { return lock_depth_; }

  // ---- databases
  // Every database of this session (components whose SessionName resolves here, and the
  // temporary ones), in creation order.
  std::vector<TEasyDatabase*> Databases() const;
  // A database of this session named `database_name` ignoring case; with an empty name an
  // unnamed one whose DatabaseFileName equals `file_name` ignoring case. nullptr when none.
  TEasyDatabase* FindDatabase(std::string_view database_name, std::string_view file_name) const;
  // Finds or creates (temporary) the database, opens it, counts and registers `client`.
  TEasyDatabase& AcquireDatabase(std::string_view database_name, std::string_view file_name,
                                 TEasyDatabaseClient& client);
  // Finds or creates (temporary) the database and opens it, without counting a user.
  TEasyDatabase& OpenDatabase(std::string_view database_name, std::string_view file_name);
  // A temporary database no dataset uses is freed; another database is closed.
  void CloseDatabase(TEasyDatabase& database);
  size_t TemporaryDatabaseCount() const { return temporaries_.size(); }

  // Components that follow AutoSessionName (see TEasySessionUser).
  static void RegisterSessionUser(TEasySessionUser& user);
  static void UnregisterSessionUser(TEasySessionUser& user);

 private:
  friend class TEasyDatabase;
  void FreeTemporary(TEasyDatabase& database);
  bool OwnsTemporary(const TEasyDatabase& database) const;
  void DatabaseOpened(TEasyDatabase& database);
  void DatabaseClosed(TEasyDatabase& database);

  const void* owner_;
  std::string component_name_;
  std::string session_name_;
  bool active_ = false;
  bool activating_ = false;
  bool auto_session_name_ = false;
  bool keep_connections_ = true;
  int lock_depth_ = 0;
  std::vector<std::unique_ptr<TEasyDatabase>> temporaries_;
};

// Holds a session's engine lock for a scope.
class TEasySessionLock {
 public:
  explicit TEasySessionLock(TEasySession& session) : session_(session) { session_.Lock(); }
  ~TEasySessionLock() { session_.Unlock(); }
  TEasySessionLock(const TEasySessionLock&) = delete;
  TEasySessionLock& operator=(const TEasySessionLock&) = delete;
  TEasySession& Session() const { return session_; }

 private:
  TEasySession& session_;
};

namespace session_detail {
// The engine's critical section itself (no depth counting, no activation): guards the
// session and database lists. Internal to the database and session code.
std::recursive_mutex& EngineMutex();
void AddDatabase(TEasyDatabase* database);
void RemoveDatabase(TEasyDatabase* database);
// The name of the AutoSessionName session of `owner`, "" when it has none.
std::string AutoSessionNameOf(const void* owner);
}  // namespace session_detail

}  // namespace hv
