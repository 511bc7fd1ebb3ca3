// RTF notes: texts through the writer and back, a document as a rich-text control and a
// word processor write it, reader details one by one, malformed documents, and the choice
// between RTF and plain stored text.
#include "app/text/rtf_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/text/utf8.h"

namespace hv {
namespace {

// Encodes each code point with AppendUtf8, so expectations can be written as UTF-32 literals.
std::string Utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t cp : text) AppendUtf8(out, cp);
  return out;
}

// Inclusive at both ends: CodePoints(32, 255) yields 224 code points.
std::u32string CodePoints(char32_t first, char32_t last) {
  std::u32string out;
  for (char32_t cp = first; cp <= last; ++cp) out += cp;
  return out;
}

// The cast matters where char is signed: bytes of 128 and above would be negative and slip past
// the > 127 test.
bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

TEST(RtfText, TextSurvivesWriterAndReader) {
  // The control range leaves out 9, 10 and 13 (tab, LF, CR), since a CR does not come back as
  // itself. The NUL text is built with an explicit length of 10, so the NUL stays inside rather
  // than ending the literal.
  const std::string texts[] = {
      "",
      "a",
      "a\n",
      "\n",
      "\n\n",
      "a\n\nb\n",
      " leading and trailing blanks ",
      "\ttabs\t\t-1\t12",
      "{braces} \\back\\slash\\ \\par \\'41 \\u937? {\\*\\x}",
      "line 1\n123\n-5\n\n",
      Utf8(U"\u00e9t\u00e9 1\u20ac 2\u03a9? 3\U0001F600 4\u00a0"),
      Utf8(U"\u03a9\u03a9?\u03a9 x"),
      Utf8(U"\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d"
           U"\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e"
           U"\u0178"),
      Utf8(CodePoints(32, 255)),
      Utf8(CodePoints(0, 8) + CodePoints(11, 12) + CodePoints(14, 31)),
      Utf8(U"\ud7ff\ue000\ufffe\uffff\U00010000\U0010FFFF\u4e2d\u6587"),
      std::string("nul\0inside", 10),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string rtf = TextToRtf(text);
    // Writer output must be 7-bit ASCII: every other character goes out as an escape.
    EXPECT_TRUE(IsAscii(rtf)) << rtf;
    EXPECT_TRUE(LooksLikeRtf(rtf));
    EXPECT_EQ(RtfToText(rtf), text) << rtf;
  }
}

// CRLF, CR and LF each become one "\n". "\n\r\n" is two breaks, giving c, an empty line, then d. A
// trailing break survives as "\n".
TEST(RtfText, LineBreaksOfAnyKindComeBackAsNewline) {
  EXPECT_EQ(RtfToText(TextToRtf("a\r\nb\rc\n\r\nd\r")), "a\nb\nc\n\nd\n");
}

TEST(RtfText, WriterEncodesCharactersForOtherReaders) {
  struct Case {
    std::u32string_view text;
    std::string_view escape;
  };
  const Case cases[] = {
      {U"\u00e9", "\\'e9"},   {U"\u00ff", "\\'ff"},    {U"\u20ac", "\\'80"},
      {U"\u0178", "\\'9f"},   {U"\u0081", "\\'81"},    {U"\u0080", "\\u128?"},
      {U"\u03a9", "\\u937?"}, {U"\uffff", "\\u-1?"},   {U"\U0001F600", "\\u-10179?\\u-8704?"},
      {U"x\ty", "x\\tab y"},  {U"{\\}", "\\{\\\\\\}"},
  };
  for (const Case& c : cases) {
    const std::string rtf = TextToRtf(Utf8(c.text));
    EXPECT_NE(rtf.find(c.escape), std::string::npos) << c.escape << " not in " << rtf;
  }
}

TEST(RtfText, ReadsTheBodyOfAWordProcessorDocument) {
  const std::string_view rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031"
      "{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
      "\\pard\\sa200\\sl276\\slmult1\\cf1\\b\\f0\\fs22\\lang7 Level 3\\cf0\\b0 : "
      "Gr\\'fc\\'dfe \\{x\\}\\par\r\n"
      "Code \\u8364?\\'80 and {\\i nested {\\ul deeper}} text\\line second\\tab col\\par\r\n"
      "{\\pict\\wmetafile8\\picw100\\pich100 0100090000035000000000002700000000000400\r\n"
      "000003010800050000000b0200000000050000000c0202000200030000001e00}\r\n"
      "\\uc2\\u20013\\'d6\\'d0 done \\uc0\\u937 x"
      "{\\field{\\*\\fldinst{HYPERLINK \"http://x\"}}{\\fldrslt{link}}}\\par\r\n"
      "{\\header hidden}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s1 Normal;}}"
      "\\emdash\\bullet\\ldblquote q\\rdblquote\\~\\\\\\par\r\n"
      "}\r\n";
  EXPECT_EQ(RtfToText(rtf), Utf8(U"Level 3: Gr\u00fc\u00dfe {x}\n"
                                 U"Code \u20ac\u20ac and nested deeper text\nsecond\tcol\n"
                                 U"\u4e2d done \u03a9xlink\n"
                                 U"\u2014\u2022\u201cq\u201d\u00a0\\"));
}

