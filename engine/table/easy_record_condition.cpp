// The record condition of the table dataset (the WHERE of a one-table query): testing it
// over the records, read in blocks in record order or one by one through the record page
// cache, and the index key range of its key ranges that limits the records tested.
#include <algorithm>

#include "engine/table/easy_dataset.h"
#include "engine/table/index_key.h"

namespace hv {

namespace {

// DateTime keys compare within 1e-8 days in the index (in milliseconds) and in a condition
// (in days); a range over them is widened by this much so that rounding between the two
// never loses a record.
constexpr double kDateTimeSlackMSecs = 1.0;

// Field types whose index order is the order a condition compares their values in, given
// a value of the field's own type.
bool KeyRangeType(TFieldType type) {
  switch (type) {
    case kFtString:
    case kFtSmallInt:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
    case kFtLargeInt:
    case kFtFloat:
    case kFtDateTime:
      return true;
    default:
      return false;
  }
}

// Whether a bound value compares with the field exactly as the index does: its own type (an
// AutoInc field also takes Integer values, both compared as 32-bit numbers).
bool BoundFits(const std::optional<TETblValue>& bound, TFieldType field_type) {
  if (!bound) return true;
  if (bound->IsNull()) return false;
  const TFieldType type = bound->Type();
  return type == field_type || (field_type == kFtAutoInc && type == kFtInteger);
}

}  // namespace

std::vector<uint8_t> TEasyDataset::ScanRecordCondition(const std::vector<uint8_t>& wanted) {
  TEasyDatasetLock lock(*this);
  const int32_t n = manager_->RecordCount();
  std::vector<uint8_t> pass(static_cast<size_t>(std::max(n, 0)), 0);
  const auto rec_size = static_cast<size_t>(manager_->Layout().RecSize());
  const auto is_wanted = [&](int32_t phys) {
    return wanted.empty() ||
           (static_cast<size_t>(phys) < wanted.size() && wanted[static_cast<size_t>(phys)] != 0);
  };
  constexpr int32_t kBlockRecords = 1024;
  std::vector<uint8_t> block;
  // Records are tested where the records file cache holds them; it keeps them there until
  // the scan ends, whatever the condition reads meanwhile.
  manager_->ScanPin(true);
  struct TScanReset {
    TEasyDataset& dataset;
    ~TScanReset() {
      dataset.scan_phys_ = -1;
      dataset.scan_record_ = {};
      dataset.manager_->ScanPin(false);
    }
  } reset{*this};
  // Runs of wanted records are read whole; a gap of unwanted records is read along when it
  // is short, so that a dense set reads in few calls and a sparse one copies little.
  constexpr int32_t kMaxGap = 4;
  for (int32_t first = 0; first < n;) {
    while (first < n && !is_wanted(first)) ++first;
    if (first == n) break;
    int32_t end = first + 1;  // past the last wanted record of the run
    for (int32_t next = end; next < n && next - first < kBlockRecords; ++next) {
      if (is_wanted(next)) {
        end = next + 1;
      } else if (next - end >= kMaxGap) {
        break;
      }
    }
    const std::span<const uint8_t> records = manager_->ScanRecords(first, end - first, block);
    const auto got = static_cast<int32_t>(records.size() / rec_size);
    if (got == 0) break;
    for (int32_t i = 0; i < got; ++i) {
      const int32_t phys = first + i;
      if (!is_wanted(phys)) continue;
      const std::span<const uint8_t> record =
          records.subspan(static_cast<size_t>(i) * rec_size, rec_size);
      scan_phys_ = phys;
      scan_record_ = record;
      if (record_condition_(phys, record)) pass[static_cast<size_t>(phys)] = 1;
    }
    first += got;  // the run, or as much of it as one part of the cache holds
  }
  return pass;
}

bool TEasyDataset::TestRecordCondition(int32_t phys, std::vector<uint8_t>& copy) {
  // The cached record is valid only until the next record operation, which the condition
  // may cause (a sub-query over the same table): it is tested on a copy.
  const std::span<const uint8_t> cached = manager_->GetRecordPtr(phys);
  copy.assign(cached.begin(), cached.end());
  const std::span<const uint8_t> record(copy);
  struct TProbe {
    TEasyDataset& dataset;
    int32_t phys;
    std::span<const uint8_t> record;
    ~TProbe() {
      dataset.scan_phys_ = phys;
      dataset.scan_record_ = record;
    }
  } restore{*this, scan_phys_, scan_record_};
  scan_phys_ = phys;
  scan_record_ = record;
  return record_condition_(phys, record);
}

TEasyDataset::TKeyNarrowing TEasyDataset::NarrowestKeyRange() {
  TKeyNarrowing best;
  if (!record_condition_) return best;
  TIndexList& list = manager_->Indexes();
  for (const TRecordKeyRange& range : record_condition_.KeyRanges()) {
    const int32_t field_no = range.StoredField;
    const auto& fields = manager_->Headers().fields;
    TFieldType type = kFtAutoInc;
    if (field_no != kRecordIdField) {
      if (field_no < 0 || static_cast<size_t>(field_no) >= fields.size()) continue;
      type = fields[static_cast<size_t>(field_no)].FieldType;
    }
    if (!KeyRangeType(type) || !BoundFits(range.Low, type) || !BoundFits(range.High, type))
      continue;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const IndexHeaderType& h = list.Header(i);
      if (h.KeyFieldCount < 1 || h.KeyFields.empty() || h.KeyFields[0] != field_no ||
          h.SortsDescending(0))
        continue;
      if (IsStringType(type) && h.IgnoresCase(0)) continue;
      // Sorting an index only to narrow a condition costs more than the test it saves.
      if (i != index_no_ && !list.IsBuilt(i)) continue;
      int32_t lo = 0, hi = 0;
      if (!KeyRangePositions(i, field_no, type, range, lo, hi)) continue;
      const int32_t count = hi - lo;
      const int32_t best_count = best.hi - best.lo;
      if (best.index_no < 0 || count < best_count || (count == best_count && i == index_no_))
        best = {i, lo, hi};
    }
  }
  return best;
}

