// The rollback journal that makes each change of a container all or nothing.
//
// A change is every write to the container's page stream from the first one after a commit to
// the next commit (the page file commits at its Flush; callers widen a change with
// Begin/End, and the outermost End commits). While a change is open, a page that existed when
// it began is not overwritten in place: its new image waits here until the commit. The commit
//   1. appends the old image of every waiting page to the journal, NAME-journal beside the
//      container, and syncs it (and, when it was just created, its directory);
//   2. writes the waiting pages and syncs the container;
//   3. removes the journal.
// Pages the change adds (at or beyond the stream's size when it began) are written at once:
// rolling them back only needs the stream cut to its old size, which the journal's header
// holds (the journal is created when the stream first grows). When the waiting pages take too
// much memory, and before the stream is cut, steps 1 and 2 run early (a spill); a page whose
// old image is journaled is written in place for the rest of the change.
//
// Opening a container whose journal was left behind (a change that never committed: the
// program was killed or the machine stopped) rolls that change back first: every sound
// record's old image is written back, the stream is cut to the recorded size and synced, and
// the journal is removed. A read-only opener cannot write: it reads the old images from the
// journal instead (the rollback is done in memory; the file changes when a writer opens it).
//
// Journal layout (little-endian):
//   header, 28 bytes: "HVJRNL01" | page size (int32) | 0 (int32) | stream size before the
//   change (int64) | CRC-32 of the 24 bytes before it.
//   records: page number (int32) | byte count n (int32) | the page's n old bytes | CRC-32 of
//   the 8 + n bytes before it.
// A record is synced before its page is overwritten, so a torn record (a crash while the
// journal was written) ends the list: its page was never touched.
//
// After a failed commit the container refuses all further writes (its pages on disk are then
// known only to the journal): reopening it rolls the change back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/container/esfs_file.h"
#include "engine/container/huge_file.h"

namespace hv {

class TChangeJournal {
 public:
  // `stream` must outlive the journal. With `enabled` false (a stream in memory or opened
  // read-only) every write goes straight to the stream.
  TChangeJournal(TESFSHugeFile& stream, std::string journal_path, bool enabled);
  ~TChangeJournal();
  TChangeJournal(const TChangeJournal&) = delete;
  TChangeJournal& operator=(const TChangeJournal&) = delete;

  // NAME-journal for the container file NAME.
  static std::string PathFor(const std::string& container_file);

  // Before anything of the stream is read: handles a journal left behind (see above). True
  // when there was one. Raises "Cannot roll back the interrupted change of "<file>"" when a
  // writable stream could not be restored (the journal stays for the next attempt).
  bool Recover();
  // The page size of the container; needed before the first write.
  void SetPageSize(int32_t page_size) { page_size_ = page_size; }

  // Explicit changes nest; the outermost End commits. End returns the commit's result.
  void Begin() { ++depth_; }
  bool End();
  // Gives the open change up (an error on its way out): nothing more of it is written, the
  // container refuses writes, and what reached the file is rolled back at the next open, as
  // after a crash. Without an open change it only closes the explicit one.
  void Abandon();
  int Depth() const { return depth_; }
  // Commits the open change unless an explicit one is open (then it waits for its End).
  // Without an open change it only syncs the stream. False when the change could not be
  // made durable; the container then refuses writes.
  bool Commit();
  bool Failed() const { return failed_; }
  // Whether the last commit failed because readers of another program kept the change lock.
  bool LockedOut() const { return locked_out_; }
  // Whether a change is open (something was written since the last commit).
  bool Open() const { return open_; }

  // The stream as the change sees it. Write and SetSize fail (0, false) after a failed
  // commit or when the stream does.
  int64_t Read(int64_t offset, std::span<uint8_t> buffer);
  int64_t Write(int64_t offset, std::span<const uint8_t> bytes);
  bool SetSize(int64_t size);
  int64_t Size() const;
  // Whether any byte of [offset, offset + length) waits here (the stream's view of it is old).
  bool Covers(int64_t offset, size_t length) const;

 private:
  struct TWaitingPage {
    std::vector<uint8_t> image;  // a whole page
    int64_t length = 0;          // bytes of it that belong to the stream
  };

  int64_t PageStart(int64_t page) const { return page * page_size_; }
  void StartChange();
  TWaitingPage* WaitingPage(int64_t page);
  bool Journaled(int64_t page) const;
  bool CreateJournal();
  // Journals the old images of the waiting pages and of `extra` pages, syncs, writes the
  // waiting pages in place.
  bool Spill(const std::vector<int64_t>& extra = {});
  int64_t RawRead(int64_t offset, std::span<uint8_t> buffer);
  int64_t RawWrite(int64_t offset, std::span<const uint8_t> bytes);
  void Reset();

  TESFSHugeFile& stream_;
  std::string path_;
  bool enabled_;
  int32_t page_size_ = 0;
  int depth_ = 0;
  bool open_ = false;
  bool failed_ = false;
  bool created_unsynced_ = false;
  bool change_locked_ = false;  // the stream's change lock is held (readers kept out)
  bool locked_out_ = false;     // the change lock could not be had  // the journal's directory entry is not synced yet
  int64_t base_size_ = 0;          // the stream's size when the change began
  int64_t read_only_size_ = -1;    // a read-only opener's rolled-back size, else -1
  std::map<int64_t, TWaitingPage> waiting_;
  size_t waiting_bytes_ = 0;
  std::vector<bool> journaled_;  // by page
  std::unique_ptr<TESFSDiskFile> journal_;
};

}  // namespace hv
