// TPFSManager: the process-wide list of file stores, one per location and kind, under a lock.
//
// Every operation takes the (re-entrant) lock for its whole run. GetPFSHandle and
// CreateDatabase never raise: a store that cannot be made (missing container, wrong password,
// corrupted container, unknown kind) is simply not there, and the table engine reports it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/plain_file_system.h"

namespace hv {

class TPFSManager {
 public:
  TPFSManager() = default;
  ~TPFSManager();  // frees every store, newest first
  TPFSManager(const TPFSManager&) = delete;
  TPFSManager& operator=(const TPFSManager&) = delete;

  // The one instance of the process.
  static TPFSManager& Instance();

  // The newest store of that kind whose location equals `location` ignoring ASCII case.
  TAbstractPlainFileSystem* FindPFSHandle(std::string_view location, uint8_t kind);
  // An existing store of that kind and location is returned as it is (for a container,
  // `read_only` is set from it). Otherwise a new store is made: kind 1 disk, 3 memory,
  // 4 temporary; kind 2 only when the container file exists, taken read-only (and `read_only`
  // set) when it cannot be opened for writing, carries no write permission or sits on
  // read-only media. Any other kind, and any failure, gives nullptr.
  TAbstractPlainFileSystem* GetPFSHandle(const std::string& location, std::string_view password,
                                         int file_mode, bool in_memory, bool& read_only,
                                         uint8_t kind);
  // Frees the container store of `location` (closing the container).
  void ReleasePFSHandle(std::string_view location);
  // Creates a new container at `location` (replacing an existing one and its part files) and,
  // unless in memory, closes it again at once; an in-memory one stays listed. False on failure.
  bool CreateDatabase(const std::string& location, std::string_view password, int file_mode,
                      bool in_memory);

  // Why the last GetPFSHandle gave nullptr when making the store raised (else empty), e.g.
  // kLockedMessage when another program kept the container locked.
  const std::string& LastError() const { return last_error_; }

  // The lock, for callers that need several operations as one.
  void Lock();
  void Unlock();
  int LockNesting() const { return nesting_; }
  size_t StoreCount();

 private:
  void ReleaseLocked(std::string_view location);

  std::recursive_mutex lock_;
  int nesting_ = 0;
  std::string last_error_;
  std::vector<std::unique_ptr<TAbstractPlainFileSystem>> stores_;
};

}  // namespace hv
