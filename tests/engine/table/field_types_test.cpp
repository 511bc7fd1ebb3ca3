/*
 * Checks the field type codes from four sides: code to display name, SQL type word to code, which
 * codes each type-class predicate accepts, and the pair-wise promotion CommonType returns. Each
 * test walks a table of cases and streams the code, word or pair into the failure message, so a
 * broken case names itself. Codes outside the known set come back as "unknown" from the name
 * lookup and as 0 from both the word lookup and CommonType, so 0 stands for "no type" throughout.
 */
#include "engine/table/field_types.h"

#include <gtest/gtest.h>

#include <set>

namespace hv {
namespace {

// Gaps inside the range (8, 12, 13, 15 to 18) and codes past either end (0, 26, 255, -1) must all
// give "unknown" rather than fail.
TEST(FieldTypes, NamesOfEveryCode) {
  const std::pair<int, const char*> cases[] = {
      {1, "String"},    {2, "SmallInt"}, {3, "Integer"},   {4, "Word"},        {5, "Boolean"},
      {6, "Float"},     {7, "Currency"}, {8, "unknown"},   {9, "Date"},        {10, "Time"},
      {11, "DateTime"}, {12, "unknown"}, {13, "unknown"},  {14, "AutoInc"},    {15, "unknown"},
      {16, "unknown"},  {17, "unknown"}, {18, "unknown"},  {24, "WideString"}, {25, "LargeInt"},
      {0, "unknown"},   {26, "unknown"}, {255, "unknown"}, {-1, "unknown"}};
  for (const auto& [code, name] : cases) EXPECT_EQ(FieldTypeName(code), name) << code;
}

// Case is ignored ("VarChar", "WIDESTRING"), but the whole word must match: "VARCHAR22" and
// "STRINGS" give 0, as do "INT" and "TEXT". Several words share a code (char, VarChar, varchar2
// give 1), and some results (8, 12, 15 to 18) are codes the name table calls "unknown".
TEST(FieldTypes, SqlWordsAnyCase) {
  const std::pair<const char*, int> cases[] = {
      {"STRING", 1},    {"char", 1},        {"VarChar", 1},   {"varchar2", 1}, {"SMALLINT", 2},
      {"integer", 3},   {"WORD", 4},        {"logical", 5},   {"Boolean", 5},  {"FLOAT", 6},
      {"currency", 7},  {"BCD", 8},         {"date", 9},      {"TIME", 10},    {"DateTime", 11},
      {"BYTES", 12},    {"AutoInc", 14},    {"BLOB", 15},     {"memo", 16},    {"GRAPHIC", 17},
      {"FmtMemo", 18},  {"WIDESTRING", 24}, {"LargeInt", 25}, {"INT", 0},      {"", 0},
      {"VARCHAR22", 0}, {"TEXT", 0},        {"STRINGS", 0}};
  for (const auto& [word, code] : cases) EXPECT_EQ(FieldTypeFromSQL(word), code) << word;
}

TEST(FieldTypes, TypeClasses) {
  // Gathers every code from -1 to 299 that the predicate accepts, so a predicate that also takes a
  // stray code fails the comparison, not only one that misses a listed code.
  auto members = [](bool (*test)(int)) {
    std::set<int> result;
    for (int c = -1; c < 300; ++c) {
      if (test(c)) result.insert(c);
    }
    return result;
  };
  EXPECT_EQ(members(IsNumericType), (std::set<int>{2, 3, 4, 6, 7, 14, 25}));
  // The integer class is the numeric class without 6 and 7 (Float and Currency).
  EXPECT_EQ(members(IsIntegerType), (std::set<int>{2, 3, 4, 14, 25}));
  EXPECT_EQ(members(IsStringType), (std::set<int>{1, 24}));
  EXPECT_EQ(members(IsBLOBType), (std::set<int>{15, 16, 17, 18}));
  // The text BLOB codes are a subset of the BLOB codes: 16 and 18 only.
  EXPECT_EQ(members(IsTextBLOBType), (std::set<int>{16, 18}));
  // BLOB codes (15 to 18), AutoInc (14) and 12 are supported but not indexable.
  EXPECT_EQ(members(IsIndexableType), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 24, 25}));
  EXPECT_EQ(members(IsSupportedFieldType),
            (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 24, 25}));
}

