#include "engine/table/index_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "engine/container/little_endian.h"
#include "engine/container/locale_text.h"
#include "engine/container/table_file.h"
#include "engine/table/index_file.h"
#include "engine/table/naming.h"
#include "engine/table/table_exception.h"

namespace hv {

namespace {

constexpr int32_t kMaintainAllAbove = 10;  // records above which every index is kept
constexpr int64_t kBurstGapMSecs = 1000;   // changes closer than this form a burst
constexpr int32_t kMaxBurstChanges = 100;  // bursts longer than this stop maintenance

const std::string kAddIndexError = "Error in TEasyDataManager.InternalAddIndex - ";
const std::string kDeleteIndexError = "Error in TEasyDataManager.DeleteIndex - ";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool InList(const std::vector<std::string>& list, std::string_view name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& item) { return SameName(item, name); });
}

int64_t SteadyMSecs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The keys of every record of a table, read once for sorting: flat values with texts turned
// into their collation keys, which order exactly as the locale-aware comparison does (equal
// keys for texts that compare equal), so comparisons are byte comparisons.
class TSortKeys {
 public:
  TSortKeys(TIndexRecordSource& source, const IndexHeaderType& header, int32_t n,
            TIndexKey& scratch)
      : header_(header), width_(header.KeyFields.size()) {
    values_.resize(static_cast<size_t>(n) * width_);
    ids_.resize(static_cast<size_t>(n));
    source.ReadIndexKeys(0, n, header.KeyFields, scratch, [this](int32_t p, TIndexKey& key) {
      const size_t at = static_cast<size_t>(p) * width_;
      ids_[static_cast<size_t>(p)] = key.RecordID;
      for (size_t k = 0; k < width_ && k < key.Values.size(); ++k)
        values_[at + k] = std::move(key.Values[k]);
    });
    key_fields_ = std::min<int32_t>(header.KeyFieldCount, static_cast<int32_t>(width_));
    by_sort_key_.assign(width_, 0);
    for (int32_t k = 0; k < key_fields_; ++k) {
      const auto kk = static_cast<size_t>(k);
      if (header.KeyFields[kk] == kRecordIdField) continue;
      bool text = false;
      for (int32_t p = 0; p < n && !text; ++p) {
        const TIndexKeyValue& v = values_[static_cast<size_t>(p) * width_ + kk];
        text = v.Type == kFtString || v.Type == kFtWideString;
      }
      if (!text) continue;
      by_sort_key_[kk] = 1;
      const bool ignore_case = header.IgnoresCase(k);
      for (int32_t p = 0; p < n; ++p) {
        TIndexKeyValue& v = values_[static_cast<size_t>(p) * width_ + kk];
        if (!v.Null) v.Text = AnsiSortKey(v.Text, ignore_case);
      }
    }
  }

  // The key comparison of records x and y (negative: x sorts first).
  int Compare(int32_t x, int32_t y) const {
    const TIndexKeyValue* r = values_.data() + static_cast<size_t>(x) * width_;
    const TIndexKeyValue* e = values_.data() + static_cast<size_t>(y) * width_;
    for (int32_t k = 0; k < key_fields_; ++k) {
      const auto kk = static_cast<size_t>(k);
      int c;
      if (header_.KeyFields[kk] == kRecordIdField) {
        const int32_t a = ids_[static_cast<size_t>(x)], b = ids_[static_cast<size_t>(y)];
        c = a < b ? -1 : (b < a ? 1 : 0);
        if (c != 0) return header_.SortsDescending(k) ? -c : c;
        continue;
      }
      if (by_sort_key_[kk] && !r[kk].Null && !e[kk].Null) {
        const int t = r[kk].Text.compare(e[kk].Text);
        c = t < 0 ? -1 : (t > 0 ? 1 : 0);
      } else {
        c = CompareKeyValues(r[kk], e[kk], header_.IgnoresCase(k), false);
      }
      if (c != 0) return header_.SortsDescending(k) ? -c : c;
    }
    return 0;
  }

 private:
  const IndexHeaderType& header_;
  size_t width_;
  int32_t key_fields_ = 0;
  std::vector<TIndexKeyValue> values_;
  std::vector<int32_t> ids_;
  std::vector<uint8_t> by_sort_key_;
};

// The halving search over `n` entries; `compare_at(pos)` compares the key sought with the
// entry at pos (negative: the key sorts first). Equal keys stop it at the first equal entry
// met.
template <typename CompareAt>
int32_t HalvingSearchOver(int32_t n, CompareAt&& compare_at) {
  if (n == 0) return 0;
  int32_t pos = n / 2;
  int32_t step = n / 2;
  int direction = 0;
  int turns = 0;  // changes of direction with step 1
  while (true) {
    step = std::max(step / 2, 1);
    const int c = compare_at(pos);
    if (c == 0) return pos;
    const int now = c < 0 ? -1 : 1;
    if (step == 1 && direction != 0 && now != direction) ++turns;
    direction = now;
    pos += now * step;
    if (step == 1 && pos < 0) return 0;
    if (step == 1 && pos > n - 1) return n;
    pos = std::clamp(pos, 0, n - 1);
    if (turns > 1) {
      // Between two neighbours: one more look at the entry reached decides the side.
      return compare_at(pos) <= 0 ? pos : pos + 1;
    }
  }
}

// Counts per slot with prefix sums (a Fenwick tree).
class TCountTree {
 public:
  // `n` slots holding 0 each, or 1 each with `ones`.
  explicit TCountTree(size_t n, bool ones = false) : tree_(n + 1, 0) {
    if (ones)
      for (size_t i = 1; i <= n; ++i) tree_[i] = static_cast<int32_t>(i & (~i + 1));
  }
  void Add(size_t slot, int32_t delta) {
    for (size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // Sum of the slots before `slot`.
  int32_t Before(size_t slot) const {
    int32_t sum = 0;
    for (size_t i = slot; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The slot where the running sum reaches `rank` (1-based); counts are 0 or 1.
  size_t Find(int32_t rank) const {
    size_t at = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] < rank) {
        at += step;
        rank -= tree_[at];
      }
    }
    return at;
  }

 private:
  std::vector<int32_t> tree_;
};

}  // namespace