TEST(RtfText, ReaderDetails) {
  struct Case {
    std::string_view what;
    std::string rtf;
    std::string text;
  };
  const Case cases[] = {
      {"one delimiting blank", "{\\rtf1 \\b  two\\b0\tx}", " two\tx"},
      {"parameter ends a word", "{\\rtf1 \\fs20x\\li-5y\\u-x}", "xy-x"},
      {"one final paragraph mark dropped", "{\\rtf1 a\\par\\pard\\plain{\\b}\r\n}", "a"},
      {"only the last mark dropped", "{\\rtf1 a\\par\\par }", "a\n"},
      {"a line break at the end stays", "{\\rtf1 a\\line}", "a\n"},
      {"a mark before text stays", "{\\rtf1 a\\par b}", "a\nb"},
      {"a mark before a line break stays", "{\\rtf1 a\\par\\line}", "a\n\n"},
      {"backslash before a file line break", "{\\rtf1 a\\\nb\\\r\nc}", "a\nb\nc"},
      {"file line breaks are not text", "{\\rtf1 a\r\nb\nc\rd}", "abcd"},
      {"sections, pages, cells", "{\\rtf1 a\\sect b\\page c\\cell d\\row e}", "a\nb\nc\td\ne"},
      {"\\uc0 skips nothing", "{\\rtf1 \\uc0\\u937\\'80}", Utf8(U"\u03a9\u20ac")},
      {"\\uc2 skips symbols and text", "{\\rtf1 \\uc2\\u937\\'80ab}", Utf8(U"\u03a9b")},
      {"a control word is one fallback", "{\\rtf1 \\u937\\par x}", Utf8(U"\u03a9x")},
      {"fallback ends with the group", "{\\rtf1 {\\uc3\\u937 a}b}", Utf8(U"\u03a9b")},
      {"\\uc belongs to its group", "{\\rtf1 {\\uc2 }\\u937 ab}", Utf8(U"\u03a9b")},
      {"negative \\u", "{\\rtf1 \\u-4064?}", Utf8(U"\uf020")},
      {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", Utf8(U"\U0001F600")},
      {"lone surrogate halves", "{\\rtf1 \\u-8704?a\\u55357?b}", Utf8(U"\ufffda\ufffdb")},
      {"\\'hh is Windows-1252 whatever the code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'9c}",
       Utf8(U"\u00c0\u0153")},
      {"upper-case hex", "{\\rtf1 \\'C4\\'e4}", Utf8(U"\u00c4\u00e4")},
      {"raw UTF-8 passes", "{\\rtf1 caf\xc3\xa9 \xf0\x9f\x98\x80}", Utf8(U"caf\u00e9 \U0001F600")},
      {"raw 8-bit bytes are Windows-1252", "{\\rtf1 caf\xe9 \x80\xe2\x82}",
       Utf8(U"caf\u00e9 \u20ac\u00e2\u201a")},
      {"overlong and surrogate UTF-8 are bytes", "{\\rtf1 \xc0\xaf\xed\xa0\x80}",
       Utf8(U"\u00c0\u00af\u00ed\u00a0\u20ac")},
      {"special characters", "{\\rtf1 \\endash\\lquote\\rquote\\emspace\\enspace\\zwj}",
       Utf8(U"\u2013\u2018\u2019\u2003\u2002\u200d")},
      {"control symbols", "{\\rtf1 a\\-b\\_c\\|\\:d\\%e}", Utf8(U"ab\u2011cde")},
      {"unknown words are dropped", "{\\rtf1 a\\foo b\\bar12 c}", "abc"},
      {"unknown optional destination", "{\\rtf1 a{\\*\\foo hidden{\\b x}}b}", "ab"},
      {"known destinations",
       "{\\rtf1 a{\\footerr f}{\\listtable{\\list x}}{\\object{\\objdata 01}}b}", "ab"},
      {"field result kept", "{\\rtf1 {\\field{\\fldinst HYPERLINK x}{\\fldrslt shown}}}", "shown"},
      {"binary data skipped", "{\\rtf1 a{\\pict\\bin4 }}{b}b}", "ab"},
      {"binary data outside a picture", "{\\rtf1 a\\bin3 xyzb}", "ab"},
      {"before and after the document", "text {\\rtf1 body} more}", "body"},
      {"stray brace before the document", "}{\\rtf1 body}", "body"},
      {"escaped braces do not close", "{\\rtf1 \\}a\\{}", "}a{"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtfToText(c.rtf), c.text) << c.what;
  }
}

// Beyond the deepest group kept, braces still balance, so "y}" closes the document and the
// trailing z falls outside it.
TEST(RtfText, DeepNestingKeepsItsBalance) {
  const std::string open(1500, '{');
  const std::string close(1500, '}');
  EXPECT_EQ(RtfToText("{\\rtf1 " + open + "x" + close + "y}z}"), "xy");
  // Past the deepest kept group the state no longer changes: destinations there are text.
  EXPECT_EQ(RtfToText("{\\rtf1 " + open + "{\\*\\x a}{\\fonttbl b}" + close + "c}"), "abc");
  // A destination opened above that depth hides everything below it.
  EXPECT_EQ(RtfToText("{\\rtf1 {\\*\\x " + open + "deep" + close + "}shown}"), "shown");
}

// On any malformed input the reader returns the text gathered so far. After the document's closing
// brace nothing more is read, so "a}}b}" yields "a". A negative \bin skips nothing.
TEST(RtfText, MalformedDocumentsKeepTheTextReadSoFar) {
  struct Case {
    std::string_view what;
    std::string rtf;
    std::string text;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"no group", "plain text", ""},
      {"unclosed document", "{\\rtf1 abc", "abc"},
      {"unclosed inner group", "{\\rtf1 a{\\b bold", "abold"},
      {"unclosed destination", "{\\rtf1 a{\\*", "a"},
      {"stray closing brace", "{\\rtf1 a}}b}", "a"},
      {"backslash at the end", "{\\rtf1 ab\\", "ab"},
      {"cut-off \\'h", "{\\rtf1 ab\\'4", "ab"},
      {"bad hex", "{\\rtf1 ab\\'4x\\'zz}", "abxzz"},
      {"cut-off control word", "{\\rtf1 a\\pa", "a"},
      {"a sign without digits is text", "{\\rtf1 a\\fs-", "a-"},
      {"\\u without number", "{\\rtf1 a\\u?b\\u}", "a?b"},
      {"huge \\u", "{\\rtf1 a\\u99999999999999999999999?b}", Utf8(U"a\ufffdb")},
      {"\\u beyond 16 bits", "{\\rtf1 a\\u65536?b\\u-32769?c}", Utf8(U"a\ufffdb\ufffdc")},
      {"huge \\uc", "{\\rtf1 a\\uc99999999999\\u937 bcd}e}", Utf8(U"a\u03a9")},
      {"lone high surrogate at the end", "{\\rtf1 a\\u55357?", Utf8(U"a\ufffd")},
      {"huge \\bin", "{\\rtf1 a\\bin999999999999 xyz}", "a"},
      {"negative \\bin", "{\\rtf1 a\\bin-5 xyz}", "axyz"},
      {"long control word",
       "{\\rtf1 a\\" + std::string(100000, 'x') + std::string(100000, '7') + " b}", "ab"},
      {"100000 open groups", "{\\rtf1 a" + std::string(100000, '{') + "b", "ab"},
      {"100000 closing braces", "{\\rtf1 a" + std::string(100000, '}') + "b", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RtfToText(c.rtf), c.text) << c.what;
  }
}

