// Characters are counted as code points: a surrogate pair is one character (of the class
// "other"), a lone surrogate half one character as well. "\r\n" is one line break but two
// characters, both "other".
#include "app/text/body_statistics.h"

#include <algorithm>
#include <string_view>

namespace hv {
namespace {

constexpr std::u16string_view kSpecial = u"\"#$'()*+,-./:;<=>@[]^{}";
constexpr std::u16string_view kWordSeparators = u" (),./:;?\\";

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsWordSeparator(char16_t c) {
  return c < 32 || kWordSeparators.find(c) != std::u16string_view::npos;
}

}  // namespace

TBodyStatistics CountBodyStatistics(std::u16string_view text) {
  TBodyStatistics s;
  int line_breaks = 0;
  bool in_word = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    ++s.total;
    if (c >= u'A' && c <= u'Z') {
      ++s.capital;
    } else if (c >= u'a' && c <= u'z') {
      ++s.lower;
    } else if (c >= u'0' && c <= u'9') {
      ++s.digits;
    } else if (c == u' ') {
      ++s.blanks;
    } else if (kSpecial.find(c) != std::u16string_view::npos) {
      ++s.special;
    } else {
      ++s.other;
    }

    if (c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) {
      ++line_breaks;  // "\r\n" counts at its "\n"
    }
    if (IsWordSeparator(c)) {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      ++s.words;
    }
    // The low half of a pair belongs to the character just counted.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
  }
  if (!text.empty()) {
    const bool ends_with_break = text.back() == u'\n' || text.back() == u'\r';
    s.rows = line_breaks + (ends_with_break ? 0 : 1);
  }
  return s;
}

}  // namespace hv
