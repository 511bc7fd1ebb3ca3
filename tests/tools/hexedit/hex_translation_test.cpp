/*
 * Checks the byte translation layer of the hex editor. It samples entries of the Mac, EBCDIC and
 * OEM/ANSI tables and checks how DisplayChar turns a byte into a shown character under each
 * translation type, with control masking. It checks how EntryByte maps a typed character back to a
 * byte. It checks code page conversion, where unmappable characters become '?', and the ANSI
 * lowercase helper.
 */
#include "tools/hexedit/hex_translation.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(HexTranslation, SampleRowsOfTheTables) {
  EXPECT_EQ(MacDisplayTable()[128], 0xC4);  // Ä
  EXPECT_EQ(MacDisplayTable()[129], 0xC5);  // Å
  EXPECT_EQ(MacDisplayTable()[65], 'A');
  // The Mac entry table inverts the display table: 0xC4 is shown for byte 128, so typing 0xC4
  // yields 128 again.
  EXPECT_EQ(MacEntryTable()[0xC4], 128);
  EXPECT_EQ(EbcdicDisplayTable()[64], ' ');
  EXPECT_EQ(EbcdicDisplayTable()[193], 'A');
  EXPECT_EQ(EbcdicDisplayTable()[129], 'a');
  EXPECT_EQ(EbcdicDisplayTable()[240], '0');
  EXPECT_EQ(EbcdicEntryTable()['A'], 193);
  EXPECT_EQ(EbcdicEntryTable()['0'], 240);
  EXPECT_EQ(EbcdicEntryTable()[' '], 64);
  EXPECT_EQ(OemToAnsiTable()[0x8E], 0xC4);  // Ä in code page 850
  EXPECT_EQ(AnsiToOemTable()[0xC4], 0x8E);
}

TEST(HexTranslation, DisplayCharacters) {
  // With mask true, bytes without a printable glyph come out as the fallback passed in, here '.'.
  // Examples are tab in ANSI, 0x8E in plain ASCII and 0xFF in EBCDIC. With mask false, the tab
  // 0x09 is returned unchanged.
  struct Case {
    uint8_t b;
    TTranslationType t;
    bool mask;
    char16_t expected;
  } cases[] = {
      {'A', ttAnsi, true, u'A'},   {0xC4, ttAnsi, true, u'Ä'},  {0x80, ttAnsi, true, u'€'},
      {0x09, ttAnsi, true, u'.'},  {0x09, ttAnsi, false, 0x09}, {0x8E, ttDos8, true, u'Ä'},
      {0x8E, ttASCII, true, u'.'}, {'z', ttASCII, true, u'z'},  {128, ttMac, true, u'Ä'},
      {129, ttMac, true, u'Å'},    {'x', ttMac, true, u'x'},    {193, ttEBCDIC, true, u'A'},
      {64, ttEBCDIC, true, u' '},  {240, ttEBCDIC, true, u'0'}, {0xFF, ttEBCDIC, true, u'.'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayChar(c.b, c.t, c.mask, u'.'), c.expected) << int(c.b) << " " << c.t;
  }
}

TEST(HexTranslation, EntryBytes) {
  EXPECT_EQ(EntryByte('A', ttAnsi), 'A');
  EXPECT_EQ(EntryByte(0xC4, ttDos8), 0x8E);
  // -1 marks a character that has no byte in this set; 7-bit ASCII rejects 0xC4.
  EXPECT_EQ(EntryByte(0xC4, ttASCII), -1);  // only below 128
  EXPECT_EQ(EntryByte(0xC4, ttMac), 128);
  EXPECT_EQ(EntryByte('A', ttEBCDIC), 193);
  EXPECT_EQ(EntryByte(' ', ttEBCDIC), 64);
}

TEST(HexTranslation, CodePageConversionRoundTrips) {
  EXPECT_EQ(ConvertCodePageByte('A', cpAnsi, cpEbcdic), 193);
  EXPECT_EQ(ConvertCodePageByte(193, cpEbcdic, cpAnsi), 'A');
  EXPECT_EQ(ConvertCodePageByte(0xC4, cpAnsi, cpMac), 128);
  EXPECT_EQ(ConvertCodePageByte(128, cpMac, cpOem850), 0x8E);
  // A character absent from the target set becomes '?', as Ä does in 7-bit ASCII.
  EXPECT_EQ(ConvertCodePageByte(0xC4, cpAnsi, cpAscii7), '?');
  // Every ANSI letter that the Mac set has survives the way there and back.
  for (int b = 0xC0; b <= 0xFF; ++b) {
    // Bytes that came out as '?' are skipped below, since they cannot be converted back.
    const auto mac = ConvertCodePageByte(static_cast<uint8_t>(b), cpAnsi, cpMac);
    if (mac != '?') {
      EXPECT_EQ(ConvertCodePageByte(mac, cpMac, cpAnsi), b);
    }
  }
  EXPECT_EQ(AnsiLowerByte('Q'), 'q');
  // 0xC4 (Ä) lowers to 0xE4 (ä), 0x20 higher, the same step as in ASCII.
  EXPECT_EQ(AnsiLowerByte(0xC4), 0xE4);
  EXPECT_EQ(AnsiLowerByte('1'), '1');
}

}  // namespace
}  // namespace hv
