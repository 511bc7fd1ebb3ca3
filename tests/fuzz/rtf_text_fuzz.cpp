// Arbitrary bytes through the RTF reader: it must end, keep its output UTF-8 and in
// proportion to the input. The same bytes, made UTF-8 (a byte that starts no well-formed
// sequence becomes U+FFFD), go through the writer and back: the document must be ASCII and
// the text must come back with its line breaks as "\n". Anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/text/rtf_text.h"

namespace {

// Length of the well-formed UTF-8 sequence at the start of the non-empty `s`, 0 if none.
size_t SequenceLength(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  uint32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t length = SequenceLength(s.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string MakeUtf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t length = SequenceLength(s.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out += s.substr(i, length);
      i += length;
    }
  }
  return out;
}

std::string NewlineBreaks(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string text = hv::RtfToText(input);
  // A byte of input yields at most one character of three UTF-8 bytes.
  if (!IsUtf8(text) || text.size() > 3 * size) std::abort();
  const std::string plain = hv::StoredTextToPlain(input);
  if (plain != (hv::LooksLikeRtf(input) ? text : std::string(input))) std::abort();

  const std::string utf8 = MakeUtf8(input);
  const std::string rtf = hv::TextToRtf(utf8);
  for (const char c : rtf) {
    if (static_cast<unsigned char>(c) > 127) std::abort();
  }
  if (!hv::LooksLikeRtf(rtf)) std::abort();
  if (hv::RtfToText(rtf) != NewlineBreaks(utf8)) std::abort();
  return 0;
}
