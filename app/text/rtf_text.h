// Rich-text (RTF) notes and file descriptions: a small writer and reader for the documents a
// rich-text control writes for plain paragraphs.
//
//   std::string rtf = TextToRtf("Level 2\nPassword: \xc3\xa9t\xc3\xa9");  // UTF-8 in
//   std::string text = RtfToText(rtf);                                  // the same text back
//
// The writer makes a minimal valid document: {\rtf1\ansi\ansicpg1252\deff0 with a font table,
// one \par per line break, \'hh for Windows-1252 characters above 127, \uN? for characters
// outside Windows-1252, and escaped braces and backslashes; it is pure ASCII.
// The reader takes any RTF and keeps the text of the body: paragraphs (\par) and \line as
// "\n", \tab as a tab, \'hh (Windows-1252), \uN with its \ucN fallback skipped, escaped
// \{ \} \\ and the special characters (\emdash, \bullet, quotes, ...); it skips destinations
// ({\* ...}, font, colour and style tables, pictures, info, headers). Malformed input (an
// unclosed group, a stray brace, a cut-off control word) never fails: the text read so far
// is kept. Text that does not start with "{\rtf" is not RTF and is returned unchanged by
// StoredTextToPlain.
//
// Both sides take bytes that are not well-formed UTF-8 as Windows-1252 characters, and the
// reader decodes \'hh as Windows-1252 whatever \ansicpg says; the text out is always UTF-8.
// A rich-text control ends every paragraph with \par, the last one too: the reader drops the
// "\n" of a \par that ends the document, and the writer ends its document with one \par
// more than the text has line breaks. So RtfToText(TextToRtf(x)) == x for every UTF-8 x
// whose line breaks are "\n" ("\r\n" and a lone "\r" come back as "\n").
#pragma once

#include <string>
#include <string_view>

namespace hv {

// True when `text` starts with "{\rtf" (leading blanks and line breaks allowed).
bool LooksLikeRtf(std::string_view text);
// The RTF document of plain UTF-8 text ("\n" or "\r\n" separate lines).
std::string TextToRtf(std::string_view utf8_text);
// The plain UTF-8 text of an RTF document, lines separated by "\n".
std::string RtfToText(std::string_view rtf);
// What an editor shows for a stored note or description: RtfToText for RTF, the text
// unchanged otherwise (old rows, hand-made data).
std::string StoredTextToPlain(std::string_view stored);

}  // namespace hv
