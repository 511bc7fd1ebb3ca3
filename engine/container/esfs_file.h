// One physical part file of a container: on disk or in memory.
//
// All positions and sizes are signed 64-bit. Read and Write return the number of bytes
// transferred (short on end of file or an I/O error); ReadBuffer and WriteBuffer transfer all
// or raise. Changing the exclusive or read-only flag of an open file closes and reopens it
// (never creating) at the same position.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace hv {

// What a disk file is about to change on disk, shown to the write hook.
struct TDiskWriteEvent {
  enum Kind { kWrite, kResize, kSync, kRemove };
  Kind kind;
  const std::string& path;
  int fd;          // the open file (-1 for kRemove): lets a hook read what is overwritten
  int64_t offset;  // kWrite: where; kResize: the new size
  int64_t length;  // kWrite: how many bytes
};
// Called before every write, resize and sync of a TESFSDiskFile and every RemoveDiskFile;
// returning false fails the operation without touching the disk. Tests stop all output at a
// chosen point with it (a crash) or fail a disk. An empty hook (the default) lets all pass.
using TDiskWriteHook = std::function<bool(const TDiskWriteEvent&)>;
void SetDiskWriteHook(TDiskWriteHook hook);
// Removes the file at `path` (through the hook); true when it is gone.
bool RemoveDiskFile(const std::string& path);
// Syncs the directory holding `path`, so that a file created or removed there stays so.
bool SyncDirectoryOf(const std::string& path);

// How long an opener waits for a lock another program holds (a writer for the writer lock, a
// reader for a change being committed, a commit for the readers) before it gives up with
// kLockedMessage. Process-wide; 5000 ms unless set.
void SetLockWaitMs(int milliseconds);
int LockWaitMs();
inline constexpr const char* kLockedMessage = "database is locked by another program";

class TESFSAbstractFile {
 public:
  TESFSAbstractFile(std::string file_name, bool exclusive, bool read_only);
  virtual ~TESFSAbstractFile() = default;
  TESFSAbstractFile(const TESFSAbstractFile&) = delete;
  TESFSAbstractFile& operator=(const TESFSAbstractFile&) = delete;

  virtual void SetExclusive(bool exclusive);
  virtual void SetPosition(int64_t position) { Seek(0, position); }
  virtual int64_t GetPosition() { return Seek(1, 0); }
  virtual void SetReadOnly(bool read_only);
  // Resizes the file; afterwards the position is `size`. Returns false on failure.
  virtual bool SetSize(int64_t size) = 0;
  // Seeks to the end, remembers, seeks back.
  virtual int64_t GetSize();
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // Flush, telling whether the bytes written reached the disk.
  virtual bool Sync() {
    Flush();
    return true;
  }
  // The change lock of a disk file (TESFSDiskFile::LockChange); other files have none.
  virtual bool LockChange() { return true; }
  virtual void UnlockChange() {}
  // Opens the file; `create` creates or truncates, else the file must exist.
  virtual bool Open(bool create) = 0;
  virtual int64_t Read(std::span<uint8_t> buffer) = 0;
  // origin 0 from the start, 1 from the current position, 2 from the end; returns the new
  // position, or -1 when the seek is refused.
  virtual int64_t Seek(int origin, int64_t offset) = 0;
  // An empty `buffer` truncates the file at the position.
  virtual int64_t Write(std::span<const uint8_t> buffer) = 0;
  virtual bool IsOpen() const = 0;
  // The `length` bytes at `offset`, or an empty span when they cannot be viewed in place
  // (not open, beyond the end, or no view for this file: read them with Read instead).
  virtual std::span<const uint8_t> View(int64_t offset, size_t length) {
    (void)offset;
    (void)length;
    return {};
  }

  // Raise "TESFSAbstractFile.ReadBuffer - Stream read error" /
  // "TESFSAbstractFile.WriteBuffer - Stream write error" on a short transfer.
  void ReadBuffer(std::span<uint8_t> buffer);
  void WriteBuffer(std::span<const uint8_t> buffer);

