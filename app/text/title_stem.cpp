#include "app/text/title_stem.h"

namespace hv {
namespace {

// The characters a stem leaves out; only the lower-case umlauts and sharp s are among them.
constexpr std::u16string_view kRemoved =
    u".' []-&+\u00B0()`\u00B4!:/_*,;?%\u00FC\u00F6\u00E4\u00DF#@~|><\"\u00A7$\\";

}  // namespace

std::u16string TitleStem(std::u16string_view title) {
  std::u16string stem;
  stem.reserve(title.size());
  for (const char16_t c : title) {
    if (kRemoved.find(c) == std::u16string_view::npos) stem += c;
  }
  return stem;
}

}  // namespace hv
