/*
 * Makes each change to a page stream all or nothing. Pages that existed when the change began are
 * held in memory as whole images; pages past the old size go straight to the stream. Spill copies
 * the old bytes of held pages, and of pages a cut removes, into a side journal file and syncs it.
 * It then writes the held pages in place and marks them journaled, so later writes to them skip
 * memory. Commit spills, syncs the stream and deletes the journal, while Read overlays held images
 * so callers see the change. Recover replays a leftover journal on open, or for a read-only opener
 * loads its old images into the held map and caps the size.
 */
#include "engine/container/change_journal.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace hv {
namespace {

constexpr char kMagic[8] = {'H', 'V', 'J', 'R', 'N', 'L', '0', '1'};
// Header: 8 magic bytes, page size at 8, four zero bytes at 12, old stream size at 16, and the CRC
// of the first 24 bytes at 24.
constexpr size_t kHeaderSize = 28;
// Record head: page number and byte count, 4 bytes each; the record's 4-byte CRC follows its
// bytes.
constexpr size_t kRecordHead = 8;
// Waiting pages beyond this many bytes are spilled (journaled and written in place).
constexpr size_t kSpillBytes = size_t{8} << 20;
// Larger page sizes in a journal's header are taken as damage (containers use up to 8 KiB).
constexpr int32_t kMaxJournalPageSize = 1 << 20;

// Little-endian, least significant byte first, matching GetU32.
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const uint8_t* in) {
  return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}
