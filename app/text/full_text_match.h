// The full-text search's match function: does a text match a query of alternatives,
// required (+), excluded (-) and "quoted phrase" terms?
//
//   FullTextMatches("+doom -demo", "Doom II  cheat codes", false, false);  // true
//   FullTextMatches("age", "Barrage", true, false);                       // false: whole word
//
// Both query and text are Windows-1252 bytes, the form the catalogue stores its text in.
//
// The query is taken apart term by term, from the left:
//  1. Blanks (bytes up to and including ' ') around the rest of the query are dropped. The
//     term is everything before the next ' ' (all of the rest when there is none); its length
//     L counts as taken here. An empty term ends the query.
//  2. A leading '+' or '-' is the term's sign and is dropped from the term.
//  3. A term that then begins with '"' is a phrase: the query loses everything up to and
//     including its first '"'; the phrase is the text before the next '"' (all of the rest
//     when no quote closes it, so an unclosed quote takes the rest of the query) and L
//     becomes the phrase's length.
//  4. The term is looked for in the text (below). A "+" term not found makes the whole
//     result false, found it counts as a hit; a "-" term found makes the whole result false,
//     not found it counts as a hit; an unsigned term found counts as a hit.
//  5. The query loses its first L + 1 bytes (the term and the blank after it, or the phrase
//     and its closing quote).
// The text matches when at least one hit was counted and neither a missing "+" term nor a
// present "-" term turned the result false. So plain terms are alternatives, "+" terms are
// all required, "-" terms forbidden; "-demo" alone matches every text without demo. A term
// that is empty after its sign or quotes ("+", "\"\"") is never found.
//
// Looking for a term follows a rich-text control's find:
//  - whole_word: an occurrence counts only when neither the byte just before it nor the byte
//    just after it is a word character: a letter, a digit or '_'. Letters are the
//    Windows-1252 letters (A-Z, a-z, the accented letters, Š Œ Ž š œ ž Ÿ ƒ ª µ º), so
//    "age" is not a whole word in "Barrage" nor in "agé", but is one in "(age)" or "age's".
//  - exact_case false: letters compare without case, Windows-1252 letters too (é = É,
//    š = Š, ÿ = Ÿ); ß, µ, ª and º have no other case. Everything else compares byte for byte.
#pragma once

#include <string_view>

namespace hv {

// True when `text` matches `query` as described above. Pure: no state, no allocation that
// outlives the call.
bool FullTextMatches(std::string_view query, std::string_view text, bool whole_word,
                     bool exact_case);

// True when `term` occurs in `text` under the rules above (an empty term never does).
bool FullTextContains(std::string_view text, std::string_view term, bool whole_word,
                      bool exact_case);

// The Windows-1252 word characters and letter case used above.
bool IsCp1252WordChar(unsigned char byte);
unsigned char Cp1252FoldCase(unsigned char byte);

}  // namespace hv