  const std::string& FileName() const { return file_name_; }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return read_only_; }

 protected:
  void Reopen();  // close and open (not create) at the same position

  std::string file_name_;
  bool exclusive_;
  bool read_only_;
};

// A disk file. Read-only: read access, else read and write. Exclusive: an exclusive advisory
// lock (no other opener, in this or another process, gets the file); otherwise a shared one.
// A writable opener also holds the writer lock (an open file description lock on one byte far
// beyond any end of file), so writes are denied to others: a second writable open waits up to
// LockWaitMs for it and then fails, while read-only openers are still let in (WriterLockHeld
// tells whether someone holds it). A read-only opener holds a read lock on the next byte, the
// change lock, for as long as it is open (waiting up to LockWaitMs while a writer commits), so
// that no change is committed under its reads: it sees a change whole or not at all.
//
// The position is kept here and transfers use pread/pwrite: one system call per transfer.
// While this opener is the writer, nobody else changes the file's size, so the size is kept
// here as well and View maps the file read-only (shared, so the mapping shows every write);
// reads then need no system call and no copy. A read-only opener never maps the file (a
// writer elsewhere could cut it under the mapping) and View gives nothing.
class TESFSDiskFile : public TESFSAbstractFile {
 public:
  TESFSDiskFile(std::string file_name, bool exclusive, bool read_only);
  ~TESFSDiskFile() override;

  // Growing reserves the new bytes on the volume (posix_fallocate), so that a full volume
  // fails here, never on a later write into the new bytes.
  bool SetSize(int64_t size) override;
  int64_t GetSize() override;
  void Close() override;  // flushes first
  void Flush() override;
  bool Sync() override;
  bool Open(bool create) override;
  int64_t Read(std::span<uint8_t> buffer) override;
  int64_t Seek(int origin, int64_t offset) override;
  int64_t Write(std::span<const uint8_t> buffer) override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::span<const uint8_t> View(int64_t offset, size_t length) override;

  // Whether some opener (another process, or another open of this process) holds the writer
  // lock of the file at `path`; false when the file cannot be opened.
  static bool WriterLockHeld(const std::string& path);
  // Whether some opener holds the change lock of the file at `path` (a commit in progress) or
  // a read lock on it (a reader), in a way that keeps this opener from taking it.
  static bool ChangeLockHeld(const std::string& path, bool for_writing);
  // The change lock, held by a writer while it overwrites pages in place (see
  // TChangeJournal): waits up to LockWaitMs for the readers to finish; false when they did not.
  bool LockChange() override;
  void UnlockChange() override;

 private:
  void Unmap();

  int fd_ = -1;
  bool change_locked_ = false;
  int64_t position_ = 0;
  int64_t size_ = -1;  // the file's size while this opener is the writer, else -1
  const uint8_t* map_ = nullptr;
  size_t map_length_ = 0;
  // Something was written or the size set since the last flush (a flush of an unchanged
  // file would only wait for the disk).
  bool unflushed_ = false;
};

// A growable memory buffer. Open accepts only create ("TESFSMemoryFile.Open - File cannot be
// open, only creation is available.") and starts empty. Flush does nothing. Positions beyond
// the end are allowed; a write there fills the gap with zeros.
class TESFSMemoryFile : public TESFSAbstractFile {
 public:
  TESFSMemoryFile(std::string file_name, bool exclusive, bool read_only);

  bool SetSize(int64_t size) override;
  void Close() override;
  void Flush() override {}
  bool Open(bool create) override;
  int64_t Read(std::span<uint8_t> buffer) override;
  int64_t Seek(int origin, int64_t offset) override;
  int64_t Write(std::span<const uint8_t> buffer) override;
  bool IsOpen() const override { return open_; }
  std::span<const uint8_t> View(int64_t offset, size_t length) override;
  // A memory file cannot be reopened: the flags change without closing it.
  void SetExclusive(bool exclusive) override { exclusive_ = exclusive; }
  void SetReadOnly(bool read_only) override { read_only_ = read_only; }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
  bool open_ = false;
};

}  // namespace hv
