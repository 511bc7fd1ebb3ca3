/*
 * Tests the locale text services with en_US set before each case: Windows-1252 to UTF-8 and UTF-16
 * conversion, case-insensitive and case-sensitive comparison, sort keys that must order exactly as
 * those comparisons do, prefix bounds for key ranges, casing, and per-locale format settings.
 * Several cases switch the engine locale partway through, so each expectation holds only for the
 * locale set just before it. The last case reads the locale from the LC_ALL environment variable
 * instead of the engine setting.
 */
#include "engine/container/locale_text.h"

#include <gtest/gtest.h>

namespace hv {
namespace {

class LocaleTextTest : public ::testing::Test {
 protected:
  // The en_US format expectations and comparison results rely on this reset, because other cases
  // leave de_DE or sk_SK set when they end.
  void SetUp() override { SetEngineLocale("en_US"); }
};

TEST_F(LocaleTextTest, Windows1252RoundTrip) {
  EXPECT_EQ(Utf8ToAnsi("Grüße €"), std::string("Gr\xFC\xDF"
                                               "e \x80"));
  EXPECT_EQ(AnsiToUtf8(std::string("Gr\xFC\xDF"
                                   "e \x80")),
            "Grüße €");
  // Every byte converts and converts back, the unassigned ones included.
  std::string all;
  // Bytes 1 to 255 in ascending order, so the round trip covers every non-zero Windows-1252 byte,
  // including those with no assigned character.
  for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
}

TEST_F(LocaleTextTest, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToAnsi("a\u4E2Db"), "a?b");           // CJK has no Windows-1252 form
  EXPECT_EQ(Utf8ToAnsi("x\U0001F600y"), "x?y");       // outside the BMP
  EXPECT_EQ(Utf8ToAnsi(std::string("a\xC3")), "a?");  // truncated sequence
}

TEST_F(LocaleTextTest, Utf16) {
  EXPECT_EQ(Utf8ToUtf16("Aé€"), u"Aé€");
  EXPECT_EQ(Utf16ToUtf8(u"Aé€"), "Aé€");
}

TEST_F(LocaleTextTest, Comparison) {
  struct Case {
    const char* a;
    const char* b;
    // For "abc" against "ABC" the case-insensitive result is 0, while the case-sensitive one is
    // -1: lowercase sorts first.
    int text;  // case-insensitive
    int str;   // case-sensitive
  };
  const Case cases[] = {
      {"abc", "ABC", 0, -1}, {"abc", "abd", -1, -1}, {"Zebra", "apple", 1, 1},
      {"ä", "b", -1, -1},    {"", "a", -1, -1},      {"Half-Life", "half-life", 0, 1},
  };
  // The comparison functions may return any magnitude, so only the sign (-1, 0 or 1) is compared
  // with the table.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(AnsiCompareText(c.a, c.b)), c.text) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(AnsiCompareStr(c.a, c.b)), c.str) << c.a << " vs " << c.b;
    // Swapping the arguments must negate the case-insensitive result, which checks that the
    // ordering is antisymmetric.
    EXPECT_EQ(sign(AnsiCompareText(c.b, c.a)), -c.text) << c.b << " vs " << c.a;
  }
  EXPECT_TRUE(AnsiSameText("Titel", "TITEL"));
}

TEST_F(LocaleTextTest, SortKeysOrderAsTheComparison) {
  const char* const texts[] = {
      "abc",       "ABC", "abd", "Zebra", "apple", "ä",   "b",   "",   "a", "Ä",      "Half-Life",
      "half-life", "é",   "e",   "Ärger", "Arger", "x y", "x-y", "10", "9", "straße", "strasse"};
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  // There are 22 texts, so each locale makes 22 × 22 × 2 = 968 key comparisons, 2904 in all.
  for (const char* locale : {"en_US", "de_DE", "sv_SE"}) {
    SetEngineLocale(locale);
    for (const char* a : texts) {
      for (const char* b : texts) {
        for (const bool ignore_case : {false, true}) {
          const int expected = ignore_case ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
          // The byte-wise comparison of the two keys must have the same sign as the collation call
          // it replaces, in both case modes.
          EXPECT_EQ(sign(AnsiSortKey(a, ignore_case).compare(AnsiSortKey(b, ignore_case))),
                    sign(expected))
              << locale << ": " << a << " vs " << b << (ignore_case ? " ignoring case" : "");
        }
      }
    }
  }
  SetEngineLocale("en_US");
  // Longer texts than the first guess of the key length.
  const std::string long_a(300, 'a'), long_b = std::string(299, 'a') + "b";
  // The two 300-character texts differ only in their last character, so the key must carry all of
  // it even past its first length estimate.
  EXPECT_LT(AnsiSortKey(long_a, false), AnsiSortKey(long_b, false));
}

