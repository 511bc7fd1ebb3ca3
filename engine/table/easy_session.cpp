/*
 * Keeps process-wide lists of sessions, databases and session users, all guarded by the recursive
 * engine lock. Sessions are found by case-insensitive name; an empty name means the "Default"
 * session, which is made on first use. An automatic name of the form component_n is pushed to the
 * users and non-temporary databases that share the session's owner. A session activates on its
 * first Lock, activating Default first and running OnStartup, and deactivates by freeing its
 * temporary databases and closing the rest. OpenDatabase reuses a database of the session found by
 * name or file, or else creates a temporary one owned by the session and opens it.
 */
#include "engine/table/easy_session.h"

#include <algorithm>
#include <atomic>

#include "engine/container/locale_text.h"
#include "engine/table/easy_database.h"
#include "engine/table/engine_lock.h"
#include "engine/table/table_exception.h"

namespace hv {
namespace {

struct TEngineState {
  // The engine lock itself (engine_lock.h), asked for here so that it outlives this list.
  std::recursive_mutex& mutex = EngineLock();
  std::vector<TEasySession*> sessions;
  std::vector<TEasyDatabase*> databases;
  std::vector<TEasySessionUser*> users;
};

// A function-local static, built on the first call from any path, including a session constructor.
TEngineState& State() {
  static TEngineState state;
  return state;
}

// Set when the default session goes away at process end: the engine is finished.
std::atomic<bool> engine_down{false};
// Compared against in the destructor to tell when the Default session itself is being destroyed.
TEasySession* default_session = nullptr;

using Guard = std::lock_guard<std::recursive_mutex>;

// Case-insensitive comparison, used for every session and database name match here.
bool SameText(std::string_view a, std::string_view b) {
  return AnsiSameText(a, b);
}

// except lets a session keep its own current name when the name is checked for uniqueness.
bool NameTaken(std::string_view name, const TEasySession* except) {
  TEasySession::Default();  // "Default" is taken even before anyone asked for that session
  for (const TEasySession* s : State().sessions)
    if (s != except && SameText(s->SessionName(), name)) return true;
  return false;
}

}  // namespace

namespace session_detail {
std::recursive_mutex& EngineMutex() {
  return State().mutex;
}
void AddDatabase(TEasyDatabase* database) {
  Guard g(State().mutex);
  State().databases.push_back(database);
}
void RemoveDatabase(TEasyDatabase* database) {
  Guard g(State().mutex);
  std::erase(State().databases, database);
}
// Empty when owner is null or no session of that owner has an automatic name.
std::string AutoSessionNameOf(const void* owner) {
  Guard g(State().mutex);
  for (const TEasySession* s : State().sessions)
    if (owner != nullptr && s->Owner() == owner && s->AutoSessionName()) return s->SessionName();
  return {};
}
}  // namespace session_detail

// Returns a copy taken under the lock, so the caller can iterate it while other threads change the
// list.
std::vector<TEasyDatabase*> AllDatabases() {
  Guard g(State().mutex);
  return State().databases;
}

// ---------------------------------------------------------------------- the session list

TEasySession::TEasySession(const void* owner, std::string component_name)
    : owner_(owner), component_name_(std::move(component_name)) {
  State();  // the list outlives every session
  Guard g(State().mutex);
  if (owner_ != nullptr) {
    // Only one session per owner may carry an automatic name, so a second one cannot be made for
    // that owner.
    for (const TEasySession* s : State().sessions)
      if (s->owner_ == owner_ && s->auto_session_name_) throw ETblException(1079);
  }
  State().sessions.push_back(this);
}

// Errors from Deactivate are swallowed, the owned temporaries are destroyed, and the session
// leaves the list. Destroying the Default session marks the engine down, after which Lock throws
// 1077.
TEasySession::~TEasySession() {
  Guard g(State().mutex);
  try {
    Deactivate();
  } catch (...) {
    // A destructor must not raise; the tables report through the data manager's error
    // handler.
  }
  temporaries_.clear();
  std::erase(State().sessions, this);
  if (this == default_session) engine_down = true;
}

TEasySession& TEasySession::Default() {
  static TEasySession* const session = [] {
    // The list of database managers must outlive the Default session: the session's
    // databases give their managers back when it goes away at process end, and
    // function-local statics are destroyed in the reverse order of their construction.
    (void)TEasyDatabaseManager::ManagerCount();
    static TEasySession made(nullptr, "Default");
    // Set directly rather than through SetSessionName, whose uniqueness check calls Default()
    // again while it is still being initialized.
    made.session_name_ = "Default";
    default_session = &made;
    return &made;
  }();
  return *session;
}

// Default() runs before the lock is taken so that the Default session is in the list before it is
// searched. Returns null when no session has the name.
TEasySession* TEasySession::Find(std::string_view session_name) {
  TEasySession& def = Default();
  if (session_name.empty()) return &def;
  Guard g(State().mutex);
  for (TEasySession* s : State().sessions)
    if (SameText(s->session_name_, session_name)) return s;
  return nullptr;
}

TEasySession& TEasySession::Resolve(std::string_view session_name) {
  TEasySession* s = Find(session_name);
  if (s == nullptr) throw ETblException(1072, {TTblArg(session_name)});
  return *s;
}

size_t TEasySession::SessionCount() {
  Guard g(State().mutex);
  return State().sessions.size();
}

// ---------------------------------------------------------------------- properties

void TEasySession::SetSessionName(std::string name) {
  // The checks run in order: an unchanged name is accepted even on an active or auto-named
  // session; an automatic name blocks renaming, and so does activity. An empty name skips the
  // uniqueness check.
  Guard g(State().mutex);
  if (name == session_name_) return;
  if (auto_session_name_) throw ETblException(1074);
  if (active_) throw ETblException(1073);
  if (!name.empty() && NameTaken(name, this)) throw ETblException(1075, {TTblArg(name)});
  session_name_ = std::move(name);
}

// Turning the flag off only clears it and keeps the generated name. Turning it on fails with 1078
// if another session shares the owner, and with 1073 if this one is active. It then takes the
// first free component_n, e.g. component "S" with S_1 taken gives S_2, and passes that name to the
// owner's users and non-temporary databases.
void TEasySession::SetAutoSessionName(bool on) {
  Guard g(State().mutex);
  if (on == auto_session_name_) return;
  if (!on) {
    auto_session_name_ = false;
    return;
  }
  if (owner_ != nullptr) {
    for (const TEasySession* s : State().sessions)
      if (s != this && s->owner_ == owner_) throw ETblException(1078);
  }
  if (active_) throw ETblException(1073);
  std::string name;
  for (int n = 1;; ++n) {
    name = component_name_ + "_" + std::to_string(n);
    if (!NameTaken(name, this)) break;
  }
  session_name_ = name;
  auto_session_name_ = true;
  if (owner_ == nullptr) return;
  for (TEasySessionUser* user : State().users)
    if (user->SessionOwner() == owner_) user->AssignSessionName(name);
  for (TEasyDatabase* db : State().databases)
    if (!db->Temporary() && db->SessionOwner() == owner_) db->AssignSessionName(name);
}

void TEasySession::RegisterSessionUser(TEasySessionUser& user) {
  Guard g(State().mutex);
  State().users.push_back(&user);
}

void TEasySession::UnregisterSessionUser(TEasySessionUser& user) {
  Guard g(State().mutex);
  std::erase(State().users, &user);
}

// ---------------------------------------------------------------------- activation

void TEasySession::Activate() {
  // activating_ stops re-entry, so that OnStartup, or a Lock it causes, can use the session while
  // it activates. A session still nameless after OnStartup throws 1076 and stays inactive.
  Guard g(State().mutex);
  if (active_ || activating_) return;
  activating_ = true;
  try {
    if (this != &Default()) Default().Activate();
    if (OnStartup) OnStartup(*this);
    if (session_name_.empty()) throw ETblException(1076);
  } catch (...) {
    activating_ = false;
    throw;
  }
  activating_ = false;
  active_ = true;
}

void TEasySession::Deactivate() {
  Guard g(State().mutex);
  if (!active_) return;
  // Temporary databases go (closing their datasets), the others are closed.
  while (!temporaries_.empty()) FreeTemporary(*temporaries_.back());
  // Databases() returns a snapshot, so closing a database cannot disturb this loop.
  for (TEasyDatabase* db : Databases()) {
    try {
      db->CloseLocked();
    } catch (...) {
      // Every database closes even when one fails; see TEasyDatabase::CloseLocked.
    }
  }
  active_ = false;
}

// ---------------------------------------------------------------------- the engine lock

void TEasySession::Lock() {
  // The mutex stays held after return, until the matching Unlock. If activation fails, the depth
  // and the mutex are restored before the error passes on.
  if (engine_down) throw ETblException(1077);
  State().mutex.lock();
  ++lock_depth_;
  if (!active_ && !activating_) {
    try {
      Activate();
    } catch (...) {
      --lock_depth_;
      State().mutex.unlock();
      throw;
    }
  }
}

void TEasySession::Unlock() {
  // Always releases the mutex once; the depth is kept from going below zero.
  if (lock_depth_ > 0) --lock_depth_;
  State().mutex.unlock();
}

// ---------------------------------------------------------------------- databases

std::vector<TEasyDatabase*> TEasySession::Databases() const {
  // A temporary database belongs to the session that created it. Any other belongs to
  // open_session_ while that is set, and otherwise to whatever session its name resolves to, so an
  // empty name means Default.
  Guard g(State().mutex);
  std::vector<TEasyDatabase*> list;
  for (TEasyDatabase* db : State().databases) {
    if (db->Temporary()) {
      if (db->temp_session_ == this) list.push_back(db);
    } else if (db->open_session_ != nullptr ? db->open_session_ == this
                                            : Find(db->SessionName()) == this) {
      list.push_back(db);
    }
  }
  return list;
}

// With a database name it matches by name only; without one it matches only unnamed databases, by
// file name.
TEasyDatabase* TEasySession::FindDatabase(std::string_view database_name,
                                          std::string_view file_name) const {
  for (TEasyDatabase* db : Databases()) {
    if (!database_name.empty()) {
      if (SameText(db->DatabaseName(), database_name)) return db;
    } else if (db->DatabaseName().empty() && SameText(db->DatabaseFileName(), file_name)) {
      return db;
    }
  }
  return nullptr;
}

TEasyDatabase& TEasySession::OpenDatabase(std::string_view database_name,
                                          std::string_view file_name) {
  TEasySessionLock guard(*this);
  TEasyDatabase* db = FindDatabase(database_name, file_name);
  bool created = false;
  if (db == nullptr) {
    auto temp = std::make_unique<TEasyDatabase>(nullptr);
    temp->temporary_ = true;
    temp->temp_session_ = this;
    temp->database_name_ = std::string(database_name);
    temp->database_file_name_ = std::string(file_name);
    temp->session_name_ = session_name_;
    temp->keep_connection_ = keep_connections_;
    // The name MEMORY, in any case, marks the database as held in memory.
    temp->in_memory_ = SameText(database_name, "MEMORY");
    db = temp.get();
    temporaries_.push_back(std::move(temp));
    created = true;
  }
  if (!db->Connected()) {
    try {
      db->OpenLocked();
    } catch (...) {
      // A database created by this call is freed if its opening fails, so no unopened temporary is
      // left behind.
      if (created) FreeTemporary(*db);
      throw;
    }
  }
  return *db;
}

TEasyDatabase& TEasySession::AcquireDatabase(std::string_view database_name,
                                             std::string_view file_name,
                                             TEasyDatabaseClient& client) {
  TEasySessionLock guard(*this);
  TEasyDatabase& db = OpenDatabase(database_name, file_name);
  db.AddDataset(client);
  return db;
}

void TEasySession::CloseDatabase(TEasyDatabase& database) {
  TEasySessionLock guard(*this);
  // Only a temporary owned here with no references is freed; anything else is only closed.
  if (database.Temporary() && database.RefCount() == 0 && OwnsTemporary(database)) {
    FreeTemporary(database);
  } else {
    database.CloseLocked();
  }
}

bool TEasySession::OwnsTemporary(const TEasyDatabase& database) const {
  return std::any_of(temporaries_.begin(), temporaries_.end(),
                     [&](const auto& p) { return p.get() == &database; });
}

void TEasySession::FreeTemporary(TEasyDatabase& database) {
  Guard g(State().mutex);
  try {
    database.CloseLocked();
  } catch (...) {
    // A temporary database is freed whatever its close met: its files go with it.
  }
  auto it = std::find_if(temporaries_.begin(), temporaries_.end(),
                         [&](const auto& p) { return p.get() == &database; });
  if (it == temporaries_.end()) return;
  // The database is destroyed when gone leaves scope, after it has been removed from temporaries_.
  std::unique_ptr<TEasyDatabase> gone = std::move(*it);
  temporaries_.erase(it);
}

void TEasySession::DatabaseOpened(TEasyDatabase& /*database*/) {}
void TEasySession::DatabaseClosed(TEasyDatabase& /*database*/) {}

}  // namespace hv
