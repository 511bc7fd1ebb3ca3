/*
 * Pulls web addresses out of three outside sources without ever failing: the INI text of Internet
 * shortcuts, Chromium's bookmarks JSON and a copy of Firefox's places database. JsonWalker is a
 * recursive-descent reader that keeps only each object's "type" and "url" members and appends an
 * address when a url object closes. FirefoxPlacesUrls copies the database and its write-ahead log
 * into a TempFolder and queries the copy through SQLite, with the two deleters releasing the
 * handles. ReadSmallFile is the size-bounded loader callers use before handing text to the
 * parsers.
 */
#include "app/links/bookmarks/bookmark_readers.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <system_error>

#include "app/text/utf8.h"

namespace hv {

namespace {

// Spaces and tabs go at both ends but a carriage return only at the end, where a CRLF line ending
// leaves it after splitting on '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Bytes are cast to unsigned char because std::tolower on a negative char, which any UTF-8 byte
// above 0x7F is, is undefined.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// ---- A small JSON walker: just enough to find the bookmark nodes ----

class JsonWalker {
 public:
  JsonWalker(std::string_view text, std::vector<std::string>& urls) : s_(text), urls_(urls) {}

  // Reads one top-level value; text after it is ignored, and a fault just ends the walk, keeping
  // every address appended so far.
  void Run() {
    SkipBlanks();
    Value(0, nullptr);
  }

 private:
  // What an object tells about itself while it is read.
  struct Node {
    bool is_url = false;
    std::optional<std::string> url;
  };

  void SkipBlanks() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
      ++pos_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Reads one value; a string value is stored in `text` when it is not null. False on a fault.
  bool Value(int depth, std::string* text) {
    // Value(d) opens a container as Object(d + 1) or Array(d + 1), which reads its members with
    // Value(d + 1), so this check bounds the recursion depth and fails instead of exhausting the
    // stack.
    if (depth > kJsonMaxDepth) return false;
    SkipBlanks();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    if (c == '{') return Object(depth + 1);
    if (c == '[') return Array(depth + 1);
    if (c == '"') {
      std::string value;
      if (!String(value)) return false;
      if (text) *text = std::move(value);
      return true;
    }
    // Numbers, true, false, null: the characters that can belong to them.
    const size_t start = pos_;
    // Scalars are not checked for form: any non-empty run of letters, digits, '-', '+' and '.'
    // passes, and only an empty run, such as a stray ':' or '}', fails.
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                s_[pos_] == '-' || s_[pos_] == '+' || s_[pos_] == '.'))
      ++pos_;
    return pos_ > start;
  }

  bool Object(int depth) {
    ++pos_;  // '{'
    Node node;
    if (Take('}')) return true;
    do {
      SkipBlanks();
      std::string key;
      if (pos_ >= s_.size() || s_[pos_] != '"' || !String(key)) return false;
      if (!Take(':')) return false;
      std::string text;
      text.clear();
      // Only "type" and "url" values are copied out. A repeated key overwrites the earlier one,
      // and a non-string url value leaves text empty, so an empty address is stored.
      const bool keep = key == "type" || key == "url";
      if (!Value(depth, keep ? &text : nullptr)) return false;
      if (key == "type") node.is_url = text == "url";
      if (key == "url") node.url = std::move(text);
    } while (Take(','));
    if (!Take('}')) return false;
    // Appending at the closing brace means a url object's nested objects would be appended before
    // it; a node lacking either member, or whose type is not the string "url", adds nothing.
    if (node.is_url && node.url) urls_.push_back(std::move(*node.url));
    return true;
  }

  bool Array(int depth) {
    ++pos_;  // '['
    if (Take(']')) return true;
    do {
      if (!Value(depth, nullptr)) return false;
    } while (Take(','));
    return Take(']');
  }

