/*
 * Tests the table-header code end to end: MakeTableHeaders turns field definitions and a random
 * source into a header plus per-field records, Serialize writes them as bytes in one of two
 * layouts, and ReadTableHeaders and DetectTableVersion read such bytes back. Several tests build
 * expected buffers by hand with PutAt at fixed offsets, so they pin the stored layout byte for
 * byte. Error paths are checked by their exact exception text, caught through ThrownMessage. SetUp
 * pins the locale before each test, because one test changes the decimal separator.
 */
#include "engine/table/table_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "pinned_locale.h"

namespace hv {
namespace {

// Fixture whose SetUp pins the locale, so a test that changes format settings cannot affect the
// tests after it.
class TableHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinLocale(); }
};

// A random source that hands out the given numbers in turn.
std::function<uint32_t()> Sequence(std::vector<uint32_t> numbers) {
  // The numbers and a read index share one heap pair, so every copy of the returned function
  // advances the same position. The index wraps by modulo, so Sequence({1}) yields 1 on each call
  // and Sequence({5, 0xFFFFFFFF}) alternates between its two values.
  auto state = std::make_shared<std::pair<std::vector<uint32_t>, size_t>>(std::move(numbers), 0);
  return [state] { return state->first[state->second++ % state->first.size()]; };
}

