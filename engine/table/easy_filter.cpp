// The filter language of the table dataset: binding a parsed Filter to the dataset's
// fields and evaluating it over the table, through indexes where a condition allows.
#include <algorithm>
#include <numeric>

#include "engine/table/easy_dataset.h"
#include "engine/table/index_key.h"

namespace hv {

namespace {

class TDatasetFieldSource : public TSearchFieldSource {
 public:
  explicit TDatasetFieldSource(const TEasyDataset& dataset) : dataset_(dataset) {}
  // The stored fields (the field objects do not exist yet while the dataset opens; the
  // data fields come first in the same order).
  int FieldIndex(std::string_view name) const override {
    return dataset_.FieldDefs().IndexOf(name);
  }
  TFieldType FieldType(int index) const override { return dataset_.FieldDefs()[index].Type; }
  std::string TableName() const override { return dataset_.TableNameValue(); }

 private:
  const TEasyDataset& dataset_;
};

class TPhysRecord : public TSearchRecord {
 public:
  explicit TPhysRecord(TEasyDataset& dataset) : dataset_(dataset) {}
  TETblValue FieldValue(int index) const override { return dataset_.ReadStoredValue(phys, index); }
  int32_t phys = 0;

 private:
  TEasyDataset& dataset_;
};

}  // namespace

// Reads one field of a physical record. During a scan, or while a condition is tested on a copy,
// it uses the record held in scan_record_ for that same phys instead of going to the cache. A
// stored BLOB field comes back as a typed NULL or as its bytes read apart from the record. Every
// other field goes through ReadStoredField.
TETblValue TEasyDataset::ReadStoredValue(int32_t phys, int field_index) {
  TEasyDatasetLock lock(*this);
  const std::span<const uint8_t> record =
      phys == scan_phys_ && !scan_record_.empty() ? scan_record_ : manager_->GetRecordPtr(phys);
  // at() throws for a field index outside the storage map. A negative storage number skips the
  // BLOB branch.
  const int32_t f = storage_field_.at(static_cast<size_t>(field_index));
  const TFieldType type = FieldDefs()[field_index].Type;
  if (f >= 0 && IsBLOBType(type)) {
    TETblValue value;
    if (manager_->Layout().IsFieldNull(record, f)) {
      value.SetNull(type);
      return value;
    }
    std::vector<uint8_t> bytes;
    manager_->ReadBLOBValue(bytes, f, phys);
    const bool empty = bytes.empty();
    value.SetRaw(type, std::move(bytes), empty);
    return value;
  }
  return ReadStoredField(record, field_index);
}

// Gives a view of a string field straight into the record bytes. It is false, leaving text
// untouched, when there is no manager, the index is out of range, the field is not stored, the
// definition or layout is not a string, or the span is not exactly one record. The view lasts only
// as long as record's bytes.
bool TEasyDataset::StoredString(std::span<const uint8_t> record, int field_index,
                                std::string_view& text) const {
  if (manager_ == nullptr || field_index < 0 ||
      static_cast<size_t>(field_index) >= storage_field_.size()) {
    return false;
  }
  const int32_t f = storage_field_[static_cast<size_t>(field_index)];
  if (f < 0 || FieldDefs()[field_index].Type != kFtString) return false;
  const TRecordLayout& layout = manager_->Layout();
  if (layout.Field(f).FieldType != kFtString ||
      record.size() != static_cast<size_t>(layout.RecSize())) {
    return false;
  }
  text = layout.StringView(record, f);
  return true;
}

// Parses and binds again only when the text or options changed or the parser is not both parsed
// and bound.
void TEasyDataset::PrepareFilter(TSearchParser& parser, std::string& parsed_text,
                                 uint32_t& bound_options, const std::string& text,
                                 uint32_t options) {
  if (parser.Parsed() && parser.Bound() && parsed_text == text && bound_options == options) return;
  // Cleared first so that if Parse or Bind throws, the next call does not take the stale text as a
  // match and retries.
  parsed_text.clear();
  parser.Parse(text);
  parser.Bind(TDatasetFieldSource(*this), options);
  parsed_text = text;
  bound_options = options;
}

// Answers a single condition from the first ascending index whose first key is the field. It fills
// out with physical record numbers in ascending order; false leaves out untouched and the caller
// tests every record.
bool TEasyDataset::IndexAnswer(const TSearchIndexUse& use, std::vector<int32_t>& out) {
  const int32_t f = StoredFieldNo(use.field_index);
  if (f == -2) return false;
  const TFieldType type = FieldDefs()[use.field_index].Type;
  const bool text = IsStringType(type);
  // The keys starting with a text do not form one run of a locale-ordered index: "WII"
  // sorts between "Wii" and "Wii U", accents weigh only after the letters that follow. A
  // prefix comparison is answered record by record.
  if (text && use.partial && use.key != nullptr) return false;
  TIndexList& list = manager_->Indexes();
  int32_t index_no = -1;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const IndexHeaderType& h = list.Header(i);
    if (h.KeyFieldCount < 1 || h.KeyFields[0] != f || h.SortsDescending(0)) continue;
    // A text index must compare with the same case rule as the condition, or its runs of equal
    // keys differ from the condition's.
    if (text && h.IgnoresCase(0) != use.ignore_case) continue;
    index_no = i;
    break;
  }
  if (index_no < 0) return false;
  // Sorted before its array is read, since the positions below index into it.
  list.BuildIndex(index_no);
  const auto n = static_cast<int32_t>(list.Array(index_no).size());
  // NULL keys sort first; the record ID is never NULL.
  int32_t first_value = 0;
  if (f != kRecordIdField) {
    TIndexKey null_key;
    MakeKey(index_no, {TETblValue()}, null_key);
    // first_value is the position just past the NULL keys, e.g. 3 when three of ten entries are
    // NULL.
    first_value = UpperBound(index_no, null_key, 1, false);
  }
  // Without a key only the NULL and NOT NULL answers are meaningful, and they use first_value
  // alone.
  int32_t lo = first_value, hi = first_value;
  if (use.key != nullptr) {
    TIndexKey key;
    if (!MakeKey(index_no, {*use.key}, key)) return false;
    lo = LowerBound(index_no, key, 1, false);
    hi = UpperBound(index_no, key, 1, false);
  }
  std::vector<std::pair<int32_t, int32_t>> runs;
  // Example with keys NULL,1,2,2,5 and key 2: first_value 1, lo 2, hi 4, n 5. Less takes [1,2),
  // GreaterOrEqual [2,5), NotEqual [1,2) and [4,5), Null [0,1).
  switch (use.answer) {
    case TSearchIndexUse::kEqual:
      runs = {{lo, hi}};
      break;
    case TSearchIndexUse::kLess:
      runs = {{first_value, lo}};
      break;
    case TSearchIndexUse::kLessOrEqual:
      runs = {{first_value, hi}};
      break;
    case TSearchIndexUse::kGreater:
      runs = {{hi, n}};
      break;
    case TSearchIndexUse::kGreaterOrEqual:
      runs = {{lo, n}};
      break;
    case TSearchIndexUse::kNotEqual:
      runs = {{first_value, lo}, {hi, n}};
      break;
    case TSearchIndexUse::kNull:
      runs = {{0, first_value}};
      break;
    case TSearchIndexUse::kNotNull:
      runs = {{first_value, n}};
      break;
  }
  const TaaIntArray& arr = list.Array(index_no);
  out.clear();
  for (auto [a, b] : runs) {
    for (int32_t p = std::max(a, 0); p < std::min(b, n); ++p)
      out.push_back(arr[static_cast<size_t>(p)]);
  }
  // Index order is key order; sorting gives physical order, the same order the record-by-record
  // scan produces.
  std::sort(out.begin(), out.end());
  return true;
}