// One matrix cell: CommonType(left, right) must equal expected, where 0 means the pair has no
// common type.
struct CommonTypeCase {
  int left, right, expected;
};

// The promotion matrix, cell by cell (left operand first).
const CommonTypeCase kMatrix[] = {
    {1, 1, 1},    {1, 2, 1},    {1, 3, 1},    {1, 4, 1},    {1, 5, 1},    {1, 6, 1},
    {1, 7, 1},    {1, 9, 1},    {1, 10, 1},   {1, 11, 1},   {1, 14, 1},   {1, 16, 1},
    {1, 18, 1},   {1, 24, 24},  {1, 25, 1},   {2, 1, 1},    {2, 2, 2},    {2, 3, 3},
    {2, 4, 3},    {2, 5, 2},    {2, 6, 6},    {2, 7, 7},    {2, 9, 11},   {2, 10, 11},
    {2, 11, 11},  {2, 14, 3},   {2, 16, 0},   {2, 18, 0},   {2, 24, 24},  {2, 25, 25},
    {3, 1, 1},    {3, 2, 3},    {3, 3, 3},    {3, 4, 3},    {3, 5, 3},    {3, 6, 6},
    {3, 7, 7},    {3, 9, 11},   {3, 10, 11},  {3, 11, 11},  {3, 14, 3},   {3, 16, 0},
    {3, 18, 0},   {3, 24, 24},  {3, 25, 25},  {14, 1, 1},   {14, 2, 3},   {14, 3, 3},
    {14, 4, 3},   {14, 5, 3},   {14, 6, 6},   {14, 7, 7},   {14, 9, 11},  {14, 10, 11},
    {14, 11, 11}, {14, 14, 3},  {14, 16, 0},  {14, 18, 0},  {14, 24, 24}, {14, 25, 25},
    {4, 1, 1},    {4, 2, 2},    {4, 3, 2},    {4, 4, 4},    {4, 5, 4},    {4, 6, 6},
    {4, 7, 7},    {4, 9, 11},   {4, 10, 11},  {4, 11, 11},  {4, 14, 2},   {4, 16, 0},
    {4, 18, 0},   {4, 24, 24},  {4, 25, 25},  {5, 1, 1},    {5, 2, 2},    {5, 3, 3},
    {5, 4, 4},    {5, 5, 5},    {5, 6, 6},    {5, 7, 0},    {5, 9, 0},    {5, 10, 0},
    {5, 11, 0},   {5, 14, 3},   {5, 16, 0},   {5, 18, 0},   {5, 24, 24},  {5, 25, 25},
    {6, 1, 1},    {6, 2, 6},    {6, 3, 6},    {6, 4, 6},    {6, 5, 6},    {6, 6, 6},
    {6, 7, 7},    {6, 9, 11},   {6, 10, 11},  {6, 11, 11},  {6, 14, 6},   {6, 16, 0},
    {6, 18, 0},   {6, 24, 24},  {6, 25, 6},   {7, 1, 1},    {7, 2, 7},    {7, 3, 7},
    {7, 4, 7},    {7, 5, 7},    {7, 6, 7},    {7, 7, 7},    {7, 9, 0},    {7, 10, 0},
    {7, 11, 0},   {7, 14, 7},   {7, 16, 0},   {7, 18, 0},   {7, 24, 24},  {7, 25, 7},
    {9, 1, 1},    {9, 2, 11},   {9, 3, 11},   {9, 4, 11},   {9, 5, 11},   {9, 6, 11},
    {9, 7, 0},    {9, 9, 9},    {9, 10, 11},  {9, 11, 11},  {9, 14, 11},  {9, 16, 0},
    {9, 18, 0},   {9, 24, 24},  {9, 25, 11},  {10, 1, 1},   {10, 2, 11},  {10, 3, 11},
    {10, 4, 11},  {10, 5, 11},  {10, 6, 11},  {10, 7, 0},   {10, 9, 11},  {10, 10, 10},
    {10, 11, 11}, {10, 14, 11}, {10, 16, 0},  {10, 18, 0},  {10, 24, 24}, {10, 25, 11},
    {11, 1, 1},   {11, 2, 11},  {11, 3, 11},  {11, 4, 11},  {11, 5, 11},  {11, 6, 11},
    {11, 7, 0},   {11, 9, 11},  {11, 10, 11}, {11, 11, 11}, {11, 14, 11}, {11, 16, 0},
    {11, 18, 0},  {11, 24, 24}, {11, 25, 11}, {16, 1, 1},   {16, 2, 0},   {16, 3, 0},
    {16, 4, 0},   {16, 5, 0},   {16, 6, 0},   {16, 7, 0},   {16, 9, 0},   {16, 10, 0},
    {16, 11, 0},  {16, 14, 0},  {16, 16, 0},  {16, 18, 0},  {16, 24, 24}, {16, 25, 0},
    {18, 1, 1},   {18, 2, 0},   {18, 3, 0},   {18, 4, 0},   {18, 5, 0},   {18, 6, 0},
    {18, 7, 0},   {18, 9, 0},   {18, 10, 0},  {18, 11, 0},  {18, 14, 0},  {18, 16, 0},
    {18, 18, 0},  {18, 24, 24}, {18, 25, 0},  {24, 1, 24},  {24, 2, 24},  {24, 3, 24},
    {24, 4, 24},  {24, 5, 24},  {24, 6, 24},  {24, 7, 24},  {24, 9, 24},  {24, 10, 24},
    {24, 11, 24}, {24, 14, 24}, {24, 16, 24}, {24, 18, 24}, {24, 24, 24}, {24, 25, 24},
    {25, 1, 1},   {25, 2, 25},  {25, 3, 25},  {25, 4, 25},  {25, 5, 25},  {25, 6, 6},
    {25, 7, 7},   {25, 9, 11},  {25, 10, 11}, {25, 11, 11}, {25, 14, 25}, {25, 16, 0},
    {25, 18, 0},  {25, 24, 24}, {25, 25, 25},
};