void PutI64(uint8_t* out, int64_t value) {
  for (int i = 0; i < 8; ++i)
    out[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}
int64_t GetI64(const uint8_t* in) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= uint64_t{in[i]} << (8 * i);
  return static_cast<int64_t>(value);
}
// zlib CRC-32 seeded with 0, the same for writing and checking.
uint32_t Crc(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// `bytes` points into the buffer that was parsed, so a record is valid only while that buffer
// lives.
struct TJournalRecord {
  int64_t page = 0;
  std::span<const uint8_t> bytes;
};

// A journal's contents: false when its header is torn (then no page was overwritten yet).
bool ParseJournal(std::span<const uint8_t> all, int32_t& page_size, int64_t& base_size,
                  std::vector<TJournalRecord>& records) {
  if (all.size() < kHeaderSize || std::memcmp(all.data(), kMagic, 8) != 0) return false;
  if (GetU32(&all[24]) != Crc(all.first(24))) return false;
  page_size = static_cast<int32_t>(GetU32(&all[8]));
  base_size = GetI64(&all[16]);
  if (page_size <= 0 || page_size > kMaxJournalPageSize || base_size < 0) return false;
  size_t at = kHeaderSize;
  // Stops when fewer bytes remain than a head plus a CRC; a trailing fragment is ignored like a
  // torn record.
  while (all.size() - at >= kRecordHead + 4) {
    const auto page = static_cast<int32_t>(GetU32(&all[at]));
    const uint32_t count = GetU32(&all[at + 4]);
    // Only pages that existed before the change are journaled, each within the old size.
    if (page < 0 || count > static_cast<uint32_t>(page_size) ||
        int64_t{page} * page_size + count > base_size ||
        all.size() - at - kRecordHead - 4 < count) {
      // Any failed check ends the list, and records after it are ignored. With page size 4096 and
      // old size 10000, page 2 may hold 1808 bytes (8192 + 1808 = 10000), but not 1809.
      break;
    }
    const auto body = all.subspan(at, kRecordHead + count);
    // The CRC covers the 8-byte head and the bytes, so a torn count or page number is also caught.
    if (GetU32(&all[at + kRecordHead + count]) != Crc(body)) break;
    records.push_back({page, body.subspan(kRecordHead)});
    at += kRecordHead + count + 4;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  TESFSDiskFile file(path, false, true);
  if (!file.Open(false)) return false;
  const int64_t size = file.GetSize();
  if (size < 0) return false;
  out.resize(static_cast<size_t>(size));
  // A short read counts as failure, which a writable opener turns into an exception.
  return file.Read(out) == size;
}

}  // namespace

TChangeJournal::TChangeJournal(TESFSHugeFile& stream, std::string journal_path, bool enabled)
    : stream_(stream), path_(std::move(journal_path)), enabled_(enabled) {}

TChangeJournal::~TChangeJournal() = default;

std::string TChangeJournal::PathFor(const std::string& container_file) {
  return container_file + "-journal";
}

bool TChangeJournal::Recover() {
  // No journal file means no interrupted change; nothing is loaded or changed.
  if (::access(path_.c_str(), F_OK) != 0) return false;
  std::vector<uint8_t> all;
  const bool read = ReadWholeFile(path_, all);
  int32_t page_size = 0;
  int64_t base_size = 0;
  std::vector<TJournalRecord> records;
  const bool sound = read && ParseJournal(all, page_size, base_size, records);
  if (!enabled_) {
    // A read-only opener: the old images stand in for the pages on disk.
    if (!sound) return true;
    page_size_ = page_size;
    read_only_size_ = base_size;
    for (const TJournalRecord& r : records) {
      if (waiting_.contains(r.page)) continue;  // the first image is the oldest
      TWaitingPage& w = waiting_[r.page];
      // Images are zero-filled whole pages; `length` keeps how much of the page the old stream
      // held, which is short for its last page.
      w.image.assign(static_cast<size_t>(page_size), 0);
      std::copy(r.bytes.begin(), r.bytes.end(), w.image.begin());
      w.length = static_cast<int64_t>(r.bytes.size());
    }
    return true;
  }
  // Throwing leaves the journal on disk, so the next open tries the rollback again.
  const auto fail = [&] {
    throw std::runtime_error("Cannot roll back the interrupted change of \"" + stream_.FileName() +
                             "\"");
  };
  if (!read) fail();
  // The change lock is held across the rollback so readers never see a half-restored stream.
  if (!stream_.LockChange()) fail();
  if (sound) {
    // The old size lies within the file or within the pages the journal gives back (a change
    // that cut the stream journals every page it cut); a larger one is damage, not applied.
    int64_t reach = stream_.GetSize();
    for (const TJournalRecord& r : records)
      reach = std::max(reach, (r.page + 1) * int64_t{page_size});
    if (base_size > reach) fail();
  }
  // From here on the lock is released on every exit, including exceptions thrown by `fail`.
  struct TUnlock {
    TESFSHugeFile& stream;
    ~TUnlock() { stream.UnlockChange(); }
  } unlock{stream_};
  if (sound) {
    // Applied from the last record back, so that the oldest image of a page wins.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
      if (RawWrite(r->page * page_size, r->bytes) != static_cast<int64_t>(r->bytes.size())) fail();
    }
    // Cuts growth the change added, or restores the length of a stream the change cut.
    if (stream_.GetSize() != base_size && !stream_.SetSize(base_size)) fail();
    if (!stream_.Sync()) fail();
  }
  // The journal is deleted only after the stream is synced. If this fails, the next open replays
  // the same old images again, with the same result.
  if (!RemoveDiskFile(path_)) fail();
  SyncDirectoryOf(path_);
  return true;
}

int64_t TChangeJournal::RawRead(int64_t offset, std::span<uint8_t> buffer) {
  try {
    // Seek whence 0 is used for absolute offsets throughout; a seek or read past the end throws
    // and is reported as 0 bytes.
    stream_.Seek(0, offset);
    return stream_.Read(buffer);
  } catch (const std::runtime_error&) {  // beyond the end of the stream
    return 0;
  }
}

int64_t TChangeJournal::RawWrite(int64_t offset, std::span<const uint8_t> bytes) {
  stream_.Seek(0, offset);
  return stream_.Write(bytes);
}

int64_t TChangeJournal::Size() const {
  // A read-only opener sees only the size recorded before the interrupted change.
  if (read_only_size_ >= 0) return read_only_size_;
  int64_t size = stream_.GetSize();
  if (!waiting_.empty()) {
    const auto& [page, w] = *waiting_.rbegin();
    // A held page can reach past the stream. Example: old size 6000 and page size 4096, with a
    // write to the end of page 1, give 4096 + 4096 = 8192 while the stream is still 6000.
    size = std::max(size, PageStart(page) + w.length);
  }
  return size;
}