  bool Hex4(unsigned& code) {
    if (s_.size() - pos_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[pos_++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<unsigned>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        code |= static_cast<unsigned>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        code |= static_cast<unsigned>(h - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // '"'
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && s_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low < 0xE000) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // When the second escape is no low surrogate, the high one becomes U+FFFD and the
              // second code goes on alone to the check below.
              AppendUtf8(out, 0xFFFD);
              code = low;
            }
          }
          if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;  // a lone surrogate
          AppendUtf8(out, code);
          break;
        }
        default:
          out += e;
          break;  // '"', '\\', '/' and anything else as it stands
      }
    }
    return false;
  }

  std::string_view s_;
  size_t pos_ = 0;
  std::vector<std::string>& urls_;
};

// A temporary folder removed with everything in it when the object goes.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX in place and creates the folder; on any failure path_ stays empty,
  // which callers test before use.
  TempFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "hv-places-XXXXXX").string();
    if (ec) return;
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

}  // namespace

std::optional<std::string> ShortcutUrl(std::string_view text) {
  // A UTF-8 byte order mark would otherwise sit before the first "[" and keep that header from
  // matching.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool in_section = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.starts_with('[')) {
      const size_t close = line.find(']');
      in_section = close != std::string_view::npos &&
                   EqualsIgnoringCase(Trim(line.substr(1, close - 1)), "InternetShortcut");
      continue;
    }
    if (!in_section) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || !EqualsIgnoringCase(Trim(line.substr(0, eq)), "URL"))
      continue;
    std::string_view value = Trim(line.substr(eq + 1));
    // The first URL key found wins even when blank, giving an empty string rather than nullopt;
    // the cut counts bytes, not characters.
    return std::string(value.substr(0, kShortcutUrlMax));
  }
  return std::nullopt;
}

std::vector<std::string> ChromiumBookmarkUrls(std::string_view json_text) {
  std::vector<std::string> urls;
  // Without dropping the byte order mark, the walker would fail at its very first byte, which is
  // no JSON value start.
  if (json_text.starts_with("\xEF\xBB\xBF")) json_text.remove_prefix(3);
  JsonWalker(json_text, urls).Run();
  return urls;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path,
                                         std::uintmax_t max_bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > max_bytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(static_cast<size_t>(size), '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  // If the file shrank after file_size, fewer bytes arrive; gcount trims the buffer to what was
  // actually read.
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

std::vector<std::string> FirefoxPlacesUrls(const std::filesystem::path& places) {
  std::vector<std::string> urls;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(places, ec)) return urls;
  // Declared before db and statement, so it is destroyed after them: SQLite's handles close before
  // the folder holding the copy is removed.
  const TempFolder folder;
  if (folder.Path().empty()) return urls;
  const std::filesystem::path copy = folder.Path() / "places.sqlite";
  if (!std::filesystem::copy_file(places, copy, ec)) return urls;
  std::filesystem::path wal = places;
  wal += "-wal";
  // The log is copied beside the copy so changes not yet written into the main file are seen; a
  // failed log copy is ignored.
  if (std::filesystem::is_regular_file(wal, ec)) {
    std::filesystem::path wal_copy = copy;
    wal_copy += "-wal";
    std::filesystem::copy_file(wal, wal_copy, ec);
  }

  sqlite3* raw = nullptr;
  const int opened =
      sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before the result is checked because sqlite3_open_v2 can hand back a handle even on
  // failure, and that handle must be closed too.
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  if (opened != SQLITE_OK) return urls;
  sqlite3_stmt* raw_statement = nullptr;
  constexpr char kSql[] =
      "SELECT p.url FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk "
      "WHERE b.type = 1 AND p.url IS NOT NULL ORDER BY b.id";
  if (sqlite3_prepare_v2(db.get(), kSql, -1, &raw_statement, nullptr) != SQLITE_OK) return urls;
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw_statement);
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    if (text == nullptr) continue;
    std::string url(text, static_cast<size_t>(sqlite3_column_bytes(statement.get(), 0)));
    if (url.empty() || url.starts_with("place:")) continue;
    urls.push_back(std::move(url));
  }
  return urls;
}

}  // namespace hv
