// Figures of an entry's body as the editor's statistics window shows them.
//
//   TBodyStatistics s = CountBodyStatistics(u"a,b  c.");   // s.words == 3, s.rows == 1
//
// Every character falls into the first class that holds it: capital letters A-Z, lower case
// a-z, digits 0-9, the blank, the 23 special characters  " # $ ' ( ) * + , - . / : ; < = > @
// [ ] ^ { }  and "other" for everything else (line breaks, tabs, ! % & ? \ _ ` | ~ and every
// character above 126). `total` counts the characters, `rows` the lines the text occupies
// (a final empty line not counted: "" has 0 rows, "a\n" 1, "a\n\n" 2), `words` the maximal
// runs of characters that are not separators; the separators are the codes 0-31, the blank
// and  ( ) , . / : ; ? \  .
// A surrogate pair is one character (of the class "other"); "\r\n" is one line break but
// two characters.
#pragma once

#include <string_view>

namespace hv {

struct TBodyStatistics {
  int capital = 0;
  int lower = 0;
  int digits = 0;
  int blanks = 0;
  int special = 0;
  int other = 0;
  int total = 0;
  int rows = 0;
  int words = 0;
};

// Counts over `text` (UTF-16 code units; a line break is "\r\n", "\n" or "\r").
TBodyStatistics CountBodyStatistics(std::u16string_view text);

}  // namespace hv
