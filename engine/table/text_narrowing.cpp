#include "engine/table/text_narrowing.h"

#include <algorithm>
#include <string>

#include "engine/container/locale_text.h"

namespace hv {
namespace {

thread_local uint64_t narrowing_losses = 0;

}  // namespace

bool FitsWindows1252(std::string_view utf8) {
  // Every character becomes one byte, one without a form '?': more '?' than the text had
  // means a character was lost.
  const std::string ansi = Utf8ToAnsi(utf8);
  return std::count(ansi.begin(), ansi.end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

TNarrowingLossWatch::TNarrowingLossWatch() : start_(narrowing_losses) {}

uint64_t TNarrowingLossWatch::Count() const {
  return narrowing_losses - start_;
}

void TNarrowingLossWatch::Record() {
  ++narrowing_losses;
}

}  // namespace hv