bool TEasyDataset::KeyRangePositions(int32_t index_no, int32_t field_no, TFieldType type,
                                     const TRecordKeyRange& range, int32_t& lo, int32_t& hi) {
  TIndexList& list = manager_->Indexes();
  list.BuildIndex(index_no);
  const auto n = static_cast<int32_t>(list.Array(index_no).size());
  // NULL keys sort first and never pass a comparison; the record ID is never NULL.
  lo = 0;
  hi = n;
  if (field_no != kRecordIdField) {
    TIndexKey null_key;
    if (!MakeKey(index_no, {TETblValue()}, null_key)) return false;
    lo = UpperBound(index_no, null_key, 1, false);
  }
  const bool widen = type == kFtDateTime;
  TIndexKey key;
  if (range.Low) {
    if (!MakeKey(index_no, {*range.Low}, key)) return false;
    if (widen) key.Values[0].Real -= kDateTimeSlackMSecs;
    const bool inclusive = range.LowInclusive || widen;
    lo = std::max(
        lo, inclusive ? LowerBound(index_no, key, 1, false) : UpperBound(index_no, key, 1, false));
  }
  if (range.High) {
    if (!MakeKey(index_no, {*range.High}, key)) return false;
    if (widen) key.Values[0].Real += kDateTimeSlackMSecs;
    // Every text beginning with High: below High followed by U+FFFF, the highest character.
    if (range.HighPrefix) {
      if (type != kFtString) return false;
      key.Values[0].Text += "\xEF\xBF\xBF";
      ++key.Values[0].TextUnits;
    }
    const bool inclusive = range.HighInclusive || widen;
    hi = std::min(
        hi, inclusive ? UpperBound(index_no, key, 1, false) : LowerBound(index_no, key, 1, false));
  }
  hi = std::max(hi, lo);
  return true;
}

}  // namespace hv
