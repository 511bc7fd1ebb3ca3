// The record page cache of a table: TRecordsPage and TaaRecordsArray.
//
// Records live in pages of `capacity` consecutive records; page k holds records
// k * capacity up to min((k + 1) * capacity, RecordCount) - 1. Two layouts:
//   large  50 slots of (cache setting div 3 + 1) records (334 for the default 1000), used
//          when the whole table fits: RecordCount <= (available memory div 3) div RecSize
//          and RecordCount <= 50 * capacity, and the small cache is not forced;
//   small  25 slots of one record each.
// Cached records are kept in clear; a loader callback fills a page (from the .dat file,
// taking a record from the newest pending write-behind entry for it, and decrypting).
// Appends go to the last page, which is never evicted. Otherwise a slot is chosen as the
// first one without a page, else among the unlocked slots in slot order the first, replaced
// by a later one last used more than 100 ms ago and earlier than the current choice.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/table/sorted_int_array.h"

namespace hv {

// Fills `out` (count * RecSize bytes) with records first_rec_no .. first_rec_no + count - 1.
using TRecordLoader =
    std::function<void(int32_t first_rec_no, int32_t count, std::span<uint8_t> out)>;
// Milliseconds from any fixed start.
using TTickSource = std::function<uint64_t()>;

uint64_t SteadyTickMs();
// Bytes of physical memory currently available (0 when unknown).
uint64_t AvailablePhysicalMemory();

class TRecordsPage {
 public:
  explicit TRecordsPage(int32_t rec_size) : rec_size_(rec_size) {}

  // Raises "TRecordsPage.SetMaxRecordCount - Unable to realloc memory." when the buffer
  // cannot be had.
  void SetMaxRecordCount(int32_t capacity);
  int32_t Capacity() const { return capacity_; }
  int32_t RecordCount() const { return record_count_; }
  int32_t FirstRecNo() const { return first_rec_no_; }
  int32_t PageNo() const { return page_no_; }
  bool Full() const { return record_count_ >= capacity_; }
  bool Holds(int32_t rec_no) const {
    return page_no_ >= 0 && rec_no >= first_rec_no_ && rec_no < first_rec_no_ + record_count_;
  }

  // Makes the page page_no with no records (first record page_no * capacity).
  void Assign(int32_t page_no);
  void Release();  // no page
  // Raises "TRecordsPage.ReadRecords - Cannot read so many records." beyond the capacity.
  void ReadRecords(int32_t page_no, int32_t count, const TRecordLoader& loader);
  // Raises "TRecordsPage.GetRecordPtr - Cannot find record".
  std::span<uint8_t> GetRecordPtr(int32_t rec_no);
  // Raises "TRecordsPage.AppendRecord - Page overflow.".
  void AppendRecord(std::span<const uint8_t> record);
  // Raises "TRecordsPage.DeleteLastRecord - Page is already empty.".
  void DeleteLastRecord();
  // Copies `count` records from start_rec_no into `out`; raises "TRecordsPage.CopyRecords -
  // StartRecNo is not in this page." or "TRecordsPage.CopyRecords - Copy more records than
  // available.".
  void CopyRecords(int32_t start_rec_no, int32_t count, std::span<uint8_t> out) const;

  int32_t use_count = 0;
  uint64_t last_tick = 0;
  int32_t lock_count = 0;

 private:
  int32_t rec_size_;
  int32_t capacity_ = 0;
  std::vector<uint8_t> buffer_;
  int32_t first_rec_no_ = 0;
  int32_t record_count_ = 0;
  int32_t page_no_ = -1;
};

struct TRecordsCacheOptions {
  int32_t cache_setting = 1000;   // records per page * 3; -1 = the default
  bool force_small = false;       // the table's CacheEnabled is false
  uint64_t available_memory = 0;  // bytes; 0 = ask the system
};

class TaaRecordsArray {
 public:
  static constexpr int32_t kLargeSlots = 50;
  static constexpr int32_t kSmallSlots = 25;
  static constexpr uint64_t kRecentMs = 100;

  TaaRecordsArray(int32_t rec_size, int32_t record_count, const TRecordsCacheOptions& options,
                  TRecordLoader loader, TTickSource ticks = SteadyTickMs);

  bool LargeLayout() const { return large_; }
  int32_t PageCapacity() const { return capacity_; }
  int32_t SlotCount() const { return static_cast<int32_t>(slots_.size()); }
  int32_t RecordCount() const { return record_count_; }
  int32_t RecSize() const { return rec_size_; }
  // Page number held by a slot (-1 none), and the slot of the last page (-1 when the last
  // page is not loaded).
  int32_t PageInSlot(int32_t slot) const { return slots_.at(static_cast<size_t>(slot)).PageNo(); }
  int32_t LastSlot() const { return last_slot_; }

  // The cached record n, loading its page when needed.
  std::span<uint8_t> GetRecordPtr(int32_t rec_no);
  // Whether record n's page is loaded (GetRecordPtr would load nothing).
  bool HoldsRecord(int32_t rec_no) const {
    return rec_no >= 0 && rec_no < record_count_ && SlotOfPage(rec_no / capacity_) >= 0;
  }
  // Pins the page of record n (it must be loaded: "TaaRecordsArray.LockRecordPage - Page is
  // already unloaded.", "TaaRecordsArray.UnlockRecordPage - Page is already unloaded.").
  void LockRecordPage(int32_t rec_no);
  void UnlockRecordPage(int32_t rec_no);

  // Appends a record as number RecordCount().
  void AppendRecord(std::span<const uint8_t> record);
  // Copies the last record over record n and drops the last record (the delete of a table).
  void MoveLastInto(int32_t rec_no);
  // Drops the last record; an emptied last page is released.
  void DropLastRecord();
  // Drops every record at once: the array is as after DropLastRecord for each of them,
  // without loading each page on the way down.
  void DropAllRecords();

 private:
  // Sets the layout up empty and loads the last page, or takes `last_record` as the only
  // record of the last page of the small layout.
  void Setup(bool large, std::span<const uint8_t> last_record = {});
  int32_t SlotOfPage(int32_t page_no) const { return page_map_.Find(page_no); }
  int32_t GetPageToUse();
  int32_t LoadPage(int32_t page_no);
  int32_t LastPageSlot();
  void Touch(TRecordsPage& page);
  bool AnyLocked() const;

  int32_t rec_size_;
  int32_t record_count_;
  TRecordsCacheOptions options_;
  TRecordLoader loader_;
  TTickSource ticks_;
  bool large_ = false;
  int32_t capacity_ = 1;
  std::vector<TRecordsPage> slots_;
  TaaSortedIntArray page_map_;  // page number -> slot
  int32_t last_page_ = 0;
  int32_t last_slot_ = -1;
};

}  // namespace hv
