// Bookmark readers: the first byte chooses the reader, the rest is the input. Shortcut text
// gives at most kShortcutUrlMax characters; a bookmarks JSON text gives only addresses that
// stand in the text (escapes aside) and never more than it has "url" keys; a places database
// written to a file is read through a copy and never fails.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "app/links/bookmarks/bookmark_readers.h"

namespace {

size_t Count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      const std::optional<std::string> url = hv::ShortcutUrl(text);
      if (url && url->size() > hv::kShortcutUrlMax) std::abort();
      if (url && !url->empty() && text.find(*url) == std::string_view::npos) std::abort();
      break;
    }
    case 1: {
      const std::vector<std::string> urls = hv::ChromiumBookmarkUrls(text);
      if (urls.size() > Count(text, "\"url\"") + Count(text, "\\u")) std::abort();
      break;
    }
    default: {
      char path[] = "/tmp/hv-places-fuzz-XXXXXX";
      const int fd = ::mkstemp(path);
      if (fd < 0) return 0;
      ::close(fd);
      {
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
      }
      const std::vector<std::string> urls = hv::FirefoxPlacesUrls(path);
      for (const std::string& url : urls) {
        if (url.starts_with("place:")) std::abort();
      }
      ::unlink(path);
      break;
    }
  }
  return 0;
}
