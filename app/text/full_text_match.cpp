/*
 * Finds terms in Windows-1252 bytes using two tables built at compile time: one folds letter case,
 * the other marks word characters. FullTextMatches takes the query apart term by term and calls
 * FullTextContains for each term, combining the results into hits, required terms and excluded
 * terms. FullTextContains uses plain find when case must match. Otherwise it folds the term once,
 * jumps with memchr to each place where either case of the term's first letter stands, and
 * compares the rest folded. The only state is the constant tables.
 */
#include "app/text/full_text_match.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace hv {

namespace {

struct Cp1252Tables {
  std::array<unsigned char, 256> fold{};
  std::array<bool, 256> word{};
};

// fold maps each byte to its lower case (0xC9 É gives 0xE9 é) and leaves every other byte
// unchanged; word marks letters, digits and '_'.
constexpr Cp1252Tables MakeTables() {
  Cp1252Tables t{};
  for (int b = 0; b < 256; ++b) t.fold[b] = static_cast<unsigned char>(b);
  for (int b = 'A'; b <= 'Z'; ++b) t.fold[b] = static_cast<unsigned char>(b + 0x20);
  for (int b = 0xC0; b <= 0xDE; ++b) {
    if (b != 0xD7) t.fold[b] = static_cast<unsigned char>(b + 0x20);  // À..Þ, not ×
  }
  t.fold[0x8A] = 0x9A;  // Š š
  t.fold[0x8C] = 0x9C;  // Œ œ
  t.fold[0x8E] = 0x9E;  // Ž ž
  t.fold[0x9F] = 0xFF;  // Ÿ ÿ

  for (int b = '0'; b <= '9'; ++b) t.word[b] = true;
  for (int b = 'A'; b <= 'Z'; ++b) t.word[b] = t.word[b + 0x20] = true;
  t.word['_'] = true;
  for (int b : {0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA}) t.word[b] = true;
  for (int b = 0xC0; b <= 0xFF; ++b) {
    if (b != 0xD7 && b != 0xF7) t.word[b] = true;  // letters, not × and ÷
  }
  return t;
}

constexpr Cp1252Tables kTables = MakeTables();

inline unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

bool IsBlank(char c) {
  return Byte(c) <= ' ';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// An occurrence at the start of the text, or one that ends at the text's end, has no neighbour on
// that side and passes.
bool WholeWordAt(std::string_view text, size_t pos, size_t length) {
  if (pos > 0 && kTables.word[Byte(text[pos - 1])]) return false;
  const size_t end = pos + length;
  return end >= text.size() || !kTables.word[Byte(text[end])];
}

// Only `a` is folded here; `folded_term` must already be folded.
bool FoldedEqual(const char* a, const char* folded_term, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (kTables.fold[Byte(a[i])] != Byte(folded_term[i])) return false;
  }
  return true;
}

}  // namespace

bool IsCp1252WordChar(unsigned char byte) {
  return kTables.word[byte];
}

unsigned char Cp1252FoldCase(unsigned char byte) {
  return kTables.fold[byte];
}

bool FullTextContains(std::string_view text, std::string_view term, bool whole_word,
                      bool exact_case) {
  const size_t m = term.size();
  // A term longer than the text cannot occur; this also keeps text.size() - m from wrapping below.
  if (m == 0 || m > text.size()) return false;
  if (exact_case) {
    for (size_t pos = text.find(term); pos != std::string_view::npos;
         pos = text.find(term, pos + 1)) {
      if (!whole_word || WholeWordAt(text, pos, m)) return true;
    }
    return false;
  }
  // Without case: the term folded once; candidates start where either case of its first
  // letter stands (memchr finds them fast in long bodies).
  char folded[256];
  std::string folded_long;
  char* t = folded;
  if (m > sizeof folded) {
    folded_long.resize(m);
    t = folded_long.data();
  }
  for (size_t i = 0; i < m; ++i) t[i] = static_cast<char>(kTables.fold[Byte(term[i])]);
  const unsigned char lower = Byte(t[0]);
  unsigned char upper = lower;
  // upper is the byte that folds to the same lower case ('A' for 'a'). With none, as for ß, upper
  // stays equal to lower and only one memchr scan runs.
  for (int b = 0; b < 256; ++b) {
    if (b != lower && kTables.fold[b] == lower) upper = static_cast<unsigned char>(b);
  }
  const char* begin = text.data();
  // A text of 10 bytes with m = 3 gives starts 0 to 7, so end is begin + 8.
  const char* end = begin + (text.size() - m) + 1;  // one past the last possible start
  // The next place of each case of the first letter, each looked for again only once passed.
  auto next = [end](const char* from, unsigned char byte) -> const char* {
    const void* hit = std::memchr(from, byte, static_cast<size_t>(end - from));
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* next_lower = next(begin, lower);
  const char* next_upper = upper == lower ? end : next(begin, upper);
  while (next_lower < end || next_upper < end) {
    const char* hit = std::min(next_lower, next_upper);
    const size_t pos = static_cast<size_t>(hit - begin);
    // The first byte matches by the way it was found, so the comparison starts at hit + 1.
    if (FoldedEqual(hit + 1, t + 1, m - 1) && (!whole_word || WholeWordAt(text, pos, m)))
      return true;
    // Only the list that produced the hit moves on; the other keeps its pending place.
    if (hit == next_lower) next_lower = next(hit + 1, lower);
    if (hit == next_upper) next_upper = next(hit + 1, upper);
  }
  return false;
}

bool FullTextMatches(std::string_view query, std::string_view text, bool whole_word,
                     bool exact_case) {
  bool required = true;
  bool not_excluded = true;
  int hits = 0;
  std::string_view q = query;
  for (;;) {
    q = Trim(q);
    const size_t blank = q.find(' ');
    std::string_view term = blank == std::string_view::npos ? q : q.substr(0, blank);
    // The length before trimming is kept, so step 5 skips the term and the blank after it.
    size_t length = term.size();
    term = Trim(term);
    if (term.empty()) break;

    const char sign = term.front();
    if (sign == '+' || sign == '-') term.remove_prefix(1);
    if (!term.empty() && term.front() == '"') {
      // Here q begins with the term, so its first quote is the phrase's opening quote.
      q.remove_prefix(q.find('"') + 1);
      const size_t close = q.find('"');
      term = close == std::string_view::npos ? q : q.substr(0, close);
      length = term.size();
    }

    const bool found = FullTextContains(text, term, whole_word, exact_case);
    if (sign == '+') {
      if (found) {
        ++hits;
      } else {
        required = false;
      }
    } else if (sign == '-') {
      if (found) {
        not_excluded = false;
      } else {
        ++hits;
      }
    } else if (found) {
      ++hits;
    }
    // min keeps the step inside q when the last term has no blank after it.
    q.remove_prefix(std::min(q.size(), length + 1));
  }
  return required && not_excluded && hits > 0;
}

}  // namespace hv