// The values of some fields in records 0 .. n - 1, read once, and per field and case rule
// each record's rank: 0 for NULL, then 1, 2, ... in the ascending order of the key
// comparison, equal values sharing a rank. Ranks compare as the values do, so a key
// comparison becomes a comparison of small numbers.
class TIndexList::TKeyColumns {
 public:
  TKeyColumns(TIndexRecordSource& source, std::vector<int32_t> fields, int32_t n,
              TIndexKey& scratch)
      : fields_(std::move(fields)), n_(static_cast<size_t>(n)) {
    columns_.assign(fields_.size(), std::vector<TIndexKeyValue>(n_));
    ids_.resize(n_);
    source.ReadIndexKeys(0, n, fields_, scratch, [this](int32_t p, TIndexKey& key) {
      const auto at = static_cast<size_t>(p);
      ids_[at] = key.RecordID;
      for (size_t c = 0; c < fields_.size() && c < key.Values.size(); ++c)
        columns_[c][at] = std::move(key.Values[c]);
    });
  }

  int32_t Id(int32_t p) const { return ids_[static_cast<size_t>(p)]; }

  // The ranks of `field` (one that was read); nullptr when its values have no total order
  // (a NaN, date-times that are not whole milliseconds and so equal within a tolerance).
  const std::vector<int32_t>* Ranks(int32_t field, bool ignore_case) {
    const auto c =
        static_cast<size_t>(std::find(fields_.begin(), fields_.end(), field) - fields_.begin());
    if (c >= fields_.size()) return nullptr;
    const std::vector<TIndexKeyValue>& values = columns_[c];
    bool text = false;
    for (const TIndexKeyValue& v : values) {
      if (v.Null) continue;
      text = v.Type == kFtString || v.Type == kFtWideString;
      break;
    }
    if (!text) ignore_case = false;  // only texts know case
    auto [it, added] = ranks_.try_emplace({field, ignore_case});
    if (added) it->second = text ? TextRanks(values, ignore_case) : OtherRanks(values);
    return it->second.empty() && n_ > 0 ? nullptr : &it->second;
  }

 private:
  // Texts: each distinct text's collation key (ordering exactly as the locale-aware
  // comparison does, equal for texts that compare equal) is made once.
  std::vector<int32_t> TextRanks(const std::vector<TIndexKeyValue>& values, bool ignore_case) {
    std::vector<int32_t> distinct_of(n_, -1);
    std::unordered_map<std::string_view, int32_t> seen;
    std::vector<std::string_view> texts;
    for (size_t p = 0; p < n_; ++p) {
      if (values[p].Null) continue;
      const auto [it, added] = seen.try_emplace(values[p].Text, static_cast<int32_t>(texts.size()));
      if (added) texts.push_back(values[p].Text);
      distinct_of[p] = it->second;
    }
    std::vector<std::string> keys(texts.size());
    for (size_t d = 0; d < texts.size(); ++d) keys[d] = AnsiSortKey(texts[d], ignore_case);
    std::vector<int32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int32_t a, int32_t b) {
      return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    std::vector<int32_t> rank_of(texts.size());
    int32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i == 0 || keys[static_cast<size_t>(order[i - 1])] != keys[static_cast<size_t>(order[i])])
        ++rank;
      rank_of[static_cast<size_t>(order[i])] = rank;
    }
    std::vector<int32_t> ranks(n_, 0);
    for (size_t p = 0; p < n_; ++p)
      if (distinct_of[p] >= 0) ranks[p] = rank_of[static_cast<size_t>(distinct_of[p])];
    return ranks;
  }

  // Numbers, dates, times and the rest, as CompareKeyValues orders them. Empty when there
  // is no total order.
  std::vector<int32_t> OtherRanks(const std::vector<TIndexKeyValue>& values) {
    std::vector<int32_t> present;
    for (size_t p = 0; p < n_; ++p) {
      const TIndexKeyValue& v = values[p];
      if (v.Null) continue;
      if (v.Type == kFtFloat || v.Type == kFtCurrency) {
        if (std::isnan(v.Real)) return {};
      } else if (v.Type == kFtDateTime) {
        if (!std::isfinite(v.Real) || v.Real != std::floor(v.Real)) return {};
      }
      present.push_back(static_cast<int32_t>(p));
    }
    auto cmp = [&values](int32_t a, int32_t b) {
      return CompareKeyValues(values[static_cast<size_t>(a)], values[static_cast<size_t>(b)], false,
                              false);
    };
    std::sort(present.begin(), present.end(),
              [&cmp](int32_t a, int32_t b) { return cmp(a, b) < 0; });
    std::vector<int32_t> ranks(n_, 0);
    int32_t rank = 0;
    for (size_t i = 0; i < present.size(); ++i) {
      if (i == 0 || cmp(present[i - 1], present[i]) != 0) ++rank;
      ranks[static_cast<size_t>(present[i])] = rank;
    }
    return ranks;
  }

  std::vector<int32_t> fields_;
  size_t n_;
  std::vector<std::vector<TIndexKeyValue>> columns_;
  std::vector<int32_t> ids_;
  std::map<std::pair<int32_t, bool>, std::vector<int32_t>> ranks_;
};

std::vector<std::string> SplitIndexFieldList(std::string_view list) {
  std::vector<std::string> names;
  while (true) {
    const size_t sep = list.find(';');
    const std::string_view item = Trim(list.substr(0, sep));
    if (!item.empty()) names.emplace_back(item);
    if (sep == std::string_view::npos) break;
    list.remove_prefix(sep + 1);
  }
  return names;
}

TIndexList::TIndexList(TIndexRecordSource& source) : source_(source) {
  ticks_ = SteadyMSecs;
  random_ = [engine = std::mt19937(std::random_device{}())]() mutable {
    return static_cast<uint32_t>(engine());
  };
}

