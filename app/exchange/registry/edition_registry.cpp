/*
 * Locates the database files of earlier editions. EditionReadOrder and EditionKey decide which
 * years are read and under which key. EditionValuesOf takes Zahl, Cheat and Pfad from a parsed
 * key, and EditionDatabasePath turns those values into a Windows path. TPrefixRegistry parses the
 * prefix's system.reg once and looks up the plain key before the Wow6432Node one. LocalPath maps a
 * Windows path into the prefix's drive folders, matching a name ignoring ASCII case when the exact
 * name is missing.
 */
#include "app/exchange/registry/edition_registry.h"

#include <cstdlib>
#include <system_error>

namespace hv {

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The entry of `folder` named `name` ignoring ASCII case; empty when none.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder,
                                       const std::string& name) {
  // An error opening or advancing the iterator ends the search quietly with an empty path instead
  // of an exception.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (SameAsciiText(it->path().filename().string(), name)) return it->path();
  return {};
}

}  // namespace

std::array<int, kEditionCount> EditionReadOrder() {
  std::array<int, kEditionCount> order{};
  size_t i = 0;
  // 2011 to kLastEdition fill the first five slots, then kFirstEdition to 2010 fill the other
  // seven, so each of the twelve years appears exactly once.
  for (int y = 2011; y <= kLastEdition; ++y) order[i++] = y;
  for (int y = kFirstEdition; y < 2011; ++y) order[i++] = y;
  return order;
}

std::string EditionKey(int year) {
  return "SOFTWARE\\hintvault\\Base" + std::to_string(year);
}

std::string RemoveIgnoringCase(std::string_view text, std::string_view what) {
  if (what.empty()) return std::string(text);
  std::string out;
  size_t i = 0;
  // Matches are removed left to right without overlap: removing "aa" from "aaa" leaves "a".
  while (i < text.size()) {
    if (i + what.size() <= text.size() && SameAsciiText(text.substr(i, what.size()), what)) {
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string EditionDatabasePath(int year, const TEditionValues& values) {
  // Up to 2012 the file name is appended to Cheat directly, so the folder value must already end
  // in a separator.
  if (year <= 2012) {
    if (!values.Cheat || values.Cheat->empty()) return {};
    return *values.Cheat + kEditionDatabaseName;
  }
  if (!values.Pfad || values.Pfad->empty()) return {};
  const std::string program = "Hintvault-Database" + std::to_string(year) + ".exe";
  // For 2013, "C:\HV\hintvault-database2013.EXE" becomes "C:\HV\", then "C:\HV\hintvault.edb".
  return RemoveIgnoringCase(*values.Pfad, program) + kEditionDatabaseName;
}

std::optional<TEditionValues> EditionValuesOf(const TRegKey* key) {
  if (key == nullptr) return std::nullopt;
  TEditionValues values;
  if (const TRegValue* v = key->Find("Zahl"))
    if (auto n = v->AsDword()) values.Zahl = static_cast<int32_t>(*n);
  if (const TRegValue* v = key->Find("Cheat")) values.Cheat = v->AsString();
  if (const TRegValue* v = key->Find("Pfad")) values.Pfad = v->AsString();
  return values;
}

TPrefixRegistry::TPrefixRegistry(std::filesystem::path prefix) : prefix_(std::move(prefix)) {}

std::filesystem::path TPrefixRegistry::DefaultPrefix() {
  if (const char* p = std::getenv("WINEPREFIX"); p != nullptr && *p != '\0') return p;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home) / ".wine";
  return {};
}

std::optional<TEditionValues> TPrefixRegistry::ReadEdition(int year) {
  // The file is parsed only on the first call and then cached. If reading it throws, file_ stays
  // empty and the next call tries again.
  if (!file_) {
    const std::filesystem::path system = prefix_ / "system.reg";
    std::error_code ec;
    // An empty prefix or a missing system.reg counts as an empty registry, so every edition reads
    // as absent instead of failing.
    if (prefix_.empty() || !std::filesystem::exists(system, ec)) {
      file_.emplace();
    } else {
      file_ = ReadRegFile(system);
    }
  }
  const std::string base = "Software\\hintvault\\Base" + std::to_string(year);
  const TRegKey* key = file_->FindKey(base);
  if (key == nullptr)
    key = file_->FindKey("Software\\Wow6432Node\\hintvault\\Base" + std::to_string(year));
  return EditionValuesOf(key);
}

std::string TPrefixRegistry::LocalPath(std::string_view windows_path) const {
  // Only "X:" paths map; UNC and relative paths give an empty result.
  if (prefix_.empty() || windows_path.size() < 2 || windows_path[1] != ':') return {};
  const char letter = LowerAscii(windows_path[0]);
  if (letter < 'a' || letter > 'z') return {};
  std::filesystem::path path = prefix_ / "dosdevices" / (std::string(1, letter) + ":");
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (letter != 'c') return {};
    path = prefix_ / "drive_c";  // a prefix without its links
  }
  // ".." stops at the root of the drive, as on Windows.
  int depth = 0;
  std::string_view rest = windows_path.substr(2);
  while (!rest.empty()) {
    const size_t cut = rest.find_first_of("\\/");
    const std::string part(rest.substr(0, cut));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // depth counts the parts added below the drive root, so "C:\..\Games" stays inside the drive
      // instead of climbing out of the prefix.
      if (depth > 0) path = path.parent_path(), --depth;
      continue;
    }
    std::filesystem::path next = path / part;
    if (!std::filesystem::exists(next, ec)) {
      // When the exact name is missing, a match ignoring case replaces it. With no match the given
      // name is kept, so the result may name a file that does not exist.
      if (std::filesystem::path found = FindIgnoringCase(path, part); !found.empty()) next = found;
    }
    path = std::move(next);
    ++depth;
  }
  return path.string();
}

}  // namespace hv
