// RTF writer and reader. Both sides read their UTF-8 input the same way: well-formed UTF-8
// sequences are characters, every other byte is taken as a Windows-1252 character (old rows
// and hand-made files hold 8-bit text), so nothing is lost and the output is always UTF-8.
//
// The reader is one loop over the bytes with an explicit stack of group states; it never
// recurses, never goes back and keeps at most kMaxDepth group states, so any input ends in
// linear time. Groups nested deeper than that share the state of the deepest kept group and
// cannot start a skipped destination.
//
// Paragraph marks: a rich-text control ends every paragraph with \par, the last one too, so
// "Hello" arrives as "...Hello\par }". The reader therefore drops the one "\n" of a \par
// that ends the document (nothing but control words, skipped groups and braces after it);
// the writer likewise writes \par for every line break and one more at the end. So
// RtfToText(TextToRtf(x)) == x for every UTF-8 x, line breaks ("\r\n", "\r") read as "\n".
#include "app/text/rtf_text.h"

#include "app/text/utf8.h"
#include "app/text/windows_1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct TextChar {
  char32_t cp;
  size_t length;  // bytes taken from the input
};

// The character at the start of the non-empty `s`: a well-formed UTF-8 sequence (no
// overlong forms, no surrogates, nothing above U+10FFFF), else the first byte as
// Windows-1252.
TextChar NextChar(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, least = 0x10000;
  }
  bool ok = length != 0 && s.size() >= length;
  for (size_t i = 1; ok && i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    ok = (b & 0xC0) == 0x80;
    cp = (cp << 6) | (b & 0x3F);
  }
  ok = ok && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
  if (!ok) return {Cp1252ToUnicode(b0), 1};
  return {cp, length};
}

// ---- writer ----

constexpr std::string_view kRtfHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\uc1\\pard\\f0 ";

void AppendHexByte(std::string& out, int byte) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\'";
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

// \uN? with N the signed 16-bit value of the UTF-16 code unit; "?" is the one fallback
// character \uc1 announces.
void AppendUnicodeUnit(std::string& out, char32_t unit) {
  const int value = unit < 0x8000 ? static_cast<int>(unit) : static_cast<int>(unit) - 0x10000;
  out += "\\u";
  out += std::to_string(value);
  out += '?';
}

// ---- reader ----

// Groups whose text is not part of the body: tables, document properties, pictures,
// objects, page headers and footers, field instructions, bookmarks and the like.
constexpr std::string_view kSkippedDestinations[] = {
    "aftncn",    "aftnsep",   "aftnsepc",     "annotation",
    "atnauthor", "atnid",     "atnref",       "author",
    "bkmkend",   "bkmkstart", "buptim",       "colorschememapping",
    "colortbl",  "comment",   "company",      "creatim",
    "datastore", "doccomm",   "falt",         "filetbl",
    "fldinst",   "fontemb",   "fontfile",     "fonttbl",
    "footer",    "footerf",   "footerl",      "footerr",
    "ftncn",     "ftnsep",    "ftnsepc",      "generator",
    "header",    "headerf",   "headerl",      "headerr",
    "info",      "keywords",  "latentstyles", "listoverridetable",
    "listtable", "manager",   "nonshppict",   "objdata",
    "object",    "operator",  "pict",         "pntxta",
    "pntxtb",    "printim",   "revtbl",       "revtim",
    "rsidtbl",   "rxe",       "stylesheet",   "subject",
    "tc",        "template",  "themedata",    "title",
    "txe",       "xe",        "xmlnstbl",
};
static_assert(std::ranges::is_sorted(kSkippedDestinations));

struct SpecialWord {
  std::string_view name;
  char32_t cp;
};

// Control words that stand for one character.
constexpr SpecialWord kSpecialWords[] = {
    {"bullet", 0x2022},  {"emdash", 0x2014},    {"emspace", 0x2003}, {"endash", 0x2013},
    {"enspace", 0x2002}, {"ldblquote", 0x201C}, {"lquote", 0x2018},  {"ltrmark", 0x200E},
    {"qmspace", 0x2005}, {"rdblquote", 0x201D}, {"rquote", 0x2019},  {"rtlmark", 0x200F},
    {"zwbo", 0x200B},    {"zwj", 0x200D},       {"zwnj", 0x200C},
};

