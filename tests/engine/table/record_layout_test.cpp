/*
 * Checks how a table's field headers become a record layout and how records are encoded through
 * it, then the CRC-32 and base64 helpers that produce the text kept in each record. Each layout
 * test builds headers with Table and reads offsets, sizes and field bytes back from a
 * TRecordLayout. A record holds the field data, then a four-byte record id, the null flags and a
 * length-prefixed CRC text, with the trailer padded to at least 32 bytes. The fixture pins the
 * locale before every test.
 */
#include "engine/table/record_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/table/crc32_text.h"
#include "pinned_locale.h"

namespace hv {
namespace {

class RecordLayoutTest : public ::testing::Test {
 protected:
  // Runs before each test, so every value conversion sees the same locale and format settings
  // whatever the machine's own are.
  void SetUp() override { testing::PinLocale(); }
};

// The layout comes from LayoutForReading, so the version alone decides header size and null-flag
// size, as the cases below show.
TTableHeaders Table(std::vector<FieldHeaderType> fields, double version = 4.5) {
  TTableHeaders h;
  h.header.Version = version;
  h.header.AutoIncFieldName = "ID";
  h.header.FieldCount = static_cast<int32_t>(fields.size());
  h.fields = std::move(fields);
  h.layout = LayoutForReading(version);
  return h;
}

std::vector<FieldHeaderType> Integers(int count) {
  std::vector<FieldHeaderType> fields;
  for (int i = 0; i < count; ++i) fields.push_back({"f" + std::to_string(i), kFtInteger, 4, 0});
  return fields;
}

TEST_F(RecordLayoutTest, NullFlagsAndTrailerSizes) {
  // Null flags use one bit per field, rounded up to whole bytes (121 fields need 16 bytes);
  // version 1.2 gives 8 bytes for 9 fields. The trailer is 4 id bytes, the null bytes, 1 length
  // byte and 12 CRC characters, but never less than 32: 120 fields give 4+15+1+12 = 32, 200 fields
  // give 4+25+1+12 = 42, and a single field still gives 32.
  const struct {
    int fields;
    double version;
    int null_bytes, trailer;
  } cases[] = {{1, 4.5, 1, 32},    {9, 4.5, 2, 32}, {120, 4.5, 15, 32}, {121, 4.5, 16, 33},
               {200, 4.5, 25, 42}, {9, 1.2, 8, 32}, {0, 4.5, 0, 32}};
  for (const auto& c : cases) {
    const TRecordLayout layout(Table(Integers(c.fields), c.version));
    EXPECT_EQ(layout.NullFlagsSize(), c.null_bytes) << c.fields << " fields";
    EXPECT_EQ(layout.TrailerSize(), c.trailer) << c.fields << " fields";
    EXPECT_EQ(layout.DataSize(), 4 * c.fields);
    EXPECT_EQ(layout.RecSize(), 4 * c.fields + c.trailer);
    // The CRC length byte follows the four id bytes and the null flags.
    EXPECT_EQ(layout.CrcOffset(), 4 * c.fields + 4 + c.null_bytes);
  }
}

TEST_F(RecordLayoutTest, OffsetsAndPositions) {
  const TRecordLayout layout(Table({{"Titel", kFtString, 101, 0},
                                    {"Cheat", kFtMemo, 0, 0},
                                    {"wieoft", kFtInteger, 4, 0},
                                    {"Bild", kFtGraphic, 0, 0},
                                    {"Datum", kFtDate, 8, 0}}));
  EXPECT_EQ(layout.FieldOffset(0), 0);
  // Memo and graphic fields take no bytes in the record, so the memo shares offset 101 with the
  // integer after it. The data size is 101 + 4 + 8 = 113.
  EXPECT_EQ(layout.FieldOffset(1), 101);
  EXPECT_EQ(layout.FieldOffset(2), 101);
  EXPECT_EQ(layout.FieldOffset(4), 105);
  EXPECT_EQ(layout.DataSize(), 113);
  EXPECT_TRUE(layout.HasBLOBFields());
  // Version 4.5 headers take 284 bytes plus 267 per field. Records then follow back to back, each
  // 113 + 32 = 145 bytes.
  EXPECT_EQ(layout.HeaderSize(), 284 + 5 * 267);
  EXPECT_EQ(layout.RecordPosition(2), 284 + 5 * 267 + 2 * (113 + 32));
  const TRecordLayout earlier(Table(Integers(2), 2.5));
  // Version 2.5 headers take 56 bytes plus 32 per field.
  EXPECT_EQ(earlier.HeaderSize(), 56 + 2 * 32);
  EXPECT_FALSE(earlier.HasBLOBFields());
}

TEST_F(RecordLayoutTest, RecordIdNullBitsAndCrc) {
  const TRecordLayout layout(Table(Integers(10)));
  std::vector<uint8_t> record(static_cast<size_t>(layout.RecSize()), 0);
  // With 10 integer fields the data ends at byte 40, so the id occupies bytes 40..43, the null
  // flags 44..45 and the CRC length byte 46.
  layout.SetRecordID(record, -5);
  EXPECT_EQ(layout.GetRecordID(record), -5);
  layout.SetFieldNull(record, 9, true);
  layout.SetFieldNull(record, 0, true);
  EXPECT_EQ(record[44], 0x01);  // field 0: bit 0 of byte 0
  EXPECT_EQ(record[45], 0x02);  // field 9: bit 1 of byte 1
  layout.SetFieldNull(record, 0, false);
  EXPECT_EQ(record[44], 0x00);
  EXPECT_TRUE(layout.IsFieldNull(record, 9));
  EXPECT_FALSE(layout.IsFieldNull(record, 8));

  layout.SetRecordCRC(record, "wkEkNQ==");
  EXPECT_EQ(record[46], 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record.data() + 47), 8), "wkEkNQ==");
  EXPECT_EQ(layout.GetRecordCRC(record), "wkEkNQ==");
  // CRC text longer than 12 characters is cut to 12.
  layout.SetRecordCRC(record, "0123456789abcdef");
  EXPECT_EQ(layout.GetRecordCRC(record), "0123456789ab");
  layout.SetRecordCRC(record, "x");
  EXPECT_EQ(layout.GetRecordCRC(record), "x");
  EXPECT_EQ(record[46 + 2], 0);  // rest of the old text cleared
}

