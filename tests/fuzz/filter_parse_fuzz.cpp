// Arbitrary text through the filter parser: it parses or raises std::runtime_error with a
// message. What parses is bound to a fixed set of fields under every option combination
// and tested on fixed rows; the set evaluation through the conditions' index answers must
// select the same rows as the record test. Anything else (a crash, a sanitizer report,
// another exception, a disagreement) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/table/search_parser.h"

namespace {

using hv::TETblValue;

struct Field {
  const char* name;
  hv::TFieldType type;
};

// The mixed case and the non-ASCII name exercise the case-insensitive lookup. MakeRows writes
// values by position, so the order of this table must match it.
const Field kFields[] = {{"ID", hv::kFtInteger},     {"art", hv::kFtString},
                         {"Titel", hv::kFtString},   {"wieoft", hv::kFtSmallInt},
                         {"rate", hv::kFtFloat},     {"fav", hv::kFtBoolean},
                         {"note", hv::kFtMemo},      {"wide", hv::kFtWideString},
                         {"Datum", hv::kFtDate},     {"zeit", hv::kFtTime},
                         {"Bild", hv::kFtBlob},      {"big", hv::kFtLargeInt},
                         {"w", hv::kFtWord},         {"cur", hv::kFtCurrency},
                         {"stamp", hv::kFtDateTime}, {"satzzähler", hv::kFtAutoInc}};
constexpr int kFieldCount = static_cast<int>(sizeof(kFields) / sizeof(kFields[0]));

// Names are found by a linear, case-insensitive search, and an unknown name gives -1.
class Fields : public hv::TSearchFieldSource {
 public:
  int FieldIndex(std::string_view name) const override {
    for (int i = 0; i < kFieldCount; ++i) {
      if (hv::AnsiSameText(kFields[i].name, name)) return i;
    }
    return -1;
  }
  hv::TFieldType FieldType(int index) const override { return kFields[index].type; }
  std::string TableName() const override { return "fuzz"; }
};

class Row : public hv::TSearchRecord {
 public:
  explicit Row(std::vector<TETblValue> values) : values_(std::move(values)) {}
  // at() throws std::out_of_range, which no catch below takes, so a field index out of range
  // reaches the fuzzer as a finding.
  TETblValue FieldValue(int index) const override { return values_.at(index); }

 private:
  std::vector<TETblValue> values_;
};

// Rows 0 and 1 get values with quotes, an underscore, a percent sign and umlauts; row 2 stays all
// null. Field 10 (Bild) is null in every row. For example, wieoft is r*7-3, so -3 and 4, and w is
// r*60000, so 0 and 60000.
std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  for (int r = 0; r < 3; ++r) {
    std::vector<TETblValue> values(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i) values[i].SetNull(kFields[i].type);
    if (r < 2) {
      values[0].SetInteger(r + 1);
      values[1].SetString(r == 0 ? "Cheats" : "cheats2");
      values[2].SetString(r == 0 ? "Doom 'II'" : "Über_100%");
      values[3].SetSmallInt(static_cast<int16_t>(r * 7 - 3));
      values[4].SetFloat(r == 0 ? 2.5 : -0.125);
      values[5].SetBoolean(r == 0);
      values[6].SetMemo(r == 0 ? "a note" : "ÄÖÜ note%");
      values[7].SetWideStringUtf8(r == 0 ? "wide" : "Ärger");
      values[8].SetDate(44000 + r);
      values[9].SetTime(0.25 * (r + 1));
      values[11].SetLargeInt(r == 0 ? 5000000000LL : -1);
      values[12].SetWord(static_cast<uint16_t>(r * 60000));
      values[13].SetCurrency(1.5 * r);
      values[14].SetDateTime(44000.5 + r);
      values[15].SetAutoInc(r + 100);
    }
    rows.emplace_back(std::move(values));
  }
  return rows;
}