// Deepest group nesting that keeps a state of its own.
constexpr size_t kMaxDepth = 1000;

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class RtfReader {
 public:
  explicit RtfReader(std::string_view rtf) : in_(rtf) {}

  std::string Read() {
    // Anything before the document's opening brace is not part of it.
    pos_ = in_.find('{');
    if (pos_ == std::string_view::npos) return {};
    ++pos_;
    groups_.push_back(Group{});
    // The document ends with the brace that closes its group.
    while (pos_ < in_.size() && !groups_.empty()) Step();
    FlushHighSurrogate();
    if (paragraph_end_ == out_.size() && !out_.empty()) out_.pop_back();
    return std::move(out_);
  }

 private:
  struct Group {
    bool skipped = false;  // a destination whose text is not part of the body
    int64_t fallback = 1;  // \ucN: characters that follow each \uN for readers without Unicode
  };

  void Step() {
    const char c = in_[pos_];
    switch (c) {
      case '{':
        ++pos_;
        pending_fallback_ = 0;
        if (groups_.size() < kMaxDepth) {
          groups_.push_back(groups_.back());
        } else {
          ++extra_depth_;
        }
        break;
      case '}':
        ++pos_;
        pending_fallback_ = 0;
        if (extra_depth_ > 0) {
          --extra_depth_;
        } else {
          groups_.pop_back();
        }
        break;
      case '\\':
        Control();
        break;
      case '\r':
      case '\n':
        ++pos_;  // line breaks in the file are not text
        break;
      default: {
        const TextChar tc = NextChar(in_.substr(pos_));
        pos_ += tc.length;
        if (TakeFallback()) break;
        Put(tc.cp);
      }
    }
  }

  // True when the current item is a fallback character of a \uN (and so is dropped).
  bool TakeFallback() {
    if (pending_fallback_ == 0) return false;
    --pending_fallback_;
    return true;
  }

  bool Skipping() const { return groups_.back().skipped; }

  // A backslash at pos_: a control word, \'hh or another control symbol.
  void Control() {
    ++pos_;
    if (pos_ >= in_.size()) return;  // a lone backslash at the end
    const char c = in_[pos_];
    if (IsAsciiLetter(c)) {
      ControlWord();
      return;
    }
    if (c == '\'') {
      ++pos_;
      int value = 0;
      int digits = 0;
      while (digits < 2 && pos_ < in_.size() && HexValue(in_[pos_]) >= 0) {
        value = value * 16 + HexValue(in_[pos_]);
        ++pos_, ++digits;
      }
      if (TakeFallback() || digits < 2) return;  // a cut-off \'h is dropped
      Put(Cp1252ToUnicode(static_cast<unsigned char>(value)));
      return;
    }
    // A control symbol is one ASCII character; a backslash before any other byte is dropped
    // and the byte read as text.
    if (static_cast<unsigned char>(c) >= 0x80) return;
    ++pos_;
    if (TakeFallback()) return;
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Put(static_cast<char32_t>(c));
        break;
      case '~':
        Put(0x00A0);  // no-break space
        break;
      case '_':
        Put(0x2011);  // non-breaking hyphen
        break;
      case '*':
        MarkDestination();  // an optional destination: skipped as a whole
        break;
      case '\r':
      case '\n':
        Paragraph();  // a backslash before a line break in the file is \par
        break;
      default:
        break;  // \- optional hyphen, \| \: and unknown symbols
    }
  }

  void ControlWord() {
    const size_t start = pos_;
    while (pos_ < in_.size() && IsAsciiLetter(in_[pos_])) ++pos_;
    const std::string_view name = in_.substr(start, pos_ - start);
    bool negative = false;
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    bool has_param = false;
    int64_t param = 0;
    constexpr int64_t kParamLimit = int64_t{1} << 40;  // digits past it no longer count
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      has_param = true;
      if (param < kParamLimit) param = param * 10 + (in_[pos_] - '0');
      ++pos_;
    }
    if (negative) param = -param;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiting blank

    if (name == "bin") {
      // Binary data of the given length follows; it is never text.
      const auto rest = static_cast<int64_t>(in_.size() - pos_);
      pos_ += static_cast<size_t>(std::clamp<int64_t>(param, 0, rest));
      TakeFallback();
      return;
    }
    if (TakeFallback()) return;
    if (std::ranges::binary_search(kSkippedDestinations, name)) {
      MarkDestination();
      return;
    }
    if (Skipping()) return;
    if (name == "par") {
      Paragraph();
    } else if (name == "line" || name == "sect" || name == "page" || name == "row") {
      Put(U'\n');
    } else if (name == "tab" || name == "cell") {
      Put(U'\t');
    } else if (name == "uc") {
      if (has_param) groups_.back().fallback = std::max<int64_t>(param, 0);
    } else if (name == "u") {
      if (!has_param) return;
      if (param < -0x8000 || param > 0xFFFF) {
        Put(kReplacement);
      } else {
        Put(static_cast<char32_t>(param < 0 ? param + 0x10000 : param));
      }
      pending_fallback_ = groups_.back().fallback;
    } else {
      const auto it = std::ranges::find(kSpecialWords, name, &SpecialWord::name);
      if (it != std::ranges::end(kSpecialWords)) Put(it->cp);
    }
  }

  // Skips the rest of the current group. Groups past kMaxDepth have no state of their own,
  // so there a destination would hide the text after it up to the end of the deepest kept
  // group; it is read as text instead.
  void MarkDestination() {
    if (extra_depth_ == 0) groups_.back().skipped = true;
  }

  void Paragraph() {
    if (Skipping()) return;
    Put(U'\n');
    paragraph_end_ = out_.size();
  }

  // Appends one character of the body; UTF-16 surrogate halves from \uN are paired here,
  // a half without its partner becomes U+FFFD.
  void Put(char32_t cp) {
    if (Skipping()) return;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      FlushHighSurrogate();
      high_surrogate_ = cp;
      return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (high_surrogate_ != 0) {
        AppendUtf8(out_, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00));
        high_surrogate_ = 0;
      } else {
        AppendUtf8(out_, kReplacement);
      }
      return;
    }
    FlushHighSurrogate();
    AppendUtf8(out_, cp);
  }

  void FlushHighSurrogate() {
    if (high_surrogate_ == 0) return;
    high_surrogate_ = 0;
    AppendUtf8(out_, kReplacement);
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<Group> groups_;
  size_t extra_depth_ = 0;  // open groups beyond kMaxDepth
  int64_t pending_fallback_ = 0;
  char32_t high_surrogate_ = 0;
  size_t paragraph_end_ = std::string::npos;  // out_.size() right after the last \par
  std::string out_;
};

}  // namespace

