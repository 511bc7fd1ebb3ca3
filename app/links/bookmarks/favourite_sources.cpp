/*
 * Gathers the user's saved web addresses from a folder of shortcut files and from browser profiles
 * under the home folder. ReadShortcutFolder walks folders depth-first through ReadFolder and
 * ListFolder, with a set of device and inode pairs so each folder is read once.
 * BrowserBookmarkFiles finds the profile files, and CollectFavourites runs the bookmark readers on
 * them. Shortcut addresses are kept as found, repeats and empty ones included; browser addresses
 * are added only when new.
 */
#include "app/links/bookmarks/favourite_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "app/links/bookmarks/bookmark_readers.h"

namespace hv {

namespace fs = std::filesystem;

namespace {

// Shortcut files are small; anything larger is no shortcut.
constexpr std::uintmax_t kShortcutFileMax = 1u << 20;

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool HasUrlExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".url";
}

// The entries of a folder by name: files and folders apart, hidden names left out.
struct FolderEntries {
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
};

FolderEntries ListFolder(const fs::path& folder) {
  FolderEntries entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return entries;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    // Hidden files and folders are skipped alike; entries that are neither folders nor regular
    // files, such as broken links, are dropped.
    if (name.empty() || name.front() == '.') continue;
    std::error_code type_ec;
    if (entry.is_directory(type_ec)) {
      entries.folders.push_back(entry.path());
    } else if (entry.is_regular_file(type_ec)) {
      entries.files.push_back(entry.path());
    }
  }
  // The directory iterator has no defined order; sorting the paths gives the by-name order.
  std::sort(entries.files.begin(), entries.files.end());
  std::sort(entries.folders.begin(), entries.folders.end());
  return entries;
}

using FolderIdentity = std::pair<dev_t, ino_t>;

void ReadFolder(const fs::path& folder, std::set<FolderIdentity>& seen,
                std::vector<std::string>& urls) {
  struct stat info {};
  // stat follows symbolic links, so a linked folder yields its target's device and inode; a link
  // back to a parent is therefore seen again and not re-read.
  if (::stat(folder.c_str(), &info) != 0) return;
  if (!seen.insert({info.st_dev, info.st_ino}).second) return;  // reached before: a loop
  const FolderEntries entries = ListFolder(folder);
  for (const fs::path& file : entries.files) {
    if (!HasUrlExtension(file)) continue;
    const std::optional<std::string> text = ReadSmallFile(file, kShortcutFileMax);
    if (!text) continue;
    // A shortcut with no URL key still adds an empty string, keeping one entry per shortcut file.
    urls.push_back(ShortcutUrl(*text).value_or(std::string()));
  }
  for (const fs::path& sub : entries.folders) ReadFolder(sub, seen, urls);
}

// The profile folders below `root` holding `file`, by name.
std::vector<fs::path> ProfileFiles(const fs::path& root, const char* file) {
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return found;
  for (const fs::directory_entry& entry : it) {
    std::error_code type_ec;
    if (!entry.is_directory(type_ec)) continue;
    const fs::path candidate = entry.path() / file;
    // The file paths themselves are returned, one for each subfolder holding `file` as a regular
    // file.
    if (fs::is_regular_file(candidate, type_ec)) found.push_back(candidate);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

TFavouriteEnvironment FavouriteEnvironmentOfProcess() {
  return {EnvironmentValue("HOME"), EnvironmentValue("WINEPREFIX"), EnvironmentValue("USER")};
}

std::optional<fs::path> FavouritesFolder(const TFavouriteEnvironment& env) {
  // ~/Favorites wins outright. Otherwise, with HOME=/home/u, no WINEPREFIX and USER=u, the folder
  // tried is /home/u/.wine/drive_c/users/u/Favorites.
  if (!env.home.empty() && IsDirectory(env.home / "Favorites")) return env.home / "Favorites";
  fs::path prefix = env.wine_prefix;
  if (prefix.empty() && !env.home.empty()) prefix = env.home / ".wine";
  if (prefix.empty() || env.user.empty()) return std::nullopt;
  const fs::path folder = prefix / "drive_c" / "users" / env.user / "Favorites";
  if (IsDirectory(folder)) return folder;
  return std::nullopt;
}

std::vector<std::string> ReadShortcutFolder(const fs::path& folder) {
  std::vector<std::string> urls;
  std::set<FolderIdentity> seen;
  ReadFolder(folder, seen, urls);
  return urls;
}

TBrowserBookmarkFiles BrowserBookmarkFiles(const fs::path& home) {
  TBrowserBookmarkFiles files;
  // With no home folder nothing is searched, instead of paths relative to the working folder.
  if (home.empty()) return files;
  files.firefox = ProfileFiles(home / ".mozilla" / "firefox", "places.sqlite");
  for (const char* browser : {"chromium", "google-chrome"}) {
    for (fs::path& file : ProfileFiles(home / ".config" / browser, "Bookmarks"))
      files.chromium.push_back(std::move(file));
  }
  return files;
}

std::vector<std::string> CollectFavourites(const TFavouriteEnvironment& env) {
  std::vector<std::string> urls;
  if (const std::optional<fs::path> folder = FavouritesFolder(env))
    urls = ReadShortcutFolder(*folder);
  // Seeded with every shortcut address, so browser entries already listed are not repeated; add
  // also skips empty and repeated browser addresses.
  std::unordered_set<std::string> listed(urls.begin(), urls.end());
  auto add = [&](std::vector<std::string> found) {
    for (std::string& url : found) {
      if (url.empty() || !listed.insert(url).second) continue;
      urls.push_back(std::move(url));
    }
  };
  const TBrowserBookmarkFiles files = BrowserBookmarkFiles(env.home);
  for (const fs::path& places : files.firefox) add(FirefoxPlacesUrls(places));
  for (const fs::path& bookmarks : files.chromium) {
    // Chromium files are subject to ReadSmallFile's default limit; Firefox databases are copied
    // without a size check.
    if (const std::optional<std::string> text = ReadSmallFile(bookmarks))
      add(ChromiumBookmarkUrls(*text));
  }
  return urls;
}

}  // namespace hv
