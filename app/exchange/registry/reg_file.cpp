/*
 * Parses the text registry files of a Windows-compatible prefix, or a registry export, into keys
 * and typed values. ParseRegFile reads lines through Lines and skips comments and a header on the
 * first line. Each bracketed path starts a TRegKey, and every value line goes to ParseData, which
 * may pull continuation lines for hex data. Cursor walks a single line and decodes escapes through
 * Utf16Sink, which joins \x and octal code units into UTF-8. Errors are thrown as TRegFileError
 * with the line number, and ReadRegFile rewraps them with the file name.
 */
#include "app/exchange/registry/reg_file.h"

#include <fstream>
#include <iterator>

#include "app/text/utf8.h"

namespace hv {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Only called after IsHex has passed, so any character reaching this line is an upper-case
  // letter.
  return c - 'A' + 10;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-16 code units to UTF-8: surrogate pairs joined, a lone surrogate as U+FFFD.
class Utf16Sink {
 public:
  explicit Utf16Sink(std::string& out) : out_(out) {}
  ~Utf16Sink() { Flush(); }
  Utf16Sink(const Utf16Sink&) = delete;
  Utf16Sink& operator=(const Utf16Sink&) = delete;

  // A pending high surrogate followed by a low one forms one code point: D83D then DE00 gives
  // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  void Unit(uint32_t u) {
    if (high_ != 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        AppendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (u - 0xDC00));
        high_ = 0;
        return;
      }
      // A high surrogate followed by anything else is written as U+FFFD before the new unit is
      // handled.
      Flush();
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out_, 0xFFFD);
    } else {
      AppendUtf8(out_, u);
    }
  }
  // Raw bytes of the file are kept as they are.
  void Byte(char c) {
    // A raw byte first settles any pending surrogate, so the output keeps the order of the file.
    Flush();
    out_ += c;
  }
  void Flush() {
    if (high_ != 0) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }

 private:
  std::string& out_;
  uint32_t high_ = 0;
};