template <typename T>
void PutAt(std::vector<uint8_t>& bytes, size_t offset, T value) {
  // Copies the raw in-memory bytes of value, so multi-byte numbers land in host byte order. The
  // caller must size bytes to hold offset + sizeof(T).
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Returns what() of any std::exception the action throws, or a marker string when nothing is
// thrown, so a missing throw shows up as a mismatched message.
std::string ThrownMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST_F(TableHeaderTest, AutoIncAndTitleTableBytes) {
  // The kFtAutoInc field is not kept as a field; its name becomes AutoIncFieldName, leaving only
  // "Titel", whose size 100 is stored as 101.
  const TFieldDef defs[] = {{"ID", kFtAutoInc, 0, false}, {"Titel", kFtString, 100, false}};
  const TTableHeaders headers = MakeTableHeaders(defs, Sequence({1}));
  ASSERT_EQ(headers.fields.size(), 1u);
  EXPECT_EQ(headers.fields[0], (FieldHeaderType{"Titel", kFtString, 101, 0}));
  EXPECT_EQ(headers.header.AutoIncFieldName, "ID");
  EXPECT_EQ(headers.header.TableFlags, 0xF0);
  EXPECT_EQ(headers.header.FieldCount, 1);
  EXPECT_EQ(headers.header.Version, 4.5);

  // The expected buffer is 284 header bytes plus 267 for the one field, zero wherever nothing is
  // set below. The id name is length-prefixed at offset 4 (2, then 'I', 'D'), FieldCount is at
  // 260, Version at 268 and TableFlags at 276.
  std::vector<uint8_t> expected(284 + 267, 0);
  expected[4] = 2;
  expected[5] = 'I';
  expected[6] = 'D';
  PutAt<int32_t>(expected, 260, 1);
  PutAt<double>(expected, 268, 4.5);
  expected[276] = 0xF0;
  // The field record starts at 284 with its own length-prefixed name. The type code, 1 here, sits
  // at record offset 256, and the size 101 at record offset 259.
  expected[284] = 5;
  std::memcpy(expected.data() + 285, "Titel", 5);
  expected[284 + 256] = 1;
  PutAt<int32_t>(expected, 284 + 259, 101);
  EXPECT_EQ(headers.Serialize(), expected);
  EXPECT_EQ(headers.RecordsOffset(), 551);
}

TEST_F(TableHeaderTest, TableWithoutAutoIncGetsAnIdName) {
  const TFieldDef defs[] = {{"id5", kFtInteger, 0, false}, {"Titel", kFtString, 10, true}};
  // The first draw collides with a field (in another letter case), the second does not.
  const TFieldDef upper[] = {{"ID5", kFtInteger, 0, false}};
  for (const auto& fields : {std::span<const TFieldDef>(defs), std::span<const TFieldDef>(upper)}) {
    // With no auto-inc field a name "id" plus a drawn number is made. The draw 5 gives "id5",
    // which matches a field regardless of letter case, so the next draw is used: 0xFFFFFFFF, cut
    // to 31 bits, gives 2147483647. TableFlags become 0xFC instead of 0xF0.
    const TTableHeaders headers = MakeTableHeaders(fields, Sequence({5, 0xFFFFFFFFu}));
    EXPECT_EQ(headers.header.TableFlags, 0xFC);
    EXPECT_EQ(headers.header.AutoIncFieldName, "id2147483647");  // 31 bits
    EXPECT_EQ(headers.fields.size(), fields.size());
  }
  // With a real engine the digits cannot be predicted, so only the shape is checked: "id" followed
  // by at least one digit. Required true is stored as 1.
  const TTableHeaders headers = MakeTableHeaders(defs, std::mt19937(7));
  const std::string& name = headers.header.AutoIncFieldName;
  EXPECT_EQ(name.substr(0, 2), "id");
  EXPECT_GT(name.size(), 2u);
  EXPECT_EQ(name.find_first_not_of("0123456789", 2), std::string::npos) << name;
  EXPECT_EQ(headers.fields[1].Required, 1);
}

TEST_F(TableHeaderTest, FieldSizesAndFurtherAutoIncFields) {
  const TFieldDef defs[] = {
      {"a", kFtAutoInc},        {"b", kFtAutoInc},  {"c", kFtSmallInt},  {"d", kFtWord},
      {"e", kFtBoolean},        {"f", kFtFloat},    {"g", kFtCurrency},  {"h", kFtBCD},
      {"i", kFtDate},           {"j", kFtTime},     {"k", kFtDateTime},  {"l", kFtBytes, 5},
      {"m", kFtBlob},           {"n", kFtMemo},     {"o", kFtGraphic},   {"p", kFtFmtMemo},
      {"q", kFtWideString, 10}, {"r", kFtLargeInt}, {"s", kFtString, 1}, {"t", kFtInteger}};
  // Only the first auto-inc field, "a", becomes AutoIncFieldName. The second, "b", stays a field
  // with the same code and size as the integer "t".
  const TTableHeaders headers = MakeTableHeaders(defs, Sequence({1}));
  // Expected stored type code and size for each remaining field, starting at "b". Traced values:
  // kFtBytes keeps 5, kFtString 1 becomes 2, kFtWideString 10 becomes 12, and the four types from
  // kFtBlob to kFtFmtMemo get size 0.
  const std::vector<std::pair<int, int32_t>> expected = {
      {3, 4},  {2, 2},  {4, 2},  {5, 2},  {6, 8},  {7, 8},   {8, 8},  {9, 8}, {10, 8}, {11, 8},
      {12, 5}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {24, 12}, {25, 8}, {1, 2}, {3, 4}};
  ASSERT_EQ(headers.fields.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(headers.fields[i].FieldType, expected[i].first) << i;
    EXPECT_EQ(headers.fields[i].FieldSize, expected[i].second) << i;
  }
  EXPECT_EQ(headers.header.AutoIncFieldName, "a");
}

TEST_F(TableHeaderTest, CreateErrors) {
  const struct {
    TFieldDef def;
    const char* message;
  } cases[] = {
      {{"x", 13}, "Error in TEasyDataManager.CreateTable - Unsupported DB type!"},
      {{"x", 0}, "Error in TEasyDataManager.CreateTable - Unsupported DB type!"},
      {{"x", 19}, "Error in TEasyDataManager.CreateTable - Unsupported DB type!"},
      {{"x", kFtString, 0}, "Error in TEasyDataManager.CreateTable - illegal string size !"},
      {{"x", kFtString, -3}, "Error in TEasyDataManager.CreateTable - illegal string size !"},
      {{"x", kFtWideString, 0},
       "Error in TEasyDataManager.CreateTable - illegal wide string size !"},
      {{"x", kFtBytes, 0}, "Error in TEasyDataManager.CreateTable - illegal ftBytes size !"},
      {{"", kFtInteger}, "TEasyDataManager.CreateTable - field name is empty."},
      {{"a.b", kFtInteger},
       "Invalid field name \"a.b\". Make sure that the name doen't contain a period (.),bracket "
       "([]) leading or trailing space, or non-printable character such as a carriage return"},
  };
  // Each case creates a one-field table that must throw exactly its message. Type codes 0, 13 and
  // 19 fail, as do a string size of 0 or -3, a zero wide-string or byte size, an empty name and a
  // name with a period.
  for (const auto& c : cases) {
    const TFieldDef defs[] = {c.def};
    // The streamed name and type code identify the failing case in the test output.
    EXPECT_EQ(ThrownMessage([&] { MakeTableHeaders(defs, Sequence({1})); }), c.message)
        << c.def.Name << " " << int(c.def.Type);
  }
}

TEST_F(TableHeaderTest, RoundTripInBothLayouts) {
  TTableHeaders headers;
  headers.header = {123, "Nummer", 2, 77, 4.5, 0xF0, 2, 1, 0x1234};
  headers.fields = {{"Titel", kFtString, 101, 1}, {"Größe", kFtLargeInt, 8, 0}};
  headers.layout = TTableHeaderLayout::kCurrent;
  // In the current layout, 284 + 2 * 267 bytes. The second record starts at 551, so its name bytes
  // start at 552, and the third name character is at 554.
  std::vector<uint8_t> bytes = headers.Serialize();
  ASSERT_EQ(bytes.size(), 284u + 2 * 267);
  EXPECT_EQ(bytes[279], 0x34);            // low byte of ChangeCounter
  EXPECT_EQ(bytes[284 + 267 + 3], 0xF6);  // "ö" stored as Windows-1252
  TTableHeaders read = ReadTableHeaders(bytes, "cheat");
  EXPECT_EQ(read.header, headers.header);
  EXPECT_EQ(read.fields, headers.fields);
  EXPECT_EQ(read.layout, TTableHeaderLayout::kCurrent);

  // Version 2.5 with the earlier layout: 56 header bytes plus 32 per field, the version double at
  // 40 instead of 268, and records at 56 + 64 = 120.
  headers.header.Version = 2.5;
  headers.layout = TTableHeaderLayout::kEarlier;
  bytes = headers.Serialize();
  ASSERT_EQ(bytes.size(), 56u + 2 * 32);
  double at40 = 0;
  std::memcpy(&at40, bytes.data() + 40, 8);
  EXPECT_EQ(at40, 2.5);
  read = ReadTableHeaders(bytes, "cheat");
  EXPECT_EQ(read.header, headers.header);
  EXPECT_EQ(read.fields, headers.fields);
  EXPECT_EQ(read.layout, TTableHeaderLayout::kEarlier);
  EXPECT_EQ(read.RecordsOffset(), 56 + 64);
}

TEST_F(TableHeaderTest, FillerBytesAreIgnoredOnRead) {
  TTableHeaders headers;
  headers.header.AutoIncFieldName = "ID";
  headers.header.FieldCount = 1;
  headers.fields = {{"Titel", kFtString, 101, 1}};
  std::vector<uint8_t> bytes = headers.Serialize();
  EXPECT_EQ(bytes[284 + 263], 1);  // Required
  // These offsets are overwritten with 0xAB. Reading must still give equal header and fields, so
  // none of these bytes feeds a compared value.
  for (size_t offset : {279u, 284u + 257, 284u + 258, 284u + 264, 284u + 265, 284u + 266}) {
    bytes[offset] = 0xAB;
  }
  const TTableHeaders read = ReadTableHeaders(bytes, "t");
  EXPECT_EQ(read.header, headers.header);
  EXPECT_EQ(read.fields, headers.fields);
}

TEST_F(TableHeaderTest, EarlierLayoutCutsLongNames) {
  TTableHeaders headers;
  headers.header.Version = 2.2;
  headers.header.AutoIncFieldName = "A_very_long_record_id_name_here";  // 31 characters
  headers.fields = {{"An_extremely_long_field_name", kFtInteger, 4, 0}};
  // Read back in the earlier layout, the 31-character id name keeps 23 characters and the field
  // name keeps 20.
  const TTableHeaders read = ReadTableHeaders(headers.Serialize(), "t");
  EXPECT_EQ(read.header.AutoIncFieldName, "A_very_long_record_id_n");  // 23
  EXPECT_EQ(read.fields[0].FieldName, "An_extremely_long_fi");         // 20
}

TEST_F(TableHeaderTest, VersionDetection) {
  // Current layout: offset 40 lies inside a short AutoIncFieldName, so 268 decides.
  TTableHeaders current;
  current.header.AutoIncFieldName = "ID";
  std::vector<uint8_t> bytes = current.Serialize();
  // Captures bytes by reference, so the later assign calls change what it reads without rebuilding
  // the reader.
  TReadAt read = [&](int64_t offset, std::span<uint8_t> out) {
    std::memcpy(out.data(), bytes.data() + offset, out.size());
  };
  TDetectedVersion v = DetectTableVersion(read, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(v.Version, 4.5);
  EXPECT_EQ(v.Layout, TTableHeaderLayout::kCurrent);

  // Earlier layout: the double at 40 (also for 4.5 and just above, found by the first test).
  for (double version : {1.12, 2.5, 4.5, 4.5009}) {
    // The double at 40 wins whenever it is accepted, even though 268 also holds 4.5. This includes
    // 4.5009, which lies just above 4.5.
    bytes.assign(300, 0);
    PutAt<double>(bytes, 40, version);
    PutAt<double>(bytes, 268, 4.5);
    v = DetectTableVersion(read, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(v.Version, version);
    EXPECT_EQ(v.Layout, TTableHeaderLayout::kEarlier);
  }

  // Neither: no version found, the earlier layout is read.
  bytes.assign(300, 0);
  PutAt<double>(bytes, 40, 1.11);
  PutAt<double>(bytes, 268, 4.501);
  v = DetectTableVersion(read, 300);
  EXPECT_EQ(v.Version, 0);
  EXPECT_EQ(v.Layout, TTableHeaderLayout::kEarlier);
  // The double at 268 counts only for files longer than 272 bytes.
  bytes.assign(300, 0);
  PutAt<double>(bytes, 268, 4.5);
  // With a length of 272 the double at 268 is ignored. With 276, the eight bytes at 268 are used.
  EXPECT_EQ(DetectTableVersion(read, 272).Version, 0);
  EXPECT_EQ(DetectTableVersion(read, 276).Version, 4.5);
}

TEST_F(TableHeaderTest, VersionErrors) {
  auto earlier_with_version = [](double version) {
    // 56 zero bytes with only the version double at offset 40 set.
    std::vector<uint8_t> bytes(56, 0);
    PutAt<double>(bytes, 40, version);
    return bytes;
  };
  // 0.5 fails with the short message, while 9.75 is reported with the file name plus ".dat" and
  // both versions. 4.5009 is accepted at offset 40 but still rejected here, and prints as 4.50 at
  // two decimals.
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(earlier_with_version(0.5), "cheat"); }),
            "Error opening table - invalid version = 0.5");
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(earlier_with_version(9.75), "cheat"); }),
            "Error in TEasyDataManager.OpenTable - Invalid db engine version in file cheat.dat "
            "(version = 9.75, internalCurrentVersion = 4.50) !");
  // Accepted at offset 40, but above 4.5.
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(earlier_with_version(4.5009), "own"); }),
            "Error in TEasyDataManager.OpenTable - Invalid db engine version in file own.dat "
            "(version = 4.50, internalCurrentVersion = 4.50) !");
  // Two decimals with "." whatever the locale.
  auto fs = testing::PinnedSettings();
  // Even with a comma as decimal separator, 7.256 must still print as "7.26".
  fs.DecimalSeparator = ',';
  SetFormatSettings(fs);
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(earlier_with_version(7.256), "t"); }),
            "Error in TEasyDataManager.OpenTable - Invalid db engine version in file t.dat "
            "(version = 7.26, internalCurrentVersion = 4.50) !");
  // A NaN is no version either.
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(earlier_with_version(std::nan("")), "t"); }),
            "Error opening table - invalid version = NAN");
  // Version 1.05 is an old but valid earlier table.
  EXPECT_EQ(ReadTableHeaders(earlier_with_version(1.05), "t").header.Version, 1.05);
}

