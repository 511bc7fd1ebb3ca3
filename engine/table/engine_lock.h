// The engine lock: one process-wide re-entrant lock around every dataset, database and
// session operation.
//
// Every public operation of a dataset (open, close, navigation, edit, insert, post,
// delete, refresh, Locate, Lookup, field reads and writes, BLOB streams, views), of a
// database (open, close, create) and of a session enters it for its whole run, so two
// threads that work on datasets of the same tables never interleave inside one
// operation. It is re-entrant per thread: an operation may call others (a master that
// scrolls its details, an event handler that reads another dataset) without deadlock.
//
// A caller that needs several operations to appear as one (read a whole list while
// another thread posts, say) holds the lock itself for the span:
//
//   {
//     hv::TEngineLock hold;                  // other threads wait here
//     for (table.First(); !table.Eof(); table.Next()) ...
//   }
//
// Order of locks: the engine lock comes first, then a table's storage-manager lock or the
// process-wide lists of database managers and storage managers. Code that takes one of
// those and may then reach a dataset, database or session takes the engine lock before.
//
// TEasySession::Lock (easy_session.h) enters this same lock and in addition counts the
// session's depth and activates the session.
#pragma once

#include <mutex>

namespace hv {

// The process-wide re-entrant lock (made at first use, never freed before the end of
// the process's static objects that use it).
std::recursive_mutex& EngineLock();

// Holds the engine lock for a scope.
class TEngineLock {
 public:
  TEngineLock() : lock_(EngineLock()) {}
  TEngineLock(const TEngineLock&) = delete;
  TEngineLock& operator=(const TEngineLock&) = delete;

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

}  // namespace hv
