// Key values decoded from the record encoding and the key comparison of indexes.
#include "engine/table/index_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/table/record_layout.h"
#include "engine/table/table_header.h"
#include "tests/engine/table/pinned_locale.h"

namespace hv {
namespace {

// The raw bytes of a value in host byte order, handed to the decoder as if they were a stored
// field.
template <typename T>
std::vector<uint8_t> Bytes(T value) {
  std::vector<uint8_t> b(sizeof(T));
  std::memcpy(b.data(), &value, sizeof(T));
  return b;
}

// A key value decoded from field bytes; null defaults to false, so the value is read from the
// bytes.
TIndexKeyValue Field(TFieldType type, const std::vector<uint8_t>& bytes, bool null = false) {
  return KeyValueFromField(type, bytes, null);
}

// size + 1 zero bytes with the text copied into the first size of them. At least one terminating
// zero always remains, and longer text is cut at size.
std::vector<uint8_t> Ansi(std::string_view text, size_t size) {
  std::vector<uint8_t> b(size + 1, 0);
  std::memcpy(b.data(), text.data(), std::min(size, text.size()));
  return b;
}

class IndexKeyTest : public ::testing::Test {
 protected:
  // Pinned because text keys compare by the locale's collation, as in the case and umlaut
  // expectations below.
  void SetUp() override { testing::PinLocale(); }
};

TEST_F(IndexKeyTest, DecodesTextFieldsToUtf8) {
  // "Grüße" in Windows-1252, zero-terminated inside a 10-character field.
  const TIndexKeyValue s = Field(kFtString, Ansi("Gr\xFC\xDF"
                                                 "e",
                                                 10));
  EXPECT_EQ(s.Text, "Grüße");
  // TextUnits counts characters of the stored text: five here, though the UTF-8 result has seven
  // bytes.
  EXPECT_EQ(s.TextUnits, 5);
  // WideString: UTF-16LE units up to the 16-bit zero.
  const TIndexKeyValue w = Field(kFtWideString, {'a', 0, 0x3C, 0xD8, 0x0D, 0xDF, 0, 0, 'x', 0});
  EXPECT_EQ(w.Text, "a\xF0\x9F\x8C\x8D");
  // Three UTF-16 units come before the 16-bit zero. The 'x' after it is not read, and TextUnits
  // counts units, not code points.
  EXPECT_EQ(w.TextUnits, 3);
}

TEST_F(IndexKeyTest, ValueComparisonByType) {
  struct Case {
    const char* what;
    TIndexKeyValue r, e;
    int expected;
  };
  // Each case gives the expected sign of comparing r with e. NULL sorts before any value, Word
  // compares unsigned, and Boolean looks only at its first byte. Date values below 1 count as 1,
  // so 0 equals 1 and −5 comes before 2. DateTimes 0.5 apart are equal and 1.0 apart are not. BCD
  // values always compare equal. For strings, byte order would put 0xE4 after 'b', but the locale
  // puts 'b' after it.
  const Case cases[] = {
      {"both null", Field(kFtInteger, Bytes<int32_t>(5), true),
       Field(kFtInteger, Bytes<int32_t>(1), true), 0},
      {"null before value", Field(kFtInteger, Bytes<int32_t>(5), true),
       Field(kFtInteger, Bytes<int32_t>(-9)), -1},
      {"value after null", Field(kFtInteger, Bytes<int32_t>(-9)),
       Field(kFtInteger, Bytes<int32_t>(5), true), 1},
      {"integer signed", Field(kFtInteger, Bytes<int32_t>(-2)),
       Field(kFtInteger, Bytes<int32_t>(1)), -1},
      {"smallint signed", Field(kFtSmallInt, Bytes<int16_t>(-2)),
       Field(kFtSmallInt, Bytes<int16_t>(1)), -1},
      {"word unsigned", Field(kFtWord, Bytes<uint16_t>(0xFFFF)), Field(kFtWord, Bytes<uint16_t>(1)),
       1},
      {"largeint signed", Field(kFtLargeInt, Bytes<int64_t>(-1)),
       Field(kFtLargeInt, Bytes<int64_t>(INT64_C(1) << 40)), -1},
      {"boolean first byte", Field(kFtBoolean, {0, 1}), Field(kFtBoolean, {1, 0}), -1},
      {"float", Field(kFtFloat, Bytes(2.5)), Field(kFtFloat, Bytes(2.25)), 1},
      {"currency", Field(kFtCurrency, Bytes(-1.0)), Field(kFtCurrency, Bytes(1.0)), -1},
      {"date day 0 taken as 1", Field(kFtDate, Bytes<int64_t>(0)),
       Field(kFtDate, Bytes<int64_t>(1)), 0},
      {"date negative taken as 1", Field(kFtDate, Bytes<int64_t>(-5)),
       Field(kFtDate, Bytes<int64_t>(2)), -1},
      {"time by milliseconds", Field(kFtTime, Bytes<int64_t>(1000)),
       Field(kFtTime, Bytes<int64_t>(999)), 1},
      {"datetime within 1e-8 days", Field(kFtDateTime, Bytes(86400000.0)),
       Field(kFtDateTime, Bytes(86400000.5)), 0},
      {"datetime beyond 1e-8 days", Field(kFtDateTime, Bytes(86400000.0)),
       Field(kFtDateTime, Bytes(86400001.0)), -1},
      {"bcd always equal", Field(kFtBCD, Bytes<int64_t>(1)), Field(kFtBCD, Bytes<int64_t>(2)), 0},
      {"string by locale, not bytes", Field(kFtString, Ansi("b", 4)),
       Field(kFtString, Ansi("\xE4", 4)), 1},
  };
  // The third argument makes the comparison case-insensitive and the fourth makes it partial; both
  // are off here.
  for (const Case& c : cases)
    EXPECT_EQ(CompareKeyValues(c.r, c.e, false, false), c.expected) << c.what;
}

TEST_F(IndexKeyTest, CaseAndPartialText) {
  const auto abc = Field(kFtString, Ansi("abc", 8));
  const auto ABC = Field(kFtString, Ansi("ABC", 8));
  EXPECT_LT(CompareKeyValues(abc, ABC, false, false), 0);  // en_US: lower case first
  EXPECT_EQ(CompareKeyValues(abc, ABC, true, false), 0);
  // Partial: the entry is cut to the search text's length.
  const auto ab = Field(kFtString, Ansi("Ab", 8));
  const auto abcd = Field(kFtString, Ansi("Abcd", 8));
  EXPECT_LT(CompareKeyValues(ab, abcd, false, false), 0);
  // Partial: "Abcd" is cut to the two characters of "Ab" and compares equal. "Ac" still differs
  // after the cut.
  EXPECT_EQ(CompareKeyValues(ab, abcd, false, true), 0);
  EXPECT_EQ(CompareKeyValues(Field(kFtString, Ansi("aB", 8)), abcd, true, true), 0);
  EXPECT_NE(CompareKeyValues(Field(kFtString, Ansi("Ac", 8)), abcd, false, true), 0);
  // "ü" is one character of the stored text, though two bytes of UTF-8.
  const auto u = Field(kFtString, Ansi("\xFC", 8));
  // The search text is one character, so the entry is cut to its first character, which is the
  // same "ü".
  EXPECT_EQ(CompareKeyValues(u, Field(kFtString, Ansi("\xFCxyz", 8)), false, true), 0);
  // WideString partial counts UTF-16 units.
  const auto w1 = Field(kFtWideString, {'a', 0, 0, 0});
  const auto w2 = Field(kFtWideString, {'a', 0, 'b', 0, 0, 0});
  // Partial: "ab" is cut to the single unit of "a" and matches. The full comparison puts the
  // shorter "a" first.
  EXPECT_EQ(CompareKeyValues(w1, w2, false, true), 0);
  EXPECT_LT(CompareKeyValues(w1, w2, false, false), 0);
}

TEST_F(IndexKeyTest, DescendingFieldsReverseButRecordIdStaysAscending) {
  IndexHeaderType h;
  h.SetKeyFieldCount(2);
  h.KeyFields = {0, kRecordIdField};
  h.SetAscendingBit(0, false);  // field 0 descending
  h.SetAscendingBit(1, true);
  TIndexKey a{1, {Field(kFtInteger, Bytes<int32_t>(5)), {}}};
  TIndexKey b{2, {Field(kFtInteger, Bytes<int32_t>(7)), {}}};
  TIndexKey null_key{3, {Field(kFtInteger, Bytes<int32_t>(0), true), {}}};
  // Field 0 is descending, so 5 sorts after 7 and the NULL that would come first moves to the end.
  EXPECT_GT(CompareIndexKeys(h, a, b), 0);         // 5 after 7 descending
  EXPECT_GT(CompareIndexKeys(h, null_key, a), 0);  // NULL last when descending
  TIndexKey a2{9, a.Values};
  // Keys with equal values fall back to the record ID, which stays ascending.
  EXPECT_LT(CompareIndexKeys(h, a, a2), 0);  // record ID 1 before 9
  // DescendingIndex reverses every field except the record ID.
  h.SetAscendingBit(0, true);
  h.DescendingIndex = 1;
  // With DescendingIndex set, field 0 is reversed even though its ascending bit is set again,
  // while record ID 1 still comes before 9.
  EXPECT_GT(CompareIndexKeys(h, a, b), 0);
  EXPECT_LT(CompareIndexKeys(h, a, a2), 0);
  // Fewer key fields: only the first compares.
  EXPECT_EQ(CompareIndexKeys(h, a, a2, 1), 0);
}

TEST_F(IndexKeyTest, CaseInsensitiveIndexAppliesToTextOnly) {
  IndexHeaderType h;
  h.SetKeyFieldCount(1);
  h.KeyFields = {0};
  h.SetAscendingBit(0, true);
  TIndexKey lower{1, {Field(kFtString, Ansi("abc", 8))}};
  TIndexKey upper{2, {Field(kFtString, Ansi("ABC", 8))}};
  EXPECT_NE(CompareIndexKeys(h, lower, upper), 0);
  // Either the index-wide flag or the field's own case-insensitive bit makes "abc" and "ABC"
  // compare equal.
  h.CaseInsensitiveIndex = 1;
  EXPECT_EQ(CompareIndexKeys(h, lower, upper), 0);
  h.CaseInsensitiveIndex = 0;
  h.SetCaseInsensitiveBit(0, true);
  EXPECT_EQ(CompareIndexKeys(h, lower, upper), 0);
}

TEST_F(IndexKeyTest, SearchValuesAreConvertedToTheFieldType) {
  TETblValue v;
  v.SetSmallInt(42);
  // A SmallInt value converted to the Integer field type compares equal to a stored Integer 42.
  const TIndexKeyValue k = KeyValueFromValue(kFtInteger, v);
  EXPECT_EQ(CompareKeyValues(k, Field(kFtInteger, Bytes<int32_t>(42)), false, false), 0);
  TETblValue s;
  s.SetString("Zelda");
  EXPECT_EQ(KeyValueFromValue(kFtString, s).Text, "Zelda");
  TETblValue n;
  n.SetNull(kFtInteger);
  // A NULL value gives a NULL key even when it is converted to another type.
  EXPECT_TRUE(KeyValueFromValue(kFtString, n).Null);
}

}  // namespace
}  // namespace hv