TEST_F(RecordLayoutTest, TextFieldsAreStoredAsWindows1252AndUtf16) {
  // A declared size includes the terminator. Six bytes hold five Windows-1252 characters or two
  // UTF-16 code units, and eight bytes hold three code units.
  const TRecordLayout layout(Table({{"s", kFtString, 6, 0},      // declared 5
                                    {"w", kFtWideString, 6, 0},  // declared 4 bytes
                                    {"w2", kFtWideString, 8, 0}}));
  std::vector<uint8_t> record(static_cast<size_t>(layout.RecSize()), 0xEE);
  TETblValue v;
  v.SetString("Grüße €");
  layout.WriteField(record, 0, v);
  // ü and ß become the single bytes 0xFC and 0xDF. The space and the € fall after the fifth
  // character and are cut, and a zero ends the text.
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 6),
            (std::vector<uint8_t>{'G', 'r', 0xFC, 0xDF, 'e', 0}));
  EXPECT_EQ(layout.ReadField(record, 0).ToString(), "Grüße");
  v.SetString("Ωx");
  layout.WriteField(record, 0, v);
  // Ω has no Windows-1252 byte, so it is stored as '?'.
  EXPECT_EQ(layout.ReadField(record, 0).ToString(), "?x");

  v.SetWideStringUtf8("abc");
  layout.WriteField(record, 1, v);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 6, record.begin() + 12),
            (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(layout.ReadField(record, 1).WideText(), u"ab");
  // A cut never leaves half a surrogate pair.
  v.SetWideString(u"ab\U0001F600");
  layout.WriteField(record, 2, v);
  // Three usable code units cannot hold "ab" plus the emoji's two units, so the whole pair is
  // dropped. "a" plus the pair fits exactly.
  EXPECT_EQ(layout.ReadField(record, 2).WideText(), u"ab");
  v.SetWideString(u"a\U0001F600");
  layout.WriteField(record, 2, v);
  EXPECT_EQ(layout.ReadField(record, 2).WideText(), u"a\U0001F600");
}

