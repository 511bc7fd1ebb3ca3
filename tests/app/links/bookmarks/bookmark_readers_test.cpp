// The bookmark readers and the favourites folder on fixtures made here: shortcut files in
// folders, a Firefox places database written with SQLite, a Chromium bookmarks file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/links/bookmarks/bookmark_readers.h"
#include "app/links/bookmarks/favourite_sources.h"

namespace fs = std::filesystem;
using hv::ChromiumBookmarkUrls;
using hv::ShortcutUrl;
using Urls = std::vector<std::string>;

namespace {

// mkdtemp creates a uniquely named directory from the pattern, and the destructor removes it with
// everything inside.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "hv-bookmarks-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which needs the writable buffer that data()
    // gives since C++17.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Creates the parent folders first; binary mode writes \r\n exactly as given.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Minimal shortcut text with CRLF line ends and one more key after URL.
std::string Shortcut(const std::string& url) {
  return "[InternetShortcut]\r\nURL=" + url + "\r\nIconIndex=0\r\n";
}

// Runs one or more SQL statements; on failure the SQLite error text is printed with the assertion.
// ASSERT_EQ returns only from this helper, not from the calling test.
void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
}

// A places database as Firefox keeps it (the two tables the reader needs): a folder, two
// bookmarks, a query bookmark and a history entry without bookmark.
void WritePlaces(const fs::path& path, sqlite3** keep_open = nullptr) {
  // Bookmark 1 is a folder (type 2); the others are type 1 and point at a place through fk. Place
  // 2 is a place: query, and place 3 has no bookmark, so a reader should return only places 1 and
  // 4.
  fs::create_directories(path.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  Exec(db,
       "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
       "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER,"
       " parent INTEGER, position INTEGER, title LONGVARCHAR);"
       "INSERT INTO moz_places VALUES (1, 'https://fox.example/a', 'A'),"
       " (2, 'place:sort=8', 'Recent'), (3, 'https://fox.example/history', 'H'),"
       " (4, 'https://shared.example/', 'S');"
       "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, 'menu'), (2, 1, 1, 1, 0, 'A'),"
       " (3, 1, 2, 1, 1, 'Recent'), (4, 1, 4, 1, 2, 'S');");
  // With keep_open the caller gets the open connection and must close it.
  if (keep_open) {
    *keep_open = db;
  } else {
    sqlite3_close(db);
  }
}

const char kChromium[] = R"({
  "checksum": "0",
  "roots": {
    "bookmark_bar": {"children": [
        {"name": "One", "type": "url", "url": "https://chrome.example/1"},
        {"name": "Folder", "type": "folder", "children": [
          {"type": "url", "url": "https://chrome.example/\u00e4/2", "meta_info": {"url": 3}}
        ]},
        {"type": "folder", "url": "https://folder.example/not-a-link", "children": []}
      ], "name": "Bookmarks bar", "type": "folder"},
    "other": {"children": [{"type": "url", "url": "https://shared.example/"}], "type": "folder"}
  },
  "version": 1
})";

}  // namespace

