// Reading a registry file in the text form a Windows-compatible prefix keeps its registry in
// (system.reg: "WINE REGISTRY Version 2"). Plain C++, no Qt: the fuzz targets use it too.
//
//   TRegFile reg = ReadRegFile(prefix / "system.reg");
//   if (const TRegKey* key = reg.FindKey("Software\\hintvault\\Base2011"))
//     if (const TRegValue* zahl = key->Find("Zahl")) zahl->AsDword();
//
// The format, line by line:
//   [Software\\hintvault\\Base2011] 1700000000   a key (its name escaped as strings are; an
//                                                 optional time stamp after the bracket)
//   "Name"="text"                                 a string value (REG_SZ); @ names the default
//   "Name"=str(2):"text"                          a string of another type (2 expandable,
//                                                 7 several strings separated by NULs)
//   "Name"=dword:0000002a                         a 32-bit number (up to 8 hexadecimal digits)
//   "Name"=hex:01,02,\                            bytes (REG_BINARY); hex(N): bytes of type N.
//     03                                          A line ending in a backslash continues.
//   #time=..., #class=..., #link, #arch=...       metadata: ignored
//   ;; comment, the header line, blank lines      ignored
// Escapes in quoted text: \\ \" and any other character after a backslash stand for that
// character; \a \b \e \f \n \r \t \v; \xH..H (up to four hexadecimal digits) a UTF-16 code
// unit; \O..O (up to three octal digits) a code unit. Text is kept as UTF-8.
//
// Anything else is an error: TRegFileError "line N: ..." (N counted from 1). hex(1) and
// hex(2) bytes are UTF-16LE text and read as strings; hex(4) of four bytes as a number.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hv {

class TRegFileError : public std::runtime_error {
 public:
  TRegFileError(int line, const std::string& what);
  int Line() const { return line_; }

 private:
  int line_;
};

// Registry value types.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

struct TRegValue {
  uint32_t Type = kRegSz;
  std::string Text;            // string types: UTF-8 (several strings: NUL-separated)
  uint32_t Dword = 0;          // kRegDword
  std::vector<uint8_t> Bytes;  // hex data of any other type

  // The number of a kRegDword value; nullopt for any other type.
  std::optional<uint32_t> AsDword() const;
  // The text of a kRegSz or kRegExpandSz value; nullopt for any other type.
  std::optional<std::string> AsString() const;
};

struct TRegKey {
  std::string Path;                                       // unescaped, single backslashes
  std::vector<std::pair<std::string, TRegValue>> Values;  // "" is the default value

  // The value of that name (ASCII letters compared without regard to case); nullptr when none.
  const TRegValue* Find(std::string_view name) const;
};

struct TRegFile {
  std::vector<TRegKey> Keys;  // in file order

  // The key of that path (ASCII letters compared without regard to case); nullptr when none.
  // A key listed twice: its last listing.
  const TRegKey* FindKey(std::string_view path) const;
};

// Parses registry text; raises TRegFileError.
TRegFile ParseRegFile(std::string_view text);

// Reads and parses a file; raises std::runtime_error when it cannot be read, is larger than
// kMaxRegFileBytes or does not parse ("<file>: line N: ...").
inline constexpr uintmax_t kMaxRegFileBytes = 256u << 20;
TRegFile ReadRegFile(const std::filesystem::path& file);

// True when a and b are equal with ASCII letters compared without regard to case.
bool SameAsciiText(std::string_view a, std::string_view b);

}  // namespace hv
