// Title stems: every removed character, the characters that look alike but stay, and
// characters outside the Basic Multilingual Plane.
#include "app/text/title_stem.h"

#include <gtest/gtest.h>

#include <string_view>

namespace hv {
namespace {

TEST(TitleStem, RemovesExactlyTheListedCharacters) {
  struct Case {
    std::u16string_view title;
    std::u16string_view stem;
  };
  const Case cases[] = {
      {u"Half-Life: Blue Shift (Gold)", u"HalfLifeBlueShiftGold"},
      {u"", u""},
      {u".' []-&+\u00b0()`\u00b4!:/_*,;?%\u00fc\u00f6\u00e4\u00df#@~|><\"\u00a7$\\", u""},
      {u"M\u00fcller's Stra\u00dfe", u"MllersStrae"},
      {u"\u00c4rger \u00d6l \u00dcber \u00e4\u00f6\u00fc", u"\u00c4rger\u00d6l\u00dcber"},
      {u"100% Fun! v1.2 #3 @home", u"100Funv123home"},
      {u"C:\\Games\\x_y/z", u"CGamesxyz"},
      {u"a\tb{c}=d^e\u00e9\u00e8\u00f1", u"a\tb{c}=d^e\u00e9\u00e8\u00f1"},
      {u"\u00ab\u00bb\u00a0\u2013\u2019", u"\u00ab\u00bb\u00a0\u2013\u2019"},
      {u"\U0001F600 Smile \U0001F600", u"\U0001F600Smile\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleStem(c.title), c.stem) << testing::PrintToString(std::u16string(c.title));
  }
}

}  // namespace
}  // namespace hv
