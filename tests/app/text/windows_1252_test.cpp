// Windows-1252: the 32 bytes 0x80-0x9F, Latin-1 and what has no form.
#include "app/text/windows_1252.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

TEST(Windows1252, EveryByteComesBackFromItsCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t cp = Cp1252ToUnicode(static_cast<unsigned char>(byte));
    EXPECT_EQ(UnicodeToCp1252(cp), byte) << byte;
  }
  EXPECT_EQ(Cp1252ToUnicode(0x80), U'\u20ac');
  EXPECT_EQ(Cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(Cp1252ToUnicode(0xFC), U'\u00fc');
}

TEST(Windows1252, TextWithoutAFormGetsTheReplacement) {
  struct Case {
    std::u16string_view text;
    std::string bytes;
  };
  const Case cases[] = {
      {u"Gr\u00fc\u00dfe \u20ac",
       "Gr\xfc\xdf"
       "e \x80"},
      {u"\u03a9mega", "?mega"},
      {u"a\U0001F600b", "a?b"},  // a surrogate pair is one character
      {u"a\xd800"
       u"b",
       "a?b"},  // a lone half as well
      {u"\u0081\u2122\u0178", "\x81\x99\x9f"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToCp1252(c.text), c.bytes);
  EXPECT_EQ(Utf16ToCp1252(u"\u03a9", '_'), "_");
}

}  // namespace
}  // namespace hv