const TIndexList::TIndex& TIndexList::At(int32_t index_no) const {
  if (index_no < 0 || index_no >= Count())
    throw std::out_of_range("TEasyDataManager - invalid index number " + std::to_string(index_no));
  return indexes_[static_cast<size_t>(index_no)];
}

TIndexList::TIndex& TIndexList::At(int32_t index_no) {
  return const_cast<TIndex&>(std::as_const(*this).At(index_no));
}

const TaaIntArray& TIndexList::Array(int32_t index_no) const {
  const TIndex& index = At(index_no);
  // Reading an array left in the file, or putting in the appended records held back,
  // changes no index as seen from outside, so a const list may do it.
  if (index.behind) const_cast<TIndexList*>(this)->CatchUp(index_no);
  if (index.in_file) const_cast<TIndexList*>(this)->ReadStoredArray(index_no);
  return index.array.Flat();
}

void TIndexList::ReadStoredArray(int32_t index_no) {
  TIndex& index = At(index_no);
  if (!index.in_file) return;
  index.in_file = false;
  if (!index.built) return;  // sorted instead
  const size_t bytes = static_cast<size_t>(std::max(index.file_count, 0)) * 4;
  std::vector<uint8_t> stored(bytes);
  bool ok = stored_arrays_ != nullptr;
  if (ok && bytes > 0) {
    stored_arrays_->Seek(static_cast<int32_t>(index.file_offset), 0);
    ok = stored_arrays_->Read(stored) == static_cast<int32_t>(bytes);
  }
  std::vector<std::vector<int32_t>> arrays;
  if (ok) ok = ParseIndexArrays(stored, 0, 1, index.file_count, arrays);
  if (ok) {
    index.array = std::move(arrays[0]);
    return;
  }
  // A damaged array: it and every array not read yet are sorted from the records now.
  for (TIndex& other : indexes_) {
    if (&other != &index && !other.in_file) continue;
    other.in_file = false;
    other.built = false;
    other.array.clear();
  }
  for (int32_t i = 0; i < Count(); ++i) BuildIndex(i);
}

int32_t TIndexList::FindIndex(std::string_view name) const {
  for (size_t i = 0; i < indexes_.size(); ++i)
    if (SameName(indexes_[i].header.IndexName, name)) return static_cast<int32_t>(i);
  return -1;
}

void TIndexList::Report(int32_t index_no, int32_t percent) {
  if (progress_enabled_ && progress_) progress_(index_no, percent);
}

// ------------------------------------------------------------------------ definitions

int32_t TIndexList::AddChecked(IndexHeaderType header, bool batch) {
  CatchUp();
  TIndex index;
  index.header = std::move(header);
  indexes_.push_back(std::move(index));
  const int32_t number = Count() - 1;
  try {
    BuildIndex(number);
  } catch (...) {
    indexes_.pop_back();
    throw;
  }
  RewriteFile(batch);
  return number;
}

void TIndexList::CreateAutomaticIndexes(bool per_field) {
  const TTableHeaders& table = Table();
  IndexHeaderType id;
  id.IndexName = "@" + table.header.AutoIncFieldName;
  id.SetKeyFieldCount(1);
  id.KeyFields[0] = kRecordIdField;
  id.SetAscendingBit(0, true);
  id.IndexOptions = kIndexUnique;
  AddChecked(std::move(id), true);
  if (!per_field) return;

  for (size_t f = 0; f < table.fields.size(); ++f) {
    const FieldHeaderType& field = table.fields[f];
    if (IsBLOBType(field.FieldType) || field.FieldType == kFtBytes ||
        !IsIndexableType(field.FieldType))
      continue;
    const bool text = IsStringType(field.FieldType);
    for (int pass = text ? 0 : 1; pass < 2; ++pass) {
      IndexHeaderType h;
      h.IndexName = (pass == 0 ? "@@" : "@") + field.FieldName;
      if (FindIndex(h.IndexName) >= 0) continue;
      h.SetKeyFieldCount(1);
      h.KeyFields[0] = static_cast<int32_t>(f);
      h.SetAscendingBit(0, true);
      if (pass == 0) {
        h.SetCaseInsensitiveBit(0, true);
        h.CaseInsensitiveIndex = 1;
        h.IndexOptions = kIndexCaseInsensitive;
      }
      AddChecked(std::move(h), true);
    }
  }
}

void TIndexList::CreateIndexesForNewTable(bool auto_indexes, std::span<const TIndexDef> defs) {
  for (const TIndexDef& def : defs)
    if (def.Name.empty() || def.Name[0] != '@') CheckIndexName(def.Name);
  indexes_.clear();
  CreateAutomaticIndexes(auto_indexes);
  for (const TIndexDef& def : defs) {
    if (!def.Name.empty() && def.Name[0] == '@') continue;
    AddIndex(def.Name, def.Fields, def.CaseInsFields, def.DescFields, def.Options, true);
  }
}