TEST_F(RecordLayoutTest, ScalarsNullsAndConversionOnWrite) {
  const TRecordLayout layout(Table({{"b", kFtBoolean, 2, 0},
                                    {"i", kFtInteger, 4, 0},
                                    {"d", kFtDateTime, 8, 0},
                                    {"m", kFtMemo, 0, 0}}));
  std::vector<uint8_t> record(static_cast<size_t>(layout.RecSize()), 0);
  TETblValue v;
  v.SetBoolean(true);
  layout.WriteField(record, 0, v);
  // A boolean takes two bytes, and true is written as 1 in the first.
  EXPECT_EQ(record[0], 1);
  EXPECT_EQ(record[1], 0);
  record[0] = 0;
  record[1] = 1;  // any non-zero flag is true
  EXPECT_TRUE(layout.ReadField(record, 0).AsBoolean());

  v.SetString("42");
  layout.WriteField(record, 1, v);
  EXPECT_EQ(layout.ReadField(record, 1).AsInteger(), 42);
  v.SetNull(kFtInteger);
  layout.WriteField(record, 1, v);
  EXPECT_TRUE(layout.IsFieldNull(record, 1));
  EXPECT_TRUE(layout.ReadField(record, 1).IsNull());
  // Writing null sets the null bit and also zeroes the field's data bytes 2..5.
  EXPECT_EQ(record[2] | record[3] | record[4] | record[5], 0);

  v.SetDateTime(42507.5);
  layout.WriteField(record, 2, v);
  EXPECT_DOUBLE_EQ(layout.ReadField(record, 2).AsDateTime(), 42507.5);

  v.SetMemo("body");
  layout.WriteField(record, 3, v);  // only the null bit: the text lives in BLOB storage
  EXPECT_FALSE(layout.IsFieldNull(record, 3));
  v.SetNull(kFtMemo);
  layout.WriteField(record, 3, v);
  EXPECT_TRUE(layout.IsFieldNull(record, 3));
}

TEST_F(RecordLayoutTest, DamagedFieldHeadersAreRejected) {
  // The sets are a negative size, a float declared with four bytes, a string with no bytes, and
  // two fields whose sizes together pass the int32 range.
  const std::vector<FieldHeaderType> bad[] = {
      {{"x", kFtInteger, -1, 0}},
      {{"x", kFtFloat, 4, 0}},
      {{"x", kFtString, 0, 0}},
      {{"x", kFtBytes, 2000000000, 0}, {"y", kFtBytes, 2000000000, 0}},
  };
  for (const auto& fields : bad) {
    EXPECT_THROW(TRecordLayout(Table(fields)), std::runtime_error) << fields[0].FieldType;
  }
  // Version 1.2 keeps 8 bytes of null flags, so 65 fields do not fit.
  EXPECT_THROW(TRecordLayout(Table(Integers(65), 1.2)), std::runtime_error);
}

// The plain bit-by-bit CRC-32 every faster route must agree with.
uint32_t BitwiseCrc32(const uint8_t* p, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // This is the reflected form. When the bit shifted out is 1, 0u - (crc & 1u) is all ones and
    // the polynomial is XORed in; otherwise it is zero, so no branch is needed. Starting from all
    // ones and inverting at the end gives the standard CRC-32.
    for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST(Crc32Text, AgreesWithBitwiseCrcOnEveryLengthAndAlignment) {
  // Long buffers take the folding route, short ones and the tail of a long one the table:
  // every length around the switch and the 16- and 64-byte steps, at every alignment.
  std::mt19937 random(7);
  std::vector<uint8_t> data(70000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 700; ++n) lengths.push_back(n);
  for (size_t n : {1023, 1024, 1025, 2047, 2048, 4096, 4111, 65536, 69990}) lengths.push_back(n);
  for (size_t n : lengths) {
    for (size_t offset : {0, 1, 3, 8}) {
      ASSERT_EQ(Crc32(std::span<const uint8_t>(data.data() + offset, n)),
                BitwiseCrc32(data.data() + offset, n))
          << "length " << n << " offset " << offset;
    }
  }
  const std::vector<uint8_t> ones(3000, 0xFF);  // all bits set: no lane may drop a carry
  EXPECT_EQ(Crc32(ones), BitwiseCrc32(ones.data(), ones.size()));
}

TEST(Crc32Text, KnownValues) {
  const std::string abc = "abc";
  const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(abc.data()), 3);
  EXPECT_EQ(Crc32(bytes), 0x352441C2u);
  // CRC32Text returns the CRC as base64 text, the form a record trailer stores, so even an empty
  // input gives eight characters.
  EXPECT_EQ(CRC32Text(bytes), "wkEkNQ==");
  EXPECT_EQ(CRC32Text({}), "AAAAAA==");
  // Inputs one or two bytes past a multiple of three end in two or one '=' respectively.
  const std::pair<const char*, const char*> base64[] = {{"", ""},
                                                        {"f", "Zg=="},
                                                        {"fo", "Zm8="},
                                                        {"foo", "Zm9v"},
                                                        {"foob", "Zm9vYg=="},
                                                        {"fooba", "Zm9vYmE="},
                                                        {"foobar", "Zm9vYmFy"}};
  for (const auto& [in, out] : base64) {
    const std::string s = in;
    EXPECT_EQ(Base64Encode(
                  std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size())),
              out);
  }
}

}  // namespace
}  // namespace hv