bool LooksLikeRtf(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text.substr(start).starts_with("{\\rtf");
}

std::string TextToRtf(std::string_view utf8_text) {
  std::string out(kRtfHeader);
  out.reserve(out.size() + utf8_text.size() + utf8_text.size() / 4 + 8);
  for (size_t i = 0; i < utf8_text.size();) {
    const TextChar tc = NextChar(utf8_text.substr(i));
    i += tc.length;
    const char32_t cp = tc.cp;
    if (cp == U'\r' || cp == U'\n') {
      if (cp == U'\r' && i < utf8_text.size() && utf8_text[i] == '\n') ++i;
      out += "\\par ";
    } else if (cp == U'\t') {
      out += "\\tab ";
    } else if (cp == U'\\' || cp == U'{' || cp == U'}') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (const int byte = UnicodeToCp1252(cp); byte >= 0) {
      AppendHexByte(out, byte);
    } else if (cp < 0x10000) {
      AppendUnicodeUnit(out, cp);
    } else {
      AppendUnicodeUnit(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendUnicodeUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  out += "\\par }";
  return out;
}

std::string RtfToText(std::string_view rtf) {
  return RtfReader(rtf).Read();
}

std::string StoredTextToPlain(std::string_view stored) {
  return LooksLikeRtf(stored) ? RtfToText(stored) : std::string(stored);
}

}  // namespace hv
