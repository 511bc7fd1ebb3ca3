// The full-text match function: whole word and case as a rich-text find has them (Windows-1252
// letters included), the term kinds (+, -, phrases, an unclosed quote) and their combinations,
// and queries of blanks only.
#include "app/text/full_text_match.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace hv {
namespace {

struct MatchCase {
  std::string_view query;
  std::string_view text;  // Windows-1252 bytes
  bool whole_word;
  bool exact_case;
  bool matches;
};

void ExpectCases(const MatchCase* begin, const MatchCase* end) {
  for (const MatchCase* c = begin; c != end; ++c) {
    EXPECT_EQ(FullTextMatches(c->query, c->text, c->whole_word, c->exact_case), c->matches)
        << "query [" << c->query << "] text [" << c->text << "] whole_word " << c->whole_word
        << " exact_case " << c->exact_case;
  }
}

TEST(FullTextMatch, WholeWordAndCase) {
  const MatchCase cases[] = {
      {"AGE", "Age of Empires", true, false, true},
      {"age", "Barrage", true, false, false},
      {"age", "Barrage", false, false, true},
      {"age", "AGE of Empires", true, true, false},
      {"AGE", "AGE of Empires", true, true, true},
      {"age", "AGE of Empires", false, false, true},
      {"age", "ageless", true, false, false},
      {"age", "the age", true, false, true},  // at the very end
      {"age", "age", true, true, true},       // the whole text
      {"age", "(age)", true, false, true},    // punctuation is no word character
      {"age", "age's end", true, false, true},
      {"age", "age-old", true, false, true},
      {"age", "page_age", true, false, false},    // '_' is a word character
      {"age", "2age", true, false, false},        // so are digits
      {"age", "ag", false, false, false},         // longer than the text
      {"age", "Barrage age", true, false, true},  // a later occurrence is whole
      {"doom", "DOOM II", true, false, true},
      {"doom2", "Doom 2", true, false, false},
      // Windows-1252 letters: case folds, and they are word characters.
      {"\xe9t\xe9", "\xc9T\xc9 2", true, false, true},  // été = ÉTÉ
      {"\xe9t\xe9", "\xc9T\xc9 2", true, true, false},
      {"age", "ag\xe9", false, false, false},
      {"ag", "ag\xe9", true, false, false},  // é after it: not a whole word
      {"ag",
       "\xe9"
       "ag",
       true, false, false},                 // é before it
      {"ag", "ag\xd7", true, false, true},  // × is no letter
      {"\x9a"
       "koda",
       "\x8aKODA", true, false, true},  // š = Š
      {"\x9c"
       "uvre",
       "\x8cUVRE", true, false, true},      // œ = Œ
      {"\xff", "\x9f", true, false, true},  // ÿ = Ÿ
      {"\xdf", "SS", false, false, false},  // ß has no other case
      {"caf\xe9", "CAFE", false, false, false},
      // Both cases of the first letter interleaved: every candidate is tried once.
      {"square", "s sq Sq sQUARES Square", true, false, true},
      {"square", "S s Sq sq squar SQUAR", false, false, false},
      {"Square", "square sQuare Square", true, true, true},  // accents are not dropped
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST(FullTextMatch, TermKinds) {
  const MatchCase cases[] = {
      // Plain terms are alternatives.
      {"doom quake", "Quake III", true, false, true},
      {"doom quake", "Half-Life", true, false, false},
      // + terms are all required.
      {"+doom -demo", "Doom 3 cheats", true, false, true},
      {"+doom -demo", "Doom 3 demo cheats", true, false, false},
      {"+doom -demo", "Quake cheats", true, false, false},
      {"+doom +quake", "Doom and Quake", true, false, true},
      {"+doom +quake", "Doom alone", true, false, false},
      {"+doom quake", "Doom alone", true, false, true},  // the + term counts as a hit
      // - alone lists every text without the word.
      {"-demo", "Doom 3", true, false, true},
      {"-demo", "Doom 3 demo", true, false, false},
      {"-demo", "Doom 3 demos", true, false, true},  // whole word: demos is another word
      {"-demo", "Doom 3 demos", false, false, false},
      {"-demo -doom", "Quake", true, false, true},
      // Phrases.
      {"\"age of\"", "Age of Empires", true, false, true},
      {"\"age of\"", "Of age", true, false, false},
      {"\"of empires\" doom", "Doom", true, false, true},  // the term after the phrase counts
      {"\"of empires\" doom", "Quake", true, false, false},
      {"+\"age of\" -\"of mythology\"", "Age of Empires", true, false, true},
      {"+\"age of\" -\"of mythology\"", "Age of Mythology", true, false, false},
      {"\"age of", "Age of Empires", true, false, true},  // unclosed: the rest is the phrase
      {"\"age of", "Age Empires of", true, false, false},
      {"doom \"age of", "Doom", true, false, true},
      {"\"a\"\"b\"", "a b", true, false, true},  // the phrase ends at its quote
      {"\"\"", "anything", true, false, false},  // an empty phrase is never found
      {"\"\" doom", "Doom", true, false, true},
      {"-\"\"", "anything", true, false, true},
      {"+", "anything", true, false, false},  // + of nothing: never found
      {"-", "anything", true, false, true},
      {"a\"b", "a\"b", false, false, true},  // a quote inside a term is text
      // Blanks.
      {"", "Doom", true, false, false},
      {"   ", "Doom", true, false, false},
      {"\t \t", "Doom", true, false, false},
      {"   doom   quake  ", "Quake", true, false, true},
      {"doom", "", true, false, false},
      {"-doom", "", true, false, true},
  };
  ExpectCases(std::begin(cases), std::end(cases));
}

TEST(FullTextMatch, LongTermsAndText) {
  const std::string term(300, 'x');
  std::string text = "a " + std::string(299, 'X') + " " + term + " b";
  EXPECT_TRUE(FullTextContains(text, term, true, false));
  EXPECT_FALSE(FullTextContains(text.substr(0, 305), term, true, false));
  EXPECT_FALSE(FullTextContains(text, term + "x", true, false));
}

}  // namespace
}  // namespace hv