int32_t TIndexList::InternalAddIndex(std::string_view name, std::span<const std::string> fields,
                                     bool descending, bool case_insensitive, uint8_t options,
                                     std::span<const std::string> case_list,
                                     std::span<const std::string> order_list, bool batch) {
  const TTableHeaders& table = Table();
  if (name.empty()) throw std::runtime_error(kAddIndexError + "name is empty.");
  if (Utf8ToAnsi(name).size() > MaxIndexNameLength(table.header.Version))
    throw std::runtime_error(kAddIndexError + "name length > ." + "253");
  if (fields.empty()) throw std::runtime_error(kAddIndexError + "empty field name list");
  if (order_list.empty()) throw std::runtime_error(kAddIndexError + "empty sort orders list");
  if (IndexExists(name))
    throw std::runtime_error(kAddIndexError + "index \"" + std::string(name) +
                             "\" already exists!");

  IndexHeaderType h;
  h.IndexName = std::string(name);
  h.SetKeyFieldCount(static_cast<int32_t>(fields.size()));
  for (size_t k = 0; k < fields.size(); ++k) {
    const int f = FindFieldNo(table, fields[k]);
    if (f == -2) throw ETblException(1067, {fields[k]});
    bool text = false;
    if (f >= 0) {
      const TFieldType type = table.fields[static_cast<size_t>(f)].FieldType;
      if (!IsIndexableType(type))
        throw std::runtime_error(kAddIndexError + "unsupported field type!");
      text = IsStringType(type);
    }
    h.KeyFields[k] = f;
    const int32_t kk = static_cast<int32_t>(k);
    h.SetAscendingBit(kk, !(k < order_list.size() && SameName(order_list[k], "down")));
    h.SetCaseInsensitiveBit(kk, text && k < case_list.size() && SameName(case_list[k], "yes"));
  }
  h.CaseInsensitiveIndex = case_insensitive ? 1 : 0;
  h.DescendingIndex = descending ? 1 : 0;
  h.IndexOptions = options;
  return AddChecked(std::move(h), batch);
}

int32_t TIndexList::AddIndex(std::string_view name, std::string_view fields,
                             std::string_view case_ins_fields, std::string_view desc_fields,
                             uint8_t options, bool batch) {
  CheckIndexName(name);
  const std::vector<std::string> names = SplitIndexFieldList(fields);
  const std::vector<std::string> case_names = SplitIndexFieldList(case_ins_fields);
  const std::vector<std::string> desc_names = SplitIndexFieldList(desc_fields);
  const bool all_desc = (options & kIndexDescending) != 0;
  const bool all_case = (options & kIndexCaseInsensitive) != 0;
  std::vector<std::string> case_list, order_list;
  for (const std::string& field : names) {
    if (FindFieldNo(Table(), field) == -2) throw ETblException(1067, {field});
    case_list.emplace_back(all_case || InList(case_names, field) ? "yes" : "no");
    order_list.emplace_back(all_desc || InList(desc_names, field) ? "down" : "up");
  }
  return InternalAddIndex(name, names, all_desc, all_case, options, case_list, order_list, batch);
}

int32_t TIndexList::DeleteIndex(std::string_view name, bool batch) {
  if (!table_open_) throw std::runtime_error(kDeleteIndexError + "table is not opened.");
  if (name.empty()) throw std::runtime_error(kDeleteIndexError + "name is empty.");
  const int32_t number = FindIndex(name);
  if (number < 0)
    throw std::runtime_error(kDeleteIndexError + "index \"" + std::string(name) +
                             "\" doesn't exist!");
  if (Count() == 1) throw std::runtime_error("TEasyDataManager.DeleteIndex - last index deleted!");
  indexes_.erase(indexes_.begin() + number);
  if (std::none_of(indexes_.begin(), indexes_.end(), [](const TIndex& i) { return i.behind; }))
    pending_from_ = -1;
  RewriteFile(batch);
  return number;
}

std::string TIndexList::CreateTemporaryIndex(std::string_view fields,
                                             std::string_view case_ins_fields,
                                             std::string_view desc_fields) {
  std::string name;
  do {
    name = std::string(kTemporaryIndexPrefix) + std::to_string(random_() & 0x7FFFFFFFu);
  } while (IndexExists(name));
  AddIndex(name, fields, case_ins_fields, desc_fields, 0, true);
  return name;
}

void TIndexList::RewriteFile(bool batch) {
  if (!batch && file_ != nullptr && !read_only_) WriteIndexFile(*file_);
}

// ---------------------------------------------------------------------------- sorting

void TIndexList::ReadKey(const TIndex& index, int32_t phys, TIndexKey& key) {
  source_.ReadIndexKey(phys, index.header.KeyFields, key);
}

void TIndexList::ReadKey(const TIndex& index, const TIndexKeyReader& reader, TIndexKey& key) {
  reader(index.header.KeyFields, key);
}

void TIndexList::BuildIndex(int32_t index_no) {
  CatchUp(index_no);
  ReadStoredArray(index_no);
  TIndex& index = At(index_no);
  if (index.built) return;
  try {
    Sort(index, index_no);
  } catch (...) {
    index.built = false;
    throw;
  }
  index.built = true;
}

void TIndexList::Sort(TIndex& index, int32_t index_no) {
  const int32_t n = std::max(RecordCount(), 0);
  TaaIntArray a(static_cast<size_t>(n));
  std::iota(a.begin(), a.end(), 0);
  if (n == 0) {
    index.array = std::move(a);
    return;
  }

  // Every record's key is read once; the sort compares those.
  const TSortKeys keys(source_, index.header, n, scratch_);
  auto cmp = [&keys](int32_t x, int32_t y) { return keys.Compare(x, y); };

  Report(index_no, 0);
  int64_t placed = 0;
  int32_t reported = 0;
  auto done = [&](int64_t count) {
    placed += count;
    const auto percent = static_cast<int32_t>(placed * 100 / n);
    if (percent > reported && percent < 100) {
      reported = percent;
      Report(index_no, percent);
    }
  };

  // The quicksort with the middle entry as pivot. The order of entries with equal keys
  // follows from its exact steps, so they must not change. The smaller part is sorted by
  // recursion and the larger one by the loop (the parts do not overlap, so the order in
  // which they are sorted does not matter) to keep the stack shallow.
  const int32_t last = n - 1;
  std::function<void(int32_t, int32_t)> sort = [&](int32_t lo, int32_t hi) {
    while (lo < hi) {
      const int32_t pivot = a[static_cast<size_t>((lo + hi) / 2)];
      int32_t i = lo;
      int32_t j = hi;
      do {
        while (i < last && cmp(a[static_cast<size_t>(i)], pivot) < 0) ++i;
        while (j > 0 && cmp(a[static_cast<size_t>(j)], pivot) > 0) --j;
        if (i <= j) {
          std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
          ++i;
          --j;
        }
      } while (i <= j);
      if (lo < j && j >= hi)
        throw std::runtime_error("TEasyDataManager.BuildIndex - Sorting error");
      if (i <= lo && i < hi)
        throw std::runtime_error("TEasyDataManager.BuildIndex - Sorting error");
      done(std::max(0, i - j - 1));
      if (!(lo < j)) done(std::max(0, j - lo + 1));
      if (!(i < hi)) done(std::max(0, hi - i + 1));
      const bool left = lo < j;
      const bool right = i < hi;
      if (left && right) {
        if (j - lo < hi - i) {
          sort(lo, j);
          lo = i;
        } else {
          sort(i, hi);
          hi = j;
        }
      } else if (left) {
        hi = j;
      } else if (right) {
        lo = i;
      } else {
        break;
      }
    }
  };
  sort(0, last);
  index.array = std::move(a);
  Report(index_no, 100);
}

