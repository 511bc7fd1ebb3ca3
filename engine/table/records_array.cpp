/*
 * Holds a table's records in memory as pages in a fixed set of slots, read through a loader
 * callback, with a record's bytes reached through GetRecordPtr. TRecordsPage is one slot: a buffer
 * of capacity records given a page number by Assign and filled by ReadRecords or AppendRecord.
 * TaaRecordsArray chooses at construction between a large layout, kLargeSlots pages sized from the
 * cache setting, and a small layout of one record per page. page_map_ maps page numbers to slots.
 * The last page's slot is never evicted, because appends and deletes work there. Once an append
 * passes the large layout's capacity and no page is locked, the array rebuilds itself in the small
 * layout.
 */
#include "engine/table/records_array.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>

namespace hv {

// Milliseconds on a monotonic clock. For example, tv_sec 12 and tv_nsec 345,678,901 give 12,345.
// When the coarse clock is missing or fails, steady_clock is used.
uint64_t SteadyTickMs() {
#ifdef CLOCK_MONOTONIC_COARSE
  // The millisecond rules need no finer clock than the scheduler's tick, which costs a
  // fraction of the precise one; it runs on the same monotonic base.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
    return static_cast<uint64_t>(now.tv_sec) * 1000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  }
#endif
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Gives 0 when sysconf fails.
uint64_t AvailablePhysicalMemory() {
  // Asked of the system at most every 100 ms: the flush rule asks after every change.
  static std::atomic<uint64_t> cached{0};
  static std::atomic<uint64_t> asked_at{0};
  const uint64_t now = SteadyTickMs();
  const uint64_t last = asked_at.load(std::memory_order_relaxed);
  // An asked_at of 0 means the system was never asked, so a tick of 0 is stored as 1 below.
  if (last != 0 && now - last < 100) return cached.load(std::memory_order_relaxed);
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  const uint64_t bytes = pages <= 0 || page_size <= 0
                             ? 0
                             : static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
  cached.store(bytes, std::memory_order_relaxed);
  asked_at.store(now == 0 ? 1 : now, std::memory_order_relaxed);
  return bytes;
}

// ---- TRecordsPage ----

void TRecordsPage::SetMaxRecordCount(int32_t capacity) {
  // The buffer is freed and only reallocated by Assign at the new capacity. Release also unmaps
  // the slot's page number.
  if (capacity < 0) {
    throw std::runtime_error("TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
  }
  // The buffer is had when the slot first takes a page (a table opens without touching
  // 50 pages' worth of memory).
  buffer_.clear();
  buffer_.shrink_to_fit();
  capacity_ = capacity;
  Release();
}

// Grows the buffer only, and turns allocation failures into the runtime_error callers expect. The
// page starts empty at record page_no * capacity: page 3 with capacity 334 starts at record 1002.
void TRecordsPage::Assign(int32_t page_no) {
  const size_t bytes = static_cast<size_t>(capacity_) * static_cast<size_t>(rec_size_);
  if (buffer_.size() < bytes) {
    try {
      buffer_.resize(bytes);
    } catch (const std::bad_alloc&) {
      throw std::runtime_error("TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
    } catch (const std::length_error&) {
      throw std::runtime_error("TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
    }
  }
  page_no_ = page_no;
  first_rec_no_ = page_no * capacity_;
  record_count_ = 0;
  use_count = 0;
  lock_count = 0;
}

void TRecordsPage::Release() {
  page_no_ = -1;
  first_rec_no_ = 0;
  record_count_ = 0;
  use_count = 0;
  lock_count = 0;
}

// A count of 0 is allowed, for a page at or past the end. The loader is then not called.
void TRecordsPage::ReadRecords(int32_t page_no, int32_t count, const TRecordLoader& loader) {
  if (count < 0 || count > capacity_) {
    throw std::runtime_error("TRecordsPage.ReadRecords - Cannot read so many records.");
  }
  Assign(page_no);
  if (count > 0) {
    loader(first_rec_no_, count,
           std::span<uint8_t>(buffer_.data(), static_cast<size_t>(count) * rec_size_));
  }
  record_count_ = count;
}

std::span<uint8_t> TRecordsPage::GetRecordPtr(int32_t rec_no) {
  if (!Holds(rec_no)) throw std::runtime_error("TRecordsPage.GetRecordPtr - Cannot find record");
  return std::span<uint8_t>(
      buffer_.data() + static_cast<size_t>(rec_no - first_rec_no_) * rec_size_,
      static_cast<size_t>(rec_size_));
}

// The slot is zeroed and then filled, so a short record is padded with zeros and a long one is cut
// to RecSize.
void TRecordsPage::AppendRecord(std::span<const uint8_t> record) {
  if (Full()) throw std::runtime_error("TRecordsPage.AppendRecord - Page overflow.");
  uint8_t* at = buffer_.data() + static_cast<size_t>(record_count_) * rec_size_;
  std::memset(at, 0, static_cast<size_t>(rec_size_));
  std::memcpy(at, record.data(), std::min(record.size(), static_cast<size_t>(rec_size_)));
  ++record_count_;
}

// Only the count shrinks; the bytes stay in the buffer.
void TRecordsPage::DeleteLastRecord() {
  if (record_count_ == 0) {
    throw std::runtime_error("TRecordsPage.DeleteLastRecord - Page is already empty.");
  }
  --record_count_;
}

void TRecordsPage::CopyRecords(int32_t start_rec_no, int32_t count, std::span<uint8_t> out) const {
  if (page_no_ < 0 || start_rec_no < first_rec_no_ ||
      start_rec_no >= first_rec_no_ + record_count_) {
    throw std::runtime_error("TRecordsPage.CopyRecords - StartRecNo is not in this page.");
  }
  // The range must lie within the records held, and out must take them all.
  if (count < 0 || start_rec_no + count > first_rec_no_ + record_count_ ||
      out.size() < static_cast<size_t>(count) * rec_size_) {
    throw std::runtime_error("TRecordsPage.CopyRecords - Copy more records than available.");
  }
  std::memcpy(out.data(),
              buffer_.data() + static_cast<size_t>(start_rec_no - first_rec_no_) * rec_size_,
              static_cast<size_t>(count) * rec_size_);
}

// ---- TaaRecordsArray ----

TaaRecordsArray::TaaRecordsArray(int32_t rec_size, int32_t record_count,
                                 const TRecordsCacheOptions& options, TRecordLoader loader,
                                 TTickSource ticks)
    : rec_size_(rec_size),
      record_count_(record_count),
      options_(options),
      loader_(std::move(loader)),
      ticks_(std::move(ticks)) {
  // A negative record count or a non-positive record size is rejected before any division by
  // rec_size.
  if (rec_size <= 0 || record_count < 0) {
    throw std::runtime_error("TaaRecordsArray - invalid record size or count.");
  }
  // -1 means the default setting of 1000.
  const int32_t setting = options_.cache_setting == -1 ? 1000 : options_.cache_setting;
  // A setting of 1000 gives pages of 334 records. A negative setting gives pages of 1 record.
  const int32_t large_capacity = std::max(setting, 0) / 3 + 1;
  // A nonzero available_memory in the options stands in for asking the system.
  const uint64_t memory =
      options_.available_memory ? options_.available_memory : AvailablePhysicalMemory();
  // The large layout is chosen only when all records take at most a third of memory and fit in
  // kLargeSlots pages. Otherwise force_small is what decides.
  const bool fits =
      static_cast<uint64_t>(record_count) <= (memory / 3) / rec_size &&
      static_cast<int64_t>(record_count) <= static_cast<int64_t>(kLargeSlots) * large_capacity;
  capacity_ = large_capacity;
  Setup(fits && !options_.force_small);
}

// Throws away every slot and mapping. last_page_ comes from the count: 1000 records at 334 per
// page give page 999 / 334 = 2, and an empty table gives page 0.
void TaaRecordsArray::Setup(bool large, std::span<const uint8_t> last_record) {
  large_ = large;
  if (!large) capacity_ = 1;
  slots_.assign(static_cast<size_t>(large ? kLargeSlots : kSmallSlots), TRecordsPage(rec_size_));
  for (TRecordsPage& page : slots_) page.SetMaxRecordCount(capacity_);
  page_map_.Clear();
  last_page_ = record_count_ == 0 ? 0 : (record_count_ - 1) / capacity_;
  last_slot_ = -1;
  // When switching to the small layout after an append, the appended record is placed as the last
  // page directly, because it is not in the file yet.
  if (!last_record.empty() && capacity_ == 1 && record_count_ > 0) {
    last_slot_ = 0;
    slots_[0].Assign(last_page_);
    slots_[0].AppendRecord(last_record);
    page_map_.Insert(last_page_, 0);
    Touch(slots_[0]);
    return;
  }
  // Otherwise the last page is loaded at once.
  LastPageSlot();
}

// last_tick drives eviction in GetPageToUse.
void TaaRecordsArray::Touch(TRecordsPage& page) {
  ++page.use_count;
  page.last_tick = ticks_();
}

bool TaaRecordsArray::AnyLocked() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const TRecordsPage& p) { return p.lock_count > 0; });
}

// A free slot is taken first. Otherwise the pick is among unlocked slots other than the last
// page's: the first such slot, replaced by any older one not touched within kRecentMs. If every
// candidate is recent, the first unlocked slot goes.
int32_t TaaRecordsArray::GetPageToUse() {
  const int32_t n = SlotCount();
  for (int32_t s = 0; s < n; ++s) {
    if (s != last_slot_ && slots_[s].PageNo() < 0) return s;
  }
  const uint64_t now = ticks_();
  int32_t choice = -1;
  for (int32_t s = 0; s < n; ++s) {
    if (s == last_slot_ || slots_[s].lock_count != 0) continue;
    if (choice < 0) {
      choice = s;
    } else if (now - slots_[s].last_tick > kRecentMs &&
               slots_[s].last_tick < slots_[choice].last_tick) {
      choice = s;
    }
  }
  // Every slot is locked or holds the last page.
  if (choice < 0) {
    throw std::runtime_error("TaaRecordsArray.GetPageToUse - There are no free pages.");
  }
  page_map_.Delete(slots_[choice].PageNo());
  slots_[choice].Release();
  return choice;
}

// The count is clamped to the records there. With 1000 records at 334 per page, page 2 starts at
// 668 and loads 332 records.
int32_t TaaRecordsArray::LoadPage(int32_t page_no) {
  const int32_t slot = GetPageToUse();
  const int64_t first = static_cast<int64_t>(page_no) * capacity_;
  const int32_t count =
      static_cast<int32_t>(std::clamp<int64_t>(record_count_ - first, 0, capacity_));
  slots_[slot].ReadRecords(page_no, count, loader_);
  page_map_.Insert(page_no, slot);
  return slot;
}

// last_slot_ is -1 after a DropLastRecord whose previous page was not loaded. The slot is found or
// loaded here.
int32_t TaaRecordsArray::LastPageSlot() {
  if (last_slot_ < 0) {
    const int32_t mapped = SlotOfPage(last_page_);
    last_slot_ = mapped >= 0 ? mapped : LoadPage(last_page_);
  }
  return last_slot_;
}

std::span<uint8_t> TaaRecordsArray::GetRecordPtr(int32_t rec_no) {
  if (rec_no < 0 || rec_no >= record_count_) {
    throw std::runtime_error("TRecordsPage.GetRecordPtr - Cannot find record");
  }
  const int32_t page_no = rec_no / capacity_;
  int32_t slot = SlotOfPage(page_no);
  // The last page goes through LastPageSlot so that last_slot_ is set and its slot is shielded
  // from eviction.
  if (slot < 0) slot = page_no == last_page_ ? LastPageSlot() : LoadPage(page_no);
  TRecordsPage& page = slots_[slot];
  Touch(page);
  return page.GetRecordPtr(rec_no);
}

// Locks count per slot and keep GetPageToUse from evicting it. The page must already be loaded.
void TaaRecordsArray::LockRecordPage(int32_t rec_no) {
  const int32_t slot = SlotOfPage(rec_no / capacity_);
  if (slot < 0)
    throw std::runtime_error("TaaRecordsArray.LockRecordPage - Page is already unloaded.");
  ++slots_[slot].lock_count;
}

void TaaRecordsArray::UnlockRecordPage(int32_t rec_no) {
  const int32_t slot = SlotOfPage(rec_no / capacity_);
  if (slot < 0 || slots_[slot].lock_count == 0) {
    throw std::runtime_error("TaaRecordsArray.UnlockRecordPage - Page is already unloaded.");
  }
  --slots_[slot].lock_count;
}

void TaaRecordsArray::AppendRecord(std::span<const uint8_t> record) {
  int32_t slot = LastPageSlot();
  if (slots_[slot].Full()) {
    // The full page stays where it is; the next page becomes the last one.
    const int32_t next = last_page_ + 1;
    // GetPageToUse skips last_slot_, so the full page survives this call. Afterwards it can be
    // evicted like any other page.
    const int32_t new_slot = GetPageToUse();
    // The new page starts empty, so nothing is read for it.
    slots_[new_slot].Assign(next);
    page_map_.Insert(next, new_slot);
    last_page_ = next;
    last_slot_ = new_slot;
    slot = new_slot;
  }
  slots_[slot].AppendRecord(record);
  Touch(slots_[slot]);
  ++record_count_;
  // Switching is skipped while a page is locked, since Setup would discard the locked slot.
  if (large_ && static_cast<int64_t>(kLargeSlots) * capacity_ < record_count_ && !AnyLocked()) {
    // The new record is not written anywhere yet (the caller logs it after the append), so
    // the small layout takes it over from here instead of reading it back.
    const std::vector<uint8_t> appended(record.begin(), record.end());
    Setup(false, appended);
  }
}

// Fills the hole at rec_no with the last record, then drops the last one.
void TaaRecordsArray::MoveLastInto(int32_t rec_no) {
  const int32_t last = record_count_ - 1;
  if (rec_no < 0 || rec_no > last) {
    throw std::runtime_error("TRecordsPage.GetRecordPtr - Cannot find record");
  }
  if (rec_no < last) {
    // The last record goes through a buffer before the target page is fetched, which may load a
    // page.
    std::vector<uint8_t> moved(static_cast<size_t>(rec_size_));
    const auto source = GetRecordPtr(last);
    std::memcpy(moved.data(), source.data(), moved.size());
    const auto target = GetRecordPtr(rec_no);
    std::memcpy(target.data(), moved.data(), moved.size());
  }
  DropLastRecord();
}

void TaaRecordsArray::DropLastRecord() {
  if (record_count_ == 0) {
    throw std::runtime_error("TRecordsPage.DeleteLastRecord - Page is already empty.");
  }
  const int32_t slot = LastPageSlot();
  slots_[slot].DeleteLastRecord();
  --record_count_;
  // Page 0 is kept even when empty. For example, dropping from 669 records at 334 per page empties
  // page 2, and page 1 becomes the last.
  if (slots_[slot].RecordCount() == 0 && last_page_ > 0) {
    // The emptied page goes; the page before it becomes the last (loaded when needed).
    page_map_.Delete(last_page_);
    slots_[slot].Release();
    --last_page_;
    // The slot is -1 when the previous page is not loaded, and LastPageSlot loads it on demand.
    last_slot_ = SlotOfPage(last_page_);
  }
}

void TaaRecordsArray::DropAllRecords() {
  // Rebuilding would discard locked slots, so records are dropped one at a time instead.
  if (AnyLocked()) {
    // A pinned page stays where it is, as record by record.
    while (record_count_ > 0) DropLastRecord();
    return;
  }
  record_count_ = 0;
  // With the count at 0, Setup keeps the layout and maps page 0 with no records, without calling
  // the loader.
  Setup(large_);
}

}  // namespace hv
