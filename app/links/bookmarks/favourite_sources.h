// Where the favourites window finds the user's addresses on this system.
//
//   TFavouriteEnvironment env = FavouriteEnvironmentOfProcess();
//   std::vector<std::string> urls = CollectFavourites(env);
//
// 1. The favourites folder of shortcut files: ~/Favorites when it exists, else the Favorites
//    folder of the user's profile in a Windows-compatible prefix ($WINEPREFIX, else ~/.wine:
//    drive_c/users/$USER/Favorites). Its ".url" files (any letter case) are read recursively:
//    the files of a folder by name before its subfolders by name; names starting with "." are
//    skipped, and a folder reached twice (a symbolic-link loop) is read once. A shortcut
//    without an address gives an empty line.
// 2. The bookmarks of the installed browsers: Firefox profiles (~/.mozilla/firefox/*/
//    places.sqlite) and Chromium and Chrome profiles (~/.config/chromium/*/Bookmarks,
//    ~/.config/google-chrome/*/Bookmarks), profiles by name; each address that is not listed
//    yet is added. A missing or unreadable source is skipped.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hv {

struct TFavouriteEnvironment {
  std::filesystem::path home;         // empty: no home folder
  std::filesystem::path wine_prefix;  // $WINEPREFIX; empty: ~/.wine
  std::string user;                   // $USER
};

TFavouriteEnvironment FavouriteEnvironmentOfProcess();

// The favourites folder of shortcut files; nullopt when there is none.
std::optional<std::filesystem::path> FavouritesFolder(const TFavouriteEnvironment& env);

// The addresses of the shortcut files in `folder` and below, in the order described above.
std::vector<std::string> ReadShortcutFolder(const std::filesystem::path& folder);

// The browsers' bookmark files: Firefox places databases, then Chromium-style files.
struct TBrowserBookmarkFiles {
  std::vector<std::filesystem::path> firefox;
  std::vector<std::filesystem::path> chromium;
};
TBrowserBookmarkFiles BrowserBookmarkFiles(const std::filesystem::path& home);

// Everything together: the shortcut folder's addresses, then the browsers' new ones.
std::vector<std::string> CollectFavourites(const TFavouriteEnvironment& env);

}  // namespace hv