TEST(ShortcutUrl, ReadsTheSectionsValue) {
  struct Case {
    const char* text;
    std::optional<std::string> url;
  };
  // A leading byte order mark, a lowercase section name and spaces around key and value are all
  // accepted. Keys in other sections or before any section are ignored, an empty value yields ""
  // rather than nullopt, and the first URL wins.
  const Case cases[] = {
      {"[InternetShortcut]\r\nURL=http://a.example/\r\n", "http://a.example/"},
      {"\xEF\xBB\xBF[internetshortcut]\n url = http://b.example/?x=1 \n", "http://b.example/?x=1"},
      {"[DEFAULT]\nBASEURL=http://no.example/\n[InternetShortcut]\nURL=http://c.example/",
       "http://c.example/"},
      {"[Other]\nURL=http://no.example/\n", std::nullopt},
      {"URL=http://outside.example/\n", std::nullopt},
      {"[InternetShortcut]\nIconIndex=1\n", std::nullopt},
      {"[InternetShortcut]\nURL=\n", ""},
      {"[InternetShortcut]\nURL=first\nURL=second\n", "first"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutUrl(c.text), c.url) << c.text;
  const std::string long_url(3000, 'x');
  // A 3000-character URL is cut to kShortcutUrlMax characters.
  EXPECT_EQ(ShortcutUrl("[InternetShortcut]\nURL=" + long_url)->size(), hv::kShortcutUrlMax);
}

TEST(ChromiumBookmarks, ListsTheUrlNodesInFileOrder) {
  EXPECT_EQ(ChromiumBookmarkUrls(kChromium),
            (Urls{"https://chrome.example/1", "https://chrome.example/\xC3\xA4/2",
                  "https://shared.example/"}));
}

TEST(ChromiumBookmarks, BrokenTextKeepsWhatWasReadBefore) {
  const std::string text = kChromium;
  // Cutting the text just before "other" leaves it unterminated; the URLs read before the break
  // are still returned.
  const size_t cut = text.find("\"other\"");
  EXPECT_EQ(ChromiumBookmarkUrls(text.substr(0, cut)),
            (Urls{"https://chrome.example/1", "https://chrome.example/\xC3\xA4/2"}));
  for (const char* bad : {"", "{", "[[[", "{\"type\":\"url\",\"url\":\"x\"", "nonsense", "\"\\u12"})
    EXPECT_TRUE(ChromiumBookmarkUrls(bad).empty()) << bad;
  // Nesting 100000 levels deep must give an empty result rather than a failure.
  EXPECT_TRUE(ChromiumBookmarkUrls(std::string(100000, '[')).empty());
}

TEST(FirefoxPlaces, ListsBookmarksWithoutQueries) {
  TempDir dir;
  const fs::path places = dir.Path() / "places.sqlite";
  WritePlaces(places);
  EXPECT_EQ(hv::FirefoxPlacesUrls(places),
            (Urls{"https://fox.example/a", "https://shared.example/"}));
  // A missing file and a file that is not a real database both give an empty list.
  EXPECT_TRUE(hv::FirefoxPlacesUrls(dir.Path() / "missing.sqlite").empty());
  Write(dir.Path() / "junk.sqlite", "SQLite format 3 but not really");
  EXPECT_TRUE(hv::FirefoxPlacesUrls(dir.Path() / "junk.sqlite").empty());
}

TEST(FirefoxPlaces, ReadsACopyWhileTheBrowserHoldsTheFileLocked) {
  TempDir dir;
  const fs::path places = dir.Path() / "places.sqlite";
  sqlite3* browser = nullptr;
  WritePlaces(places, &browser);
  // The open connection holds an exclusive transaction with an uncommitted row. The reader must
  // still return the committed bookmarks, without the late row.
  Exec(browser, "BEGIN EXCLUSIVE; INSERT INTO moz_places VALUES (9, 'https://late.example/', '');");
  EXPECT_EQ(hv::FirefoxPlacesUrls(places),
            (Urls{"https://fox.example/a", "https://shared.example/"}));
  Exec(browser, "ROLLBACK;");
  sqlite3_close(browser);
  // Nothing was left beside the live file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Both files sort before the subfolder, although "A Sub" sorts first by name, and a.URL counts as
// a shortcut despite its upper-case extension.
TEST(ShortcutFolder, FilesOfAFolderComeBeforeItsSubfolders) {
  TempDir dir;
  const fs::path favourites = dir.Path() / "Favorites";
  Write(favourites / "b.url", Shortcut("http://b.example/"));
  Write(favourites / "A Sub" / "sub.url", Shortcut("http://sub.example/"));
  Write(favourites / "a.URL", Shortcut("http://a.example/"));
  EXPECT_EQ(hv::ReadShortcutFolder(favourites),
            (Urls{"http://a.example/", "http://b.example/", "http://sub.example/"}));
}

TEST(ShortcutFolder, SkipsHiddenNamesOtherFilesAndLoops) {
  TempDir dir;
  const fs::path favourites = dir.Path() / "Favorites";
  Write(favourites / "plain.url", "[Other]\nURL=http://x.example/\n");
  Write(favourites / ".hidden.url", Shortcut("http://hidden.example/"));
  Write(favourites / ".cache" / "in.url", Shortcut("http://hidden.example/2"));
  Write(favourites / "notes.txt", Shortcut("http://text.example/"));
  Write(favourites / "sub" / "s.url", Shortcut("http://s.example/"));
  fs::create_directory_symlink(favourites, favourites / "sub" / "loop");
  // plain.url has no InternetShortcut section yet still contributes "". Dot-named files and
  // folders and the .txt file are skipped, and the symlink back to the root does not repeat
  // s.example. A missing folder gives an empty list.
  EXPECT_EQ(hv::ReadShortcutFolder(favourites), (Urls{"", "http://s.example/"}));
  EXPECT_TRUE(hv::ReadShortcutFolder(dir.Path() / "none").empty());
}

TEST(FavouritesFolder, HomeFolderThenThePrefixesProfile) {
  TempDir dir;
  const fs::path home = dir.Path() / "home";
  const fs::path wine = home / ".wine" / "drive_c" / "users" / "ann" / "Favorites";
  const fs::path other = dir.Path() / "prefix" / "drive_c" / "users" / "ann" / "Favorites";
  fs::create_directories(wine);
  fs::create_directories(other);
  // The arguments are home, prefix and user. Without a prefix the folder is found under
  // home/.wine; with a prefix, that prefix's drive_c path wins. An unknown user gives nothing.
  EXPECT_EQ(hv::FavouritesFolder({home, {}, "ann"}), wine);
  EXPECT_EQ(hv::FavouritesFolder({home, dir.Path() / "prefix", "ann"}), other);
  EXPECT_EQ(hv::FavouritesFolder({home, {}, "bob"}), std::nullopt);
  fs::create_directories(home / "Favorites");
  // Once home/Favorites exists it wins over both prefix paths; all-empty arguments give nothing.
  EXPECT_EQ(hv::FavouritesFolder({home, dir.Path() / "prefix", "ann"}), home / "Favorites");
  EXPECT_EQ(hv::FavouritesFolder({{}, {}, {}}), std::nullopt);
}

TEST(CollectFavourites, ShortcutsThenBrowsersEachAddressOnce) {
  TempDir dir;
  const fs::path home = dir.Path();
  Write(home / "Favorites" / "one.url", Shortcut("https://shared.example/"));
  Write(home / "Favorites" / "two.url", "[InternetShortcut]\n");
  WritePlaces(home / ".mozilla" / "firefox" / "abc.default" / "places.sqlite");
  Write(home / ".config" / "chromium" / "Default" / "Bookmarks", kChromium);
  Write(home / ".config" / "google-chrome" / "Profile 1" / "Bookmarks", "not json");
  // The shortcut folder comes first (one.url, then two.url's ""), then the places database, then
  // the Bookmarks file under .config/chromium. shared.example appears only once although all three
  // sources hold it, and the unreadable file under .config/google-chrome adds nothing.
  EXPECT_EQ(hv::CollectFavourites({home, {}, "ann"}),
            (Urls{"https://shared.example/", "", "https://fox.example/a",
                  "https://chrome.example/1", "https://chrome.example/\xC3\xA4/2"}));
}

TEST(CollectFavourites, NothingThereGivesNothing) {
  TempDir dir;
  // A home with none of the sources gives an empty list.
  EXPECT_TRUE(hv::CollectFavourites({dir.Path(), {}, "ann"}).empty());
}
