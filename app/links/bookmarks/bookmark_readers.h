// Readers of the web addresses a user keeps elsewhere: Internet shortcut files (".url"), the
// bookmarks file of Chromium-based browsers and the places database of Firefox. All of them
// read outside input and accept anything without failing: what cannot be read yields nothing.
//
//   std::optional<std::string> url = ShortcutUrl(file_text);        // [InternetShortcut] URL=
//   std::vector<std::string> urls = ChromiumBookmarkUrls(json_text); // "type": "url" nodes
//   std::vector<std::string> more = FirefoxPlacesUrls("/home/u/.mozilla/firefox/x/places.sqlite");
//
// No Qt here: the link manager's favourites window and the fuzz targets both use these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

// Longest address taken from a shortcut (longer values are cut).
inline constexpr size_t kShortcutUrlMax = 2048;
// Bookmark files larger than this are not read.
inline constexpr std::uintmax_t kBookmarkFileMax = 64u << 20;

// The value "URL" of the section "InternetShortcut" of an INI text (section and key names
// ignore case; blanks around them and the value are dropped; a UTF-8 byte order mark is
// skipped; the first such key of the first such section counts). At most kShortcutUrlMax
// characters. nullopt when the text has no such value.
std::optional<std::string> ShortcutUrl(std::string_view ini_text);

// The addresses of every node {"type": "url", "url": "..."} of a Chromium "Bookmarks" JSON
// text, in the order they stand in the file. A text that is no JSON gives the addresses found
// before the fault (none when it fails early); nesting deeper than kJsonMaxDepth stops there.
inline constexpr int kJsonMaxDepth = 256;
std::vector<std::string> ChromiumBookmarkUrls(std::string_view json_text);

// The addresses of the bookmarks of a Firefox places database, oldest bookmark first ("place:"
// queries left out). The file is copied into a fresh temporary folder (with its write-ahead
// log, when there is one) and the copy is opened read-only, so a browser holding the live file
// locked is never touched. Empty when the file is missing or no such database.
std::vector<std::string> FirefoxPlacesUrls(const std::filesystem::path& places);

// The whole of a file, or nullopt when it is missing, unreadable or larger than `max_bytes`.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path,
                                         std::uintmax_t max_bytes = kBookmarkFileMax);

}  // namespace hv