bool TChangeJournal::Covers(int64_t offset, size_t length) const {
  if (waiting_.empty() || length == 0 || page_size_ <= 0) return false;
  // Maps the byte range to page numbers. Offset 4000 with length 200 and page size 4096 gives
  // pages 0 through 1; one held page in that span is enough.
  const int64_t first = offset / page_size_;
  const int64_t last = (offset + static_cast<int64_t>(length) - 1) / page_size_;
  const auto it = waiting_.lower_bound(first);
  return it != waiting_.end() && it->first <= last;
}

int64_t TChangeJournal::Read(int64_t offset, std::span<uint8_t> buffer) {
  if (read_only_size_ >= 0) {
    // Nothing of the interrupted change's growth is shown.
    const int64_t room = std::max<int64_t>(read_only_size_ - offset, 0);
    buffer = buffer.first(static_cast<size_t>(std::min<int64_t>(room, buffer.size())));
  }
  // The stream's bytes come first; held images are copied over them below.
  int64_t got = RawRead(offset, buffer);
  if (!Covers(offset, buffer.size())) return got;
  const int64_t end = offset + static_cast<int64_t>(buffer.size());
  for (auto it = waiting_.lower_bound(offset / page_size_);
       it != waiting_.end() && PageStart(it->first) < end; ++it) {
    const int64_t from = std::max(offset, PageStart(it->first));
    const int64_t to = std::min(end, PageStart(it->first) + it->second.length);
    // Skips a held page whose stream part ends before this range starts.
    if (to <= from) continue;
    if (from - offset > got) {  // a gap the stream did not cover reads as zeros
      std::fill(buffer.begin() + got, buffer.begin() + (from - offset), uint8_t{0});
    }
    std::memcpy(buffer.data() + (from - offset),
                it->second.image.data() + (from - PageStart(it->first)),
                static_cast<size_t>(to - from));
    // A held page can extend the result past what the stream returned.
    got = std::max(got, to - offset);
  }
  return got;
}

void TChangeJournal::StartChange() {
  // The old size is taken once per change; later calls do nothing until Reset clears open_.
  if (open_) return;
  open_ = true;
  base_size_ = stream_.GetSize();
}

bool TChangeJournal::Journaled(int64_t page) const {
  return page >= 0 && static_cast<size_t>(page) < journaled_.size() &&
         journaled_[static_cast<size_t>(page)];
}

TChangeJournal::TWaitingPage* TChangeJournal::WaitingPage(int64_t page) {
  if (auto it = waiting_.find(page); it != waiting_.end()) return &it->second;
  // On first touch the page's current bytes are read, so a partial write keeps the rest of the
  // page. `length` starts at what the stream held: the full page, a shorter tail, or 0.
  TWaitingPage w;
  w.image.assign(static_cast<size_t>(page_size_), 0);
  const int64_t got = RawRead(PageStart(page), w.image);
  w.length = std::max<int64_t>(got, 0);
  // Whole pages are counted against the spill limit, whatever their length.
  waiting_bytes_ += w.image.size();
  return &waiting_.emplace(page, std::move(w)).first->second;
}

int64_t TChangeJournal::Write(int64_t offset, std::span<const uint8_t> bytes) {
  if (!enabled_) {
    stream_.Seek(0, offset);
    return stream_.Write(bytes);
  }
  // After a failed commit or spill, or before SetPageSize, nothing is written.
  if (failed_ || page_size_ <= 0) return 0;
  StartChange();
  int64_t done = 0;
  while (done < static_cast<int64_t>(bytes.size())) {
    const int64_t at = offset + done;
    const int64_t page = at / page_size_;
    const int64_t in_page = at - PageStart(page);
    // Splits the write at page edges. With page size 4096, 200 bytes at offset 4000 go as 96 bytes
    // into page 0, then 104 bytes into page 1.
    const int64_t n =
        std::min<int64_t>(page_size_ - in_page, static_cast<int64_t>(bytes.size()) - done);
    const auto piece = bytes.subspan(static_cast<size_t>(done), static_cast<size_t>(n));
    // New pages and pages whose old image is already journaled can be overwritten in place safely.
    if (PageStart(page) >= base_size_ || Journaled(page)) {
      // Growth needs the journal's header (the old size) unless the stream was empty.
      if (PageStart(page) >= base_size_ && base_size_ > 0 && !journal_ && !CreateJournal()) {
        return done;
      }
      const int64_t put = RawWrite(at, piece);
      // A short stream write returns the count written so far, including the part of this piece
      // that landed.
      if (put != n) return done + std::max<int64_t>(put, 0);
    } else {
      TWaitingPage* w = WaitingPage(page);
      std::memcpy(w->image.data() + in_page, piece.data(), piece.size());
      // A write past the held length extends the stream's part of the page.
      w->length = std::max(w->length, in_page + n);
    }
    done += n;
  }
  // The spill runs after the whole write is placed. Its failure makes every later write and commit
  // refuse.
  if (waiting_bytes_ > kSpillBytes && !Spill()) {
    failed_ = true;
    return 0;
  }
  return done;
}