void TIndexList::UpdateAllIndexes() {
  CatchUp();
  for (int32_t i = 0; i < Count(); ++i) BuildIndex(i);
}

void TIndexList::RebuildAllIndexes() {
  pending_from_ = -1;  // every record is sorted in
  for (TIndex& index : indexes_) {
    index.built = false;
    index.behind = false;
  }
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    BuildIndex(i);
    Report(-1, (i + 1) * 100 / count);
  }
}

// ---------------------------------------------------------------------- the index file

void TIndexList::WriteIndexFile(TAbstractFile& file) {
  CatchUp();
  const TableHeaderType& table = Table().header;
  std::vector<int32_t> written;
  for (int32_t i = 0; i < Count(); ++i)
    if (!indexes_[static_cast<size_t>(i)].header.IsTemporary()) written.push_back(i);

  std::vector<uint8_t> out;
  AppendIndexFileHeader(out, table.ChangeCounter, static_cast<int32_t>(written.size()),
                        table.Version);
  for (int32_t i : written)
    AppendIndexHeader(out, indexes_[static_cast<size_t>(i)].header, table.Version);
  const int32_t records = std::max(table.RecordCount, 0);
  if (records > 0) {
    // The arrays of exactly the indexes whose headers were written, in the same order.
    for (int32_t i : written) {
      ReadStoredArray(i);
      TIndex& index = indexes_[static_cast<size_t>(i)];
      if (index.built && index.array.size() != static_cast<size_t>(records)) index.built = false;
      BuildIndex(i);
      const size_t at = out.size();
      const TaaIntArray& entries = index.array.Flat();
      out.resize(at + entries.size() * 4);
      for (size_t k = 0; k < entries.size(); ++k) {
        WriteLE<int32_t>(&out[at + 4 * k], entries[k]);
      }
    }
  }
  file.Seek(0, 0);
  file.WriteBuffer(out);
  file.SetSize(static_cast<int32_t>(out.size()));
}

bool TIndexList::StoredChangeCounter(TAbstractFile& file, int32_t& counter) {
  if (file.GetSize() < static_cast<int32_t>(kIndexFileHeaderSize)) return false;
  uint8_t bytes[4];
  file.Seek(0, 0);
  if (file.Read(bytes) != 4) return false;
  counter = ReadLE<int32_t>(bytes);
  return true;
}

