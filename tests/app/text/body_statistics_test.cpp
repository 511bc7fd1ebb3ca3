// Body statistics: character classes, words and rows over texts that hit every class, every
// kind of line break and surrogate pairs.
#include "app/text/body_statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace hv {
namespace {

std::array<int, 9> Fields(const TBodyStatistics& s) {
  return {s.capital, s.lower, s.digits, s.blanks, s.special, s.other, s.total, s.rows, s.words};
}

TEST(BodyStatistics, CountsClassesWordsAndRows) {
  struct Case {
    std::u16string_view text;
    TBodyStatistics expected;
  };
  const Case cases[] = {
      {u"", {}},
      {u"a,b  c.", {.lower = 3, .blanks = 2, .special = 2, .total = 7, .rows = 1, .words = 3}},
      // Every class; the words are Az9 "#$' *+ - <=>@[]^{}!%& _`|~ and the last two.
      {u"Az9 \"#$'()*+,-./:;<=>@[]^{}!%&?\\_`|~\t\u00e9\u007f",
       {.capital = 1,
        .lower = 1,
        .digits = 1,
        .blanks = 1,
        .special = 23,
        .other = 12,
        .total = 39,
        .rows = 1,
        .words = 7}},
      {u"one(two)three/four:five;six?seven\\eight",
       {.lower = 32, .special = 5, .other = 2, .total = 39, .rows = 1, .words = 8}},
      {u"!x! \u0001y\u001fz\u0020\u007e",
       {.lower = 3, .blanks = 2, .other = 5, .total = 10, .rows = 1, .words = 4}},
      {u"a\r\nb", {.lower = 2, .other = 2, .total = 4, .rows = 2, .words = 2}},
      {u"a\rb\nc", {.lower = 3, .other = 2, .total = 5, .rows = 3, .words = 3}},
      {u"a\n", {.lower = 1, .other = 1, .total = 2, .rows = 1, .words = 1}},
      {u"a\n\n", {.lower = 1, .other = 2, .total = 3, .rows = 2, .words = 1}},
      {u"a\r", {.lower = 1, .other = 1, .total = 2, .rows = 1, .words = 1}},
      {u"a\r\n", {.lower = 1, .other = 2, .total = 3, .rows = 1, .words = 1}},
      {u"\n", {.other = 1, .total = 1, .rows = 1}},
      {u"\r\r\n", {.other = 3, .total = 3, .rows = 2}},
      {u"\n\rx", {.lower = 1, .other = 2, .total = 3, .rows = 3, .words = 1}},
      {u"   ", {.blanks = 3, .total = 3, .rows = 1}},
      // A surrogate pair is one character of a word; a lone half is one character too.
      {u"\U0001F600x \U0001F600",
       {.lower = 1, .blanks = 1, .other = 2, .total = 4, .rows = 1, .words = 2}},
      {u"\xD83D a\xDE00", {.lower = 1, .blanks = 1, .other = 2, .total = 4, .rows = 1, .words = 2}},
      {u"\xDE00\xD83D", {.other = 2, .total = 2, .rows = 1, .words = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    EXPECT_EQ(Fields(CountBodyStatistics(c.text)), Fields(c.expected));
  }
}

}  // namespace
}  // namespace hv
