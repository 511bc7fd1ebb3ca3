/*
 * Collects pending record and BLOB writes in the order they arrive. Record bytes are copied into
 * pooled pages, or into buffers of their own when larger than a page, so the spans the entries
 * keep never move. A hash table maps each record number to the index of its newest entry for
 * reads. FlushBuffers writes the entries in order, joins consecutive same-size record entries into
 * one transfer, and reports each written record through record_written_. On success Clear empties
 * everything and returns the pages to the pool; on failure only the written prefix is dropped, and
 * the index and byte count are rebuilt from what stays.
 */
#include "engine/table/buffer_log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/container/chunk_pool.h"
#include "engine/container/table_file.h"

namespace hv {

TaaBufferLogArray::TaaBufferLogArray(TAbstractFile* dat, int64_t header_size, int32_t rec_size,
                                     TAbstractFile* bdf, int32_t block_size,
                                     std::function<uint64_t()> ticks)
    : dat_(dat),
      header_size_(header_size),
      rec_size_(rec_size),
      bdf_(bdf),
      block_size_(block_size),
      ticks_(std::move(ticks)) {}

namespace {
constexpr size_t kRecordPageBytes = kPooledChunkBytes;
}

TaaBufferLogArray::~TaaBufferLogArray() {
  // Pages go back to the pool rather than being freed; large records are freed with
  // large_records_.
  for (std::unique_ptr<uint8_t[]>& page : record_pages_) GivePooledChunk(std::move(page));
}

void TaaBufferLogArray::TNewestEntries::Put(int32_t rec_no, size_t entry) {
  // Keeps the table at most half full, so SlotOf's probe always reaches a free slot; the check
  // runs before the lookup, so an overwrite of a known record can also grow the table.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  auto& slot = slots_[SlotOf(rec_no)];
  if (slot.first == kFree) {
    slot.first = rec_no;
    ++used_;
  }
  // The entry index is kept in 32 bits; a repeated rec_no only moves its slot on to the newer
  // entry.
  slot.second = static_cast<uint32_t>(entry);
}

int64_t TaaBufferLogArray::TNewestEntries::Find(int32_t rec_no) const {
  // An empty table may have no slots at all, at first or after Clear released them, so SlotOf's
  // mask would not be valid here.
  if (used_ == 0) return -1;
  const auto& slot = slots_[SlotOf(rec_no)];
  return slot.first == kFree ? -1 : static_cast<int64_t>(slot.second);
}

void TaaBufferLogArray::TNewestEntries::Clear() {
  // A table above 1024 slots is released rather than wiped, so one large batch does not keep its
  // memory; a smaller one is reset in place.
  if (slots_.size() > 1024) {
    slots_ = {};
  } else {
    std::fill(slots_.begin(), slots_.end(), std::pair<int32_t, uint32_t>(kFree, 0));
  }
  used_ = 0;
}

size_t TaaBufferLogArray::TNewestEntries::SlotOf(int32_t rec_no) const {
  // The slot holding rec_no, or the free slot where it goes (the table is never full).
  const size_t mask = slots_.size() - 1;
  // Multiplicative hash masked to the power-of-two size, followed by linear probing with
  // wrap-around.
  size_t at = (static_cast<uint32_t>(rec_no) * 0x9E3779B1u) & mask;
  while (slots_[at].first != kFree && slots_[at].first != rec_no) at = (at + 1) & mask;
  return at;
}

void TaaBufferLogArray::TNewestEntries::Grow() {
  std::vector<std::pair<int32_t, uint32_t>> old = std::move(slots_);
  // Starts at 64 slots and then doubles; each live pair is placed again under the new mask.
  slots_.assign(std::max<size_t>(64, old.size() * 2), {kFree, 0});
  for (const auto& [rec_no, entry] : old) {
    if (rec_no != kFree) slots_[SlotOf(rec_no)] = {rec_no, entry};
  }
}

std::span<const uint8_t> TaaBufferLogArray::StoreRecord(std::span<const uint8_t> record) {
  uint8_t* at = nullptr;
  // A record larger than a page gets its own buffer; a smaller one goes into the last page, and a
  // new pooled page is opened when the rest does not fit, e.g. a 100-byte record with 60 bytes
  // left starts a fresh page.
  if (record.size() > kRecordPageBytes) {
    large_records_.push_back(std::make_unique_for_overwrite<uint8_t[]>(record.size()));
    at = large_records_.back().get();
  } else {
    if (record_pages_.empty() || kRecordPageBytes - page_used_ < record.size()) {
      record_pages_.push_back(TakePooledChunk());
      page_used_ = 0;
    }
    at = record_pages_.back().get() + page_used_;
    page_used_ += record.size();
  }
  if (!record.empty()) std::memcpy(at, record.data(), record.size());
  return {at, record.size()};
}

void TaaBufferLogArray::AddRecordWrite(int32_t rec_no, std::span<const uint8_t> record) {
  Entry entry;
  entry.tick = ticks_();
  entry.key = rec_no;
  entry.kind = 0;
  entry.record = StoreRecord(record);
  // Counts payload bytes only, which is what IsDue's memory rule compares.
  buffered_bytes_ += record.size();
  entries_.push_back(std::move(entry));
  // Indexed after the push, so size()-1 is this entry; a later write of the same record overwrites
  // the slot, and FindRecord then returns the newest bytes.
  newest_.Put(rec_no, entries_.size() - 1);
}

void TaaBufferLogArray::AddBLOBWrite(std::vector<uint8_t> blocks,
                                     std::vector<TBufferLogPart> parts) {
  Entry entry;
  entry.tick = ticks_();
  // BLOB entries get key -1 and are never put into newest_, so FindRecord never returns them.
  entry.key = -1;
  entry.kind = 1;
  entry.buffer = std::move(blocks);
  entry.parts = std::move(parts);
  buffered_bytes_ += entry.buffer.size();
  entries_.push_back(std::move(entry));
}

std::span<const uint8_t> TaaBufferLogArray::FindRecord(int32_t rec_no) const {
  const int64_t entry = newest_.Find(rec_no);
  if (entry < 0) return {};
  return entries_[static_cast<size_t>(entry)].record;
}

bool TaaBufferLogArray::IsDue(uint64_t available_memory) const {
  if (entries_.empty()) return false;
  // Example: with 2 000 000 bytes available, the log is due at 100 001 buffered bytes; an
  // available_memory of 0 leaves this rule out.
  if (available_memory > 0 && buffered_bytes_ >= available_memory / 20 + 1) return true;
  if (entries_.size() >= kMaxEntries) return true;
  // Age is measured on the first entry, the oldest by order of appending.
  return ticks_() - entries_.front().tick > kMaxAgeMs;
}

void TaaBufferLogArray::FlushBuffers() {
  // Entries before `written` are on disk; record entries at or after it may be too (written
  // ahead with a run), which only means they are written again when they stay after a failure.
  constexpr size_t kMaxRunBytes = 1 << 20;
  size_t written = 0;
  // Marks record entries already written as members of an earlier run, so the outer loop skips
  // them.
  std::vector<bool> ahead(entries_.size(), false);
  std::vector<uint8_t> run;
  std::vector<size_t> members;
  try {
    for (; written < entries_.size(); ++written) {
      if (ahead[written]) continue;
      const Entry& entry = entries_[written];
      if (entry.kind == 0) {
        // The run of record entries for consecutive records from here on, BLOB entries
        // between them left for their turn.
        members.assign(1, written);
        int32_t next = entry.key + 1;
        size_t bytes = entry.record.size();
        // Stops at kMaxRunBytes (1 MB) or at the first record entry that is out of sequence or of
        // another size, stepping over BLOB entries; e.g. equal-size entries for records 5, 6, a
        // BLOB, then 7 form one run written at record 5.
        for (size_t j = written + 1; j < entries_.size() && bytes < kMaxRunBytes; ++j) {
          const Entry& e = entries_[j];
          if (e.kind != 0) continue;
          if (e.key != next || e.record.size() != entry.record.size()) break;
          members.push_back(j);
          bytes += e.record.size();
          ++next;
        }
        // Position of the run's first record in the data file: header_size_ + key * rec_size_.
        dat_->Seek(static_cast<int32_t>(header_size_ + static_cast<int64_t>(entry.key) * rec_size_),
                   0);
        if (members.size() == 1) {
          dat_->WriteBuffer(entry.record);
        } else {
          run.clear();
          for (const size_t m : members)
            run.insert(run.end(), entries_[m].record.begin(), entries_[m].record.end());
          dat_->WriteBuffer(run);
        }
        for (const size_t m : members) {
          ahead[m] = true;
          // Called per record after the transfer, so a cache of the data file sees exactly the
          // bytes stored.
          if (record_written_) record_written_(entries_[m].key, entries_[m].record);
        }
        continue;
      }
      size_t offset = 0;
      for (const TBufferLogPart& part : entry.parts) {
        const int64_t bytes = static_cast<int64_t>(part.BlockCount) * block_size_;
        int64_t done = 0;
        // Without a BLOB file, or with a buffer too short for the part, done stays 0 and the check
        // below raises.
        if (bdf_ != nullptr && offset + static_cast<size_t>(bytes) <= entry.buffer.size()) {
          bdf_->Seek(static_cast<int32_t>(static_cast<int64_t>(part.FirstBlock) * block_size_), 0);
          done = bdf_->Write(
              std::span<const uint8_t>(entry.buffer.data() + offset, static_cast<size_t>(bytes)));
        }
        if (done != bytes) {
          throw std::runtime_error(
              "TaaBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
              std::to_string(done) + ", bc = " + std::to_string(bytes));
        }
        offset += static_cast<size_t>(bytes);
      }
    }
  } catch (...) {
    // Only the prefix before written leaves; the record pages stay, because the spans of the
    // remaining entries point into them.
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(written));
    newest_.Clear();
    buffered_bytes_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      buffered_bytes_ += entries_[i].Bytes().size();
      if (entries_[i].kind == 0) newest_.Put(entries_[i].key, i);
    }
    throw;
  }
  Clear();
}

void TaaBufferLogArray::Clear() {
  entries_.clear();
  newest_.Clear();
  for (std::unique_ptr<uint8_t[]>& page : record_pages_) GivePooledChunk(std::move(page));
  record_pages_.clear();
  large_records_.clear();
  page_used_ = 0;
  buffered_bytes_ = 0;
}

}  // namespace hv
