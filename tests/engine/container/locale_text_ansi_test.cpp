// The Windows-1252 fast paths of the locale services against the UTF-8 functions they stand
// in for, in locales whose casing or collation has rules of its own.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

const char* const kLocales[] = {"en_US", "de_DE", "tr_TR", "az_AZ", "lt_LT",
                                "el_GR", "nl_NL", "da_DK", "cs_CZ", "th_TH"};

class LocaleTextAnsiTest : public ::testing::Test {
 protected:
  void TearDown() override { SetEngineLocale("en_US"); }
};

// Texts of 0 to 12 Windows-1252 characters, mostly letters with the troublesome ones
// (ß, ÿ, µ, i/I, accented letters, ligatures) often, any other byte now and then.
std::string RandomAnsi(std::mt19937& rng) {
  static const std::string kFrequent =
      "aAiIzZ \x80\x8a\x8c\x9a\x9c\x9f\xb5\xc0\xc9\xdf\xe0\xe9\xf6\xff\xaa\xba\xad-'.";
  std::string text(rng() % 13, ' ');
  for (char& c : text) {
    c = rng() % 4 == 0 ? static_cast<char>(1 + rng() % 255) : kFrequent[rng() % kFrequent.size()];
  }
  return text;
}

TEST_F(LocaleTextAnsiTest, CasingGivesWhatTheConvertedTextGives) {
  std::mt19937 rng(1252);
  for (const char* locale : kLocales) {
    SetEngineLocale(locale);
    // Every character alone, then texts where a character's neighbours could matter.
    std::vector<std::string> texts;
    for (int b = 1; b < 256; ++b) texts.emplace_back(1, static_cast<char>(b));
    for (int k = 0; k < 300; ++k) texts.push_back(RandomAnsi(rng));
    for (const std::string& text : texts) {
      std::string upper = "<";
      std::string lower = "<";
      AppendAnsiUpperCase(text, upper);
      AppendAnsiLowerCase(text, lower);
      EXPECT_EQ(upper, "<" + Utf8ToAnsi(AnsiUpperCase(AnsiToUtf8(text))))
          << locale << ": " << AnsiToUtf8(text);
      EXPECT_EQ(lower, "<" + Utf8ToAnsi(AnsiLowerCase(AnsiToUtf8(text))))
          << locale << ": " << AnsiToUtf8(text);
    }
  }
}

TEST_F(LocaleTextAnsiTest, KnownCasings) {
  struct Case {
    const char* locale;
    const char* text;  // UTF-8
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"en_US", "Straße élan ÿ", "STRASSE ÉLAN Ÿ", "straße élan ÿ"},
      {"de_DE", "Größe ÄÖÜ", "GRÖSSE ÄÖÜ", "größe äöü"},
      {"tr_TR", "i I", "? I", "i ?"},  // dotted capital I, dotless small i: no 1252 form
      {"en_US", "µ œ š", "? Œ Š", "µ œ š"},
  };
  for (const Case& c : cases) {
    SetEngineLocale(c.locale);
    std::string upper, lower;
    AppendAnsiUpperCase(Utf8ToAnsi(c.text), upper);
    AppendAnsiLowerCase(Utf8ToAnsi(c.text), lower);
    EXPECT_EQ(AnsiToUtf8(upper), c.upper) << c.locale << ": " << c.text;
    EXPECT_EQ(AnsiToUtf8(lower), c.lower) << c.locale << ": " << c.text;
  }
}

TEST_F(LocaleTextAnsiTest, CharClassesAreTheComparisonOfSingleCharacters) {
  for (const char* locale : {"en_US", "da_DK", "th_TH"}) {
    SetEngineLocale(locale);
    const TAnsiCharClasses& classes = AnsiCharClasses();
    std::vector<std::string> utf8(256);
    for (int b = 0; b < 256; ++b) utf8[b] = AnsiToUtf8(std::string(1, static_cast<char>(b)));
    for (int a = 0; a < 256; ++a) {
      for (int b = a; b < 256; ++b) {
        EXPECT_EQ(classes[a] == classes[b], AnsiCompareStr(utf8[a], utf8[b]) == 0)
            << locale << ": bytes " << a << " and " << b;
      }
    }
  }
  // Some characters do collate alike (ignorable controls), so the classes are not trivial.
  SetEngineLocale("en_US");
  EXPECT_EQ(AnsiCharClasses()[0x01], AnsiCharClasses()[0x02]);
  EXPECT_NE(AnsiCharClasses()['a'], AnsiCharClasses()['A']);
}

TEST_F(LocaleTextAnsiTest, AppendedUtf8IsTheConversion) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string out = "x";
  AppendAnsiToUtf8(all, out);
  EXPECT_EQ(out, "x" + AnsiToUtf8(all));
}

}  // namespace
}  // namespace hv