// Only text starting with "{\rtf" after leading whitespace is parsed, and the check is
// case-sensitive. Anything else comes back unchanged. A leading NUL defeats the check. "{\rtf"
// alone parses to "".
TEST(RtfText, StoredTextIsReadAsRtfOnlyWhenItStartsLikeRtf) {
  struct Case {
    std::string stored;
    std::string plain;
  };
  const Case cases[] = {
      {"", ""},
      {"plain note\r\nsecond line", "plain note\r\nsecond line"},
      {"a {\\rtf1 b}", "a {\\rtf1 b}"},
      {"{\\RTF1 upper}", "{\\RTF1 upper}"},
      {"{\\rt", "{\\rt"},
      {"{\\b bold}", "{\\b bold}"},
      {"\xff\xfe\x80 bytes", "\xff\xfe\x80 bytes"},
      {std::string("\0{\\rtf1 x}", 10), std::string("\0{\\rtf1 x}", 10)},
      {"{\\rtf1 x\\par}", "x"},
      {" \t\r\n{\\rtf1 x}", "x"},
      {"{\\rtf", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredTextToPlain(c.stored), c.plain) << c.stored;
    // Rows whose plain text differs from the stored text are exactly those that must look like
    // RTF.
    EXPECT_EQ(LooksLikeRtf(c.stored), c.plain != c.stored) << c.stored;
  }
}

}  // namespace
}  // namespace hv