// What an index answers for one condition, as TSearchIndexUse describes it.
std::vector<int32_t> IndexAnswer(const hv::TSearchIndexUse& use, const std::vector<Row>& rows) {
  std::vector<int32_t> out;
  for (size_t r = 0; r < rows.size(); ++r) {
    const TETblValue key = rows[r].FieldValue(use.field_index);
    bool in = false;
    if (use.answer == hv::TSearchIndexUse::kNull) {
      in = key.IsNull();
    } else if (use.answer == hv::TSearchIndexUse::kNotNull) {
      in = !key.IsNull();
    } else if (!key.IsNull()) {
      // The partial and ignore_case flags of the index use are passed through, so the simulated
      // index compares the way the condition asked.
      const int c = hv::Compare(key, *use.key, use.partial, use.ignore_case);
      switch (use.answer) {
        case hv::TSearchIndexUse::kEqual:
          in = c == hv::kCmpEqual;
          break;
        case hv::TSearchIndexUse::kLess:
          in = c == hv::kCmpLess;
          break;
        case hv::TSearchIndexUse::kLessOrEqual:
          in = c == hv::kCmpLess || c == hv::kCmpEqual;
          break;
        case hv::TSearchIndexUse::kGreater:
          in = c == hv::kCmpGreater;
          break;
        case hv::TSearchIndexUse::kGreaterOrEqual:
          in = c == hv::kCmpGreater || c == hv::kCmpEqual;
          break;
        case hv::TSearchIndexUse::kNotEqual:
          in = c == hv::kCmpLess || c == hv::kCmpGreater;
          break;
        default:
          break;
      }
    }
    if (in) out.push_back(static_cast<int32_t>(r));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The locale is set once per process, so case folding and comparisons behave the same for every
  // input.
  static const bool pinned = [] {
    hv::SetEngineLocale("en_US");
    return true;
  }();
  (void)pinned;
  static const Fields fields;
  static const std::vector<Row> rows = MakeRows();

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hv::TSearchParser parser;
  try {
    // A parse error must carry a non-empty message. Any exception that is not a std::runtime_error
    // escapes and counts as a finding.
    parser.Parse(text);
  } catch (const std::runtime_error& e) {
    if (std::string_view(e.what()).empty()) std::abort();
    return 0;
  }
  (void)parser.Conditions();
  (void)parser.RequiredConditions();

  std::vector<int32_t> all;
  for (size_t r = 0; r < rows.size(); ++r) all.push_back(static_cast<int32_t>(r));
  // The values 0 to 3 cover every combination of the two lowest option bits.
  for (uint32_t options = 0; options < 4; ++options) {
    try {
      parser.Bind(fields, options);
    } catch (const std::runtime_error& e) {
      if (std::string_view(e.what()).empty()) std::abort();
      continue;
    }
    try {
      std::vector<int32_t> matched;
      for (size_t r = 0; r < rows.size(); ++r) {
        if (parser.Matches(rows[r])) matched.push_back(static_cast<int32_t>(r));
      }
      // A condition that reports an index use is answered by the simulated index; any other
      // condition is answered by testing each row.
      const auto leaf = [&](const hv::TSearchCondition& condition) {
        if (auto use = condition.IndexUse()) return IndexAnswer(*use, rows);
        std::vector<int32_t> scan;
        for (size_t r = 0; r < rows.size(); ++r) {
          if (condition.Matches(rows[r])) scan.push_back(static_cast<int32_t>(r));
        }
        return scan;
      };
      // MatchSet starts from all rows and combines the leaf answers. The result is compared as a
      // vector, so it must list the same rows in the same ascending order as the record test.
      if (parser.MatchSet(leaf, all) != matched) std::abort();
    } catch (const std::runtime_error& e) {
      // A comparison the value types do not allow (coded errors 25 and 28).
      if (std::string_view(e.what()).empty()) std::abort();
    }
  }
  return 0;
}