// Under the dataset lock, each leaf condition yields its matching physical records, from an index
// when possible or by testing every record. MatchSet combines them, starting from the set of all
// records, and the result holds one byte per record, 1 where it matches.
std::vector<uint8_t> TEasyDataset::EvaluateFilter(const TSearchParser& parser) {
  TEasyDatasetLock lock(*this);
  const int32_t n = manager_->RecordCount();
  TSearchParser::TRecordSet all(static_cast<size_t>(n));
  std::iota(all.begin(), all.end(), 0);
  TPhysRecord record(*this);
  auto leaf = [&](const TSearchCondition& condition) {
    TSearchParser::TRecordSet out;
    if (const std::optional<TSearchIndexUse> use = condition.IndexUse()) {
      if (IndexAnswer(*use, out)) return out;
    }
    for (int32_t p = 0; p < n; ++p) {
      // TPhysRecord reads through ReadStoredValue for this phys, so the condition sees the stored
      // value of each field.
      record.phys = p;
      if (condition.Matches(record)) out.push_back(p);
    }
    return out;
  };
  const TSearchParser::TRecordSet set = parser.MatchSet(leaf, all);
  std::vector<uint8_t> match(static_cast<size_t>(n), 0);
  for (int32_t p : set) match[static_cast<size_t>(p)] = 1;
  return match;
}

}  // namespace hv