bool TIndexList::ReadIndexFile(TAbstractFile& file) {
  const int32_t size = std::max(file.GetSize(), 0);
  const TTableHeaders& table = Table();
  const int32_t records = std::max(table.header.RecordCount, 0);
  // The headers come first; when the file matches the table, the arrays are left in the
  // file and each is read when first used.
  constexpr int32_t kHeadBytes = 64 * 1024;
  if (records > 0 && static_cast<size_t>(size) > kIndexFileHeaderSize) {
    std::vector<uint8_t> head(static_cast<size_t>(std::min(size, kHeadBytes)));
    file.Seek(0, 0);
    head.resize(static_cast<size_t>(std::max(file.Read(head), 0)));
    TIndexFileHeaders parsed = ParseIndexFileHeaders(head, table.header.Version, table.fields);
    const size_t arrays_bytes = static_cast<size_t>(size) -
                                std::min<size_t>(parsed.ArraysOffset, static_cast<size_t>(size));
    if (parsed.Usable && parsed.ArraysOffset <= head.size() &&
        parsed.ChangeCounter == table.header.ChangeCounter &&
        arrays_bytes / 4 / static_cast<size_t>(records) >= parsed.Headers.size()) {
      indexes_.clear();
      pending_from_ = -1;
      stored_arrays_ = &file;
      int64_t offset = static_cast<int64_t>(parsed.ArraysOffset);
      for (IndexHeaderType& h : parsed.Headers) {
        TIndex index;
        index.header = std::move(h);
        index.built = true;
        index.in_file = true;
        index.file_offset = offset;
        index.file_count = records;
        offset += static_cast<int64_t>(records) * 4;
        indexes_.push_back(std::move(index));
      }
      return true;
    }
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.Seek(0, 0);
  const int32_t got = bytes.empty() ? 0 : file.Read(bytes);
  bytes.resize(static_cast<size_t>(std::max(got, 0)));
  const bool loaded = LoadIndexes(bytes);
  if (!loaded && !read_only_) WriteIndexFile(file);
  return loaded;
}

bool TIndexList::LoadIndexes(std::span<const uint8_t> file) {
  const TTableHeaders& table = Table();
  indexes_.clear();
  pending_from_ = -1;
  stored_arrays_ = nullptr;
  TIndexFileHeaders parsed = ParseIndexFileHeaders(file, table.header.Version, table.fields);
  if (!parsed.Usable) {
    CreateAutomaticIndexes(parsed.AutomaticNamesRead > 1 ||
                           (parsed.AutomaticNamesRead == 0 && automatic_when_none_read_));
    return false;
  }
  for (IndexHeaderType& h : parsed.Headers) {
    TIndex index;
    index.header = std::move(h);
    indexes_.push_back(std::move(index));
  }
  const int32_t records = std::max(table.header.RecordCount, 0);
  if (records == 0) {
    for (TIndex& index : indexes_) {
      index.array.clear();
      index.built = true;
    }
    return true;
  }
  std::vector<std::vector<int32_t>> arrays;
  if (parsed.ChangeCounter == table.header.ChangeCounter &&
      ParseIndexArrays(file, parsed.ArraysOffset, indexes_.size(), records, arrays)) {
    for (size_t i = 0; i < indexes_.size(); ++i) {
      indexes_[i].array = std::move(arrays[i]);
      indexes_[i].built = true;
    }
  } else {
    RebuildAllIndexes();
  }
  return true;
}

// ---------------------------------------------------------------------------- lookups

int TIndexList::CompareAt(TIndex& index, const TIndexKey& key, int32_t pos, int32_t field_count,
                          bool partial) {
  ReadKey(index, index.array[static_cast<size_t>(pos)], scratch_);
  return CompareIndexKeys(index.header, key, scratch_, field_count, partial);
}

// The halving search: where `key` goes among the entries. Equal keys stop it at the first
// equal entry met.
int32_t TIndexList::HalvingSearch(TIndex& index, const TIndexKey& key, int32_t field_count,
                                  bool partial) {
  return HalvingSearchOver(static_cast<int32_t>(index.array.size()), [&](int32_t pos) {
    return CompareAt(index, key, pos, field_count, partial);
  });
}

int32_t TIndexList::InsertionPosition(int32_t index_no, const TIndexKey& key, int32_t field_count,
                                      bool partial) {
  BuildIndex(index_no);
  return HalvingSearch(At(index_no), key, field_count, partial);
}

int32_t TIndexList::FindKey(const TIndexKey& key, int32_t index_no, bool exact, bool last,
                            int32_t field_count, bool partial) {
  BuildIndex(index_no);
  TIndex& index = At(index_no);
  const auto n = static_cast<int32_t>(index.array.size());
  int32_t pos = HalvingSearch(index, key, field_count, partial);
  if (pos >= n) return exact ? -1 : n - 1;
  if (CompareAt(index, key, pos, field_count, partial) != 0) return exact ? -1 : pos;
  if (last) {
    while (pos + 1 < n && CompareAt(index, key, pos + 1, field_count, partial) == 0) ++pos;
  } else {
    while (pos > 0 && CompareAt(index, key, pos - 1, field_count, partial) == 0) --pos;
  }
  return pos;
}

// Entries with equal keys are not ordered by record, so the run of entries equal to the
// record's key is searched for it; a record outside its run (an index that fell out of
// step with the records) is still found by a scan of the whole array.
int32_t TIndexList::PositionOf(TIndex& index, int32_t phys, const TIndexKey& key) {
  const auto n = static_cast<int32_t>(index.array.size());
  int32_t pos = HalvingSearch(index, key, -1, false);
  if (pos < n && CompareAt(index, key, pos, -1, false) == 0) {
    while (pos > 0 && CompareAt(index, key, pos - 1, -1, false) == 0) --pos;
    for (int32_t q = pos; q < n; ++q) {
      if (index.array[static_cast<size_t>(q)] == phys) return q;
      if (CompareAt(index, key, q, -1, false) != 0) break;
    }
  }
  return static_cast<int32_t>(index.array.Find(phys));
}

int32_t TIndexList::RecordPosition(int32_t index_no, int32_t phys) {
  BuildIndex(index_no);
  TIndex& index = At(index_no);
  if (phys < 0 || phys >= RecordCount()) return -1;
  TIndexKey key;
  ReadKey(index, phys, key);
  return PositionOf(index, phys, key);
}

// ------------------------------------------------------------------------ maintenance

bool TIndexList::MaintainIndexesNow() {
  const int64_t now = ticks_();
  if (any_change_ && now - last_change_tick_ < kBurstGapMSecs)
    ++quick_changes_;
  else
    quick_changes_ = 0;
  any_change_ = true;
  last_change_tick_ = now;
  return quick_changes_ <= kMaxBurstChanges;
}

std::vector<bool> TIndexList::PrepareMaintenance(int32_t current_index, int32_t records_before) {
  std::vector<bool> maintain(indexes_.size(), true);
  if (records_before > kMaintainAllAbove) {
    UpdateAllIndexes();
    return maintain;
  }
  if (MaintainIndexesNow()) return maintain;
  for (size_t i = 0; i < indexes_.size(); ++i) {
    if (static_cast<int32_t>(i) == current_index) continue;
    maintain[i] = false;
    indexes_[i].built = false;
  }
  return maintain;
}

int32_t TIndexList::RecordInserted(int32_t current_index) {
  CatchUp();
  const int32_t records = RecordCount();
  const int32_t phys = records - 1;
  const std::vector<bool> maintain = PrepareMaintenance(current_index, records - 1);
  int32_t result = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (!maintain[static_cast<size_t>(i)]) continue;
    ReadStoredArray(i);
    TIndex& index = indexes_[static_cast<size_t>(i)];
    int32_t pos;
    if (index.built && index.array.size() == static_cast<size_t>(records - 1)) {
      TIndexKey key;
      ReadKey(index, phys, key);
      pos = HalvingSearch(index, key, -1, false);
      index.array.Insert(static_cast<size_t>(pos), phys);
    } else {
      // Sorted from the records, which already hold the new one (unless that has just
      // happened while bringing every index up to date).
      if (!index.built || index.array.size() != static_cast<size_t>(records)) {
        index.built = false;
        BuildIndex(i);
      }
      pos = i == current_index ? RecordPosition(i, phys) : -1;
    }
    if (i == current_index) result = pos;
  }
  return result;
}