// One logical line being read: `text` and the position in it.
class Cursor {
 public:
  Cursor(std::string_view text, int line) : text_(text), line_(line) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  char Take() { return AtEnd() ? '\0' : text_[pos_++]; }
  bool TakeIf(char c) {
    // The AtEnd test keeps TakeIf('\0') from matching the end of the line, where Peek also returns
    // '\0'.
    if (Peek() != c || AtEnd()) return false;
    ++pos_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  [[noreturn]] void Fail(const std::string& what) const { throw TRegFileError(line_, what); }

  // Escaped text up to the unescaped `end` character (consumed).
  std::string Escaped(char end) {
    std::string out;
    Utf16Sink sink(out);
    for (;;) {
      // Running out of line before `end` is an error; an `end` escaped with a backslash reaches
      // the default case below and is kept as text.
      if (AtEnd()) Fail(std::string("text without its closing ") + end);
      const char c = Take();
      if (c == end) break;
      if (c != '\\') {
        sink.Byte(c);
        continue;
      }
      if (AtEnd()) Fail("backslash at the end of the line");
      const char e = Take();
      switch (e) {
        case 'a':
          sink.Unit(7);
          break;
        case 'b':
          sink.Unit(8);
          break;
        case 'e':
          sink.Unit(27);
          break;
        case 'f':
          sink.Unit(12);
          break;
        case 'n':
          sink.Unit(10);
          break;
        case 'r':
          sink.Unit(13);
          break;
        case 't':
          sink.Unit(9);
          break;
        case 'v':
          sink.Unit(11);
          break;
        case 'x': {
          uint32_t u = 0;
          int digits = 0;
          while (digits < 4 && IsHex(Peek()) && !AtEnd()) u = u * 16 + HexDigit(Take()), ++digits;
          if (digits == 0) Fail("\\x without hexadecimal digits");
          sink.Unit(u);
          break;
        }
        default:
          // Octal escapes take one to three digits: "\101" is 65, "A".
          if (e >= '0' && e <= '7') {
            uint32_t u = static_cast<uint32_t>(e - '0');
            for (int digits = 1; digits < 3 && Peek() >= '0' && Peek() <= '7' && !AtEnd(); ++digits)
              u = u * 8 + static_cast<uint32_t>(Take() - '0');
            sink.Unit(u);
          } else {
            // Any other escaped character, such as a backslash or a quote, is kept as itself.
            sink.Byte(e);
          }
      }
    }
    // Flushing here puts a trailing lone high surrogate into `out` as U+FFFD before it is
    // returned.
    sink.Flush();
    return out;
  }

  // A hexadecimal number of 1 to `max_digits` digits.
  uint32_t Hex(int max_digits, const char* what) {
    uint32_t v = 0;
    int digits = 0;
    while (IsHex(Peek()) && !AtEnd()) {
      // Too many digits fail instead of overflowing; a dword takes up to eight, so
      // "dword:123456789" is an error.
      if (++digits > max_digits) Fail(std::string(what) + " too long");
      v = v * 16 + static_cast<uint32_t>(HexDigit(Take()));
    }
    if (digits == 0) Fail(std::string(what) + " without hexadecimal digits");
    return v;
  }

  std::string_view Rest() const { return AtEnd() ? std::string_view() : text_.substr(pos_); }

  void ExpectEnd(const char* what) {
    SkipBlanks();
    // A carriage return still left on the line counts as its end.
    if (!AtEnd() && Peek() != '\r') Fail(std::string("text after ") + what);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int line_;
};

// Splits the text into lines (LF, CRLF).
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    // CRLF lines lose their carriage return here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // After the last line pos_ moves past the text, so the next call returns false.
    pos_ = end + 1;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The bytes of hex data: "01,02,\" continued on the following lines.
std::vector<uint8_t> HexBytes(std::string_view first, Lines& lines) {
  std::vector<uint8_t> bytes;
  std::string_view part = first;
  // The number of the first line is kept for error messages, including the one for a missing
  // continuation.
  int line = lines.Number();
  for (;;) {
    part = TrimRight(part);
    // A trailing backslash means the bytes go on in the next line: "01,02,\" followed by "  03"
    // gives 01 02 03.
    const bool more = !part.empty() && part.back() == '\\';
    if (more) part.remove_suffix(1);
    Cursor c(part, line);
    c.SkipBlanks();
    while (!c.AtEnd()) {
      const uint32_t b = c.Hex(2, "byte");
      bytes.push_back(static_cast<uint8_t>(b));
      c.SkipBlanks();
      if (c.AtEnd()) break;
      // A trailing comma, as in "01,02,", ends the loop cleanly, because the blanks after it reach
      // the end of the line.
      if (!c.TakeIf(',')) c.Fail("bytes not separated by commas");
      c.SkipBlanks();
    }
    if (!more) return bytes;
    std::string_view next;
    // The error names the line that promised the continuation.
    if (!lines.Next(next)) throw TRegFileError(line, "continuation line missing");
    line = lines.Number();
    part = next;
  }
}

// UTF-16LE bytes as UTF-8 text without the closing NULs.
std::string TextOfUtf16Bytes(const std::vector<uint8_t>& bytes) {
  std::string out;
  {
    Utf16Sink sink(out);
    // Units are little-endian byte pairs; an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) sink.Unit(bytes[i] | (bytes[i + 1] << 8));
  }
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

TRegValue ParseData(Cursor& c, Lines& lines) {
  TRegValue v;
  if (c.TakeIf('"')) {
    v.Text = c.Escaped('"');
    c.ExpectEnd("the string");
    return v;
  }
  if (c.TakeWord("str(")) {
    // In str(N), N is the type number in hex, and the quoted text follows it.
    v.Type = c.Hex(8, "type");
    if (!c.TakeWord("):\"")) c.Fail("str( without its closing \"):\"\"");
    v.Text = c.Escaped('"');
    c.ExpectEnd("the string");
    return v;
  }
  if (c.TakeWord("dword:")) {
    v.Type = kRegDword;
    v.Dword = c.Hex(8, "dword");
    c.ExpectEnd("the dword");
    return v;
  }
  if (c.TakeWord("hex")) {
    v.Type = kRegBinary;
    // hex(N): takes its type from N, while plain hex: is binary.
    if (c.TakeIf('(')) {
      v.Type = c.Hex(8, "type");
      if (!c.TakeIf(')')) c.Fail("hex( without its closing )");
    }
    if (!c.TakeIf(':')) c.Fail("hex without its colon");
    // What follows the colon on this line, then any continuation lines.
    v.Bytes = HexBytes(c.Rest(), lines);
    // String types in hex form are decoded from UTF-16LE into Text, and Bytes is cleared.
    if (v.Type == kRegSz || v.Type == kRegExpandSz || v.Type == kRegMultiSz) {
      v.Text = TextOfUtf16Bytes(v.Bytes);
      v.Bytes.clear();
    } else if (v.Type == kRegDword && v.Bytes.size() == 4) {
      // A four-byte dword in hex form is little-endian: 78,56,34,12 gives 0x12345678. The cast
      // keeps the top byte out of a signed shift.
      v.Dword = v.Bytes[0] | (v.Bytes[1] << 8) | (v.Bytes[2] << 16) |
                (static_cast<uint32_t>(v.Bytes[3]) << 24);
      v.Bytes.clear();
    } else if (v.Type == kRegDword) {
      v.Type = kRegBinary;  // a number of another length is no number
    }
    return v;
  }
  // Fail throws, so control never runs off the end of the function.
  c.Fail("unknown value type");
}

}  // namespace

TRegFileError::TRegFileError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

// The answer depends only on Type, so a number stored as a string reads as no number.
std::optional<uint32_t> TRegValue::AsDword() const {
  if (Type != kRegDword) return std::nullopt;
  return Dword;
}

std::optional<std::string> TRegValue::AsString() const {
  // REG_MULTI_SZ does not count as a string here, so its text is never returned.
  if (Type != kRegSz && Type != kRegExpandSz) return std::nullopt;
  return Text;
}

bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Names are compared ignoring ASCII case, and the first of two equal names wins.
const TRegValue* TRegKey::Find(std::string_view name) const {
  for (const auto& [n, v] : Values)
    if (SameAsciiText(n, name)) return &v;
  return nullptr;
}

const TRegKey* TRegFile::FindKey(std::string_view path) const {
  // Keys are searched from the end, so when a path appears twice the later section wins.
  for (auto it = Keys.rbegin(); it != Keys.rend(); ++it)
    if (SameAsciiText(it->Path, path)) return &*it;
  return nullptr;
}

TRegFile ParseRegFile(std::string_view text) {
  TRegFile file;
  Lines lines(text);
  std::string_view raw;
  TRegKey* key = nullptr;
  while (lines.Next(raw)) {
    const std::string_view line = TrimLeft(raw);
    // Blank lines and lines starting with ";" or "#" are skipped.
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // The format header is recognised only on the first line.
    if (lines.Number() == 1 && (line.starts_with("WINE REGISTRY") || line.starts_with("REGEDIT") ||
                                line.starts_with("Windows Registry Editor")))
      continue;
    Cursor c(line, lines.Number());
    if (c.TakeIf('[')) {
      TRegKey k;
      k.Path = c.Escaped(']');
      c.SkipBlanks();
      while (!c.AtEnd() && c.Peek() >= '0' && c.Peek() <= '9') c.Take();  // time stamp
      c.ExpectEnd("the key");
      file.Keys.push_back(std::move(k));
      // The pointer into Keys stays valid because the next push_back happens only when a new key
      // starts, and that key replaces it.
      key = &file.Keys.back();
      continue;
    }
    std::string name;
    // "@" is the default value and is stored with an empty name.
    if (c.TakeIf('@')) {
    } else if (c.TakeIf('"')) {
      name = c.Escaped('"');
    } else {
      c.Fail("neither a key, a value nor a comment");
    }
    // A value before any key has no key to belong to.
    if (key == nullptr) c.Fail("value before the first key");
    c.SkipBlanks();
    if (!c.TakeIf('=')) c.Fail("value name without =");
    c.SkipBlanks();
    TRegValue value = ParseData(c, lines);
    key->Values.emplace_back(std::move(name), std::move(value));
  }
  return file;
}

TRegFile ReadRegFile(const std::filesystem::path& file) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error("Cannot read \"" + file.string() + "\": " + ec.message());
  // The whole file is read into one string, so its size is checked first against kMaxRegFileBytes.
  if (size > kMaxRegFileBytes)
    throw std::runtime_error("\"" + file.string() + "\" is too large for a registry file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read \"" + file.string() + "\"");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return ParseRegFile(text);
  } catch (const TRegFileError& e) {
    // Parse errors gain the file name; any other exception passes through unchanged.
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

}  // namespace hv