// Reading a cell: {2, 9, 11} means SmallInt with Date gives DateTime. WideString (24) wins against
// every listed partner, while String (1) wins against all of them except 24.
TEST(FieldTypes, CommonTypeMatrix) {
  for (const auto& c : kMatrix) {
    EXPECT_EQ(CommonType(c.left, c.right), c.expected) << c.left << " x " << c.right;
  }
}

// Codes absent from the matrix give 0 on either side against every code from 0 to 29. This covers
// 8 and 12, which IsSupportedFieldType accepts but which never promote.
TEST(FieldTypes, CommonTypeUnlistedCodesCombineWithNothing) {
  for (int other = 0; other < 30; ++other) {
    for (int unlisted : {0, 8, 12, 13, 15, 17, 19, 20, 21, 22, 23, 26, 200}) {
      EXPECT_EQ(CommonType(unlisted, other), 0) << unlisted << " x " << other;
      EXPECT_EQ(CommonType(other, unlisted), 0) << other << " x " << unlisted;
    }
  }
}

// The result depends on operand order. Word then Integer gives SmallInt, but Integer then Word
// gives Integer. Boolean then Date gives 0, but Date then Boolean gives DateTime. Callers must
// pass the left operand first.
TEST(FieldTypes, CommonTypeIsNotSymmetric) {
  EXPECT_EQ(CommonType(kFtWord, kFtInteger), kFtSmallInt);
  EXPECT_EQ(CommonType(kFtInteger, kFtWord), kFtInteger);
  EXPECT_EQ(CommonType(kFtBoolean, kFtDate), 0);
  EXPECT_EQ(CommonType(kFtDate, kFtBoolean), kFtDateTime);
}

}  // namespace
}  // namespace hv