TEST_F(LocaleTextTest, PrefixBoundsHoldEveryTextBeginningWithThePrefix) {
  // What a LIKE 'prefix%' key range relies on: prefix <= text < prefix + U+FFFF for every text
  // beginning with the prefix, in locales without contractions among its characters; a
  // locale whose collation joins "ch" is refused the prefix "c".
  const char* const tails[] = {"",     " ", "\x01", "-",     "zzz", "\xFF", "\xFFz",
                               "\xE9", "~", "\xAD", "\xADz", "ZZ",  "0",    "\x7F"};
  for (const char* locale : {"en_US", "de_DE", "sv_SE", "sk_SK"}) {
    SetEngineLocale(locale);
    for (const char* prefix : {"Dai", "a", "Half-L", "\xC4rger", "10", "c"}) {
      // Prefixes that the locale refuses are skipped, because only bounded prefixes promise the
      // low and high limits below.
      if (!AnsiPrefixBounded(prefix)) continue;
      const std::string low = AnsiToUtf8(prefix);
      // U+FFFF is appended as the upper limit, which every text beginning with the prefix must
      // sort strictly below.
      const std::string high = low + "\uFFFF";
      for (const char* tail : tails) {
        const std::string text = AnsiToUtf8(std::string(prefix) + tail);
        EXPECT_LE(AnsiCompareStr(low, text), 0) << locale << ": " << text;
        EXPECT_LT(AnsiCompareStr(text, high), 0) << locale << ": " << text;
      }
    }
  }
  SetEngineLocale("sk_SK");
  // In sk_SK, a prefix ending in "c" is refused, whether it is "c" alone or "Mac"; en_US accepts
  // "Mac".
  EXPECT_FALSE(AnsiPrefixBounded("c"));
  EXPECT_FALSE(AnsiPrefixBounded("Mac"));
  SetEngineLocale("en_US");
  EXPECT_TRUE(AnsiPrefixBounded("Dai"));
  EXPECT_TRUE(AnsiPrefixBounded("Mac"));
}

TEST_F(LocaleTextTest, Casing) {
  EXPECT_EQ(AnsiUpperCase("straße über"), "STRASSE ÜBER");
  EXPECT_EQ(AnsiLowerCase("ÄÖÜ Age"), "äöü age");
}

TEST_F(LocaleTextTest, FormatSettingsFollowTheLocale) {
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
  EXPECT_EQ(FormatSettings().ShortDateFormat, "m/d/yyyy");
  EXPECT_EQ(FormatSettings().DateSeparator, '/');
  EXPECT_EQ(FormatSettings().LongTimeFormat, "h:nn:ss AMPM");
  SetEngineLocale("de_DE");
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(FormatSettings().DateSeparator, '.');
  EXPECT_EQ(FormatSettings().LongTimeFormat, "hh:nn:ss");
  // The pinned copy changes only the short date format, so the de_DE decimal comma must survive
  // SetFormatSettings.
  TFormatSettings pinned = FormatSettings();
  pinned.ShortDateFormat = "yyyy-mm-dd";
  SetFormatSettings(pinned);
  EXPECT_EQ(FormatSettings().ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

TEST(LocaleFromEnvironmentTest, StripsEncodingAndMapsC) {
  // The last argument 1 overwrites any existing value. The ".UTF-8" encoding suffix is dropped,
  // and the C locale maps to en_US.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(LocaleFromEnvironment(), "de_DE");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(LocaleFromEnvironment(), "en_US");
  // Removed afterwards so that later tests in the process do not see this locale.
  unsetenv("LC_ALL");
}

}  // namespace
}  // namespace hv