int32_t TIndexList::RecordUpdated(int32_t current_index, int32_t phys,
                                  const TIndexKeyReader& new_record) {
  CatchUp();
  const std::vector<bool> maintain = PrepareMaintenance(current_index, RecordCount());
  int32_t result = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (!maintain[static_cast<size_t>(i)]) continue;
    BuildIndex(i);
    TIndex& index = indexes_[static_cast<size_t>(i)];
    TIndexKey old_key, new_key;
    ReadKey(index, phys, old_key);
    ReadKey(index, new_record, new_key);
    const bool key_changed = CompareIndexKeys(index.header, new_key, old_key) != 0;
    // A record whose key did not change keeps its place; only the current index has to say
    // where that is. (Finding it costs a search that reads records, for every index.)
    if (!key_changed && i != current_index) continue;
    const int32_t old_pos = PositionOf(index, phys, old_key);
    if (old_pos < 0) {
      // Not in the index: it is sorted again from the records when next used.
      index.built = false;
      continue;
    }
    int32_t pos = old_pos;
    if (key_changed) {
      const int32_t target = HalvingSearch(index, new_key, -1, false);
      index.array.Erase(static_cast<size_t>(old_pos));
      pos = target > old_pos ? target - 1 : target;
      index.array.Insert(static_cast<size_t>(pos), phys);
    }
    if (i == current_index) result = pos;
  }
  return result;
}

int32_t TIndexList::RecordDeleted(int32_t current_index, int32_t phys) {
  CatchUp();
  const int32_t last = RecordCount() - 1;
  const std::vector<bool> maintain = PrepareMaintenance(current_index, RecordCount());
  int32_t result = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (!maintain[static_cast<size_t>(i)]) continue;
    BuildIndex(i);
    TIndex& index = indexes_[static_cast<size_t>(i)];
    TIndexKey key;
    ReadKey(index, phys, key);
    const int32_t pos = PositionOf(index, phys, key);
    if (pos < 0)
      throw std::runtime_error(
          "TEasyDataManager.aaDeleteRecord - invalid record Number, recPos = " +
          std::to_string(phys));
    index.array.Erase(static_cast<size_t>(pos));
    int32_t moved = 0;
    if (phys < last) {
      ReadKey(index, last, key);
      moved = PositionOf(index, last, key);
      if (moved < 0)
        throw std::runtime_error(
            "TEasyDataManager.aaDeleteRecord - invalid record Number, last = " +
            std::to_string(last));
      index.array.Set(static_cast<size_t>(moved), phys);
    }
    if (i == current_index) result = moved;
  }
  return result;
}

void TIndexList::RecordsCleared() {
  pending_from_ = -1;
  for (TIndex& index : indexes_) {
    index.array.clear();
    index.built = true;
    index.in_file = false;
    index.behind = false;
  }
}

// ------------------------------------------------------------------- bulk appending

void TIndexList::RecordAppended(int32_t current_index) {
  const int32_t records = RecordCount();
  if (pending_from_ >= 0 && records - 1 == pending_to_ &&
      std::all_of(indexes_.begin(), indexes_.end(), [](const TIndex& i) { return i.behind; })) {
    pending_to_ = records;
    return;
  }
  CatchUp();
  // Held back only where RecordInserted would insert into every index as it is: more than
  // 10 records before and every index built with exactly those.
  bool defer = records - 1 > kMaintainAllAbove && !indexes_.empty();
  for (int32_t i = 0; i < Count() && defer; ++i) {
    ReadStoredArray(i);
    const TIndex& index = indexes_[static_cast<size_t>(i)];
    defer = index.built && index.array.size() == static_cast<size_t>(records - 1);
  }
  if (!defer) {
    RecordInserted(current_index);
    return;
  }
  pending_from_ = records - 1;
  pending_to_ = records;
  for (TIndex& index : indexes_) index.behind = true;
}

void TIndexList::CatchUp(int32_t index_no) {
  if (pending_from_ < 0) return;
  const int32_t from = pending_from_;
  const int32_t to = pending_to_;
  std::vector<size_t> chosen;
  for (size_t i = 0; i < indexes_.size(); ++i)
    if (indexes_[i].behind && (index_no < 0 || static_cast<size_t>(index_no) == i))
      chosen.push_back(i);
  try {
    // Every key field of the chosen indexes is read once.
    std::vector<int32_t> fields;
    for (size_t i : chosen)
      for (int32_t f : indexes_[i].header.KeyFields)
        if (f != kRecordIdField && std::find(fields.begin(), fields.end(), f) == fields.end())
          fields.push_back(f);
    if (!chosen.empty()) {
      TKeyColumns columns(source_, std::move(fields), to, scratch_);
      for (size_t i : chosen) {
        InsertAppended(indexes_[i], from, to, columns);
        indexes_[i].behind = false;
      }
    }
  } catch (...) {
    // An index left without the appended records is sorted from the records when next used.
    for (size_t i : chosen) {
      TIndex& index = indexes_[i];
      if (index.behind && index.array.size() != static_cast<size_t>(to)) index.built = false;
      index.behind = false;
    }
    if (std::none_of(indexes_.begin(), indexes_.end(), [](const TIndex& i) { return i.behind; }))
      pending_from_ = -1;
    throw;
  }
  if (std::none_of(indexes_.begin(), indexes_.end(), [](const TIndex& i) { return i.behind; }))
    pending_from_ = -1;
}