TEST_F(TableHeaderTest, EmptyRecordIdNameReadsAsId) {
  TTableHeaders headers;
  headers.fields = {{"Titel", kFtString, 11, 0}};
  // An empty AutoIncFieldName written out reads back as "id".
  EXPECT_EQ(ReadTableHeaders(headers.Serialize(), "t").header.AutoIncFieldName, "id");
}

TEST_F(TableHeaderTest, DamagedHeadersRaise) {
  TTableHeaders headers;
  headers.header.AutoIncFieldName = "ID";
  headers.fields = {{"a", kFtInteger, 4, 0}, {"b", kFtInteger, 4, 0}};
  std::vector<uint8_t> bytes = headers.Serialize();
  const std::string read_error = "TAbstractFile.ReadBuffer - Stream read error";
  // Dropping the last byte, a 47-byte file and a field count of 1000000000 all give the same
  // stream read error.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(cut, "t"); }), read_error);
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(std::vector<uint8_t>(47, 0), "t"); }), read_error);
  PutAt<int32_t>(bytes, 260, 1000000000);
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(bytes, "t"); }), read_error);
  // A negative count fails with its own message instead of a read error.
  PutAt<int32_t>(bytes, 260, -1);
  EXPECT_EQ(ThrownMessage([&] { ReadTableHeaders(bytes, "t"); }),
            "Error in TEasyDataManager.OpenTable - invalid field count = -1");
}

