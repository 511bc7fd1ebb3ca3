#include "engine/sql/like_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

class LikePatternTest : public ::testing::Test {
 protected:
  void SetUp() override { SetEngineLocale("en_US"); }
  void TearDown() override { SetEngineLocale("en_US"); }
};

bool Like(std::string_view pattern_utf8, std::string_view value_utf8) {
  TLikePattern like;
  like.Compile(Utf8ToAnsi(pattern_utf8));
  return like.Matches(Utf8ToAnsi(value_utf8));
}

// The matching rules taken literally, one character at a time with backtracking at every
// "%": a run of "%" acts as one; a pattern character equals a value character when they are
// the same or, unless both are ASCII, when the locale compares them equal.
bool SameChar(char p, char v) {
  if (p == v) return true;
  if (static_cast<unsigned char>(p) < 0x80 && static_cast<unsigned char>(v) < 0x80) return false;
  return AnsiCompareStr(AnsiToUtf8(std::string(1, p)), AnsiToUtf8(std::string(1, v))) == 0;
}

bool ReferenceLike(std::string_view pattern, std::string_view value) {
  if (pattern.empty()) return value.empty();
  if (pattern[0] == '%') {
    size_t rest = 1;
    while (rest < pattern.size() && pattern[rest] == '%') ++rest;
    for (size_t from = 0; from <= value.size(); ++from) {
      if (ReferenceLike(pattern.substr(rest), value.substr(from))) return true;
    }
    return false;
  }
  if (value.empty()) return false;
  if (pattern[0] != '_' && !SameChar(pattern[0], value[0])) return false;
  return ReferenceLike(pattern.substr(1), value.substr(1));
}

TEST_F(LikePatternTest, Cases) {
  struct Case {
    const char* pattern;  // UTF-8
    const char* value;
    bool expected;
  };
  const Case cases[] = {
      {"%AGE%", "GARAGE RACER 12", true},
      {"%AGE%", "AGE", true},
      {"%AGE%", "AG", false},   // pattern longer than the value
      {"%AGE%", "age", false},  // letter case counts
      {"%age", "Garage", true},
      {"%age", "Garages", false},
      {"Gar%", "Garage", true},
      {"Gar%", "Ga", false},
      {"G%e", "Ge", true},
      {"G%e", "G", false},  // first and last piece may not overlap
      {"a%a", "a", false},
      {"a%a", "aa", true},
      {"_", "é", true},  // one "_" per character, also a non-ASCII one
      {"_", "", false},
      {"__", "ß", false},
      {"Gr__e", "Grüße", true},
      {"%_%", "", false},
      {"%_%", "x", true},
      {"_%_", "x", false},
      {"%", "", true},
      {"%%", "", true},
      {"a%%", "a", true},
      {"%%b%%", "abc", true},
      {"", "", true},  // empty pattern: only the empty value
      {"", "a", false},
      {"é", "É", false},
      {"%É%", "CAFÉ", true},
      {"%É%", "CAFE", false},
      {"ÿ", "Ÿ", false},
      {"Ÿ_", "ŸX", true},
      {"%ß%", "STRASSE", false},
      {"%SS%", "Straße", false},
      {"%b%c%", "abXbc", true},
      {"%b%c%", "acb", false},
      {"%aab", "aaab", true},  // a piece placed again after a near miss
      {"%ab%ab%", "abab", true},
      {"%ab%ab%", "aba", false},
      {"100%", "100%", true},
      {"100\\%", "100%", false},  // no escape character
      {"100\\%", "100\\x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Like(c.pattern, c.value), c.expected) << c.pattern << " / " << c.value;
    EXPECT_EQ(ReferenceLike(Utf8ToAnsi(c.pattern), Utf8ToAnsi(c.value)), c.expected)
        << "reference: " << c.pattern << " / " << c.value;
  }
}

TEST_F(LikePatternTest, CharactersTheLocaleCollatesAlikeMatchEachOther) {
  // Ignorable controls and the soft hyphen compare equal as one-character texts; two
  // different ASCII characters never match.
  EXPECT_TRUE(
      Like("a\xc2\xad"
           "b",
           "a\x01"
           "b"));
  EXPECT_TRUE(
      Like("a\x01"
           "b",
           "a\xc2\xad"
           "b"));
  EXPECT_FALSE(
      Like("a\x01"
           "b",
           "a\x02"
           "b"));
  EXPECT_TRUE(Like("%\xc2\xad%", "x\x01"));
}

TEST_F(LikePatternTest, RandomPatternsMatchAsTheRulesSay) {
  // Small alphabets make hits likely; the non-ASCII and control characters bring in the
  // locale's comparison.
  const std::string value_chars = "aAbB\x01\x02\xad\xe9\xc9\xdf\xff";
  const std::string pattern_chars = value_chars + "%%__";
  std::mt19937 rng(7);
  for (const char* locale : {"en_US", "da_DK"}) {
    SetEngineLocale(locale);
    TLikePattern like;
    for (int k = 0; k < 4000; ++k) {
      std::string pattern(rng() % 7, ' ');
      for (char& c : pattern) c = pattern_chars[rng() % pattern_chars.size()];
      if (!like.IsCompiled(pattern)) like.Compile(pattern);
      for (int v = 0; v < 4; ++v) {
        std::string value(rng() % 9, ' ');
        for (char& c : value) c = value_chars[rng() % value_chars.size()];
        ASSERT_EQ(like.Matches(value), ReferenceLike(pattern, value))
            << locale << ": " << AnsiToUtf8(pattern) << " / " << AnsiToUtf8(value);
      }
    }
  }
}

TEST_F(LikePatternTest, CompiledPatternFollowsTheLocale) {
  TLikePattern like;
  like.Compile("%a%");
  EXPECT_TRUE(like.IsCompiled("%a%"));
  EXPECT_FALSE(like.IsCompiled("%b%"));
  SetEngineLocale("de_DE");
  EXPECT_FALSE(like.IsCompiled("%a%"));  // another locale's classes
}

}  // namespace
}  // namespace hv
