// Record conditions evaluated row by row, without any storage underneath: 100 000 rows of
// catalogue-shaped values (titles of three words and a number as the query benchmark makes
// them, a rate 0..5, a console system) kept in memory and handed to the expression borrowed,
// as a table dataset hands out its record bytes. Each case parses and binds its condition
// once and evaluates it for every row; the time per iteration is one pass over all rows.
//   bench_expression [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/container/locale_text.h"
#include "engine/sql/expression.h"
#include "engine/sql/field_source.h"
#include "engine/sql/lexer.h"

namespace {

using namespace hv;

constexpr int kRows = 100000;

const char* const kWords[] = {"Doom",  "quake",   "Myst",   "Zelda",  "Garage", "Racer",
                              "Star",  "Legends", "Battle", "Knight", "Space",  "Village",
                              "Crypt", "Island",  "Rage",   "Sage",   "Half",   "Life"};
const char* const kSystems[] = {"Wii",      "Wii U", "PS2", "PS3", "PS4",    "Xbox", "Xbox 360",
                                "GameCube", "NDS",   "3DS", "PSP", "Switch", "wii"};

// Columns Titel (String), rate (Integer), system (String); values borrowed from the rows.
class MemoryRows : public TETblFieldSource {
 public:
  MemoryRows() {
    std::mt19937 rng(20261212);
    rows_.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      std::vector<TETblValue> row(3);
      row[0].SetString(std::string(kWords[rng() % 18]) + " " + kWords[rng() % 18] + " " +
                       std::to_string(rng() % 50000));
      row[1].SetInteger(static_cast<int32_t>(rng() % 6));
      row[2].SetString(kSystems[rng() % 13]);
      rows_.push_back(std::move(row));
    }
  }
  int FindField(std::string_view, std::string_view name, int& count) const override {
    static const char* const kNames[] = {"titel", "rate", "system"};
    count = 0;
    for (int i = 0; i < 3; ++i) {
      if (AnsiSameText(kNames[i], name)) {
        count = 1;
        return i;
      }
    }
    return -1;
  }
  TFieldType FieldType(int index) const override { return index == 1 ? kFtInteger : kFtString; }
  void GetFieldValue(int index, TETblValue& value) const override {
    const TETblValue& v = rows_[current_][static_cast<size_t>(index)];
    value.Borrow(v.Type(), v.Data(), v.IsNull());
  }
  void Select(size_t row) { current_ = row; }

 private:
  std::vector<std::vector<TETblValue>> rows_;
  size_t current_ = 0;
};

MemoryRows& Rows() {
  static MemoryRows rows;
  return rows;
}

void RunCondition(benchmark::State& state, const char* text) {
  SetEngineLocale("en_US");
  MemoryRows& rows = Rows();
  TEasyLexer lexer(text);
  lexer.NextCommand();
  TETblExpression condition = TETblExpression::ParseCondition(lexer);
  condition.Bind(rows);
  int64_t passed = 0;
  for (auto _ : state) {
    passed = 0;
    for (size_t i = 0; i < kRows; ++i) {
      rows.Select(i);
      if (condition.IsTrue()) ++passed;
    }
    benchmark::DoNotOptimize(passed);
  }
  state.counters["rows_passed"] = static_cast<double>(passed);
  state.counters["ns_per_row"] =
      benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_TitleSearch(benchmark::State& state) {
  RunCondition(state, "upper(titel) like upper('%age%')");
}
void BM_TitleSearchUmlaut(benchmark::State& state) {
  RunCondition(state, "upper(titel) like upper('%äge%')");
}
void BM_LikeCaseSensitive(benchmark::State& state) {
  RunCondition(state, "titel like 'S_a%'");
}
void BM_RateEquals(benchmark::State& state) {
  RunCondition(state, "rate = 3");
}
void BM_SystemEquals(benchmark::State& state) {
  RunCondition(state, "system = 'Wii'");
}

BENCHMARK(BM_TitleSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleSearchUmlaut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LikeCaseSensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateEquals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemEquals)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