TEST_F(TableHeaderTest, LayoutThresholds) {
  // Writing switches to the current layout between 4.499 and 4.4995, and reading switches between
  // 4.489 and 4.49. The offsets are 284 + 801 = 1085 and 56 + 96 = 152.
  EXPECT_EQ(LayoutForWriting(4.499), TTableHeaderLayout::kEarlier);
  EXPECT_EQ(LayoutForWriting(4.4995), TTableHeaderLayout::kCurrent);
  EXPECT_EQ(LayoutForReading(4.489), TTableHeaderLayout::kEarlier);
  EXPECT_EQ(LayoutForReading(4.49), TTableHeaderLayout::kCurrent);
  EXPECT_EQ(RecordsOffset(TTableHeaderLayout::kCurrent, 3), 284 + 3 * 267);
  EXPECT_EQ(RecordsOffset(TTableHeaderLayout::kEarlier, 3), 56 + 3 * 32);
}

TEST_F(TableHeaderTest, FieldLookupIgnoresCase) {
  TTableHeaders headers;
  headers.header.AutoIncFieldName = "ID";
  headers.fields = {{"Titel", kFtString, 101, 0}, {"wieoft", kFtInteger, 4, 0}};
  // Lookup ignores letter case. The auto-inc name gives -1, an unknown name gives -2, and any
  // other name gives its field index.
  EXPECT_EQ(FindFieldNo(headers, "id"), -1);
  EXPECT_EQ(FindFieldNo(headers, "TITEL"), 0);
  EXPECT_EQ(FindFieldNo(headers, "WieOft"), 1);
  EXPECT_EQ(FindFieldNo(headers, "seite"), -2);
}

}  // namespace
}  // namespace hv