void TIndexList::InsertAppended(TIndex& index, int32_t from, int32_t to, TKeyColumns& columns) {
  if (!index.built || index.in_file || index.array.size() != static_cast<size_t>(from)) {
    index.built = false;  // sorted from the records when next used
    return;
  }
  // Worked on as one array; put back on every way out.
  struct TFlat {
    TIndexEntries& into;
    TaaIntArray entries;
    ~TFlat() { into = std::move(entries); }
  } flat{index.array, index.array.TakeFlat()};
  TaaIntArray& entries = flat.entries;
  const auto n = static_cast<size_t>(to);
  const IndexHeaderType& header = index.header;
  const int32_t key_fields =
      std::min<int32_t>(header.KeyFieldCount, static_cast<int32_t>(header.KeyFields.size()));
  // The key comparison over ranks: per key field the ranks (none for the record ID).
  std::vector<const std::vector<int32_t>*> ranks(static_cast<size_t>(key_fields), nullptr);
  bool ranked = true;
  for (int32_t k = 0; k < key_fields && ranked; ++k) {
    const int32_t f = header.KeyFields[static_cast<size_t>(k)];
    if (f == kRecordIdField) continue;
    ranks[static_cast<size_t>(k)] = columns.Ranks(f, header.IgnoresCase(k));
    ranked = ranks[static_cast<size_t>(k)] != nullptr;
  }
  // Without ranks (or with entries out of order) one by one with the key comparison itself.
  auto one_by_one = [&] {
    index.array = std::move(entries);  // the search reads the index's own entries
    TIndexKey key;
    for (int32_t p = from; p < to; ++p) {
      ReadKey(index, p, key);
      const int32_t pos = HalvingSearch(index, key, -1, false);
      index.array.Insert(static_cast<size_t>(pos), p);
    }
    entries = index.array.TakeFlat();
  };
  if (!ranked) {
    one_by_one();
    return;
  }
  auto compare = [&](int32_t x, int32_t y) {
    for (int32_t k = 0; k < key_fields; ++k) {
      const std::vector<int32_t>* r = ranks[static_cast<size_t>(k)];
      const int32_t a = r ? (*r)[static_cast<size_t>(x)] : columns.Id(x);
      const int32_t b = r ? (*r)[static_cast<size_t>(y)] : columns.Id(y);
      if (a != b) return (a < b) != header.SortsDescending(k) ? -1 : 1;
    }
    return 0;
  };

  // Keys strictly rising through the entries there and on through the records appended (the
  // record-ID index of rows copied in, say): each appended record goes after all the others,
  // where the search would put it.
  bool rising = true;
  for (size_t i = 1; i < entries.size() && rising; ++i)
    rising = compare(entries[i - 1], entries[i]) < 0;
  for (int32_t p = from; p < to && rising; ++p)
    rising =
        (p == from ? entries.empty() || compare(entries.back(), p) < 0 : compare(p - 1, p) < 0);
  if (rising) {
    entries.reserve(n);
    for (int32_t p = from; p < to; ++p) entries.push_back(p);
    return;
  }

  // Each record's group of equal keys, the groups numbered in key order.
  std::vector<int32_t> group(n);
  std::vector<int32_t> group_start;  // first position of each group in the final array
  if (key_fields == 1 && ranks[0] != nullptr) {
    // One field: its ranks are the groups (counted into place).
    const std::vector<int32_t>& r = *ranks[0];
    const int32_t top = n > 0 ? *std::max_element(r.begin(), r.end()) : 0;
    const bool descending = header.SortsDescending(0);
    std::vector<int32_t> sizes(static_cast<size_t>(top) + 1, 0);
    for (size_t p = 0; p < n; ++p) {
      group[p] = descending ? top - r[p] : r[p];
      ++sizes[static_cast<size_t>(group[p])];
    }
    group_start.resize(sizes.size());
    int32_t at = 0;
    for (size_t g = 0; g < sizes.size(); ++g) {
      group_start[g] = at;
      at += sizes[g];
    }
  } else {
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&compare](int32_t x, int32_t y) {
      const int c = compare(x, y);
      return c != 0 ? c < 0 : x < y;
    });
    for (size_t i = 0; i < n; ++i) {
      if (i == 0 || compare(order[i - 1], order[i]) != 0)
        group_start.push_back(static_cast<int32_t>(i));
      group[static_cast<size_t>(order[i])] = static_cast<int32_t>(group_start.size()) - 1;
    }
  }
  const size_t groups = group_start.size();
  // The entries already there must be in key order for the search to be foreseeable.
  for (size_t i = 1; i < entries.size(); ++i) {
    if (group[static_cast<size_t>(entries[i - 1])] > group[static_cast<size_t>(entries[i])]) {
      one_by_one();
      return;
    }
  }

  // Where the halving search puts each record among the equal keys before it: with a run of
  // equal entries at [a, b) among `size` entries, its steps depend only on a, b and size.
  TCountTree present(groups);
  std::vector<int32_t> in_group(groups, 0);
  for (int32_t e : entries) {
    const auto g = static_cast<size_t>(group[static_cast<size_t>(e)]);
    present.Add(g, 1);
    ++in_group[g];
  }
  std::vector<int32_t> offset(n - static_cast<size_t>(from));
  for (int32_t p = from; p < to; ++p) {
    const auto g = static_cast<size_t>(group[static_cast<size_t>(p)]);
    const int32_t a = present.Before(g);
    const int32_t b = a + in_group[g];
    const int32_t pos =
        HalvingSearchOver(p, [a, b](int32_t q) { return q < a ? 1 : (q >= b ? -1 : 0); });
    offset[static_cast<size_t>(p - from)] = pos - a;
    present.Add(g, 1);
    ++in_group[g];
  }

  // The final array: each group's records fill its run of slots. Going back from the last
  // record appended, each goes to the free slot its offset names within its group (the
  // later ones hold theirs already); the entries that were there fill the rest in order.
  TaaIntArray result(n);
  std::vector<uint8_t> taken(n, 0);
  TCountTree free_slots(n, true);
  for (int32_t p = to - 1; p >= from; --p) {
    const auto g = static_cast<size_t>(group[static_cast<size_t>(p)]);
    const int32_t rank = free_slots.Before(static_cast<size_t>(group_start[g])) +
                         offset[static_cast<size_t>(p - from)] + 1;
    const size_t slot = free_slots.Find(rank);
    result[slot] = p;
    taken[slot] = 1;
    free_slots.Add(slot, -1);
  }
  std::vector<int32_t> next = group_start;
  for (int32_t e : entries) {
    auto& slot = next[static_cast<size_t>(group[static_cast<size_t>(e)])];
    while (taken[static_cast<size_t>(slot)]) ++slot;
    result[static_cast<size_t>(slot)] = e;
    ++slot;
  }
  entries = std::move(result);
}

}  // namespace hv