bool TChangeJournal::SetSize(int64_t size) {
  if (!enabled_) return stream_.SetSize(size);
  if (failed_ || page_size_ <= 0) return false;
  StartChange();
  const int64_t physical = stream_.GetSize();
  if (size < physical) {
    // Every page the cut removes that held bytes before the change is journaled first.
    std::vector<int64_t> extra;
    // Only bytes that existed before the change need old images; pages the change added are undone
    // by the size cut.
    const int64_t keep_end = std::min(base_size_, physical);
    // Example: page size 4096, old size 12288 and physical size 16384, cut to 5000: pages 1 and 2
    // are journaled. Page 1 is included because its tail is removed.
    for (int64_t page = size / page_size_; PageStart(page) < keep_end; ++page) {
      if (!Journaled(page) && !waiting_.contains(page)) extra.push_back(page);
    }
    // The spill also writes out held pages, so no held image refers to bytes the cut removes.
    if (!Spill(extra)) {
      failed_ = true;
      return false;
    }
  } else if (base_size_ > 0 && !journal_ && !CreateJournal()) {
    return false;
  }
  return stream_.SetSize(size);
}

bool TChangeJournal::CreateJournal() {
  auto file = std::make_unique<TESFSDiskFile>(path_, true, false);
  if (!file->Open(true)) return false;
  std::array<uint8_t, kHeaderSize> header{};
  std::memcpy(header.data(), kMagic, 8);
  PutU32(&header[8], static_cast<uint32_t>(page_size_));
  PutI64(&header[16], base_size_);
  PutU32(&header[24], Crc(std::span<const uint8_t>(header).first(24)));
  // A header that could not be written is removed, so no journal is left without a valid header.
  if (file->Write(header) != static_cast<int64_t>(header.size())) {
    file->Close();
    RemoveDiskFile(path_);
    return false;
  }
  journal_ = std::move(file);
  // The directory entry is synced with the first records, before any page is overwritten.
  created_unsynced_ = true;
  return true;
}