namespace hv {
namespace {

TEST(IndexKeyFromRecordTest, ReadsIdValuesAndNullFlagsOfAStoredRecord) {
  testing::PinLocale();
  const std::vector<TFieldDef> defs = {{"ID", kFtAutoInc, 0, false},
                                       {"Titel", kFtString, 10, false},
                                       {"Text", kFtMemo, 0, false},
                                       {"Nummer", kFtInteger, 0, false},
                                       {"Datum", kFtDate, 0, false}};
  uint32_t seed = 1;
  const TTableHeaders headers = MakeTableHeaders(defs, [&seed] { return seed++; });
  const TRecordLayout layout(headers);
  // A zeroed buffer of one record's size. The writes below fill Titel (stored field 0) and Nummer
  // (2), mark Datum (3) NULL and set the record ID.
  std::vector<uint8_t> record(static_cast<size_t>(layout.RecSize()), 0);
  TETblValue titel;
  titel.SetString("Übel");
  layout.WriteField(record, 0, titel);
  TETblValue nummer;
  nummer.SetInteger(-17);
  layout.WriteField(record, 2, nummer);
  layout.SetFieldNull(record, 3, true);
  layout.SetRecordID(record, 4242);

  TIndexKey key;
  // Stored field 2 is Nummer, then the record-ID placeholder, then Titel, then Datum, then 9,
  // which does not exist.
  const int32_t fields[] = {2, kRecordIdField, 0, 3, 9};
  ReadIndexKeyFromRecord(layout, record, fields, key);
  EXPECT_EQ(key.RecordID, 4242);
  ASSERT_EQ(key.Values.size(), 5u);
  EXPECT_FALSE(key.Values[0].Null);
  EXPECT_EQ(key.Values[0].Int, -17);
  EXPECT_EQ(key.Values[2].Text, "Übel");
  // Four characters, though "Übel" takes five bytes in UTF-8.
  EXPECT_EQ(key.Values[2].TextUnits, 4);
  EXPECT_TRUE(key.Values[3].Null);
  // Datum reads as NULL from its null flag; field 9 reads as NULL because it is past the last
  // field.
  EXPECT_TRUE(key.Values[4].Null);  // no field 9
}

}  // namespace
}  // namespace hv
