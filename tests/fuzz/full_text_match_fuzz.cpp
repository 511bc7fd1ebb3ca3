// Arbitrary queries and texts through the full-text match function. Input: a flags byte
// (bit 0 whole word, bit 1 exact case), then the query up to the first NUL, then the text.
// The function must end and agree with itself on properties that hold for every query:
// exact case never finds more than case-free matching for a single term, whole word never
// more than a plain find, and a query made only of blanks never matches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/text/full_text_match.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool whole_word = (data[0] & 1) != 0;
  const bool exact_case = (data[0] & 2) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t nul = rest.find('\0');
  const std::string_view query = nul == std::string_view::npos ? rest : rest.substr(0, nul);
  const std::string_view text =
      nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  (void)hv::FullTextMatches(query, text, whole_word, exact_case);

  if (hv::FullTextContains(text, query, true, exact_case) &&
      !hv::FullTextContains(text, query, false, exact_case))
    std::abort();  // a whole-word hit is a hit
  if (hv::FullTextContains(text, query, whole_word, true) &&
      !hv::FullTextContains(text, query, whole_word, false))
    std::abort();  // an exact-case hit is a case-free hit
  bool blank = true;
  for (const char c : query) blank = blank && static_cast<unsigned char>(c) <= ' ';
  if (blank && hv::FullTextMatches(query, text, whole_word, exact_case)) std::abort();
  return 0;
}