bool TChangeJournal::Spill(const std::vector<int64_t>& extra) {
  // A page written back as it was (a header saved unchanged) needs neither a record nor a
  // write.
  std::vector<uint8_t> old(static_cast<size_t>(page_size_));
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const auto& [page, w] = *it;
    // Held pages lie below the old size, so `wanted` is the page's old byte count: a full page, or
    // less for the last one.
    const int64_t wanted = std::min<int64_t>(page_size_, base_size_ - PageStart(page));
    const bool same = wanted == w.length &&
                      RawRead(PageStart(page), std::span(old).first(wanted)) == wanted &&
                      std::memcmp(old.data(), w.image.data(), static_cast<size_t>(wanted)) == 0;
    if (same) {
      waiting_bytes_ -= w.image.size();
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  if (waiting_.empty() && extra.empty()) return true;
  // From the first page overwritten in place to the end of the commit, no reader reads.
  if (!change_locked_) {
    change_locked_ = stream_.LockChange();
    if (!change_locked_) {
      locked_out_ = true;
      return false;
    }
  }
  // The journal exists already only if the stream grew earlier in this change.
  if (!journal_ && !CreateJournal()) return false;
  // One record per page: its bytes as they were when the change began.
  std::vector<uint8_t> records;
  auto add = [&](int64_t page) {
    const int64_t wanted = std::min<int64_t>(page_size_, base_size_ - PageStart(page));
    const int64_t got = wanted > 0 ? RawRead(PageStart(page), std::span(old).first(wanted)) : 0;
    const auto count = static_cast<uint32_t>(std::max<int64_t>(got, 0));
    const size_t at = records.size();
    records.resize(at + kRecordHead + count + 4);
    PutU32(&records[at], static_cast<uint32_t>(page));
    PutU32(&records[at + 4], count);
    std::memcpy(&records[at + kRecordHead], old.data(), count);
    PutU32(&records[at + kRecordHead + count],
           Crc(std::span<const uint8_t>(records).subspan(at, kRecordHead + count)));
  };
  // Each record holds the stream's current bytes for a page. These equal its old bytes because the
  // page was only ever held in memory, never written in place.
  for (const auto& [page, w] : waiting_) add(page);
  for (int64_t page : extra) add(page);
  // Whence 2 places the new records after those already appended.
  journal_->Seek(2, 0);
  if (journal_->Write(records) != static_cast<int64_t>(records.size())) return false;
  // Records are synced before any page below is overwritten; this order is what makes a torn
  // record safe to drop.
  if (!journal_->Sync()) return false;
  if (created_unsynced_) {
    if (!SyncDirectoryOf(path_)) return false;
    created_unsynced_ = false;
  }
  auto mark = [&](int64_t page) {
    if (static_cast<size_t>(page) >= journaled_.size()) journaled_.resize(page + 1, false);
    journaled_[static_cast<size_t>(page)] = true;
  };
  // Extra pages are about to be cut; marking them keeps a later regrowth of them from being held
  // or journaled twice.
  for (int64_t page : extra) mark(page);
  for (auto it = waiting_.begin(); it != waiting_.end(); it = waiting_.erase(it)) {
    const auto& [page, w] = *it;
    // Only `length` bytes are written, so a short last page does not grow the stream. On failure
    // the remaining pages stay held.
    if (RawWrite(PageStart(page), std::span(w.image).first(static_cast<size_t>(w.length))) !=
        w.length) {
      return false;
    }
    mark(page);
  }
  waiting_bytes_ = 0;
  return true;
}

void TChangeJournal::Reset() {
  // Releases the lock and clears one change's state; failed_ and depth_ are kept.
  if (change_locked_) stream_.UnlockChange();
  change_locked_ = false;
  open_ = false;
  waiting_.clear();
  waiting_bytes_ = 0;
  journaled_.clear();
  journal_.reset();
  created_unsynced_ = false;
}

bool TChangeJournal::Commit() {
  // Cleared first, so LockedOut reports only this commit.
  locked_out_ = false;
  if (!enabled_) {
    stream_.Flush();
    return true;
  }
  // An explicit change is still open; its outermost End commits.
  if (depth_ > 0) return true;
  if (failed_) return false;
  if (!open_) return stream_.Sync();
  bool ok = Spill() && stream_.Sync();
  if (ok && journal_) {
    journal_->Close();
    // Deleting the journal is the commit point: a crash before it rolls the change back.
    ok = RemoveDiskFile(path_);
  }
  if (!ok) {
    failed_ = true;
    if (change_locked_) stream_.UnlockChange();  // readers roll the change back in memory
    change_locked_ = false;
    return false;
  }
  Reset();
  return true;
}

void TChangeJournal::Abandon() {
  // Every call closes one explicit level, whether or not a change is open.
  if (depth_ > 0) --depth_;
  if (!open_) return;
  failed_ = true;
  depth_ = 0;
  if (change_locked_) stream_.UnlockChange();  // readers roll the change back in memory
  change_locked_ = false;
  // The journal is not deleted, so the next open rolls back what reached the file.
  if (journal_) journal_->Close();  // stays on disk for the next open's rollback
}

bool TChangeJournal::End() {
  // Closes one explicit level; Commit then commits only when none is left open.
  if (depth_ > 0) --depth_;
  return Commit();
}

}  // namespace hv
